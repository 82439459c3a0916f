// tools/mkmorva/common.cpp — file writing and colour parsing shared by the palette makers.
#include "tools/mkmorva/common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/shown_name.h"

namespace ravo::mkmorva {

namespace {
// Value 0 to 15 of a digit in either case, or -1, which parseColour tests before it combines two
// digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six hex digits as a colour; false when the text is anything else.
bool parseColour(const std::string& text, palette::PaletteColour* colour) {
  // The exact length also guards the indexing below, which reads characters 0 to 5.
  if (text.size() != 6) return false;
  int16_t channel[3];
  for (int k = 0; k < 3; ++k) {
    const int high = hexDigit(text[2 * k]);
    const int low = hexDigit(text[2 * k + 1]);
    if (high < 0 || low < 0) return false;
    // "FF8000" gives 255, 128, 0. The result is stored only after all three channels have parsed,
    // so a bad digit leaves *colour unchanged.
    channel[k] = static_cast<int16_t>(high * 16 + low);
  }
  *colour = palette::PaletteColour{channel[0], channel[1], channel[2]};
  return true;
}

// Writes all of bytes to fd; false on any error.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  // write may accept fewer bytes than asked, so the loop goes on from the first byte not yet
  // written. On failure errno is left for the caller to report.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal interrupted the call before anything was written; the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

std::vector<palette::PaletteColour> defaultColours() {
  return std::vector<palette::PaletteColour>(palette::kDefaultPalette,
                                             palette::kDefaultPalette + 16);
}

bool parseColourList(const std::string& list, std::vector<palette::PaletteColour>* colours,
                     std::string* error) {
  // Collected apart from the result, so *colours is left alone when a later item fails.
  std::vector<palette::PaletteColour> parsed;
  size_t start = 0;
  while (true) {
    // For "000000,FFFFFF" the comma is at 6, so the first item is characters 0 to 5 and the next
    // starts at 7; with no further comma the item runs to the end.
    const size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    palette::PaletteColour colour{};
    if (!parseColour(item, &colour)) {
      *error = "'" + item + "' is not a colour; give each colour as six hex digits RRGGBB";
      return false;
    }
    parsed.push_back(colour);
    if (parsed.size() > 16) {
      *error = "more than 16 colours given; a palette holds at most 16";
      return false;
    }
    // Only an item without a comma after it ends the list. A trailing comma leads to one more,
    // empty item, which parseColour rejects, as it does an empty list.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *colours = parsed;
  return true;
}

// The colours must not be empty: the count is stored less one, so 16 colours give 15 and none
// would wrap to 255. Three bytes per colour follow the header, making 64 bytes for a full palette.
std::vector<uint8_t> morvaHeader(const std::vector<palette::PaletteColour>& colours,
                                 uint8_t compression, uint8_t ditherMode) {
  std::vector<uint8_t> bytes = {'M',
                                'O',
                                'R',
                                'V',
                                'A',  // magic
                                0,
                                0,                                         // not interpreted
                                static_cast<uint8_t>(colours.size() - 1),  // colours - 1
                                compression,
                                ditherMode,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0};  // not interpreted
  for (const palette::PaletteColour& c : colours) {
    bytes.push_back(static_cast<uint8_t>(c.r));
    bytes.push_back(static_cast<uint8_t>(c.g));
    bytes.push_back(static_cast<uint8_t>(c.b));
  }
  return bytes;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         const std::function<bool(const std::string& writtenPath)>& verify) {
  // The new file goes beside the target so that the rename stays within one file
  // system and replaces the target in one step.
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the six X characters in place, so from here on temporary holds the real name
  // of the new file.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    std::fprintf(stderr,
                 "mkmorva: cannot write %s: %s; check that its folder exists and is writable\n",
                 shownName(path).c_str(), std::strerror(errno));
    return false;
  }
  // mkstemp makes the file private; give it the permissions a new file normally gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // Holds the first failure. errno is copied at once because the calls that follow may change it
  // before the message is printed.
  int error = 0;
  // With a umask of 022 the file gets 0644. It is set through the descriptor, before the file
  // takes its final name.
  if (!writeAll(fd, bytes) || ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  // Runs even after a failed write, so the descriptor is not leaked. close can itself report a
  // write error, but it must not replace an earlier one.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "mkmorva: cannot write %s: %s\n", shownName(path).c_str(),
                 std::strerror(error));
    ::unlink(temporary.c_str());
    return false;
  }
  // The file is already closed, so verify can open it by name and read everything written. An
  // empty function counts as false and skips the check.
  if (verify && !verify(temporary)) {
    std::fprintf(stderr, "mkmorva: %s was not written because the check of its contents failed\n",
                 shownName(path).c_str());
    ::unlink(temporary.c_str());
    return false;
  }
  // The last step: until it succeeds, path still names whatever was there before.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "mkmorva: cannot write %s: %s\n", shownName(path).c_str(),
                 std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace ravo::mkmorva

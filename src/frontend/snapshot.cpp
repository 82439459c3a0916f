// frontend/snapshot.cpp — writes the adapter's screen as an 8-bit indexed PNG.
#include "frontend/snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "common/shown_name.h"
#include "platform/video.h"

namespace ravo::frontend {

namespace {

constexpr int kZlibLevel = 4;

// The errno of the write that failed inside libpng; 0 when none did.
int pngWriteError = 0;

void writePngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, length, file) != length) {
    pngWriteError = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void flushPngBytes(png_structp png) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fflush(file) != 0) {
    pngWriteError = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

// libpng's own handlers print to standard error; the reason is reported once, by
// the caller.
void quietPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void quietPngWarning(png_structp, png_const_charp) {}

// The libpng part, kept free of C++ objects because libpng reports errors by
// longjmp. rows[y] points at width indices.
bool encodePng(std::FILE* file, uint32_t width, uint32_t height, png_bytep* rows,
               const png_color* palette) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPngError, quietPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, writePngBytes, flushPngBytes);
  // zlib level 4 takes about a quarter of the CPU time of libpng's default
  // (level 6) for a file 7-10 % larger, on diffused and ordered-dither screens
  // alike; the run-length and Huffman-only strategies are faster still but
  // grow the ordered dither's periodic pattern by half (bench/save_bench.cpp).
  png_set_compression_level(png, kZlibLevel);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  // Every mode fills a 4:3 screen. Where its pixels are not square (the EGA's 640 x
  // 350), pHYs gives their aspect, so that other viewers show the screen at 4:3:
  // width / across = (4/3) height / down, i.e. across : down = 3 width : 4 height.
  const uint32_t across = 3 * width, down = 4 * height;
  if (across != down) {
    const uint32_t common = std::gcd(across, down);
    png_set_pHYs(png, info, across / common, down / common, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes the PNG into file and flushes it; false with reason set when a write
// failed.
bool writePng(std::FILE* file, uint32_t width, uint32_t height, png_bytep* rows,
              const png_color* palette, std::string& reason) {
  pngWriteError = 0;
  if (!encodePng(file, width, height, rows, palette)) {
    reason = pngWriteError != 0 ? std::strerror(pngWriteError) : "the PNG could not be encoded";
    return false;
  }
  if (std::fflush(file) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

// The folder that holds path: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A device, a FIFO or a pipe (such as /dev/stdout) is written where it is: it is
// not ours to remove or replace. Opening does not wait for a reader of a FIFO;
// with none, it fails.
bool writeInPlace(const std::string& path, uint32_t width, uint32_t height, png_bytep* rows,
                  const png_color* palette, std::string& why) {
  const std::string shown = shownName(path);
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = "cannot write " + shown + ": " + std::strerror(errno);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    why = "cannot write " + shown + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  std::string reason;
  const bool written = writePng(file, width, height, rows, palette, reason);
  if (std::fclose(file) != 0 && written) reason = std::strerror(errno);
  if (!written || !reason.empty()) {
    why = "writing the PNG to " + shown + " failed: " + reason;
    return false;
  }
  return true;
}

// The permissions a new file gets from fopen: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A regular file, or none yet: the PNG goes to a new temporary file beside the
// target and is renamed over it only once it is complete and on the disk. On any
// failure the temporary file is removed and the target is as it was. An existing
// target keeps its permissions; a symbolic link stays, and its file is replaced.
bool writeReplacing(const std::string& path, bool exists, mode_t existingMode, uint32_t width,
                    uint32_t height, png_bytep* rows, const png_color* palette, std::string& why) {
  const std::string shown = shownName(path);
  std::string target = path;
  if (exists) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    if (access(target.c_str(), W_OK) != 0) {
      why = "cannot write " + shown + ": " + std::strerror(errno);
      return false;
    }
  }
  const std::string folder = folderOf(target);
  std::string base = target.substr(target.find_last_of('/') + 1);
  if (base.empty()) {
    why = "cannot write " + shown + ": it names a folder; give --save a file name";
    return false;
  }
  // Room for the dot and the six letters mkstemp adds within a file name's 255 bytes.
  if (base.size() > 200) base.resize(200);
  std::string temp = folder + "/." + base + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot write " + shown + ": " + std::strerror(errno) +
          "; give --save a file in a folder you can write to";
    return false;
  }
  fchmod(fd, exists ? (existingMode & 07777) : newFileMode());
  std::FILE* file = fdopen(fd, "wb");
  std::string reason;
  if (file == nullptr) {
    reason = std::strerror(errno);
    close(fd);
  } else {
    if (writePng(file, width, height, rows, palette, reason) && fsync(fileno(file)) != 0) {
      reason = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  }
  if (reason.empty() && std::rename(temp.c_str(), target.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    unlink(temp.c_str());
    why = "writing the PNG to " + shown + " failed: " + reason +
          (exists ? "; the file was left as it was" : "; no PNG was saved");
    return false;
  }
  return true;
}

// Writes the PNG to path by the rules of the kind of file that path names.
bool saveFile(const std::string& path, uint32_t width, uint32_t height, png_bytep* rows,
              const png_color* palette, std::string& why) {
  // A name that comes into being between the two looks below (another save
  // renaming its file into place) is not a broken link: it is looked at again.
  constexpr int kLooks = 3;
  for (int look = 0; look < kLooks; ++look) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) return writeInPlace(path, width, height, rows, palette, why);
      return writeReplacing(path, true, info.st_mode, width, height, rows, palette, why);
    }
    const int statError = errno;
    if (statError != ENOENT) {
      why = "cannot write " + shownName(path) + ": " + std::strerror(statError) +
            "; give --save a file in a folder you can write to";
      return false;
    }
    struct stat linkInfo {};
    if (lstat(path.c_str(), &linkInfo) != 0) break;
    if (S_ISLNK(linkInfo.st_mode)) {
      why = "cannot write " + shownName(path) +
            ": it is a symbolic link to a file that does not exist; give --save another name";
      return false;
    }
  }
  return writeReplacing(path, false, 0, width, height, rows, palette, why);
}

}  // namespace

bool writeScreenPng(const std::string& path, std::string& why) {
  if (!platform::graphicsModeActive()) {
    why = "no graphics mode is set, so there is no screen to save";
    return false;
  }
  const uint16_t width = platform::modeWidth();
  const uint16_t height = platform::modeHeight();
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  std::vector<png_bytep> rows(height);
  for (uint16_t y = 0; y < height; ++y) {
    rows[y] = &pixels[static_cast<size_t>(y) * width];
    for (uint16_t x = 0; x < width; ++x) rows[y][x] = platform::pixelIndex(x, y);
  }
  png_color palette[16];
  for (uint8_t i = 0; i < 16; ++i) {
    const platform::Rgb colour = platform::displayedColour(i);
    palette[i] = png_color{colour.r, colour.g, colour.b};
  }

  // A file larger than the process may write fails with EFBIG instead of ending
  // the program half way, so that the temporary file is still removed.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &before);
  const bool saved = saveFile(path, width, height, rows.data(), palette, why);
  sigaction(SIGXFSZ, &before, nullptr);
  return saved;
}

SnapshotScreen::SnapshotScreen(std::unique_ptr<platform::Screen> inner, std::string path)
    : inner_(std::move(inner)), path_(std::move(path)) {}

void SnapshotScreen::modeChanged(uint8_t biosMode, bool graphics, uint16_t width, uint16_t height) {
  armed_ = graphics;
  inner_->modeChanged(biosMode, graphics, width, height);
}

void SnapshotScreen::paletteChanged() {
  inner_->paletteChanged();
}

void SnapshotScreen::rowsWritten(uint16_t first, uint16_t last) {
  inner_->rowsWritten(first, last);
}

bool SnapshotScreen::keyAvailable() {
  if (armed_ && platform::graphicsModeActive()) {
    armed_ = false;
    std::string why;
    if (writeScreenPng(path_, why)) {
      written_ = true;
    } else {
      failed_ = true;
      error_ = why;
      // Said at once on standard error, while the viewer waits for its key.
      std::fprintf(stderr, "ravo: %s\n", why.c_str());
    }
  }
  return inner_->keyAvailable();
}

uint16_t SnapshotScreen::readKey() {
  return inner_->readKey();
}
void SnapshotScreen::toneOn(uint16_t hertz) {
  inner_->toneOn(hertz);
}
void SnapshotScreen::toneOff() {
  inner_->toneOff();
}

}  // namespace ravo::frontend

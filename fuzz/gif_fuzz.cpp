// fuzz/gif_fuzz.cpp — arbitrary bytes as the picture, through the whole run of
// the viewer in this process: options, palette file, header, colour table,
// dither entries, image descriptor, mode setting, LZW decoding, row dispatch and
// interlace store, the renderers and the planar writes on the emulated adapter,
// the beep, the key wait and the mode restore.
//
// Each input is written to a file in a scratch folder of this process and shown
// with the viewer's own entry point, ravo [options] FILE, on a screen that shows
// nothing and always has a key. The options and the adapter come from the sum of
// the input's bytes, so that every input is tried in one fixed setting and a
// byte after the GIF's trailer (never read) can pick another one:
//
//   bit 0      uniform mode (-u) or error diffusion
//   bits 1..2  0 VGA 640 x 480, 1 VGA with -e (640 x 350), 2 VGA with -m20
//              (800 x 600), 3 the EGA adapter
//   bits 3..5  in uniform mode the quantisation level: 0..4 as -u0..-u4, else -u;
//              in error diffusion 6 puts a VGA with a monochrome display and 7 no
//              EGA or VGA at all in place of the adapter of bits 1..2
//   bit 6      input gamma -v20
//   bit 7      screen gamma -a25
//
// The palette files are the ones the build makes beside the viewer and this
// target (RAVO.MRV, URAVO.MRV); the loader finds them there the way it finds
// them for ravo. Delays do not sleep here.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "driver/run.h"
#include "frontend/screens/screens.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;
using namespace ravo;

std::unique_ptr<platform::Screen> noneScreen;
std::string scratchFolder;    // this process's own folder for the picture file
std::string picturePath;      // absolute, for writing
std::string pictureArgument;  // the same file relative to the working folder, for the viewer
std::string console;          // the viewer's messages, dropped

void noDelay(uint16_t) {}

void removeScratchFolder() {
  std::error_code ignored;
  if (!scratchFolder.empty()) fs::remove_all(scratchFolder, ignored);
}

// Every module of the viewer and the machine back to the state at program start.
void resetEverything(platform::AdapterKind kind) {
  driver::resetViewer();
  platform::powerOn(kind);
  platform::attachScreen(noneScreen.get());
}

// Runs the viewer over args (argv[0] added) with its messages captured; the exit code.
int runQuietly(platform::AdapterKind kind, const std::vector<std::string>& args) {
  resetEverything(kind);
  std::vector<const char*> argv = {"ravo"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  console.clear();
  platform::captureConsole(&console);
  const int code = driver::runViewer(static_cast<int>(argv.size()), argv.data());
  platform::captureConsole(nullptr);
  platform::attachScreen(nullptr);
  return code;
}

[[noreturn]] void giveUp(const std::string& what) {
  std::fprintf(stderr, "gif_fuzz: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setDelayHandler(noDelay);
  noneScreen = frontend::makeNoneScreen();

  std::error_code error;
  std::string folderTemplate = (fs::temp_directory_path(error) / "ravo-gif-fuzz-XXXXXX").string();
  if (error || mkdtemp(folderTemplate.data()) == nullptr) giveUp("cannot make a scratch folder");
  scratchFolder = folderTemplate;
  std::atexit(removeScratchFolder);
  picturePath = scratchFolder + "/pic.gif";
  // An argument beginning with '/' is the palette-file option, so the viewer gets
  // the picture by a path relative to the working folder.
  pictureArgument = fs::relative(picturePath, fs::current_path(), error).string();
  if (error || pictureArgument.empty() || pictureArgument[0] == '/' || pictureArgument[0] == '-') {
    giveUp("cannot name the scratch folder relative to the working folder");
  }

  // Both palette files must load, or every input would stop at the loader.
  if (runQuietly(platform::AdapterKind::vgaColour, {"-r"}) != 0 ||
      runQuietly(platform::AdapterKind::vgaColour, {"-u", "-r"}) != 0) {
    giveUp("RAVO.MRV and URAVO.MRV do not load (they are made by the build beside this program;" +
           std::string(" run it from the build folder): ") + console);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(picturePath.c_str(), "wb");
  if (f == nullptr) giveUp("cannot write " + picturePath);
  if (size > 0 && std::fwrite(data, 1, size, f) != size) giveUp("cannot write " + picturePath);
  std::fclose(f);

  unsigned selector = 0;
  for (size_t i = 0; i < size; ++i) selector += data[i];

  std::vector<std::string> args;
  platform::AdapterKind kind = platform::AdapterKind::vgaColour;
  if (selector & 1) {
    const unsigned level = (selector >> 3) & 7;
    args.push_back(level <= 4 ? "-u" + std::to_string(level) : std::string("-u"));
  }
  switch ((selector >> 1) & 3) {
    case 1:
      args.push_back("-e");
      break;
    case 2:
      args.push_back("-m20");
      break;
    case 3:
      kind = platform::AdapterKind::ega;
      break;
    default:
      break;
  }
  if ((selector & 1) == 0 && ((selector >> 3) & 7) == 6) kind = platform::AdapterKind::vgaMono;
  if ((selector & 1) == 0 && ((selector >> 3) & 7) == 7) kind = platform::AdapterKind::none;
  if (selector & 0x40) args.push_back("-v20");
  if (selector & 0x80) args.push_back("-a25");
  args.push_back(pictureArgument);

  runQuietly(kind, args);
  driver::resetViewer();
  return 0;
}

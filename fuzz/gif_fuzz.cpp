// fuzz/gif_fuzz.cpp — arbitrary bytes as the picture, through the whole run of
// the viewer in this process: options, palette file, header, colour table,
// dither entries, image descriptor, mode setting, LZW decoding, row dispatch and
// interlace store, the renderers and the planar writes on the emulated adapter,
// the beep, the key wait and the mode restore.
//
// Each input is handed to the viewer as a file that lives in memory
// (platform::setMemoryFile), so nothing touches the disk, and shown with the
// viewer's own run, ravo [options] pic.gif, on a screen that shows nothing and
// always has a key. The options and the adapter come from the sum of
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
// them for ravo. What a palette file builds does not change between inputs, so
// each is loaded once, at start, and a copy of its tables is put back before
// every input of its dither mode. Delays do not sleep here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "frontend/screens/screens.h"
#include "gif/gif_file.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace {

using namespace ravo;

constexpr const char* kPictureName = "pic.gif";

std::unique_ptr<platform::Screen> noneScreen;
std::string console;  // the viewer's messages, dropped

void noDelay(uint16_t) {}

[[noreturn]] void giveUp(const std::string& what) {
  std::fprintf(stderr, "gif_fuzz: %s\n", what.c_str());
  std::exit(1);
}

// What loading RAVO.MRV and URAVO.MRV built.
palette::PaletteCopy diffusionPalette;
palette::PaletteCopy uniformPalette;

// Loads the palette file of a dither mode, as the viewer's options name it, and
// keeps what it built.
void keepPalette(int16_t uniformMode, palette::PaletteCopy& copy) {
  palette::resetPalette();
  const char* name = uniformMode == 1 ? "URAVO.MRV" : "RAVO.MRV";
  console.clear();
  platform::captureConsole(&console);
  const int16_t result =
      palette::loadPaletteFileForMode(platform::programPath(nullptr).c_str(), name, uniformMode);
  platform::captureConsole(nullptr);
  if (result != palette::kPaletteLoaded) {
    giveUp(std::string(name) +
           " does not load (the build makes it beside this program): " + console);
  }
  palette::copyLoadedPalette(copy);
  palette::resetPalette();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setDelayHandler(noDelay);
  noneScreen = frontend::makeNoneScreen();
  // Both palette files must load, or every input would stop at the loader.
  keepPalette(0, diffusionPalette);
  keepPalette(1, uniformPalette);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::setMemoryFile(kPictureName, std::vector<uint8_t>(data, data + size));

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
  args.push_back(kPictureName);

  driver::resetViewerKeepingPalette();
  if (palette::restorePaletteCopy((selector & 1) != 0 ? uniformPalette : diffusionPalette) !=
      palette::kPaletteLoaded) {
    giveUp("no memory to put the palette tables back");
  }
  platform::powerOn(kind);
  platform::attachScreen(noneScreen.get());
  std::vector<const char*> argv = {"ravo"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  console.clear();
  platform::captureConsole(&console);
  driver::runViewerWithPaletteLoaded(static_cast<int>(argv.size()), argv.data());
  platform::captureConsole(nullptr);
  platform::attachScreen(nullptr);
  gif::closeGifFile();
  return 0;
}

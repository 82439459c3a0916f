// driver/run.cpp — the program entry: banner, options, usage, the palette file,
// then either the colour-cube test pattern or the first image of one GIF file.
#include "driver/run.h"

#include <string>

#include "common/shown_name.h"
#include "display/mode.h"
#include "driver/options.h"
#include "driver/rows.h"
#include "gif/gif_file.h"
#include "gif/header.h"
#include "gif/lzw.h"
#include "palette/hardware.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "render/cubetest.h"
#include "render/diffuse.h"
#include "render/weights.h"

namespace ravo::driver {
namespace {

// The two lines every run begins with, and the blank line after them.
constexpr const char* kBanner =
    "RAVO v2.01  16-colour GIF viewer for EGA/VGA screens\n"
    "Free software; report problems through the project's issue tracker\n\n";

constexpr const char* kUsageLines[] = {
    "  -r###    RGB color cube test, Red = ###.",
    "  -g###    RGB color cube test, Green = ###.",
    "  -b###    RGB color cube test, Blue = ###.",
    "  -a##     Adjust screen gamma, gamma = ##/10, Default is 1.7.",
    "  -v##     Input gamma correction, gamma = ##/10.",
    "  -u#      Uniform dither mode, # = optional quantization level (1 to 4).",
    "  -m###    Set SVGA 800 X 600 X 16 mode,  ### = graphics mode (decimal).",
    "  -e       Force EGA 640 X 350.",
    "  /NAME    Use Morva palette file NAME.",
};

// Every failure ends the run with exit code 1; the usage text, a drawn test
// pattern and a decoded picture end with 0.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

int finish(int exitCode) {
  platform::consoleFlush();
  return exitCode;
}

// Sets the graphics mode; on failure puts back the mode that was current before
// when the mode selection had already switched to another one (a monochrome VGA
// with the default request, -m14 to -m19 on a VGA), then prints the message.
bool enterGraphics() {
  const ViewerOptions& opt = viewerOptions();
  const uint16_t modeBefore = display::getBiosMode();
  if (palette::setModeAndPalette(opt.requestedMode, opt.screenGamma) >= 0) return true;
  if (display::getBiosMode() != modeBefore) display::restoreMode();
  platform::consolePrintf("\n Graphics Mode Error");
  return false;
}

// The dither entries of uniform mode for colour-table entries 0..count-1.
void computeDitherEntries(int16_t count) {
  const uint8_t* table = gif::globalColourTable();
  for (int16_t i = 0; i < count; ++i) render::computeDitherEntry(i, table + 3 * i);
}

int runTestPattern() {
  const ViewerOptions& opt = viewerOptions();
  if (!enterGraphics()) return finish(kExitFailed);
  if (opt.uniformMode == 1) {
    render::cubeTestOrdered(opt.cubeChannel, opt.cubeValue);
  } else {
    const display::VideoMode& mode = display::videoMode();
    render::cubeTestDiffused(render::Rect{0, 0, mode.screenWidth, mode.screenHeight},
                             opt.cubeChannel, opt.cubeValue);
  }
  beep();
  waitKey();
  display::restoreMode();
  return finish(kExitDone);
}

int failPicture(int exitCode) {
  gif::closeGifFile();
  return finish(exitCode);
}

int runPicture(const char* source) {
  const ViewerOptions& opt = viewerOptions();
  platform::PathParts parts = platform::splitPath(source);
  if (parts.ext.empty()) parts.ext = ".gif";
  const std::string path = platform::joinPath(parts);

  if (!gif::openGifFile(path.c_str())) {
    platform::consolePrintf(" Source File %s Not Found\n",
                            shownName(parts.name + parts.ext).c_str());
    return finish(kExitFailed);
  }
  if (!gif::bufferGifFile()) {
    platform::consolePrintf("Out of Memory, Aborting");
    return failPicture(kExitFailed);
  }
  if (gif::checkGifSignature() == 0) {
    platform::consolePrintf("File %s not a GIF file\n", shownName(parts.name + parts.ext).c_str());
    return failPicture(kExitFailed);
  }
  gif::readScreenDescriptor();
  const int16_t globalEntries = gif::readGlobalColourTable();
  if (opt.uniformMode == 1) computeDitherEntries(globalEntries);

  if (gif::findImageSeparator() == 0) {
    platform::consolePrintf("\nCan't Find Image Descriptor");
    return failPicture(kExitFailed);
  }
  gif::readImageDescriptor();
  // A local colour table replaces the one in use; in uniform mode its colours get
  // new dither entries and the indices beyond it the all-zero entry.
  const int16_t localEntries = gif::readLocalColourTable();
  if (opt.uniformMode == 1 && localEntries > 0) {
    render::clearDitherEntries();
    computeDitherEntries(localEntries);
  }

  if (!enterGraphics()) return failPicture(kExitFailed);
  render::resetRenderer();

  const gif::GifImageDescriptor& image = gif::imageDescriptor();
  if (image.interlaced == 1) {
    if (allocInterlaceRows() < 0) {
      display::restoreMode();
      platform::consolePrintf("\n Out of Memory, Aborting");
      return failPicture(kExitFailed);
    }
    // Whatever the decoder reports, the rows drawn so far stay on the screen.
    gif::decodeImage(image.width, emitRowUntilComplete);
    freeInterlaceRows();
  } else {
    gif::decodeImage(image.width, emitRowUntilComplete);
  }

  beep();
  waitKey();
  display::restoreMode();
  return failPicture(kExitDone);
}

// The whole run; the palette file is loaded when loadPalette is set, else it must
// be loaded already.
int runViewerLoading(int argc, const char* const* argv, bool loadPalette) {
  // Written as it stands: a run that prints nothing else never needs the
  // formatting code of the C library, whose first use costs a start about as
  // much as the rest of the banner's way to the screen.
  platform::consoleWrite(kBanner);

  const int sourceIndex = parseOptions(argc, argv);
  if (sourceIndex < 0) return finish(kExitFailed);
  const ViewerOptions& opt = viewerOptions();

  if (sourceIndex >= argc && opt.cubeTest == 0) {
    platform::consolePrintf(" %s\n\n", "Syntax is: ravo [options] source");
    for (const char* line : kUsageLines) platform::consolePrintf("%s\n", line);
    return finish(kExitDone);
  }

  if (loadPalette) {
    if (palette::loadRunningProgramsPaletteFile(argc > 0 ? argv[0] : nullptr, opt.paletteName) <
        0) {
      return finish(kExitFailed);
    }
  }

  if (opt.cubeTest == 1) return runTestPattern();
  return runPicture(argv[sourceIndex]);
}

}  // namespace

void resetViewerKeepingPalette() {
  gif::closeGifFile();
  resetOptions();
  gif::resetGifHeader();
  gif::resetLzwDecoder();
  resetRowDispatch();
  display::resetVideoMode();
  render::clearDitherEntries();
  render::clearDiffuseSourcesForTests();
  render::resetRenderer();
}

void resetViewer() {
  resetViewerKeepingPalette();
  palette::resetPalette();
}

void beep() {
  platform::delayMilliseconds(100);
  platform::speakerOn(1000);
  platform::delayMilliseconds(100);
  platform::speakerOff();
}

void waitKey() {
  // A short pause between polls keeps the wait from spinning a core.
  while (!platform::keyAvailable()) platform::delayMilliseconds(10);
  platform::readKey();
}

int runViewer(int argc, const char* const* argv) {
  return runViewerLoading(argc, argv, true);
}

int runViewerWithPaletteLoaded(int argc, const char* const* argv) {
  return runViewerLoading(argc, argv, false);
}

}  // namespace ravo::driver

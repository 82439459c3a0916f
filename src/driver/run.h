// driver/run.h — the program entry and its run sequence.
#pragma once

#include <cstdint>

namespace ravo::driver {

// Runs the viewer once over the argument list (argv[0] the program's own path)
// and returns the exit code. Messages go to the console.
int runViewer(int argc, const char* const* argv);

// Every module of the viewer back to its state at program start: settings, GIF
// stream (closed), header, decoder, row dispatch and interlace store, palette
// tables, video mode, dither entries and renderer. What a run leaves held is
// released. The emulated machine is not the viewer's: platform::powerOn resets it.
void resetViewer();

// What runViewer calls to load the palette file: palette::loadPaletteFile, or a
// replacement with the same results (nullptr puts the loader back). For hosts
// that put back tables loaded once instead of reading the file for every run
// (the fuzz targets); resetViewer keeps the replacement.
using PaletteLoader = int16_t (*)(const char* programPath, const char* paletteName);
void setPaletteLoader(PaletteLoader loader);

void beep();     // the end-of-drawing tone: 100 ms pause, 1000 Hz for 100 ms
void waitKey();  // polls the keyboard until a key arrives, then reads it

}  // namespace ravo::driver

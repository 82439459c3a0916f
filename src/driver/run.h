// driver/run.h — the program entry and its run sequence.
#pragma once

namespace ravo::driver {

// Runs the viewer once over the argument list (argv[0] the program's own path)
// and returns the exit code. Messages go to the console.
int runViewer(int argc, const char* const* argv);

// runViewer for a host that runs the viewer many times with one palette file it
// loaded once (the fuzz target): the same run, but for loading the palette file,
// which must be the one these arguments ask for and already loaded.
int runViewerWithPaletteLoaded(int argc, const char* const* argv);

// Every module of the viewer back to its state at program start: settings, GIF
// stream (closed), header, decoder, row dispatch and interlace store, palette
// tables, video mode, dither entries and renderer. What a run leaves held is
// released. The emulated machine is not the viewer's: platform::powerOn resets it.
void resetViewer();
// The same, but for the palette tables, which stay as loaded.
void resetViewerKeepingPalette();

void beep();     // the end-of-drawing tone: 100 ms pause, 1000 Hz for 100 ms
void waitKey();  // polls the keyboard until a key arrives, then reads it

}  // namespace ravo::driver

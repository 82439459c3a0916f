// driver/options.h — the settings from the command line.
#pragma once

#include <cstdint>

namespace ravo::driver {

struct ViewerOptions {
  int16_t uniformMode = 0;    // 1: ordered dither over simplices (-u)
  int16_t quantLevel = 0;     // 0..4 (-u#)
  int16_t inputGamma = -1;    // tenths, 10..30; -1 none (-v)
  int16_t cubeTest = 0;       // 1: draw a colour-cube test pattern (-r -g -b)
  int16_t cubeValue = 128;    // 0..255, the held component
  int16_t cubeChannel = 0;    // 0 red, 1 green, 2 blue
  int16_t requestedMode = 3;  // 1 EGA (-e), 3 default, 14..255 (-m)
  int16_t screenGamma = 17;   // tenths, 10..30 (-a)
  char paletteName[16] = "RAVO.MRV";
};

// The settings as parsed; read-only for everything but the parser.
const ViewerOptions& viewerOptions();

// Puts every setting back to its default (the state at program start).
void resetOptions();

// Parses argv[1..] into the settings. Returns the index of the first argument
// that is not an option (argc when they ran out), or -1 after an incorrect switch
// (the message " Incorrect Switch -? " has then been printed).
int parseOptions(int argc, const char* const* argv);

// The value text of -r, -g, -b: empty gives 128, otherwise clamped to 0..255.
int16_t parseCubeValue(const char* valueText);

}  // namespace ravo::driver

// common/options.h — the viewer's settings, as the command line left them.
//
// The driver's option parser writes them; everything else reads them.
#pragma once

#include <cstdint>

namespace ravo {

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

// The settings now in force.
const ViewerOptions& viewerOptions();

// Replaces the settings; for the option parser.
void setViewerOptions(const ViewerOptions& options);

// Puts every setting back to its default (the state at program start).
void resetOptions();

}  // namespace ravo

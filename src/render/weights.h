// render/weights.h — colour weights and the dither entries of uniform mode.
#pragma once

#include <cstdint>

namespace ravo::render {

struct DitherEntry {
  uint8_t index[4];       // palette indices in rising luminance
  uint16_t threshold[4];  // cumulative, in 1/256
};

// Fills ditherEntries[colourIndex] for the colour rgb (R, G, B bytes).
void computeDitherEntry(int16_t colourIndex, const uint8_t* rgb);
const DitherEntry& ditherEntry(int16_t colourIndex);
// Sets every entry to all zero (the state at program start).
void clearDitherEntries();

}  // namespace ravo::render

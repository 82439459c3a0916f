// render/weights.h — colour weights and the dither entries of uniform mode.
//
// Each GIF colour becomes the four corner colours of its leaf simplex, from dark
// to light, with cumulative thresholds in 1/256 that the ordered dither compares
// with its matrix. The shares are rounded to steps of 2^level / 256.
#pragma once

#include <cstdint>

namespace ravo::render {

struct DitherEntry {
  uint8_t index[4];       // palette indices in rising luminance
  uint16_t threshold[4];  // cumulative, in 1/256
};

// One corner while an entry is made: its palette index and its weight, in units
// of 2^level / 256.
struct WeightedCorner {
  uint8_t index;
  int16_t weight;
};

// Fills ditherEntries[colourIndex] for the colour rgb (R, G, B bytes), at the
// quantisation level of the options. A colour without a simplex gets the all-zero
// entry.
void computeDitherEntry(int16_t colourIndex, const uint8_t* rgb);
// The same at the given quantisation level 0..4.
void computeDitherEntryAtLevel(int16_t colourIndex, const uint8_t* rgb, int16_t level);
// The entry for four corners (palette indices 0..15) with weights in 1/1024, at
// level 0..4, ordered by the luminances (16 entries).
DitherEntry makeDitherEntry(const uint8_t cornerIndex[4], const int16_t weights[4], int16_t level,
                            const int16_t* luminance);
// Negative when a goes first: darker first, equal luminance by rising index.
// Never 0.
int compareByLuminance(const WeightedCorner& a, const WeightedCorner& b, const int16_t* luminance);

const DitherEntry& ditherEntry(int16_t colourIndex);
// All 256 entries, by GIF colour index (for the renderer's inner loop).
const DitherEntry* ditherEntries();
// Replaces one entry as it stands.
void setDitherEntry(int16_t colourIndex, const DitherEntry& entry);
// The palette index that entry colourIndex shows at each matrix value 0..255
// (256 bytes): corner k from threshold T(k-1) up to T(k) - 1, that is the number
// of T0, T1, T2 at or below the value. Kept in step with the entry.
const uint8_t* cornerPicks(int16_t colourIndex);
// All of them, entry c's at 256 c (for the renderer's inner loop).
const uint8_t* allCornerPicks();
// Sets every entry to all zero (the state at program start).
void clearDitherEntries();

}  // namespace ravo::render

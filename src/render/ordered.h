// render/ordered.h — the 16 x 16 ordered-dither renderer of uniform mode.
//
// Each pixel shows one of the four corners of its GIF colour's dither entry,
// chosen by the pixel's threshold in bayerMatrix; nothing is carried between
// pixels or rows.
#pragma once

#include <cstdint>

namespace ravo::render {

// [row mod 16][column mod 16]; each of 0..255 once.
extern const uint8_t bayerMatrix[16][16];

// Draws the row at currentRow: 1 drawn, 0 ignored (empty row, or below the screen).
int16_t renderRowOrdered(const uint8_t* row, uint16_t length);
// The palette index of screen pixel (x, y) for GIF colour colourIndex; only the
// low four bits of x and y count.
uint8_t orderedPick(int16_t x, int16_t y, int16_t colourIndex);
// orderedPick for columns 0..n-1 of screen row y, GIF colours from row, into
// indices: the pixel work of renderRowOrdered.
void pickRowOrdered(const uint8_t* row, uint16_t n, int16_t y, uint8_t* indices);

}  // namespace ravo::render

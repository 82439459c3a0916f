// render/ordered.cpp — ordered dither over the dither entries.
#include "render/ordered.h"

#include <cstring>

#include "common/width.h"
#include "display/mode.h"
#include "display/planar.h"
#include "render/diffuse.h"
#include "render/weights.h"

namespace ravo::render {

// The recursive ordered-dither matrix M(16): M(2n) is four blocks of 4 M(n),
// upper left + 0, upper right + 2, lower left + 3, lower right + 1.
const uint8_t bayerMatrix[16][16] = {
    {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170},
    {192, 64, 224, 96, 200, 72, 232, 104, 194, 66, 226, 98, 202, 74, 234, 106},
    {48, 176, 16, 144, 56, 184, 24, 152, 50, 178, 18, 146, 58, 186, 26, 154},
    {240, 112, 208, 80, 248, 120, 216, 88, 242, 114, 210, 82, 250, 122, 218, 90},
    {12, 140, 44, 172, 4, 132, 36, 164, 14, 142, 46, 174, 6, 134, 38, 166},
    {204, 76, 236, 108, 196, 68, 228, 100, 206, 78, 238, 110, 198, 70, 230, 102},
    {60, 188, 28, 156, 52, 180, 20, 148, 62, 190, 30, 158, 54, 182, 22, 150},
    {252, 124, 220, 92, 244, 116, 212, 84, 254, 126, 222, 94, 246, 118, 214, 86},
    {3, 131, 35, 163, 11, 139, 43, 171, 1, 129, 33, 161, 9, 137, 41, 169},
    {195, 67, 227, 99, 203, 75, 235, 107, 193, 65, 225, 97, 201, 73, 233, 105},
    {51, 179, 19, 147, 59, 187, 27, 155, 49, 177, 17, 145, 57, 185, 25, 153},
    {243, 115, 211, 83, 251, 123, 219, 91, 241, 113, 209, 81, 249, 121, 217, 89},
    {15, 143, 47, 175, 7, 135, 39, 167, 13, 141, 45, 173, 5, 133, 37, 165},
    {207, 79, 239, 111, 199, 71, 231, 103, 205, 77, 237, 109, 197, 69, 229, 101},
    {63, 191, 31, 159, 55, 183, 23, 151, 61, 189, 29, 157, 53, 181, 21, 149},
    {255, 127, 223, 95, 247, 119, 215, 87, 253, 125, 221, 93, 245, 117, 213, 85},
};

uint8_t orderedPick(int16_t x, int16_t y, int16_t colourIndex) {
  return cornerPicks(colourIndex)[bayerMatrix[y & 15][x & 15]];
}

// Each pixel is one read of its colour's picks at its matrix value. Eight
// pixels at a time: their colours read as one word, their picks stored as one.
void pickRowOrdered(const uint8_t* row, uint16_t n, int16_t y, uint8_t* indices) {
  const uint8_t* thresholds = bayerMatrix[y & 15];
  const uint8_t* picks = allCornerPicks();
  uint32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t colours;
    std::memcpy(&colours, row + x, 8);
    const uint8_t* t = thresholds + (x & 8);
    uint64_t shown = 0;
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t colour = (colours >> (8 * k)) & 0xFF;
      shown |= uint64_t{picks[256 * colour + t[k]]} << (8 * k);
    }
    std::memcpy(indices + x, &shown, 8);
  }
  for (; x < n; ++x) indices[x] = picks[256 * uint32_t{row[x]} + thresholds[x & 15]];
}

int16_t renderRowOrdered(const uint8_t* row, uint16_t length) {
  if (length == 0) return 0;
  const display::VideoMode& mode = display::videoMode();
  const int16_t y = currentRow();
  if (y >= mode.screenHeight) return 0;
  // A row longer than the screen is cut to the screen's width. The length is
  // compared as a count, so that a row of 32768 pixels or more is cut too.
  uint16_t n = length;
  if (mode.screenWidth >= 0 && n >= asUnsigned(mode.screenWidth)) n = asUnsigned(mode.screenWidth);
  if (n == 0) return 0;
  display::beginPlanarWrite();
  uint8_t* indices = indexRow();
  pickRowOrdered(row, n, y, indices);
  display::writeScanline(0, asUnsigned(y), indices, n);
  display::endPlanarWrite();
  setCurrentRow(s16(y + 1));
  return 1;
}

}  // namespace ravo::render

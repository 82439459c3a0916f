// support/diffuse_reference.cpp — the pixel-by-pixel row of error diffusion.
#include "support/diffuse_reference.h"

#include "common/width.h"
#include "display/planar.h"
#include "render/diffuse.h"

namespace ravo::test {

using render::ErrorCell;

namespace {

// The table cell of (r, g, b): byte ((B AND F8h) << 8) | ((G AND FCh) << 3) |
// (R >> 3), its high nibble when bit 2 of R is set.
uint8_t lookupCell(const uint8_t* table, int16_t r, int16_t g, int16_t b) {
  // R fills bits 0..4 of the offset, G bits 5..10 and B bits 11..15, so with channels in 0..255
  // every offset fits 16 bits. For (12, 8, 16): 4096 + 64 + 1 = 4161.
  const uint16_t offset = u16(((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3));
  // r & 4 is either 0 or 4, so it serves directly as the shift count; R = 12 takes the high
  // nibble.
  return lowByte((table[offset] >> (r & 4)) & 0x0F);
}

}  // namespace

int16_t referenceRenderRowDiffused(const uint8_t* row, uint16_t length, const uint8_t* table,
                                   const palette::PaletteColour* pal, const uint8_t* colourTable,
                                   int16_t screenWidth, int16_t screenHeight) {
  if (length == 0) return 0;
  const int16_t y = render::currentRow();
  if (y >= screenHeight) return 0;
  int32_t n = length;
  if (n >= screenWidth) n = screenWidth;
  if (n > render::kMaxScreenColumns) n = render::kMaxScreenColumns;
  if (n <= 0) return 0;
  display::beginPlanarWrite();
  // The two error rows swap roles with the parity of y: cur holds what the row above left behind,
  // next collects for the row below.
  ErrorCell* cur = render::errorRow(y & 1);
  ErrorCell* next = render::errorRow((y & 1) ^ 1);
  uint8_t* indices = render::indexRow();
  const bool leftToRight = (y & 1) == 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = leftToRight ? k : n - 1 - k;
    const uint8_t* rgb = colourTable + 3 * row[x];
    // All three channels are summed and clamped before the lookup, and the error below is measured
    // from the clamped value.
    for (int c = 0; c < 3; ++c) cur[x].c[c] = render::clampByte(s16(cur[x].c[c] + rgb[c]));
    const uint8_t p = lookupCell(table, cur[x].c[0], cur[x].c[1], cur[x].c[2]);
    indices[x] = p;
    const int16_t chosen[3] = {pal[p].r, pal[p].g, pal[p].b};
    for (int c = 0; c < 3; ++c) {
      const int16_t error = s16(cur[x].c[c] - chosen[c]);
      if (leftToRight) {
        render::spreadErrorForward(&cur[x].c[c], &next[x].c[c], error);
      } else {
        render::spreadErrorBackward(&cur[x].c[c], &next[x].c[c], error);
      }
    }
  }
  display::writeScanline(0, asUnsigned(y), indices, u16(n));
  // This row becomes next on the following call, so its used cells must not carry old errors into
  // it.
  render::clearErrorRow(cur, s16(n));
  display::endPlanarWrite();
  render::setCurrentRow(s16(y + 1));
  return 1;
}

}  // namespace ravo::test

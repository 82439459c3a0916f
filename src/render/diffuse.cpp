// render/diffuse.cpp — serpentine Floyd–Steinberg error diffusion in RGB.
#include "render/diffuse.h"

#include "common/width.h"
#include "display/mode.h"
#include "display/planar.h"
#include "gif/header.h"
#include "palette/loader.h"

namespace ravo::render {
namespace {

// Two error rows; cell 0 of each array is the edge cell of column -1, so column x
// lives in cell x + 1. Column n (n <= 800) lies well inside the 820 cells.
ErrorCell errorRows[2][kErrorRowCells + 1];
int16_t drawRow;  // currentRow: the screen row the next drawn row goes to
uint8_t indices[kMaxScreenColumns];

DiffuseSources overrides;

const uint8_t* lookupTable() {
  return overrides.lookupTable ? overrides.lookupTable : palette::colourLookupTable();
}
const palette::PaletteColour* colours() {
  return overrides.colours ? overrides.colours : palette::paletteColours();
}
const uint8_t* colourTable() {
  return overrides.colourTable ? overrides.colourTable : gif::globalColourTable();
}
int16_t screenWidth() {
  return overrides.screenWidth > 0 ? overrides.screenWidth : display::videoMode().screenWidth;
}
int16_t screenHeight() {
  return overrides.screenWidth > 0 ? overrides.screenHeight : display::videoMode().screenHeight;
}

// Offset of the byte holding the cell of (r, g, b), and whether it is the high nibble.
inline uint8_t lookupCell(const uint8_t* table, int16_t r, int16_t g, int16_t b) {
  const uint16_t offset = u16(((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3));
  // The high nibble when bit 2 of R is set: shift by 4 or by 0, without a branch.
  return lowByte((table[offset] >> (r & 4)) & 0x0F);
}

// The four shares of one component's error; d is the scan direction (+1 or -1)
// measured in accumulators (one cell = 3 accumulators).
inline void spreadError(int16_t* current, int16_t* below, int16_t error, int d) {
  const int16_t s5 = s16(shiftRightFloor(5 * error + 8, 4));
  const int16_t s1 = s16(shiftRightFloor(error + 8, 4));
  const int16_t s3 = s16(shiftRightFloor(3 * error + 8, 4));
  below[0] = s16(below[0] + s5);
  below[d] = s16(below[d] + s1);
  below[-d] = s16(below[-d] + s3);
  current[d] = s16(current[d] + (error - s5 - s1 - s3));
}

// The four shares of every error -255..255, worked out once: straight below,
// below ahead, below behind, and the remainder for the pixel drawn next.
struct Shares {
  int16_t s5, s1, s3, rest;
};
struct ShareTable {
  Shares of[511];
  constexpr ShareTable() : of{} {
    for (int32_t e = -255; e <= 255; ++e) {
      const int32_t s5 = shiftRightFloor(5 * e + 8, 4);
      const int32_t s1 = shiftRightFloor(e + 8, 4);
      const int32_t s3 = shiftRightFloor(3 * e + 8, 4);
      of[e + 255] = Shares{s16(s5), s16(s1), s16(s3), s16(e - s5 - s1 - s3)};
    }
  }
};
constexpr ShareTable kShares;
const uint8_t kNoTable[65536] = {};  // every cell palette colour 0, when no table is loaded

// One row in scan direction D (+1 left to right, -1 right to left). The
// remainder that each pixel passes to the next one in the row is carried in
// registers instead of going through its accumulator, and the three shares for
// a cell of the next row are summed before they are added to it; both give
// exactly the sums of the cell-by-cell additions (16-bit wrapping addition does
// not depend on the order), and the edge cells receive their shares too.
// Palette colours must lie within 0..255 (see paletteInRange).
template <int D>
void diffuseRow(ErrorCell* cur, ErrorCell* next, const uint8_t* row, int32_t n,
                const uint8_t* table, const palette::PaletteColour* pal, const uint8_t* gct) {
  int32_t x = D > 0 ? 0 : n - 1;
  int32_t carry[3] = {0, 0, 0};   // the remainder for the pixel drawn next
  int32_t behind[3] = {0, 0, 0};  // shares so far for next[x - D]
  int32_t ahead[3] = {0, 0, 0};   // shares so far for next[x]
  for (int32_t k = 0; k < n; ++k, x += D) {
    const uint8_t* rgb = gct + 3 * row[x];
    // The accumulators stay far inside 16 bits, so 32-bit sums equal the 16-bit ones.
    int32_t desired[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t v = (cur[x].c[c] + rgb[c]) + carry[c];
      // Clamped to 0..255 without branches (clamping is frequent and irregular).
      const int32_t low = v & ~shiftRightFloor(v, 31);
      const int32_t over = low - 255;
      desired[c] = low - (over & ~shiftRightFloor(over, 31));
    }
    const uint16_t offset =
        u16(((desired[2] & 0xF8) << 8) | ((desired[1] & 0xFC) << 3) | (desired[0] >> 3));
    const uint8_t p = lowByte((table[offset] >> (desired[0] & 4)) & 0x0F);
    indices[x] = p;
    const int16_t chosen[3] = {pal[p].r, pal[p].g, pal[p].b};
    for (int c = 0; c < 3; ++c) {
      // The error lies in -255..255: both values are within 0..255.
      const Shares& share = kShares.of[desired[c] - chosen[c] + 255];
      // next[x - D] is complete with this pixel's share behind it.
      next[x - D].c[c] = s16(next[x - D].c[c] + behind[c] + share.s3);
      behind[c] = ahead[c] + share.s5;
      ahead[c] = share.s1;
      carry[c] = share.rest;
    }
  }
  // x is now one past the last pixel: the edge cell of this row and of the next.
  for (int c = 0; c < 3; ++c) {
    next[x - D].c[c] = s16(next[x - D].c[c] + behind[c]);
    next[x].c[c] = s16(next[x].c[c] + ahead[c]);
    cur[x].c[c] = s16(cur[x].c[c] + carry[c]);
  }
}

// The same row pixel by pixel through the accumulators, for palettes with a
// component outside 0..255 (whose errors the share table does not cover).
void diffuseRowPlain(ErrorCell* cur, ErrorCell* next, const uint8_t* row, int32_t n,
                     const uint8_t* table, const palette::PaletteColour* pal, const uint8_t* gct,
                     bool leftToRight) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = leftToRight ? k : n - 1 - k;
    const uint8_t* rgb = gct + 3 * row[x];
    for (int c = 0; c < 3; ++c) cur[x].c[c] = clampByte(s16(cur[x].c[c] + rgb[c]));
    const uint8_t p = lookupCell(table, cur[x].c[0], cur[x].c[1], cur[x].c[2]);
    indices[x] = p;
    const int16_t chosen[3] = {pal[p].r, pal[p].g, pal[p].b};
    for (int c = 0; c < 3; ++c) {
      spreadError(&cur[x].c[c], &next[x].c[c], s16(cur[x].c[c] - chosen[c]), leftToRight ? 3 : -3);
    }
  }
}

bool paletteInRange(const palette::PaletteColour* pal) {
  for (int i = 0; i < 16; ++i) {
    if ((pal[i].r | pal[i].g | pal[i].b) & ~0xFF) return false;
  }
  return true;
}

}  // namespace

ErrorCell* errorRow(int which) {
  return errorRows[which & 1] + 1;
}
int16_t currentRow() {
  return drawRow;
}
void setCurrentRow(int16_t row) {
  drawRow = row;
}
uint8_t* indexRow() {
  return indices;
}

void resetRenderer() {
  drawRow = 0;
  clearErrorRow(errorRow(0), screenWidth());
  clearErrorRow(errorRow(1), screenWidth());
}

int16_t renderRowDiffused(const uint8_t* row, uint16_t length) {
  if (length == 0) return 0;
  const int16_t width = screenWidth();
  if (drawRow >= screenHeight()) return 0;
  // Only the first W pixels of a longer row are drawn; the index row and the
  // error rows never hold more than the widest screen row.
  int32_t n = length;
  if (n >= width) n = width;
  if (n > kMaxScreenColumns) n = kMaxScreenColumns;
  if (n <= 0) return 0;

  display::beginPlanarWrite();
  ErrorCell* cur = errorRow(drawRow & 1);
  ErrorCell* next = errorRow((drawRow & 1) ^ 1);
  const uint8_t* table = lookupTable() ? lookupTable() : kNoTable;
  const palette::PaletteColour* pal = colours();
  const uint8_t* gct = colourTable();
  if (!paletteInRange(pal)) {
    diffuseRowPlain(cur, next, row, n, table, pal, gct, (drawRow & 1) == 0);
  } else if ((drawRow & 1) == 0) {
    diffuseRow<1>(cur, next, row, n, table, pal, gct);
  } else {
    diffuseRow<-1>(cur, next, row, n, table, pal, gct);
  }
  display::writeScanline(0, u16(drawRow), indices, u16(n));
  clearErrorRow(cur, s16(n));
  display::endPlanarWrite();
  drawRow = s16(drawRow + 1);
  return 1;
}

uint8_t lookupNearest(const int16_t rgb[3]) {
  const uint8_t* table = lookupTable();
  return table ? lookupCell(table, rgb[0], rgb[1], rgb[2]) : uint8_t{0};
}

void spreadErrorForward(int16_t* current, int16_t* below, int16_t error) {
  spreadError(current, below, error, 3);
}

void spreadErrorBackward(int16_t* current, int16_t* below, int16_t error) {
  spreadError(current, below, error, -3);
}

void clearErrorRow(ErrorCell* row, int16_t count) {
  const int16_t n = count > kErrorRowCells ? int16_t{kErrorRowCells} : count;
  for (int16_t x = 0; x < n; ++x) row[x] = ErrorCell{};
}

int16_t clampByte(int16_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return value;
}

int16_t muldiv(int16_t a, int16_t b, int16_t c) {
  if (c == 0) return 0;
  const int32_t product = int32_t{a} * int32_t{b};
  return saturate16(product / c);  // C++ division truncates toward zero
}

void setDiffuseSourcesForTests(const DiffuseSources& sources) {
  overrides = sources;
}
void clearDiffuseSourcesForTests() {
  overrides = DiffuseSources{};
}

}  // namespace ravo::render

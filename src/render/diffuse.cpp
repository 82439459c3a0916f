// render/diffuse.cpp — serpentine Floyd–Steinberg error diffusion in RGB.
#include "render/diffuse.h"

#include <cstddef>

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

// --- The fast path -----------------------------------------------------------
//
// Drawing a row is one long chain: each pixel's remainder is part of the next
// pixel's desired colour, whose table cell gives its palette colour, whose error
// gives the next remainder. The rest of the work overlaps with that chain, so
// the chain is kept short: each component's sum (accumulator + GIF colour +
// remainder) indexes small tables for its clamped value and its part of the
// table offset, and the error indexes a table of its four shares. The shares for
// the next row are kept per pixel and added to it once the row is drawn. The
// tables take about 16 KB, so they stay in the first-level cache while the
// lookup table is read.

// Sums that the tables cover: accumulators within -256..255 (checked per row;
// the algorithm keeps them within -144..144, three shares of errors of at most
// 255), GIF components 0..255 and remainders -111..111.
constexpr int kAccumulatorLimit = 256;
constexpr int kSumOffset = 384;  // sum -384 is entry 0
constexpr int kSumEntries = 1024;

// The four shares of one error: straight below, below ahead, below behind, and
// the remainder for the pixel drawn next. Each lies within -111..111.
struct Shares {
  int8_t below, ahead, behind, next;
};

constexpr int kShareRowEntries = 3 * (kMaxScreenColumns + 4);
enum SentShare { kBelow, kAhead, kBehind };

const uint8_t kNoTable[65536] = {};  // every cell palette colour 0, when no table is loaded

struct FastTables {
  // clampByte of every sum.
  uint8_t clamped[kSumEntries];
  // Component c's part of the table offset of its clamped sum: R >> 3,
  // (G AND FCh) << 3 and (B AND F8h) << 8. The parts occupy separate bits, so
  // they add up to the offset.
  uint16_t offsetPart[3][kSumEntries];
  // The shares of every error -255..255, by error + 255.
  Shares sharesOf[511];
  // The palette colours the shares are measured against (R, G, B, unused), so
  // that one palette index reaches all three.
  int16_t chosen[16][4];
  // The shares that the pixels of the row being drawn send to the next row:
  // straight below, below ahead and below behind, each in the layout of an
  // error row shifted by two cells (entry 3 (x + 2) + c belongs to column x,
  // component c). The two cells at each end stay zero, so that every cell of the
  // next row from -1 to n takes the shares of its three neighbours above.
  int8_t sent[3][kShareRowEntries];
};

constexpr int32_t clampComponent(int32_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

constexpr FastTables makeFastTables() {
  FastTables t{};
  for (int i = 0; i < kSumEntries; ++i) {
    const int32_t value = clampComponent(i - kSumOffset);
    t.clamped[i] = lowByte(value);
    t.offsetPart[0][i] = u16(value >> 3);
    t.offsetPart[1][i] = u16((value & 0xFC) << 3);
    t.offsetPart[2][i] = u16((value & 0xF8) << 8);
  }
  for (int32_t e = -255; e <= 255; ++e) {
    const int32_t s5 = shiftRightFloor(5 * e + 8, 4);
    const int32_t s1 = shiftRightFloor(e + 8, 4);
    const int32_t s3 = shiftRightFloor(3 * e + 8, 4);
    t.sharesOf[e + 255] = Shares{s8(s5), s8(s1), s8(s3), s8(e - s5 - s1 - s3)};
  }
  return t;
}
FastTables fast = makeFastTables();

void takePalette(const palette::PaletteColour* pal) {
  for (int p = 0; p < 16; ++p) {
    fast.chosen[p][0] = pal[p].r;
    fast.chosen[p][1] = pal[p].g;
    fast.chosen[p][2] = pal[p].b;
  }
}

// The accumulators of the cells from first on as one array of 3 values per
// cell, for the loops that treat every component alike.
static_assert(sizeof(ErrorCell) == 3 * sizeof(int16_t), "cells are three packed accumulators");
int16_t* accumulators(ErrorCell* row, int32_t first) {
  return &row[first].c[0];
}

// Whether every accumulator of cells 0..n-1 lies within the tables' reach.
bool accumulatorsInReach(ErrorCell* cur, int32_t n) {
  const int16_t* a = accumulators(cur, 0);
  uint32_t outside = 0;  // bits from 9 up: some accumulator outside -256..255
  for (int32_t i = 0; i < 3 * n; ++i) outside |= u16(a[i] + kAccumulatorLimit);
  return (outside >> 9) == 0;
}

// One row in scan direction D (+1 left to right, -1 right to left). The
// remainder that each pixel passes to the next one in the row is carried in
// registers instead of going through its accumulator. Needs takePalette and
// accumulatorsInReach.
template <int D>
void diffuseRow(ErrorCell* cur, ErrorCell* next, const uint8_t* row, int32_t n,
                const uint8_t* table, const uint8_t* gct) {
  int32_t x = D > 0 ? 0 : n - 1;
  // Sums, errors and remainders index tables: 64 bits wide, so that no widening
  // stands between a remainder read and the next pixel's table reads.
  int64_t carry[3] = {0, 0, 0};                       // the remainder for the pixel drawn next
  const Shares* sharesOfError = fast.sharesOf + 255;  // by error -255..255
  for (int32_t k = 0; k < n; ++k, x += D) {
    const uint8_t* rgb = gct + 3 * std::size_t{row[x]};
    int64_t desired[3];
    uint32_t offset = 0;
    for (int c = 0; c < 3; ++c) {
      const int64_t sum = int64_t{cur[x].c[c]} + rgb[c] + carry[c] + kSumOffset;
      desired[c] = fast.clamped[sum];
      offset += fast.offsetPart[c][sum];
    }
    // The high nibble when bit 2 of R is set.
    const uint32_t p = (uint32_t{table[offset]} >> (desired[0] & 4)) & 0x0F;
    indices[x] = lowByte(p);
    for (int c = 0; c < 3; ++c) {
      const Shares& share = sharesOfError[desired[c] - fast.chosen[p][c]];
      const int32_t entry = 3 * (x + 2) + c;
      fast.sent[kBelow][entry] = share.below;
      fast.sent[kAhead][entry] = share.ahead;
      fast.sent[kBehind][entry] = share.behind;
      carry[c] = share.next;
    }
  }
  // x is now one past the last pixel: the edge cell of this row.
  for (int c = 0; c < 3; ++c) cur[x].c[c] = s16(cur[x].c[c] + carry[c]);
  // Every cell of the next row from -1 to n takes the share straight below from
  // the pixel above it, below ahead from the pixel one column behind in the
  // scan, and below behind from the pixel one column ahead. 16-bit wrapping
  // addition does not depend on the order, so the sums are exactly those of the
  // pixel-by-pixel path.
  for (int8_t* sent : fast.sent) {
    for (int32_t i = 0; i < 6; ++i) sent[i] = sent[3 * (n + 2) + i] = 0;
  }
  int16_t* below = accumulators(next, -1);
  // Entry 3 + i belongs to accumulator i of the next row from cell -1 on.
  const int8_t* straight = fast.sent[kBelow] + 3;
  const int8_t* fromBehind = fast.sent[kAhead] + 3 - 3 * D;
  const int8_t* fromAhead = fast.sent[kBehind] + 3 + 3 * D;
  for (int32_t i = 0; i < 3 * (n + 2); ++i) {
    below[i] = s16(below[i] + straight[i] + fromBehind[i] + fromAhead[i]);
  }
}

// The same row pixel by pixel through the accumulators, for palettes with a
// component outside 0..255 (whose errors the share table does not cover) and
// for rows whose accumulators lie outside the fast tables' reach.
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
bool belowScreen() {
  return drawRow >= screenHeight();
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
  if (!paletteInRange(pal) || !accumulatorsInReach(cur, n)) {
    diffuseRowPlain(cur, next, row, n, table, pal, gct, (drawRow & 1) == 0);
  } else {
    takePalette(pal);
    if ((drawRow & 1) == 0) {
      diffuseRow<1>(cur, next, row, n, table, gct);
    } else {
      diffuseRow<-1>(cur, next, row, n, table, gct);
    }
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

void setDiffuseSourcesForTests(const DiffuseSources& sources) {
  overrides = sources;
}
void clearDiffuseSourcesForTests() {
  overrides = DiffuseSources{};
}

}  // namespace ravo::render

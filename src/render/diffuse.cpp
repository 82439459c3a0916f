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
  const uint8_t cell = table[offset];
  return (r & 4) ? lowByte(cell >> 4) : lowByte(cell & 0x0F);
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

// One pixel: the desired colour (GIF colour plus accumulated error, clamped)
// replaces the accumulators, the nearest palette colour is drawn and its error
// spread. d is +3 or -3 accumulators.
inline uint8_t diffusePixel(ErrorCell& cur, ErrorCell& below, const uint8_t* rgb,
                            const uint8_t* table, const palette::PaletteColour* pal, int d) {
  cur.c[0] = clampByte(s16(cur.c[0] + rgb[0]));
  cur.c[1] = clampByte(s16(cur.c[1] + rgb[1]));
  cur.c[2] = clampByte(s16(cur.c[2] + rgb[2]));
  const uint8_t p = table ? lookupCell(table, cur.c[0], cur.c[1], cur.c[2]) : uint8_t{0};
  const palette::PaletteColour& chosen = pal[p];
  spreadError(&cur.c[0], &below.c[0], s16(cur.c[0] - chosen.r), d);
  spreadError(&cur.c[1], &below.c[1], s16(cur.c[1] - chosen.g), d);
  spreadError(&cur.c[2], &below.c[2], s16(cur.c[2] - chosen.b), d);
  return p;
}

}  // namespace

ErrorCell* errorRow(int which) { return errorRows[which & 1] + 1; }
int16_t currentRow() { return drawRow; }
void setCurrentRow(int16_t row) { drawRow = row; }
uint8_t* indexRow() { return indices; }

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
  const uint8_t* table = lookupTable();
  const palette::PaletteColour* pal = colours();
  const uint8_t* gct = colourTable();
  if ((drawRow & 1) == 0) {
    for (int32_t x = 0; x < n; ++x) {
      indices[x] = diffusePixel(cur[x], next[x], gct + 3 * row[x], table, pal, 3);
    }
  } else {
    for (int32_t x = n - 1; x >= 0; --x) {
      indices[x] = diffusePixel(cur[x], next[x], gct + 3 * row[x], table, pal, -3);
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

int16_t muldiv(int16_t a, int16_t b, int16_t c) {
  if (c == 0) return 0;
  const int32_t product = int32_t{a} * int32_t{b};
  return saturate16(product / c);  // C++ division truncates toward zero
}

void setDiffuseSourcesForTests(const DiffuseSources& sources) { overrides = sources; }
void clearDiffuseSourcesForTests() { overrides = DiffuseSources{}; }

}  // namespace ravo::render

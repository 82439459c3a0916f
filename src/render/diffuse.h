// render/diffuse.h — serpentine Floyd–Steinberg error diffusion through the lookup table.
//
// Also owns what every renderer shares: currentRow, indexRow, the error rows and
// clampByte (muldiv is in common/width.h).
#pragma once

#include <cstdint>

#include "palette/loader.h"

namespace ravo::render {

// One error accumulator cell: R, G, B.
struct ErrorCell {
  int16_t c[3];
};

constexpr int kErrorRowCells = 820;
constexpr int kMaxScreenColumns = 800;

// Error row 0 or 1. Cells -1 and 0..kErrorRowCells-1 may be addressed: cell -1
// (and cell n at the end of a row) catch error that is never read back.
ErrorCell* errorRow(int which);

int16_t currentRow();
void setCurrentRow(int16_t row);
// True once currentRow has reached the bottom of the screen: from there on every
// renderer ignores its row without drawing or advancing.
bool belowScreen();
uint8_t* indexRow();  // at least 800 entries

void resetRenderer();
int16_t renderRowDiffused(const uint8_t* row, uint16_t length);
// Screen row y of n columns (1..800) diffused from one desired colour per column
// (R, G, B bytes of column x at rgb + 3 x) instead of GIF colour indices: the
// palette indices into indexRow, the error pushed down into the next row, and
// the row's own cells clear again. Draws nothing; currentRow does not change.
void diffuseColumnColours(const uint8_t* rgb, int16_t n, int16_t y);
uint8_t lookupNearest(const int16_t rgb[3]);
// current and below point at one component's accumulator in column x of the
// current and the next row; neighbouring columns are one cell left or right.
void spreadErrorForward(int16_t* current, int16_t* below, int16_t error);
void spreadErrorBackward(int16_t* current, int16_t* below, int16_t error);
void clearErrorRow(ErrorCell* row, int16_t count);
int16_t clampByte(int16_t value);

// What the renderer reads, for tests and benchmarks that run it without a loaded
// palette file or a set mode. Any null pointer (or a width of 0) falls back to
// the module that normally supplies it. clearDiffuseSourcesForTests undoes it.
struct DiffuseSources {
  const uint8_t* lookupTable;             // 65536 bytes
  const palette::PaletteColour* colours;  // 16 entries, components 0..255 (else held there)
  const uint8_t* colourTable;             // 256 x R, G, B
  int16_t screenWidth;
  int16_t screenHeight;
};
void setDiffuseSourcesForTests(const DiffuseSources& sources);
void clearDiffuseSourcesForTests();

}  // namespace ravo::render

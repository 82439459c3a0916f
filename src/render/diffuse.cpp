#include "render/diffuse.h"
namespace ravo::render {
namespace {
ErrorCell rows[2][kErrorRowCells + 1];
int16_t row;
uint8_t indices[800];
}  // namespace
ErrorCell* errorRow(int which) { return rows[which] + 1; }
int16_t currentRow() { return row; }
void setCurrentRow(int16_t r) { row = r; }
uint8_t* indexRow() { return indices; }
void resetRenderer() {}
int16_t renderRowDiffused(const uint8_t*, uint16_t) { return 0; }
uint8_t lookupNearest(const int16_t*) { return 0; }
void spreadErrorForward(int16_t*, int16_t*, int16_t) {}
void spreadErrorBackward(int16_t*, int16_t*, int16_t) {}
void clearErrorRow(ErrorCell*, int16_t) {}
int16_t clampByte(int16_t v) { return v; }
int16_t muldiv(int16_t, int16_t, int16_t) { return 0; }
}  // namespace ravo::render

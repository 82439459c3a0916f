// TEMPORARY FAKE (not committed)
#include "render/diffuse.h"

#include "common/width.h"
namespace ravo::render {
namespace {
ErrorCell rows[2][kErrorRowCells + 1];
int16_t row;
uint8_t indices[800];
}  // namespace
ErrorCell* errorRow(int which) {
  return rows[which] + 1;
}
int16_t currentRow() {
  return row;
}
void setCurrentRow(int16_t r) {
  row = r;
}
uint8_t* indexRow() {
  return indices;
}
void resetRenderer() {
  row = 0;
}
int16_t renderRowDiffused(const uint8_t*, uint16_t) {
  return 0;
}
uint8_t lookupNearest(const int16_t* rgb) {
  return rgb[0] > 127 ? 7 : 0;
}
static void spread(int16_t* cur, int16_t* below, int16_t e, int d) {
  int16_t s5 = s16((5 * e + 8) >> 4), s1 = s16((e + 8) >> 4), s3 = s16((3 * e + 8) >> 4);
  below[0] = s16(below[0] + s5);
  below[3 * d] = s16(below[3 * d] + s1);
  below[-3 * d] = s16(below[-3 * d] + s3);
  cur[3 * d] = s16(cur[3 * d] + e - s5 - s1 - s3);
}
void spreadErrorForward(int16_t* c, int16_t* b, int16_t e) {
  spread(c, b, e, 1);
}
void spreadErrorBackward(int16_t* c, int16_t* b, int16_t e) {
  spread(c, b, e, -1);
}
void clearErrorRow(ErrorCell*, int16_t) {}
int16_t clampByte(int16_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}
int16_t muldiv(int16_t a, int16_t b, int16_t c) {
  return saturate16(int32_t{a} * b / c);
}
}  // namespace ravo::render

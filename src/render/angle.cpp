// render/angle.cpp — integer trigonometry for the geometry of uniform mode.
//
// Both tables interpolate linearly between rows. Their values are the ones the
// palette files are made against, not rounded exact values, so they must stay
// exactly as they are.
#include "render/angle.h"

#include "common/width.h"

namespace ravo::render {
namespace {

struct TableRow {
  uint16_t base;
  uint16_t slope;
};

// Row k covers tangents k/8 .. (k+1)/8; base and slope in 1/160 degree.
constexpr TableRow arctanTable[8] = {
    {0, 1140},   {1140, 1106}, {2251, 1043}, {3297, 961},
    {4259, 871}, {5130, 778},  {5907, 691},  {6595, 610},
};

// Row i covers 5i .. 5(i+1) degrees; base and slope in Q15 units. Row 17 plus
// its whole slope passes 32767, so the interpolation saturates near 90 degrees.
constexpr TableRow sineTable[18] = {
    {0, 2856},     {2858, 2834},  {5693, 2791},  {8485, 2726},  {11212, 2641}, {13854, 2536},
    {16391, 2411}, {18803, 2268}, {21071, 2107}, {23180, 1932}, {25112, 1740}, {26853, 1536},
    {28390, 1320}, {29710, 1094}, {30805, 859},  {31665, 619},  {32285, 373},  {32659, 125},
};

// atanOctant on magnitudes: a component of -32768 has the magnitude 32768, which
// only an unsigned 16-bit value holds.
uint16_t octantAngle(uint16_t a, uint16_t b) {
  if (a == b) return 450;
  const uint32_t ratio = (uint32_t{a} << 16) / b;  // 0..65535 in 1/65536
  const TableRow row = arctanTable[ratio >> 13];
  const uint32_t fraction = ratio & 0x1FFF;
  return u16((row.base + ((row.slope * fraction) >> 13) + 8) >> 4);
}

// The magnitude of a negative component, as unsigned 16 bits.
uint16_t magnitude(int16_t v) {
  return u16(-int32_t{v});
}

// The Q15 product of a turn, rounded to nearest with halves up, kept in 16 bits.
int16_t roundQ15(int32_t sum) {
  return s16(shiftRightFloor(sum + 16384, 15));
}

}  // namespace

int16_t atanOctant(int16_t a, int16_t b) {
  return s16(octantAngle(asUnsigned(a), asUnsigned(b)));
}

int16_t fixedAtan2(int16_t y, int16_t x) {
  if (x == 0) return y == 0 ? 0 : y > 0 ? 900 : 2700;
  if (y >= 0 && x > 0) {
    const uint16_t ys = asUnsigned(y), xs = asUnsigned(x);
    return y <= x ? s16(octantAngle(ys, xs)) : s16(900 - octantAngle(xs, ys));
  }
  if (y >= 0) {  // x < 0
    const uint16_t ys = asUnsigned(y), m = magnitude(x);
    return ys <= m ? s16(1800 - octantAngle(ys, m)) : s16(900 + octantAngle(m, ys));
  }
  const uint16_t n = magnitude(y);
  if (x > 0) {
    const uint16_t xs = asUnsigned(x);
    return n <= xs ? s16(3600 - octantAngle(n, xs)) : s16(2700 + octantAngle(xs, n));
  }
  const uint16_t m = magnitude(x);
  return n <= m ? s16(1800 + octantAngle(n, m)) : s16(2700 - octantAngle(m, n));
}

int16_t fixedSin(int16_t angle) {
  const uint16_t a = asUnsigned(angle);
  const uint16_t quadrant = a / 900;
  if (quadrant > 4) return 0;  // every negative angle, and 4500 up
  uint16_t b = 0;
  bool negative = false;
  switch (quadrant) {
    case 0:
      b = a;
      break;
    case 1:
      b = u16(1800 - a);
      break;
    case 2:
      b = u16(a - 1800);
      negative = true;
      break;
    case 3:
      b = u16(3600 - a);
      negative = true;
      break;
    default:
      b = u16(a - 3600);
      break;
  }
  const uint32_t m = 1311u * b;  // 1311/65536 ~ 1/50: one row per 5 degrees
  const uint32_t rowNumber = m >> 16;
  uint32_t value = 32767;
  if (rowNumber < 18) {
    const TableRow row = sineTable[rowNumber];
    value = row.base + ((row.slope * (m & 0xFFFF)) >> 16);
    if (value > 32767) value = 32767;
  }
  return negative ? s16(-static_cast<int32_t>(value)) : s16(value);
}

int16_t fixedCos(int16_t angle) {
  uint16_t s = u16(angle + 900);
  if (s >= 3600) s = u16(s - 3600);
  return fixedSin(s16(s));
}

void rotateBySinCos(int16_t& x, int16_t& y, int16_t sine, int16_t cosine) {
  // Each sum fits in 32 bits for any 16-bit operands.
  const int32_t newX = int32_t{cosine} * x - int32_t{sine} * y;
  const int32_t newY = int32_t{sine} * x + int32_t{cosine} * y;
  x = roundQ15(newX);
  y = roundQ15(newY);
}

void rotateByAngle(int16_t& x, int16_t& y, int16_t angle) {
  rotateBySinCos(x, y, fixedSin(angle), fixedCos(angle));
}

}  // namespace ravo::render

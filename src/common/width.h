// common/width.h — width-exact integer helpers shared by the viewer.
//
// The viewer's arithmetic is defined on signed and unsigned 16-bit values with
// 32-bit intermediates. These helpers make each wrap, shift and comparison
// visible at the place where it matters instead of leaving it to C++'s integer
// promotions.
#pragma once

#include <cstdint>

namespace ravo {

// Two's-complement storage in 16 bits: the low 16 bits of v, read as signed.
constexpr int16_t s16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The low 16 bits of v, read as unsigned.
constexpr uint16_t u16(int32_t v) {
  return static_cast<uint16_t>(v);
}

// The low 8 bits of v, read as signed.
constexpr int8_t s8(int32_t v) {
  return static_cast<int8_t>(static_cast<uint8_t>(v));
}

// The low 8 bits of v.
constexpr uint8_t lowByte(int32_t v) {
  return static_cast<uint8_t>(v);
}

// Arithmetic right shift: rounds toward minus infinity for negative values.
constexpr int32_t shiftRightFloor(int32_t v, int n) {
  return v >> n;
}

// A signed 16-bit value seen as unsigned 16-bit (for the unsigned comparisons
// the algorithms ask for).
constexpr uint16_t asUnsigned(int16_t v) {
  return static_cast<uint16_t>(v);
}

// Signed 16-bit saturation of a 32-bit value.
constexpr int16_t saturate16(int32_t v) {
  return v < -32768 ? int16_t{-32768} : v > 32767 ? int16_t{32767} : static_cast<int16_t>(v);
}

// a x b / c with a signed 32-bit product, truncated toward zero; a quotient
// outside -32768..32767 saturates. c = 0 gives 0 (callers never pass it).
constexpr int16_t muldiv(int16_t a, int16_t b, int16_t c) {
  if (c == 0) return 0;
  const int32_t product = int32_t{a} * int32_t{b};
  return saturate16(product / c);  // C++ division truncates toward zero
}

// Two bytes, little-endian, as an unsigned 16-bit value.
constexpr uint16_t littleEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace ravo

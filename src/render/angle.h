// render/angle.h — fixed-point angles (tenths of a degree) and Q15 turns.
//
// An angle is a signed 16-bit count of tenths of a degree, counter-clockwise from
// the positive first axis; a full turn is 3600. Sines and cosines are Q15 values,
// 32767 standing for 1.0 and -32767 for -1.0.
#pragma once

#include <cstdint>

namespace ravo::render {

// The angle 0..450 whose tangent is a / b, for 0 <= a <= b and b > 0.
int16_t atanOctant(int16_t a, int16_t b);
// The direction 0..3600 of the vector (x, y); note the order of the arguments.
// A vector just below the positive first axis gives 3600, not 0.
int16_t fixedAtan2(int16_t y, int16_t x);
// Q15 sine of 0..4499 (3600 up is one extra turn); 0 for anything else.
int16_t fixedSin(int16_t angle);
// Q15 cosine, correct for -900..7199.
int16_t fixedCos(int16_t angle);
// Turns (x, y) counter-clockwise by angle, in place.
void rotateByAngle(int16_t& x, int16_t& y, int16_t angle);
// The same turn by a Q15 sine and cosine the caller already has.
void rotateBySinCos(int16_t& x, int16_t& y, int16_t sine, int16_t cosine);

}  // namespace ravo::render

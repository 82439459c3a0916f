// render/angle.h — fixed-point angles (tenths of a degree) and Q15 turns.
#pragma once

#include <cstdint>

namespace ravo::render {

int16_t atanOctant(int16_t a, int16_t b);
int16_t fixedAtan2(int16_t y, int16_t x);
int16_t fixedSin(int16_t angle);
int16_t fixedCos(int16_t angle);
void rotateByAngle(int16_t& x, int16_t& y, int16_t angle);
void rotateBySinCos(int16_t& x, int16_t& y, int16_t sine, int16_t cosine);

}  // namespace ravo::render

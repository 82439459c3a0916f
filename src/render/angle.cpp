#include "render/angle.h"
namespace ravo::render {
int16_t atanOctant(int16_t, int16_t) { return 0; }
int16_t fixedAtan2(int16_t, int16_t) { return 0; }
int16_t fixedSin(int16_t) { return 0; }
int16_t fixedCos(int16_t) { return 0; }
void rotateByAngle(int16_t&, int16_t&, int16_t) {}
void rotateBySinCos(int16_t&, int16_t&, int16_t, int16_t) {}
}  // namespace ravo::render

#include "render/cubetest.h"
namespace ravo::render {
void cubeTestDiffused(Rect, int16_t, int16_t) {}
void cubeTestOrdered(int16_t, int16_t) {}
}  // namespace ravo::render

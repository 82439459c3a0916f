// render/cubetest.h — the colour-cube test patterns.
#pragma once

#include <cstdint>

namespace ravo::render {

struct Rect {
  int16_t left, top, right, bottom;  // right and bottom exclusive
};

void cubeTestDiffused(Rect area, int16_t channel, int16_t value);
void cubeTestOrdered(int16_t channel, int16_t value);

}  // namespace ravo::render

// render/ordered.h — the 16 x 16 ordered-dither renderer of uniform mode.
#pragma once

#include <cstdint>

namespace ravo::render {

extern const uint8_t bayerMatrix[16][16];

int16_t renderRowOrdered(const uint8_t* row, uint16_t length);
uint8_t orderedPick(int16_t x, int16_t y, int16_t colourIndex);

}  // namespace ravo::render

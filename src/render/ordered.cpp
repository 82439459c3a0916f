#include "render/ordered.h"
namespace ravo::render {
const uint8_t bayerMatrix[16][16] = {};
int16_t renderRowOrdered(const uint8_t*, uint16_t) { return 0; }
uint8_t orderedPick(int16_t, int16_t, int16_t) { return 0; }
}  // namespace ravo::render

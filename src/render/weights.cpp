#include "render/weights.h"
namespace ravo::render {
namespace { DitherEntry entries[256]; }
void computeDitherEntry(int16_t, const uint8_t*) {}
const DitherEntry& ditherEntry(int16_t i) { return entries[i & 255]; }
void clearDitherEntries() {}
}  // namespace ravo::render

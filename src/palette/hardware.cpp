#include "palette/hardware.h"
namespace ravo::palette {
int16_t setModeAndPalette(int16_t, int16_t) { return -1; }
}  // namespace ravo::palette

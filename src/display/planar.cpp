#include "display/planar.h"
namespace ravo::display {
void beginPlanarWrite() {}
void writeScanline(uint16_t, uint16_t, const uint8_t*, uint16_t) {}
void endPlanarWrite() {}
void setPaletteRegisters(const uint8_t*) {}
void setDacBlock(uint16_t, uint16_t, const uint8_t*) {}
}  // namespace ravo::display

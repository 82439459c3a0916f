// display/planar.h — planar scan-line writes and the BIOS palette calls.
#pragma once

#include <cstdint>

namespace ravo::display {

void beginPlanarWrite();
// Sets pixels (x + k, y), k = 0..count-1, to the low 4 bits of indices[k].
void writeScanline(uint16_t x, uint16_t y, const uint8_t* indices, uint16_t count);
void endPlanarWrite();
void setPaletteRegisters(const uint8_t* regs);  // 17 bytes
void setDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);

}  // namespace ravo::display

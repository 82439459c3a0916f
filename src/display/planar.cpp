// display/planar.cpp — rows of 4-bit pixels into the planes, one pixel at a time
// through Set/Reset and the Bit Mask, and the BIOS palette calls.
#include "display/planar.h"

#include "common/width.h"
#include "display/mode.h"
#include "platform/video.h"

namespace ravo::display {

namespace {

constexpr uint16_t kGraphicsController = 0x3CE;
constexpr uint8_t kSetReset = 0;
constexpr uint8_t kEnableSetReset = 1;
constexpr uint8_t kDataRotate = 3;
constexpr uint8_t kBitMask = 8;

// OUT 3CEh with the register index in the low byte and the value in the high byte.
inline void writeGraphicsRegister(uint8_t index, uint8_t value) {
  platform::portOutWord(kGraphicsController, static_cast<uint16_t>(value << 8 | index));
}

}  // namespace

void beginPlanarWrite() {
  writeGraphicsRegister(kEnableSetReset, 0x0F);  // every plane takes its Set/Reset bit
  writeGraphicsRegister(kDataRotate, 0x00);      // no rotation, data replace the latches
}

void writeScanline(uint16_t x, uint16_t y, const uint8_t* indices, uint16_t count) {
  const uint16_t offset = u16(y * videoMode().bytesPerLine + x / 8);
  const uint8_t mask = lowByte(0x80 >> (x % 8));
  // Per pixel: Set/Reset = its byte (the register keeps the low 4 bits), Bit
  // Mask = its bit, then a read that loads the latches and a write back; the
  // byte written is ignored, as every plane takes Set/Reset and the Bit Mask
  // keeps the seven other bits from the latches. The adapter runs that sequence
  // for the whole row at once.
  platform::writeSetResetPixels(offset, mask, indices, count);
}

void endPlanarWrite() {
  writeGraphicsRegister(kSetReset, 0x00);
  writeGraphicsRegister(kEnableSetReset, 0x00);
  writeGraphicsRegister(kDataRotate, 0x00);
  writeGraphicsRegister(kBitMask, 0xFF);
}

void setPaletteRegisters(const uint8_t* regs) {
  platform::BiosRegisters bios;
  bios.ax = 0x1002;  // set all palette registers, ES:DX -> 17 bytes
  bios.esdx = regs;
  platform::videoBios(bios);
}

void setDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
  platform::BiosRegisters bios;
  bios.ax = 0x1012;  // set block of DAC registers, ES:DX -> count x 3 bytes
  bios.bx = first;
  bios.cx = count;
  bios.esdx = rgb;
  platform::videoBios(bios);
}

}  // namespace ravo::display

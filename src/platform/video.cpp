#include "platform/video.h"
namespace ravo::platform {
namespace { AdapterKind kind = AdapterKind::vgaColour; uint8_t planes[4][65536]; uint8_t dac[256][3]; }
void powerOn(AdapterKind k) { kind = k; }
AdapterKind adapterKind() { return kind; }
void videoBios(BiosRegisters&) {}
void portOutWord(uint16_t, uint16_t) {}
uint8_t videoRead(uint16_t) { return 0; }
void videoWrite(uint16_t, uint8_t) {}
uint8_t biosMode() { return 3; }
bool graphicsModeActive() { return false; }
uint16_t modeWidth() { return 0; }
uint16_t modeHeight() { return 0; }
uint16_t modeBytesPerLine() { return 0; }
const uint8_t* planeData(int plane) { return planes[plane & 3]; }
uint8_t graphicsRegister(uint8_t) { return 0; }
uint8_t latch(int) { return 0; }
uint8_t paletteRegister(int) { return 0; }
const uint8_t* dacEntry(int index) { return dac[index & 255]; }
uint8_t pixelIndex(uint16_t, uint16_t) { return 0; }
Rgb displayedColour(uint8_t) { return Rgb{0, 0, 0}; }
bool takeDirtyRows(uint16_t&, uint16_t&) { return false; }
}  // namespace ravo::platform

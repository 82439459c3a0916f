// platform/video.h — the emulated PC video adapter.
//
// Stands in for the video BIOS (interrupt 10h), the graphics controller reached
// through port 3CEh, the four 64 KB bit planes at segment A000h with their
// latches, the 17 attribute palette registers and the 256-entry DAC. The viewer
// drives it exactly as it would drive the real adapter; screens (platform/screen.h)
// observe it and turn planes + palette into RGB.
#pragma once

#include <cstdint>

namespace ravo::platform {

enum class AdapterKind : uint8_t {
  vgaColour,  // display combination service answers with code 8
  vgaMono,    // display combination service answers with code 7
  ega,        // no display combination service; the EGA-information call answers
  none,       // neither service answers
};

// Resets the whole machine for the given adapter: planes, latches and registers
// cleared, palette and DAC at their power-on values, BIOS mode 3 (text).
void powerOn(AdapterKind kind);
AdapterKind adapterKind();

// Registers exchanged with the video BIOS. esdx points at the caller's buffer for
// the palette services (AX = 1002h, 1012h).
struct BiosRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  const uint8_t* esdx = nullptr;
};

// Interrupt 10h. Services: AH=00h set mode, AH=0Fh get mode, AX=1002h set all
// palette registers, AX=1012h set DAC block, AX=1A00h display combination code,
// AH=12h BL=10h EGA information. Anything else is ignored.
void videoBios(BiosRegisters& regs);

// OUT DX, AX with DX = port: for 3CEh the low byte is the graphics-controller
// index and the high byte the value written to that register.
void portOutWord(uint16_t port, uint16_t value);

// Reads and writes of the byte at A000h:offset through the graphics controller
// (write mode 0): a read loads the four latches and returns plane 0's byte
// (read map 0); a write combines CPU data, set/reset, rotate/function and the
// bit mask with the latches into all four planes.
uint8_t videoRead(uint16_t offset);
void videoWrite(uint16_t offset, uint8_t value);

// --- Inspection, for screens, snapshots and tests -------------------------------

uint8_t biosMode();               // the BIOS mode now set
bool graphicsModeActive();        // mode 10h, 12h or 14h and up
uint16_t modeWidth();             // 640 or 800 in graphics modes, 0 in text
uint16_t modeHeight();            // 350, 480 or 600 in graphics modes, 0 in text
uint16_t modeBytesPerLine();      // 80 or 100 in graphics modes
const uint8_t* planeData(int plane);  // 65536 bytes of bit plane 0..3
uint8_t graphicsRegister(uint8_t index);  // the graphics-controller register 0..8
uint8_t latch(int plane);
uint8_t paletteRegister(int index);       // 0..16 (16 = border)
const uint8_t* dacEntry(int index);       // 3 levels 0..63
uint8_t pixelIndex(uint16_t x, uint16_t y);  // 0..15 from the four planes

struct Rgb {
  uint8_t r, g, b;
};
// The colour that palette index 0..15 shows now: in mode 10h the EGA register bits
// (2 x high + low per channel -> 0, 85, 170, 255); otherwise register -> DAC entry,
// level L -> (L << 2) | (L >> 4).
Rgb displayedColour(uint8_t index);

// Rows written since the last call, as [first, last]; false when none were.
bool takeDirtyRows(uint16_t& first, uint16_t& last);

}  // namespace ravo::platform

// platform/video.h — the emulated PC video adapter.
//
// Stands in for the video BIOS (interrupt 10h), the graphics controller reached
// through port 3CEh, the four 64 KB bit planes at segment A000h with their
// latches, the 17 attribute palette registers and the 256-entry DAC. The viewer
// drives it exactly as it would drive the real adapter; screens (platform/screen.h)
// observe it and turn planes + palette into RGB.
//
// The port output to 3CEh and the reads and writes of screen memory are the
// drawing's inner loop (two register writes and one read-write per pixel), so
// they are inline functions over the adapter state below; everything else lives
// in video.cpp.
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
//
// Setting a mode clears the planes and latches and loads the power-on palette
// registers, DAC and graphics-controller registers, as the BIOS does. Modes 10h,
// 12h and 14h..FFh are 16-colour planar graphics (640 x 350, 640 x 480, 800 x 600);
// every other number is a text mode.
void videoBios(BiosRegisters& regs);

// OUT DX, AX with DX = port: for 3CEh the low byte is the graphics-controller
// index and the high byte the value written to that register. Other ports are
// ignored.
inline void portOutWord(uint16_t port, uint16_t value);

// Reads and writes of the byte at A000h:offset through the graphics controller
// (write mode 0, all four planes enabled for writing): a read loads the four
// latches and returns the byte of the plane that Read Map Select (register 4)
// names; a write combines CPU data, set/reset, rotate/function and the bit mask
// with the latches into all four planes.
inline uint8_t videoRead(uint16_t offset);
inline void videoWrite(uint16_t offset, uint8_t value);

// For each of the count pixels, in order: Set/Reset = indices[k], Bit Mask =
// mask, read and write back the byte at offset; then mask moves one bit right,
// to 80h of the next byte (offset + 1, wrapping at 64 KB) after bit 0. The end
// state is that of those register writes, reads and writes one by one: planes,
// Set/Reset, Bit Mask, latches and the rows reported to the screen. While every
// plane takes Set/Reset and the function is replace, the pixels of one byte
// are combined first and the byte is stored once.
void writeSetResetPixels(uint16_t offset, uint8_t mask, const uint8_t* indices, uint16_t count);

// --- Inspection, for screens, snapshots and tests -------------------------------

uint8_t biosMode();           // the BIOS mode now set
bool graphicsModeActive();    // mode 10h, 12h or 14h and up
uint16_t modeWidth();         // 640 or 800 in graphics modes, 0 in text
uint16_t modeHeight();        // 350, 480 or 600 in graphics modes, 0 in text
uint16_t modeBytesPerLine();  // 80 or 100 in graphics modes, 0 in text
uint8_t planeByte(int plane, uint16_t offset);
uint8_t graphicsRegister(uint8_t index);  // the graphics-controller register 0..8
uint8_t latch(int plane);
uint8_t paletteRegister(int index);          // 0..16 (16 = border)
const uint8_t* dacEntry(int index);          // 3 levels 0..63
uint8_t pixelIndex(uint16_t x, uint16_t y);  // 0..15 from the four planes

struct Rgb {
  uint8_t r, g, b;
};
// The colour that palette index 0..15 shows now: in mode 10h the EGA register bits
// (2 x high + low per channel -> 0, 85, 170, 255); otherwise register -> DAC entry,
// level L -> (L << 2) | (L >> 4).
Rgb displayedColour(uint8_t index);

// --- The state behind the inline functions ---------------------------------------

namespace detail {

// Graphics-controller state as the inner loop needs it. Screen memory keeps the
// four planes' bytes of one address together in one 32-bit word, plane k in bits
// 8k..8k+7, so that a read fills all four latches and a write stores all four
// planes at once. Fields touched per pixel are 32 bits wide: byte-wide stores
// would make the compiler assume that any state may have changed.
struct Adapter {
  uint32_t memory[65536];  // offset -> the four planes' bytes
  uint32_t latches;        // the four latches
  uint32_t setReset;       // register 0, low 4 bits
  uint32_t bitMask;        // register 8
  uint32_t setResetFill;   // plane k's byte FFh where Set/Reset bit k is 1
  uint32_t enableFill;     // plane k's byte FFh where Enable Set/Reset bit k is 1
  uint32_t bitMaskFill;    // the Bit Mask repeated in all four bytes
  uint32_t rotateCount;    // Data Rotate bits 0..2
  uint32_t function;       // Data Rotate bits 3..4: 0 replace, 1 AND, 2 OR, 3 XOR
  uint32_t readShift;      // 8 x Read Map Select
  // Set when every plane takes Set/Reset and the function is replace: then the
  // CPU byte, the rotation and the latches do not matter before the bit mask.
  uint32_t setResetOnly;
  // The writes that take the inline path: offsets [rowBegin, rowBegin +
  // rowSize), the row whose writes are already noted, and only while
  // setResetOnly is set (rowSize is 0 otherwise). Every other write goes through
  // writeOutOfLine, which notes its row and combines all of write mode 0.
  uint32_t rowBegin;
  uint32_t rowSize;
};
extern Adapter adapter;

// Byte k of the result is FFh where bit k of nibble is set.
constexpr uint32_t expandNibble(uint32_t nibble) {
  return ((nibble & 1u) ? 0x000000FFu : 0u) | ((nibble & 2u) ? 0x0000FF00u : 0u) |
         ((nibble & 4u) ? 0x00FF0000u : 0u) | ((nibble & 8u) ? 0xFF000000u : 0u);
}
struct NibbleFills {
  uint32_t fill[16];
};
constexpr NibbleFills makeNibbleFills() {
  NibbleFills table{};
  for (uint32_t n = 0; n < 16; ++n) table.fill[n] = expandNibble(n);
  return table;
}
// expandNibble as a table, for the inner loop.
inline constexpr NibbleFills kNibbleFills = makeNibbleFills();

// The out-of-line parts: registers other than Set/Reset and Bit Mask, other
// ports, and the writes that leave the row last noted or need more than
// Set/Reset and the bit mask.
void graphicsRegisterOut(uint8_t index, uint8_t value);
void otherPortOut(uint16_t port, uint16_t value);
void writeOutOfLine(uint16_t offset, uint8_t value);
// Reports the rows written since the last report to the attached screen.
void flushWrittenRows();

}  // namespace detail

inline void portOutWord(uint16_t port, uint16_t value) {
  if (port != 0x3CE) {
    detail::otherPortOut(port, value);
    return;
  }
  detail::Adapter& a = detail::adapter;
  const uint32_t index = value & 0xFFu;
  const uint32_t data = value >> 8;
  if (index == 0) {
    // Set/Reset holds 4 bits; the rest of the byte is dropped.
    a.setReset = data & 0x0Fu;
    a.setResetFill = detail::kNibbleFills.fill[data & 0x0Fu];
  } else if (index == 8) {
    a.bitMask = data;
    a.bitMaskFill = data * 0x01010101u;
    // Drawing code puts the bit mask back to FFh when it is done: a good moment
    // to let the screen know about the last row.
    if (data == 0xFF) detail::flushWrittenRows();
  } else {
    detail::graphicsRegisterOut(static_cast<uint8_t>(index), static_cast<uint8_t>(data));
  }
}

inline uint8_t videoRead(uint16_t offset) {
  detail::Adapter& a = detail::adapter;
  a.latches = a.memory[offset];
  return static_cast<uint8_t>(a.latches >> a.readShift);
}

inline void videoWrite(uint16_t offset, uint8_t value) {
  detail::Adapter& a = detail::adapter;
  if (static_cast<uint32_t>(offset) - a.rowBegin >= a.rowSize) {
    detail::writeOutOfLine(offset, value);
    return;
  }
  // Every plane takes its Set/Reset bit; the bit mask keeps the latched bits
  // where it is 0.
  a.memory[offset] = (a.setResetFill & a.bitMaskFill) | (a.latches & ~a.bitMaskFill);
}

}  // namespace ravo::platform

// platform/video.cpp — the video BIOS, the palette and DAC, and the bookkeeping
// that tells the attached screen what changed.
#include "platform/video.h"

#include <bit>
#include <cstring>

#include "platform/screen.h"

namespace ravo::platform {

namespace detail {
Adapter adapter;
}  // namespace detail

namespace {

using detail::adapter;

AdapterKind kind = AdapterKind::vgaColour;
uint8_t currentMode = 3;
uint16_t width = 0;
uint16_t height = 0;
uint16_t bytesPerLine = 0;

// The attribute controller's 16 palette registers and the border register, each
// 6 bits.
uint8_t palette[17];
// The DAC: 256 entries of R, G, B levels 0..63.
uint8_t dac[256][3];

// Graphics-controller registers 0..8 as written; 0 and 8 live in the adapter
// state, where the inner loop writes them.
uint8_t registers[9];

// The rows of screen memory whose writes are noted: offsets [adapter.rowBegin,
// adapter.rowBegin + notedRowSize); 0 when none is.
uint32_t notedRowSize = 0;

// Screen memory from writtenEnd on is all zero: no write since the last clear
// reached it. A mode set clears only what lies below, so that a picture of a few
// rows costs no clear of all 256 KB (nor of the pages never touched).
uint32_t writtenEnd = 0;

void noteWrittenUpTo(uint32_t end) {
  if (end > writtenEnd) writtenEnd = end > 65536 ? 65536 : end;
}

void clearMemory() {
  std::memset(adapter.memory, 0, writtenEnd * sizeof adapter.memory[0]);
  writtenEnd = 0;
}

// The row whose writes the screen has not been told about yet.
bool rowPending = false;
uint16_t pendingRow = 0;

// The palette registers that the BIOS loads for the 16-colour modes: the EGA
// colours black, blue, green, cyan, red, magenta, brown, light grey, then the
// eight bright ones.
constexpr uint8_t kDefaultPalette[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                         0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

// The level 0..3 of one channel of an EGA colour: twice its high bit (bits 0..2:
// blue, green, red) plus its low bit (bits 3..5).
constexpr uint8_t egaChannelLevel(uint8_t colour, int channel) {
  const int high = (colour >> (2 - channel)) & 1;
  const int low = (colour >> (5 - channel)) & 1;
  return static_cast<uint8_t>(2 * high + low);
}

// DAC entries 0..63 hold the 64 EGA colours (so that the default registers show
// the 16 standard colours); the rest a grey ramp. Worked out once, by the
// compiler: every mode set copies it.
struct DacLevels {
  uint8_t level[256][3];
};
constexpr DacLevels makeDefaultDac() {
  DacLevels t{};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      t.level[i][c] = i < 64
                          ? static_cast<uint8_t>(21 * egaChannelLevel(static_cast<uint8_t>(i), c))
                          : static_cast<uint8_t>((i - 64) * 63 / 191);
    }
  }
  return t;
}
constexpr DacLevels kDefaultDac = makeDefaultDac();

void loadDefaultPalette() {
  std::memcpy(palette, kDefaultPalette, sizeof palette);
  static_assert(sizeof dac == sizeof kDefaultDac.level, "the DAC holds 256 levels of 3 channels");
  std::memcpy(dac, kDefaultDac.level, sizeof dac);
}

void resetGraphicsController() {
  std::memset(registers, 0, sizeof registers);
  registers[7] = 0x0F;  // Color Don't Care
  adapter.latches = 0;
  adapter.setReset = 0;
  adapter.bitMask = 0xFF;
  adapter.setResetFill = 0;
  adapter.enableFill = 0;
  adapter.bitMaskFill = 0xFFFFFFFFu;
  adapter.rotateCount = 0;
  adapter.function = 0;
  adapter.readShift = 0;
  adapter.setResetOnly = 0;
  adapter.rowBegin = 0;
  adapter.rowSize = 0;
  notedRowSize = 0;
}

// Writes into the noted row take the inline path only while Set/Reset alone
// decides what they store.
void updateInlineWrites() {
  adapter.rowSize = adapter.setResetOnly ? notedRowSize : 0;
}

bool isGraphicsMode(uint8_t mode) {
  return mode == 0x10 || mode == 0x12 || mode >= 0x14;
}

void setMode(uint8_t mode) {
  detail::flushWrittenRows();
  currentMode = mode;
  if (mode == 0x10) {
    width = 640, height = 350, bytesPerLine = 80;
  } else if (mode == 0x12) {
    width = 640, height = 480, bytesPerLine = 80;
  } else if (mode >= 0x14) {
    width = 800, height = 600, bytesPerLine = 100;
  } else {
    width = 0, height = 0, bytesPerLine = 0;
  }
  clearMemory();
  resetGraphicsController();
  loadDefaultPalette();
  rowPending = false;
  if (Screen* screen = attachedScreen())
    screen->modeChanged(mode, isGraphicsMode(mode), width, height);
}

void paletteWasChanged() {
  detail::flushWrittenRows();
  if (Screen* screen = attachedScreen()) screen->paletteChanged();
}

// AL of the get-mode service and AH: the number of text columns.
uint16_t modeAndColumns() {
  const uint16_t columns = bytesPerLine == 100 ? 100 : 80;
  return static_cast<uint16_t>(columns << 8 | currentMode);
}

}  // namespace

namespace detail {

void graphicsRegisterOut(uint8_t index, uint8_t value) {
  switch (index) {
    case 0:
    case 8:
      portOutWord(0x3CE, static_cast<uint16_t>(value << 8 | index));
      return;
    case 1:
      registers[1] = value & 0x0F;
      adapter.enableFill = expandNibble(value & 0x0Fu);
      // Enable Set/Reset changes when drawing starts or ends.
      flushWrittenRows();
      break;
    case 3:
      registers[3] = value & 0x1F;
      adapter.rotateCount = value & 7u;
      adapter.function = (value >> 3) & 3u;
      break;
    case 4:
      registers[4] = value & 3;
      adapter.readShift = 8u * (value & 3u);
      break;
    case 2:
    case 5:
    case 6:
    case 7:
      // Color Compare, Mode, Miscellaneous and Color Don't Care are kept for
      // inspection; only write mode 0 and read mode 0 are emulated.
      registers[index] = value;
      break;
    default:
      return;  // no such register
  }
  adapter.setResetOnly = registers[1] == 0x0F && adapter.function == 0 ? 1u : 0u;
  updateInlineWrites();
}

void otherPortOut(uint16_t, uint16_t) {}

void rowChanged(uint16_t offset) {
  if (bytesPerLine == 0) return;  // text mode: no rows to report
  const uint16_t row = static_cast<uint16_t>(offset / bytesPerLine);
  const bool visible = row < height;  // memory below the screen is not shown
  if (visible && !(rowPending && pendingRow == row)) {
    flushWrittenRows();
    rowPending = true;
    pendingRow = row;
  }
  // Further writes to this row need no bookkeeping.
  adapter.rowBegin = static_cast<uint32_t>(row) * bytesPerLine;
  notedRowSize = bytesPerLine;
  noteWrittenUpTo(adapter.rowBegin + notedRowSize);
  updateInlineWrites();
}

void writeOutOfLine(uint16_t offset, uint8_t value) {
  detail::Adapter& a = adapter;
  if (static_cast<uint32_t>(offset) - a.rowBegin >= notedRowSize) rowChanged(offset);
  noteWrittenUpTo(uint32_t{offset} + 1);
  // Write mode 0: rotate the CPU byte, let Set/Reset replace it in the enabled
  // planes, then combine it with the latches.
  const uint32_t rotated = ((value >> a.rotateCount) | (value << (8 - a.rotateCount))) & 0xFFu;
  uint32_t data = (rotated * 0x01010101u & ~a.enableFill) | (a.setResetFill & a.enableFill);
  switch (a.function) {
    case 1:
      data &= a.latches;
      break;
    case 2:
      data |= a.latches;
      break;
    case 3:
      data ^= a.latches;
      break;
    default:
      break;
  }
  // The bit mask keeps the latched bits where it is 0.
  a.memory[offset] = (data & a.bitMaskFill) | (a.latches & ~a.bitMaskFill);
}

void flushWrittenRows() {
  // The next write goes through rowChanged again, whatever row it lands on.
  notedRowSize = 0;
  adapter.rowSize = 0;
  if (!rowPending) return;
  rowPending = false;
  if (Screen* screen = attachedScreen()) screen->rowsWritten(pendingRow, pendingRow);
}

}  // namespace detail

namespace {

// The four plane bytes of eight pixels, the first at bit 7: bit b of every
// pixel's colour gathered into byte b. Each plane is one multiplication: with
// bit b of pixel j alone in byte j of x, the product's top byte collects
// pixel j's bit at bit 7 - j, and no partial sum carries into it.
uint32_t planesOfEight(const uint8_t* indices) {
  // Pixel j in byte j: one load where bytes are stored least significant first.
  uint64_t pixels = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&pixels, indices, sizeof pixels);
  } else {
    for (int j = 7; j >= 0; --j) pixels = pixels << 8 | indices[j];
  }
  uint32_t planes = 0;
  for (int b = 0; b < 4; ++b) {
    const uint64_t x = (pixels >> b) & 0x0101010101010101u;
    planes |= static_cast<uint32_t>((x * 0x8040201008040201u) >> 56) << (8 * b);
  }
  return planes;
}

}  // namespace

void writeSetResetPixels(uint16_t offset, uint8_t mask, const uint8_t* indices, uint16_t count) {
  detail::Adapter& a = adapter;
  if (count == 0) return;
  if (!a.setResetOnly) {
    for (uint16_t k = 0; k < count; ++k) {
      portOutWord(0x3CE, static_cast<uint16_t>(indices[k] << 8 | 0));
      portOutWord(0x3CE, static_cast<uint16_t>(mask << 8 | 8));
      videoWrite(offset, videoRead(offset));
      mask = static_cast<uint8_t>(mask >> 1);
      if (mask == 0) {
        mask = 0x80;
        offset = static_cast<uint16_t>(offset + 1);
      }
    }
    return;
  }
  // Every pixel's write stores Set/Reset where its mask bit is and the latches,
  // just loaded from the same byte, elsewhere: the byte as the pixels before it
  // left it. The pixels of one byte have bits of their own, so the byte ends as
  // their Set/Reset colours at their bits and as it was at the others; the
  // latches end as that, but for the last pixel's bit, which they hold as it was.
  uint32_t before = 0, after = 0;
  uint32_t lastIndex = 0, lastMask = 0;
  uint32_t bit = mask;
  uint16_t k = 0;
  while (k < count) {
    if (bit == 0x80 && count - k >= 8) {
      // Eight pixels cover the whole byte: its planes are their colours' bits.
      // What it held matters only to the latches, after the last byte; not
      // reading it spares a fresh page of screen memory a second fault.
      if (k + 8 == count) before = a.memory[offset];
      after = planesOfEight(indices + k);
      lastIndex = indices[k + 7] & 0x0Fu;
      lastMask = 1;
      if (static_cast<uint32_t>(offset) - a.rowBegin >= notedRowSize) detail::rowChanged(offset);
      noteWrittenUpTo(uint32_t{offset} + 1);
      a.memory[offset] = after;
      k = static_cast<uint16_t>(k + 8);
      offset = static_cast<uint16_t>(offset + 1);
      continue;
    }
    uint32_t colours = 0, covered = 0;
    do {
      lastIndex = indices[k] & 0x0Fu;
      lastMask = bit;
      colours |= detail::kNibbleFills.fill[lastIndex] & (bit * 0x01010101u);
      covered |= bit;
      ++k;
      bit >>= 1;
    } while (k < count && bit != 0);
    before = a.memory[offset];
    after = colours | (before & ~(covered * 0x01010101u));
    if (static_cast<uint32_t>(offset) - a.rowBegin >= notedRowSize) detail::rowChanged(offset);
    noteWrittenUpTo(uint32_t{offset} + 1);
    a.memory[offset] = after;
    if (bit == 0) {
      bit = 0x80;
      offset = static_cast<uint16_t>(offset + 1);
    }
  }
  const uint32_t lastFill = lastMask * 0x01010101u;
  a.latches = (after & ~lastFill) | (before & lastFill);
  a.setReset = lastIndex;
  a.setResetFill = detail::kNibbleFills.fill[lastIndex];
  a.bitMask = lastMask;
  a.bitMaskFill = lastFill;
}

void powerOn(AdapterKind k) {
  kind = k;
  currentMode = 3;
  width = height = bytesPerLine = 0;
  clearMemory();
  resetGraphicsController();
  loadDefaultPalette();
  rowPending = false;
}

AdapterKind adapterKind() {
  return kind;
}

void videoBios(BiosRegisters& regs) {
  const uint8_t ah = static_cast<uint8_t>(regs.ax >> 8);
  const uint8_t al = static_cast<uint8_t>(regs.ax);
  const bool vga = kind == AdapterKind::vgaColour || kind == AdapterKind::vgaMono;
  switch (ah) {
    case 0x00:
      setMode(al);
      return;
    case 0x0F:
      regs.ax = modeAndColumns();
      regs.bx = static_cast<uint16_t>(regs.bx & 0x00FF);  // BH: page 0
      return;
    case 0x10:
      if (al == 0x02 && regs.esdx != nullptr) {
        for (int i = 0; i < 17; ++i) palette[i] = regs.esdx[i] & 0x3F;
        paletteWasChanged();
      } else if (al == 0x12 && regs.esdx != nullptr && vga) {
        for (uint32_t k = 0; k < regs.cx; ++k) {
          uint8_t* entry = dac[(regs.bx + k) & 0xFF];
          for (int c = 0; c < 3; ++c) entry[c] = regs.esdx[3 * k + c] & 0x3F;
        }
        paletteWasChanged();
      }
      return;
    case 0x12:
      if (static_cast<uint8_t>(regs.bx) == 0x10 && kind != AdapterKind::none) {
        // BH 0 colour / 1 monochrome, BL 3: 256 KB; CH feature bits, CL switches.
        regs.bx = kind == AdapterKind::vgaMono ? 0x0103 : 0x0003;
        regs.cx = kind == AdapterKind::vgaMono ? 0x000B : 0x0009;
      }
      return;
    case 0x1A:
      if (al == 0x00 && vga) {
        regs.ax = 0x001A;
        regs.bx = kind == AdapterKind::vgaMono ? 0x0007 : 0x0008;
      }
      return;
    default:
      return;
  }
}

uint8_t biosMode() {
  return currentMode;
}
bool graphicsModeActive() {
  return isGraphicsMode(currentMode);
}
uint16_t modeWidth() {
  return width;
}
uint16_t modeHeight() {
  return height;
}
uint16_t modeBytesPerLine() {
  return bytesPerLine;
}
uint8_t planeByte(int plane, uint16_t offset) {
  return static_cast<uint8_t>(adapter.memory[offset] >> (8 * (plane & 3)));
}

uint8_t graphicsRegister(uint8_t index) {
  if (index == 0) return static_cast<uint8_t>(adapter.setReset);
  if (index == 8) return static_cast<uint8_t>(adapter.bitMask);
  return index <= 8 ? registers[index] : 0;
}
uint8_t latch(int plane) {
  return static_cast<uint8_t>(adapter.latches >> (8 * (plane & 3)));
}
uint8_t paletteRegister(int index) {
  return index >= 0 && index <= 16 ? palette[index] : 0;
}
const uint8_t* dacEntry(int index) {
  return dac[index & 0xFF];
}

uint8_t pixelIndex(uint16_t x, uint16_t y) {
  const uint16_t offset = static_cast<uint16_t>(y * bytesPerLine + x / 8);
  const uint32_t word = adapter.memory[offset] >> (7 - x % 8);
  // Bit k of the pixel is bit 0 of plane k's byte, now at bit 8k of the word.
  return static_cast<uint8_t>((word & 1) | (word >> 7 & 2) | (word >> 14 & 4) | (word >> 21 & 8));
}

Rgb displayedColour(uint8_t index) {
  const uint8_t reg = palette[index & 0x0F];
  uint8_t channel[3];
  for (int c = 0; c < 3; ++c) {
    if (currentMode == 0x10) {
      channel[c] = static_cast<uint8_t>(85 * egaChannelLevel(reg, c));
    } else {
      const uint8_t level = dac[reg][c];
      channel[c] = static_cast<uint8_t>(level << 2 | level >> 4);
    }
  }
  return Rgb{channel[0], channel[1], channel[2]};
}

}  // namespace ravo::platform

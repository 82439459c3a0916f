// Rows of pixels written into the planes through Set/Reset and the Bit Mask, and
// the palette calls.
#include "display/planar.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/mode.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace ravo::display {
namespace {

// Every byte of every plane.
std::vector<uint8_t> allPlanes() {
  // The planes follow one another, so the tests find a byte at k * 65536 + offset.
  std::vector<uint8_t> bytes;
  for (int k = 0; k < 4; ++k) {
    // The counter is wider than 16 bits because a uint16_t would wrap before reaching 65536.
    for (uint32_t offset = 0; offset < 65536; ++offset) {
      bytes.push_back(platform::planeByte(k, static_cast<uint16_t>(offset)));
    }
  }
  return bytes;
}

// Fills the screen memory with a different byte in each plane (plane k = 11h x
// (k + 1) ^ offset) by CPU writes, so that a stray write shows up.
void fillPattern() {
  // In these word writes the low byte picks the register and the high byte is its value: here Bit
  // Mask (8) becomes FFh, so all eight bits are written.
  platform::portOutWord(0x3CE, 0xFF08);
  for (int k = 0; k < 4; ++k) {
    // Planes other than k take Set/Reset 0; plane k the CPU byte.
    platform::portOutWord(0x3CE, static_cast<uint16_t>((0x0F & ~(1 << k)) << 8 | 1));
    // With Set/Reset 0 the other planes are fed 0, and the OR below then leaves them as they were.
    platform::portOutWord(0x3CE, 0x0000);
    platform::portOutWord(0x3CE, 0x1003);  // OR with the latches
    for (uint32_t offset = 0; offset < 65536; ++offset) {
      const uint16_t o = static_cast<uint16_t>(offset);
      // The read loads the latches with the current bytes of this offset; without it the OR would
      // mix in those of another one.
      platform::videoRead(o);
      // At offset 5 plane 0 gets 11h ^ 05h = 14h and plane 1 gets 22h ^ 05h = 27h.
      platform::videoWrite(o, static_cast<uint8_t>(0x11 * (k + 1) ^ offset));
    }
  }
  // Turns Set/Reset off again and returns to plain replacing writes, so that the code under test
  // does not inherit the OR.
  platform::portOutWord(0x3CE, 0x0001);
  platform::portOutWord(0x3CE, 0x0003);
}

// Starts each test on a colour VGA with the mode record reset; a test must then call selectMode
// itself before it writes pixels.
class PlanarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::attachScreen(nullptr);
    platform::powerOn(platform::AdapterKind::vgaColour);
    resetVideoMode();
  }
};

TEST_F(PlanarTest, EightPixelsFromXFourSpanTwoBytesOfEveryPlane) {
  ASSERT_EQ(selectMode(3), 3);
  fillPattern();
  const std::vector<uint8_t> before = allPlanes();
  // Pixels 4..11: colours 0Fh, 0, 0Fh, 0 | 0Fh, 0Fh, 0, 0 (bytes 0 and 1 of row 0).
  const uint8_t row[8] = {0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x0F, 0x00, 0x00};
  beginPlanarWrite();
  writeScanline(4, 0, row, 8);
  endPlanarWrite();
  const std::vector<uint8_t> after = allPlanes();
  for (int k = 0; k < 4; ++k) {
    const uint8_t byte0 = before[k * 65536 + 0], byte1 = before[k * 65536 + 1];
    // Pixels 4 to 7 are the low half of byte 0, and on, off, on, off gives 1010b = 0Ah. Pixels 8
    // to 11 are the high half of byte 1, 1100b = C0h. Colours 0 and 0Fh put the same bits in all
    // four planes.
    EXPECT_EQ(after[k * 65536 + 0], (byte0 & 0xF0) | 0x0A) << "plane " << k;
    EXPECT_EQ(after[k * 65536 + 1], (byte1 & 0x0F) | 0xC0) << "plane " << k;
  }
  // The count works because the pattern differs from the new pixels in all eight bytes: the low
  // halves in byte 0 are 1 to 4, not 0Ah, and the high halves in byte 1 are 1 to 4, not 0Ch.
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  EXPECT_EQ(changed, 8);  // bytes 0 and 1 of the four planes, nothing else
}

TEST_F(PlanarTest, OnlyTheLowFourBitsOfAPixelByteCount) {
  ASSERT_EQ(selectMode(3), 3);
  // The high halves are dropped: 1Fh counts as 15, F3h as 3 and 80h as 0.
  const uint8_t row[3] = {0x1F, 0xF3, 0x80};
  beginPlanarWrite();
  writeScanline(10, 20, row, 3);
  endPlanarWrite();
  EXPECT_EQ(platform::pixelIndex(10, 20), 15);
  EXPECT_EQ(platform::pixelIndex(11, 20), 3);
  EXPECT_EQ(platform::pixelIndex(12, 20), 0);
}

TEST_F(PlanarTest, AFullRowFillsItsRowAndNoOther) {
  struct Case {
    int16_t request;
    uint16_t y;
  };
  // Rows 479, 349 and 599 are the last of their modes, where an error in the row address would run
  // past the picture.
  for (Case c : {Case{3, 0}, Case{3, 479}, Case{1, 349}, Case{20, 599}, Case{20, 300}}) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << " row " << c.y);
    platform::powerOn(platform::AdapterKind::vgaColour);
    ASSERT_GT(selectMode(c.request), 0);
    fillPattern();
    const std::vector<uint8_t> before = allPlanes();
    const uint16_t width = static_cast<uint16_t>(videoMode().screenWidth);
    std::vector<uint8_t> row(width);
    // Multiplying by 7 goes through all 16 colours in 16 pixels, and x / 16 shifts each group by
    // one, so a row displaced by whole bytes is noticed.
    for (uint16_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x * 7 + x / 16) & 15);
    beginPlanarWrite();
    writeScanline(0, c.y, row.data(), width);
    endPlanarWrite();
    for (uint16_t x = 0; x < width; ++x) ASSERT_EQ(platform::pixelIndex(x, c.y), row[x]) << x;
    const std::vector<uint8_t> after = allPlanes();
    // Row 599 at 100 bytes a line starts at 59900. Bytes outside the row must match the snapshot;
    // the row itself was checked by pixel above.
    const uint32_t rowBegin = static_cast<uint32_t>(c.y) * videoMode().bytesPerLine;
    for (int k = 0; k < 4; ++k) {
      for (uint32_t offset = 0; offset < 65536; ++offset) {
        if (offset >= rowBegin && offset < rowBegin + videoMode().bytesPerLine) continue;
        ASSERT_EQ(after[k * 65536 + offset], before[k * 65536 + offset])
            << "plane " << k << " offset " << offset;
      }
    }
  }
}

TEST_F(PlanarTest, PixelsPastTheRowEndContinueOnTheNextRow) {
  ASSERT_EQ(selectMode(3), 3);
  const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  beginPlanarWrite();
  // Pixels 637 to 639 take 1, 2 and 3. The next one falls in byte 9 * 80 + 80 = 800, which is the
  // first byte of row 10.
  writeScanline(637, 9, row, 6);
  endPlanarWrite();
  EXPECT_EQ(platform::pixelIndex(639, 9), 3);
  EXPECT_EQ(platform::pixelIndex(0, 10), 4);
  EXPECT_EQ(platform::pixelIndex(2, 10), 6);
}

TEST_F(PlanarTest, BracketSetsAndResetsTheFourRegisters) {
  ASSERT_EQ(selectMode(3), 3);
  beginPlanarWrite();
  EXPECT_EQ(platform::graphicsRegister(1), 0x0F);
  EXPECT_EQ(platform::graphicsRegister(3), 0x00);
  const uint8_t row[2] = {9, 6};
  writeScanline(3, 3, row, 2);
  // The registers still hold what the last pixel needed: x = 4 with colour 6, so the mask is 80h
  // >> 4 = 08h.
  EXPECT_EQ(platform::graphicsRegister(0), 6);
  EXPECT_EQ(platform::graphicsRegister(8), 0x08);  // the mask of pixel 4
  endPlanarWrite();
  EXPECT_EQ(platform::graphicsRegister(0), 0x00);
  EXPECT_EQ(platform::graphicsRegister(1), 0x00);
  EXPECT_EQ(platform::graphicsRegister(3), 0x00);
  EXPECT_EQ(platform::graphicsRegister(8), 0xFF);
}

TEST_F(PlanarTest, PaletteCallsReachTheRegistersAndTheDac) {
  ASSERT_EQ(selectMode(3), 3);
  uint8_t regs[17];
  // Falling values, so that register i holds 16 - i and a wrong order is noticed.
  for (int i = 0; i < 17; ++i) regs[i] = static_cast<uint8_t>(16 - i);
  setPaletteRegisters(regs);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(platform::paletteRegister(i), 16 - i);
  uint8_t rgb[3 * 16];
  for (int i = 0; i < 48; ++i) rgb[i] = static_cast<uint8_t>(i + 10);
  setDacBlock(100, 16, rgb);
  EXPECT_EQ(platform::dacEntry(100)[0], 10);
  // The last byte of the block: 3 * 15 + 2 = 47, and 47 + 10 = 57.
  EXPECT_EQ(platform::dacEntry(115)[2], 57);
  // The block's triples rise by one from part to part, so equal red and green show that entry 116
  // was not overwritten.
  EXPECT_EQ(platform::dacEntry(116)[0], platform::dacEntry(116)[1]);  // untouched grey
}

}  // namespace
}  // namespace ravo::display

// The --save PNG: the indexed format, and the moment the snapshot is taken.
#include "frontend/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/mode.h"
#include "display/planar.h"
#include "platform/devices.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::frontend {
namespace {

namespace fs = std::filesystem;

void setBiosMode(uint8_t mode) {
  platform::BiosRegisters regs;
  regs.ax = mode;
  platform::videoBios(regs);
}

// Every row of the screen in a pattern of all 16 indices that differs per row.
void drawPattern() {
  const uint16_t width = platform::modeWidth();
  std::vector<uint8_t> row(width);
  const uint16_t bytesPerLine = platform::modeBytesPerLine();
  display::beginPlanarWrite();
  for (uint16_t y = 0; y < platform::modeHeight(); ++y) {
    for (uint16_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x / 3 + y) & 15);
    // Pixel (x, y) by hand: Set/Reset and Bit Mask per pixel, as the display code does.
    for (uint16_t x = 0; x < width; ++x) {
      platform::portOutWord(0x3CE, static_cast<uint16_t>(row[x] << 8));
      platform::portOutWord(0x3CE, static_cast<uint16_t>((0x80 >> (x % 8)) << 8 | 8));
      const uint16_t offset = static_cast<uint16_t>(y * bytesPerLine + x / 8);
      platform::videoWrite(offset, platform::videoRead(offset));
    }
  }
  display::endPlanarWrite();
}

// Distinct DAC levels for registers 0..15 and a register order that is not the
// identity, so that a PLTE taken from the wrong place shows.
void loadTestPalette() {
  uint8_t regs[17];
  for (int i = 0; i < 16; ++i) regs[i] = static_cast<uint8_t>(15 - i);
  regs[16] = 0;
  display::setPaletteRegisters(regs);
  uint8_t rgb[48];
  for (int i = 0; i < 48; ++i) rgb[i] = static_cast<uint8_t>((i * 5) & 63);
  display::setDacBlock(0, 16, rgb);
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::attachScreen(nullptr);
    platform::powerOn(platform::AdapterKind::vgaColour);
  }
  void TearDown() override { platform::attachScreen(nullptr); }
  std::string file(const char* name) const { return folder_.file(name); }
  test::TempFolder folder_;
};

TEST_F(SnapshotTest, PngHoldsTheIndicesAndTheDisplayedColours) {
  // Every mode fills a 4:3 screen: the EGA's 350 lines are taller than wide, and
  // pHYs says so (48 pixels a unit across, 35 down); square pixels need no chunk.
  struct Case {
    uint8_t mode;
    uint32_t width, height, perUnitX, perUnitY;
  };
  for (Case c :
       {Case{0x10, 640, 350, 48, 35}, Case{0x12, 640, 480, 0, 0}, Case{0x14, 800, 600, 0, 0}}) {
    SCOPED_TRACE(int{c.mode});
    setBiosMode(c.mode);
    loadTestPalette();
    drawPattern();
    std::string why;
    ASSERT_TRUE(writeScreenPng(file("screen.png"), why)) << why;

    const test::IndexedPng png = test::readIndexedPng(file("screen.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 3);  // palette
    EXPECT_EQ(png.pixelsPerUnitX, c.perUnitX);
    EXPECT_EQ(png.pixelsPerUnitY, c.perUnitY);
    EXPECT_EQ(png.physUnit, 0);
    ASSERT_EQ(png.palette.size(), 16u);
    for (uint8_t i = 0; i < 16; ++i) {
      const platform::Rgb shown = platform::displayedColour(i);
      EXPECT_EQ(png.palette[i].r, shown.r) << int{i};
      EXPECT_EQ(png.palette[i].g, shown.g) << int{i};
      EXPECT_EQ(png.palette[i].b, shown.b) << int{i};
    }
    int wrong = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
      for (uint32_t x = 0; x < png.width; ++x) wrong += png.at(x, y) != ((x / 3 + y) & 15);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(SnapshotTest, EgaModeColoursComeFromTheRegisterBits) {
  setBiosMode(0x10);
  const uint8_t regs[17] = {0x00, 0x01, 0x08, 0x09, 0x14, 0x3F, 0x38, 0x07, 0x24,
                            0x12, 0x1B, 0x2D, 0x36, 0x03, 0x06, 0x05, 0x00};
  display::setPaletteRegisters(regs);
  std::string why;
  ASSERT_TRUE(writeScreenPng(file("ega.png"), why)) << why;
  const test::IndexedPng png = test::readIndexedPng(file("ega.png"));
  ASSERT_TRUE(png.ok) << png.error;
  ASSERT_EQ(png.palette.size(), 16u);
  const test::IndexedPng::Colour expected[6] = {{0, 0, 0},   {0, 0, 170},  {0, 0, 85},
                                                {0, 0, 255}, {170, 85, 0}, {255, 255, 255}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(png.palette[i].r, expected[i].r) << i;
    EXPECT_EQ(png.palette[i].g, expected[i].g) << i;
    EXPECT_EQ(png.palette[i].b, expected[i].b) << i;
  }
}

TEST_F(SnapshotTest, NothingIsWrittenWithoutAGraphicsModeOrWhereTheFileCannotBe) {
  std::string why;
  EXPECT_FALSE(writeScreenPng(file("text.png"), why));  // BIOS mode 3
  EXPECT_FALSE(fs::exists(file("text.png")));
  setBiosMode(0x12);
  why.clear();
  EXPECT_FALSE(writeScreenPng(file("missing/folder/x.png"), why));
  EXPECT_NE(why.find("missing/folder/x.png"), std::string::npos) << why;
}

// Counts what reaches the wrapped screen.
class CountingScreen : public platform::Screen {
 public:
  int modes = 0, palettes = 0, rows = 0, polls = 0, keys = 0, tones = 0;
  void modeChanged(uint8_t, bool, uint16_t, uint16_t) override { ++modes; }
  void paletteChanged() override { ++palettes; }
  void rowsWritten(uint16_t, uint16_t) override { ++rows; }
  bool keyAvailable() override { return ++polls, false; }
  uint16_t readKey() override { return ++keys, 0x3920; }
  void toneOn(uint16_t) override { ++tones; }
  void toneOff() override { ++tones; }
};

TEST_F(SnapshotTest, TakenAtTheFirstKeyPollAfterAGraphicsModeSet) {
  auto inner = std::make_unique<CountingScreen>();
  CountingScreen* counts = inner.get();
  SnapshotScreen snapshot(std::move(inner), file("wait.png"));
  platform::attachScreen(&snapshot);

  platform::keyAvailable();  // text mode: no snapshot
  EXPECT_FALSE(fs::exists(file("wait.png")));
  setBiosMode(0x12);
  loadTestPalette();
  drawPattern();
  EXPECT_FALSE(fs::exists(file("wait.png")));  // drawing alone takes none
  platform::keyAvailable();
  ASSERT_TRUE(fs::exists(file("wait.png")));
  EXPECT_TRUE(snapshot.written());

  // Later polls keep the first picture: draw over it and poll again.
  setBiosMode(0x03);
  platform::keyAvailable();
  test::IndexedPng png = test::readIndexedPng(file("wait.png"));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.at(3, 1), 2);

  // A new graphics mode arms it again.
  fs::remove(file("wait.png"));
  setBiosMode(0x10);
  platform::keyAvailable();
  platform::keyAvailable();
  png = test::readIndexedPng(file("wait.png"));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.height, 350u);
  EXPECT_EQ(png.at(3, 1), 0);  // the cleared screen of the new mode

  // Everything reaches the wrapped screen.
  EXPECT_EQ(platform::readKey(), 0x3920);
  platform::speakerOn(1000);
  platform::speakerOff();
  EXPECT_EQ(counts->modes, 3);
  EXPECT_GT(counts->palettes, 0);
  EXPECT_GT(counts->rows, 0);
  EXPECT_EQ(counts->polls, 5);
  EXPECT_EQ(counts->keys, 1);
  EXPECT_EQ(counts->tones, 2);
  EXPECT_FALSE(snapshot.failed());
}

TEST_F(SnapshotTest, AFailedWriteIsRememberedAndLeavesNoFile) {
  SnapshotScreen snapshot(std::make_unique<CountingScreen>(), file("no/such/dir.png"));
  platform::attachScreen(&snapshot);
  setBiosMode(0x12);
  platform::keyAvailable();
  EXPECT_TRUE(snapshot.failed());
  EXPECT_FALSE(snapshot.written());
  EXPECT_FALSE(snapshot.error().empty());
  EXPECT_FALSE(fs::exists(file("no/such/dir.png")));
}

}  // namespace
}  // namespace ravo::frontend

// Adapter detection, the mode table and the return to the old mode, on every kind
// of emulated adapter.
#include "display/mode.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/video.h"

namespace ravo::display {
namespace {

using platform::AdapterKind;

class ModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::attachScreen(nullptr);
    resetVideoMode();
  }
  void start(AdapterKind kind) {
    platform::powerOn(kind);
    resetVideoMode();
  }
};

TEST_F(ModeTest, DetectAdapterNamesEachKind) {
  struct Case {
    AdapterKind kind;
    int16_t code;
  };
  for (Case c : {Case{AdapterKind::vgaColour, 3}, Case{AdapterKind::vgaMono, 2},
                 Case{AdapterKind::ega, 1}, Case{AdapterKind::none, 0}}) {
    start(c.kind);
    EXPECT_EQ(detectAdapter(), c.code) << static_cast<int>(c.kind);
  }
}

TEST_F(ModeTest, SelectModeFollowsTheTableForEveryAdapterAndRequest) {
  struct Case {
    AdapterKind kind;
    int16_t requested;
    int16_t modeCode, width, height;
    uint16_t bytesPerLine;
    uint8_t biosMode;  // the mode set afterwards (3: none was set)
  };
  const Case cases[] = {
      // EGA: every request gives the 640 x 350 mode.
      {AdapterKind::ega, 1, 1, 640, 350, 80, 0x10},
      {AdapterKind::ega, 3, 1, 640, 350, 80, 0x10},
      {AdapterKind::ega, 14, 1, 640, 350, 80, 0x10},
      {AdapterKind::ega, 19, 1, 640, 350, 80, 0x10},
      {AdapterKind::ega, 20, 1, 640, 350, 80, 0x10},
      {AdapterKind::ega, 100, 1, 640, 350, 80, 0x10},
      // VGA colour: -e is EGA, 3..19 the 640 x 480 mode as code 3, 20 up that BIOS mode.
      {AdapterKind::vgaColour, 1, 1, 640, 350, 80, 0x10},
      {AdapterKind::vgaColour, 3, 3, 640, 480, 80, 0x12},
      {AdapterKind::vgaColour, 14, 3, 640, 480, 80, 0x12},
      {AdapterKind::vgaColour, 19, 3, 640, 480, 80, 0x12},
      {AdapterKind::vgaColour, 20, 20, 800, 600, 100, 0x14},
      {AdapterKind::vgaColour, 100, 100, 800, 600, 100, 0x64},
      {AdapterKind::vgaColour, 255, 255, 800, 600, 100, 0xFF},
      // VGA monochrome: the same, with code 2 where the colour VGA gives 3.
      {AdapterKind::vgaMono, 1, 1, 640, 350, 80, 0x10},
      {AdapterKind::vgaMono, 3, 2, 640, 480, 80, 0x12},
      {AdapterKind::vgaMono, 14, 2, 640, 480, 80, 0x12},
      {AdapterKind::vgaMono, 19, 2, 640, 480, 80, 0x12},
      {AdapterKind::vgaMono, 20, 20, 800, 600, 100, 0x14},
      {AdapterKind::vgaMono, 100, 100, 800, 600, 100, 0x64},
      // Neither: nothing is set, the fields stay as they were.
      {AdapterKind::none, 1, 0, 0, 0, 0, 0x03},
      {AdapterKind::none, 3, 0, 0, 0, 0, 0x03},
      {AdapterKind::none, 100, 0, 0, 0, 0, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "adapter " << static_cast<int>(c.kind) << " request " << c.requested);
    start(c.kind);
    EXPECT_EQ(selectMode(c.requested), c.modeCode);
    const VideoMode& mode = videoMode();
    EXPECT_EQ(mode.modeCode, c.modeCode);
    EXPECT_EQ(mode.screenWidth, c.width);
    EXPECT_EQ(mode.screenHeight, c.height);
    EXPECT_EQ(mode.bytesPerLine, c.bytesPerLine);
    EXPECT_EQ(mode.savedBiosMode, 3);
    EXPECT_EQ(platform::biosMode(), c.biosMode);
  }
}

TEST_F(ModeTest, WithoutEgaOrVgaTheScreenIsUntouched) {
  start(AdapterKind::none);
  platform::BiosRegisters regs;
  regs.ax = 0x0007;  // some other text mode current before
  platform::videoBios(regs);
  platform::portOutWord(0x3CE, 0xFF08);
  platform::videoWrite(40, 0x5A);  // something in screen memory
  EXPECT_EQ(selectMode(3), 0);
  EXPECT_EQ(videoMode().savedBiosMode, 7);
  EXPECT_EQ(platform::biosMode(), 7);
  EXPECT_EQ(platform::planeByte(0, 40), 0x5A);
}

TEST_F(ModeTest, RestoreModePutsBackTheModeCurrentBeforeSelectMode) {
  for (uint8_t before : {0x03, 0x07, 0x01}) {
    SCOPED_TRACE(int{before});
    start(AdapterKind::vgaColour);
    setBiosMode(before);
    ASSERT_EQ(getBiosMode(), before);
    EXPECT_EQ(selectMode(20), 20);
    setBiosMode(0x10);  // whatever was set in between
    EXPECT_EQ(restoreMode(), 0);
    EXPECT_EQ(platform::biosMode(), before);
    EXPECT_FALSE(platform::graphicsModeActive());
  }
}

TEST_F(ModeTest, GetBiosModeIgnoresTheColumnsInAh) {
  start(AdapterKind::vgaColour);
  setBiosMode(0x114);  // only the low 8 bits count
  EXPECT_EQ(platform::biosMode(), 0x14);
  EXPECT_EQ(getBiosMode(), 0x14);  // the BIOS returns AH = 100 columns
}

}  // namespace
}  // namespace ravo::display

// Switching to graphics with the palette colours visible: the EGA registers in the
// EGA mode, the identity registers and the DAC at the screen gamma otherwise.
#include "palette/hardware.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "display/mode.h"
#include "palette/gamma.h"
#include "palette/loader.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace ravo::palette {
namespace {

using platform::AdapterKind;

// Flattens the DAC to 768 bytes, component c of entry i at 3 * i + c, so that one comparison
// covers two whole machine states.
std::vector<uint8_t> wholeDac() {
  std::vector<uint8_t> levels;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) levels.push_back(platform::dacEntry(i)[c]);
  }
  return levels;
}

class HardwarePaletteTest : public ::testing::Test {
 protected:
  // Called for each case rather than from SetUp, because the screen, video mode and palette are
  // global and would otherwise carry over from one loop pass to the next.
  void start(AdapterKind kind) {
    platform::attachScreen(nullptr);
    platform::powerOn(kind);
    display::resetVideoMode();
    resetPalette();  // the built-in default palette
  }
};

TEST_F(HardwarePaletteTest, EgaModeLoadsTheEgaRegistersAndLeavesTheDac) {
  struct Case {
    AdapterKind kind;
    int16_t requested;
  };
  // The request alone does not decide the mode: 3 and 100 end in 0x10 on an EGA, while on VGA
  // adapters the next test gets 0x12 and 0x64 for them.
  for (Case c : {Case{AdapterKind::ega, 3}, Case{AdapterKind::ega, 100},
                 Case{AdapterKind::vgaColour, 1}, Case{AdapterKind::vgaMono, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "adapter " << static_cast<int>(c.kind) << " request " << c.requested);
    start(c.kind);
    // What the mode set leaves in the DAC, seen on a second machine.
    platform::BiosRegisters regs;
    // AH = 0 is the BIOS call that sets a mode, AL = 0x10 the mode.
    regs.ax = 0x0010;
    platform::videoBios(regs);
    const std::vector<uint8_t> dacAfterModeSet = wholeDac();
    // Powers on again so that the call under test starts from the same state as the reference run.
    start(c.kind);
    EXPECT_EQ(setModeAndPalette(c.requested, 17), 0);
    EXPECT_EQ(platform::biosMode(), 0x10);
    // Sixteen colour registers and the border, register 16.
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(platform::paletteRegister(i), egaPaletteRegisters()[i]) << i;
    }
    // Equal to a bare mode set, so the palette step wrote no DAC entry.
    EXPECT_EQ(wholeDac(), dacAfterModeSet);
  }
}

TEST_F(HardwarePaletteTest, VgaModesLoadIdentityRegistersAndTheDacAtTheScreenGamma) {
  struct Case {
    AdapterKind kind;
    int16_t requested, gamma;
    uint8_t biosMode;
  };
  for (Case c :
       {Case{AdapterKind::vgaColour, 3, 17, 0x12}, Case{AdapterKind::vgaColour, 3, 10, 0x12},
        Case{AdapterKind::vgaColour, 20, 30, 0x14}, Case{AdapterKind::vgaMono, 100, 22, 0x64}}) {
    SCOPED_TRACE(testing::Message() << "request " << c.requested << " gamma " << c.gamma);
    start(c.kind);
    EXPECT_EQ(setModeAndPalette(c.requested, c.gamma), 0);
    EXPECT_EQ(platform::biosMode(), c.biosMode);
    // Register i holds i, so pixel value i reaches DAC entry i, where the colours are checked
    // below.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(platform::paletteRegister(i), i);
    EXPECT_EQ(platform::paletteRegister(16), 0);  // border
    const float g = gammaFromTenths(c.gamma);
    for (int i = 0; i < 16; ++i) {
      const PaletteColour colour = paletteColours()[i];
      const std::array<int, 3> expected = {dacLevel(g, colour.r), dacLevel(g, colour.g),
                                           dacLevel(g, colour.b)};
      const std::array<int, 3> loaded = {platform::dacEntry(i)[0], platform::dacEntry(i)[1],
                                         platform::dacEntry(i)[2]};
      EXPECT_EQ(loaded, expected) << "entry " << i;
    }
  }
}

TEST_F(HardwarePaletteTest, ScreenGammaTurnsComponent128IntoItsLevel) {
  // Default palette entry 14 is (128, 128, 128).
  struct Case {
    int16_t gamma;
    uint8_t level;
  };
  // At gamma 1.0, 128 / 255 * 63 + 0.5 is 32.1, cut to 32; at 1.7 the power 1 / 1.7 lifts 0.502 to
  // about 0.667, which gives 42.
  for (Case c : {Case{10, 32}, Case{17, 42}}) {
    SCOPED_TRACE(c.gamma);
    start(AdapterKind::vgaColour);
    ASSERT_EQ(paletteColours()[14].r, 128);
    ASSERT_EQ(setModeAndPalette(3, c.gamma), 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(platform::dacEntry(14)[ch], c.level);
    EXPECT_EQ(platform::dacEntry(7)[0], 63);  // white stays white whatever the gamma
  }
}

TEST_F(HardwarePaletteTest, AModeOtherThanTheRequestIsAnErrorAfterTheModeSet) {
  struct Case {
    AdapterKind kind;
    int16_t requested;
    uint8_t biosMode;  // left set
  };
  // Monochrome VGA fails on request 3 although it ends in 0x12, the mode with which colour VGA
  // succeeds.
  for (Case c : {Case{AdapterKind::vgaColour, 19, 0x12}, Case{AdapterKind::vgaColour, 14, 0x12},
                 Case{AdapterKind::vgaMono, 3, 0x12}, Case{AdapterKind::none, 3, 0x03}}) {
    SCOPED_TRACE(testing::Message()
                 << "adapter " << static_cast<int>(c.kind) << " request " << c.requested);
    start(c.kind);
    // Read after power-on, so the check below needs no fixed register value.
    const uint8_t registersBefore = platform::paletteRegister(6);
    EXPECT_EQ(setModeAndPalette(c.requested, 17), -1);
    // The failed call does not go back to the earlier mode.
    EXPECT_EQ(platform::biosMode(), c.biosMode);
    EXPECT_EQ(platform::paletteRegister(6), registersBefore);  // no palette register touched
  }
}

}  // namespace
}  // namespace ravo::palette

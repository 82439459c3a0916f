// The colour-cube test patterns: the ramps, the grid of the ordered pattern on
// each screen size, and the serpentine diffusion of the smooth one.
#include "render/cubetest.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/mode.h"
#include "palette/loader.h"
#include "platform/video.h"
#include "render/ordered.h"
#include "render/weights.h"
#include "support/uniform_fixture.h"

namespace ravo::render {
namespace {

using palette::PaletteColour;
using palette::SimplexRecord;
using ravo::fixture::cubeTetrahedron;
using ravo::fixture::greyRamp;
using ravo::fixture::loadDiffusionPalette;
using ravo::fixture::loadUniformPalette;

// The requests that give each screen on a VGA colour adapter.
struct Screen {
  int16_t request, width, height;
};
constexpr Screen kEga{1, 640, 350}, kVga{3, 640, 480}, kSvga{20, 800, 600};

class CubeTest : public ::testing::Test {
 protected:
  void setScreen(Screen s) {
    platform::powerOn(platform::AdapterKind::vgaColour);
    display::resetVideoMode();
    ASSERT_NE(display::selectMode(s.request), 0);
    ASSERT_EQ(display::videoMode().screenWidth, s.width);
    ASSERT_EQ(display::videoMode().screenHeight, s.height);
  }
  void TearDown() override {
    clearDitherEntries();
    display::resetVideoMode();
    palette::resetPalette();
  }
};

TEST(CubeGrid, Covers640x350And640x480And800x600) {
  struct Case {
    int16_t width, height, stepWidth, bands, bandHeight;
  };
  for (Case c :
       {Case{640, 350, 20, 35, 10}, Case{640, 480, 20, 32, 15}, Case{800, 600, 25, 30, 20}}) {
    SCOPED_TRACE(c.height);
    const CubeGrid grid = cubeGridFor(c.width, c.height);
    EXPECT_EQ(grid.stepWidth, c.stepWidth);
    EXPECT_EQ(grid.bands, c.bands);
    EXPECT_EQ(grid.bandHeight, c.bandHeight);
    EXPECT_EQ(32 * grid.stepWidth, c.width);
    EXPECT_EQ(grid.bands * grid.bandHeight, c.height);
  }
}

TEST(CubeRampColour, RunsFromZeroToJustBelow255) {
  const Rect screen{0, 0, 640, 480};
  struct Case {
    int16_t channel, x, y;
    int16_t rgb[3];
  };
  for (const Case& c :
       {// -r128: G across, B down
        Case{0, 0, 0, {128, 0, 0}}, Case{0, 639, 0, {128, 254, 0}}, Case{0, 0, 479, {128, 0, 254}},
        Case{0, 0, 1, {128, 0, 0}},  // rows 0 and 1 alike
        Case{0, 320, 240, {128, 127, 127}},
        // -g: R across, B down; -b: R across, G down
        Case{1, 639, 2, {254, 128, 1}}, Case{2, 639, 2, {254, 1, 128}},
        Case{2, 3, 479, {1, 254, 128}}}) {
    SCOPED_TRACE(::testing::Message() << "channel " << c.channel << " at " << c.x << ", " << c.y);
    int16_t colour[3] = {-1, -1, -1};
    cubeRampColour(screen, c.channel, 128, c.x, c.y, colour);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(colour[k], c.rgb[k]) << "component " << k;
  }
}

// The down (band) and across (step) components of the ordered pattern: both
// reach 0 and 255 exactly.
int16_t rampValue(int16_t i, int16_t last) {
  return static_cast<int16_t>(255 * i / last);
}

TEST(CubeRampValues, AreTheListedOnes) {
  const int16_t bands350[] = {0, 7, 15, 22, 30, 37};
  const int16_t bands600[] = {0, 8, 17, 26, 35, 43};
  const int16_t steps[] = {0, 8, 16, 24, 32, 41};
  for (int16_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rampValue(i, 34), bands350[i]);
    EXPECT_EQ(rampValue(i, 29), bands600[i]);
    EXPECT_EQ(rampValue(i, 31), steps[i]);
  }
  EXPECT_EQ(rampValue(33, 34), 247);
  EXPECT_EQ(rampValue(30, 31), 246);
}

// Checks every pixel of the ordered pattern: patch (step s, band b) must show the
// ordered dither of the colour with the held component, the across component of
// step s and the down component of band b.
void expectOrderedPattern(int16_t channel, int16_t value, Screen s) {
  const CubeGrid grid = cubeGridFor(s.width, s.height);
  // Across and down components by held channel: R held B/G, G held B/R, B held G/R.
  const int across[3] = {2, 2, 1}, down[3] = {1, 0, 0};
  constexpr int16_t kScratch = 250;
  for (int16_t band = 0; band < grid.bands; ++band) {
    for (int16_t step = 0; step < 32; ++step) {
      uint8_t rgb[3];
      rgb[channel] = static_cast<uint8_t>(value);
      rgb[across[channel]] = static_cast<uint8_t>(rampValue(step, 31));
      rgb[down[channel]] =
          static_cast<uint8_t>(rampValue(band, static_cast<int16_t>(grid.bands - 1)));
      computeDitherEntryAtLevel(kScratch, rgb, 0);
      for (int16_t y = band * grid.bandHeight; y < (band + 1) * grid.bandHeight; ++y) {
        for (int16_t x = step * grid.stepWidth; x < (step + 1) * grid.stepWidth; ++x) {
          ASSERT_EQ(platform::pixelIndex(x, y), orderedPick(x, y, kScratch))
              << "pixel " << x << ", " << y << " (step " << step << ", band " << band << ")";
        }
      }
    }
  }
}

// The cube tetrahedron in every start slot, over 16 distinct greys: the entry
// changes with every component, so a patch with the wrong colour shows.
std::vector<SimplexRecord> tetrahedronEverywhere() {
  return std::vector<SimplexRecord>(12, cubeTetrahedron(0, 4, 14, 15));
}

TEST_F(CubeTest, OrderedPatternFillsItsGridOnEveryScreen) {
  struct Case {
    Screen screen;
    int16_t channel, value;
  };
  for (Case c : {Case{kVga, 0, 200}, Case{kVga, 1, 128}, Case{kVga, 2, 60}, Case{kEga, 0, 255},
                 Case{kSvga, 2, 128}}) {
    SCOPED_TRACE(::testing::Message() << c.screen.height << " rows, channel " << c.channel);
    setScreen(c.screen);
    ASSERT_TRUE(loadUniformPalette(greyRamp(), tetrahedronEverywhere()));
    cubeTestOrdered(c.channel, c.value);
    expectOrderedPattern(c.channel, c.value, c.screen);
  }
}

TEST_F(CubeTest, OrderedPatternLeavesTheLastBandInTheEntries) {
  setScreen(kEga);
  ASSERT_TRUE(loadUniformPalette(greyRamp(), tetrahedronEverywhere()));
  cubeTestOrdered(0, 255);  // R held, B across, G down: the last band is G = 255
  for (int16_t step = 0; step < 32; ++step) {
    SCOPED_TRACE(step);
    const DitherEntry got = ditherEntry(step);
    const uint8_t rgb[3] = {255, 255, static_cast<uint8_t>(rampValue(step, 31))};
    computeDitherEntryAtLevel(250, rgb, 0);
    const DitherEntry& want = ditherEntry(250);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(got.index[k], want.index[k]);
      EXPECT_EQ(got.threshold[k], want.threshold[k]);
    }
  }
}

// A two-colour error-diffusion palette: black (0) and white (7), with a lookup
// table that picks white exactly when R >= 128, whatever G and B.
std::vector<PaletteColour> blackAndWhite() {
  std::vector<PaletteColour> colours(16, PaletteColour{90, 90, 90});
  colours[0] = {0, 0, 0};
  colours[7] = {255, 255, 255};
  return colours;
}
std::vector<uint8_t> whiteFromRed128() {
  std::vector<uint8_t> table(65536);
  // Byte offset bits 0..4 are R >> 3; both nibbles of a byte share R >> 3.
  for (size_t offset = 0; offset < table.size(); ++offset) {
    table[offset] = (offset & 31) >= 16 ? 0x77 : 0x00;
  }
  return table;
}

// Serpentine Floyd-Steinberg on the red component alone, which is all that the
// table above looks at: the picture the smooth pattern must draw.
std::vector<std::vector<uint8_t>> diffusedRed(int16_t channel, int16_t value, int w, int h) {
  const Rect area{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
  auto desiredRed = [&](int x, int y) {
    int16_t c[3];
    cubeRampColour(area, channel, value, static_cast<int16_t>(x), static_cast<int16_t>(y), c);
    return static_cast<int>(c[0]);
  };
  std::vector<std::vector<int>> acc(2, std::vector<int>(w + 2));  // cells -1 .. w
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < w; ++x) acc[y][x + 1] = desiredRed(x, y);
  }
  std::vector<std::vector<uint8_t>> picture(h, std::vector<uint8_t>(w));
  for (int y = 0; y < h; ++y) {
    std::vector<int>& cur = acc[y & 1];
    std::vector<int>& next = acc[(y & 1) ^ 1];
    const int d = (y & 1) ? -1 : 1;
    for (int i = 0; i < w; ++i) {
      const int x = d > 0 ? i : w - 1 - i;
      int& cell = cur[x + 1];
      cell = cell < 0 ? 0 : cell > 255 ? 255 : cell;
      const bool white = cell >= 128;
      picture[y][x] = white ? 7 : 0;
      const int e = cell - (white ? 255 : 0);
      const int s5 = (5 * e + 8) >> 4, s1 = (e + 8) >> 4, s3 = (3 * e + 8) >> 4;
      next[x + 1] += s5;
      next[x + 1 + d] += s1;
      next[x + 1 - d] += s3;
      cur[x + 1 + d] += e - s5 - s1 - s3;
    }
    for (int x = 0; x < w; ++x) cur[x + 1] = desiredRed(x, y + 2);
  }
  return picture;
}

TEST_F(CubeTest, DiffusedPatternIsTheSerpentineDiffusionOfTheRamp) {
  struct Case {
    Screen screen;
    int16_t channel, value;
  };
  // Red across (-g, -b), and red held at a level that dithers (-r).
  for (Case c : {Case{kVga, 1, 0}, Case{kVga, 0, 100}, Case{kEga, 2, 255}, Case{kSvga, 0, 50}}) {
    SCOPED_TRACE(::testing::Message() << c.screen.height << " rows, channel " << c.channel);
    setScreen(c.screen);
    ASSERT_TRUE(loadDiffusionPalette(blackAndWhite(), whiteFromRed128()));
    cubeTestDiffused(Rect{0, 0, c.screen.width, c.screen.height}, c.channel, c.value);
    const auto want = diffusedRed(c.channel, c.value, c.screen.width, c.screen.height);
    for (int16_t y = 0; y < c.screen.height; ++y) {
      for (int16_t x = 0; x < c.screen.width; ++x) {
        ASSERT_EQ(platform::pixelIndex(x, y), want[y][x]) << "pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace ravo::render

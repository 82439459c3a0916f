// Dither entries: corner weights rounded to the quantisation level, ordered by
// luminance, made to add up to 256.
#include "render/weights.h"

#include <gtest/gtest.h>

#include <vector>

#include "palette/loader.h"
#include "render/simplex.h"
#include "support/uniform_fixture.h"

namespace ravo::render {
namespace {

using palette::SimplexRecord;
using ravo::fixture::cubeTetrahedron;
using ravo::fixture::greyRamp;
using ravo::fixture::loadUniformPalette;

// Thresholds are running sums over the sorted corners: corner k has the share threshold[k] -
// threshold[k - 1], and the first has threshold[0]. So 55, 156, 206, 256 means shares of 55, 101,
// 50 and 50, and a corner without a share repeats the threshold before it.
struct Expected {
  uint8_t index[4];
  uint16_t threshold[4];
};

void expectEntry(const DitherEntry& got, const Expected& want) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got.index[k], want.index[k]) << "index " << k;
    EXPECT_EQ(got.threshold[k], want.threshold[k]) << "threshold " << k;
  }
}

// Luminances of palette colours 0, 4, 14, 15 (the others 0).
std::vector<int16_t> luminances(int16_t l0, int16_t l4, int16_t l14, int16_t l15) {
  // The table is looked up by palette colour number, not by corner position, so it must reach
  // index 15, the highest corner used here.
  std::vector<int16_t> l(16, 0);
  l[0] = l0;
  l[4] = l4;
  l[14] = l14;
  l[15] = l15;
  return l;
}

// (200, 100, 50) in the cube tetrahedron: coordinates (660, 512, 401).
constexpr int16_t kExampleWeights[4] = {221, 401, 200, 200};
// Paired by position with kExampleWeights: colour 4 has weight 401.
constexpr uint8_t kExampleCorners[4] = {0, 4, 14, 15};

// At level n a unit is 2^n parts of 256, or 2^(n + 2) of a weight, and halves round up. At level 4
// the weights divided by 64 give 3, 6, 3, 3, one short of the 16 units needed; the 6 becomes 7,
// and 3, 7, 3, 3 times 16 add up to 48, 160, 208, 256.
TEST(MakeDitherEntry, RoundsTheWeightsAtEveryLevel) {
  const std::vector<int16_t> rising = luminances(0, 60, 200, 255);
  const Expected expected[5] = {
      {{0, 4, 14, 15}, {55, 156, 206, 256}},  // 55 100 50 50: sum 255, the 100 gains
      {{0, 4, 14, 15}, {56, 156, 206, 256}},
      {{0, 4, 14, 15}, {56, 156, 204, 256}},  // 14 25 13 13: sum 65, the first 13 loses
      {{0, 4, 14, 15}, {56, 160, 208, 256}},
      {{0, 4, 14, 15}, {48, 160, 208, 256}},
  };
  for (int16_t level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    expectEntry(makeDitherEntry(kExampleCorners, kExampleWeights, level, rising.data()),
                expected[level]);
  }
}

TEST(MakeDitherEntry, OrdersTheCornersByLuminanceThenIndex) {
  struct Case {
    std::vector<int16_t> luminance;
    int16_t level;
    Expected expected;
  };
  for (const Case& c : {
           // 15, 4, 0, 14: the 13 of colour 15 is first in order and loses the unit
           Case{luminances(100, 60, 200, 30), 0, {{15, 4, 0, 14}, {50, 151, 206, 256}}},
           Case{luminances(100, 60, 200, 30), 2, {{15, 4, 0, 14}, {48, 148, 204, 256}}},
           // equal luminance: rising index
           Case{luminances(7, 7, 7, 7), 0, {{0, 4, 14, 15}, {55, 156, 206, 256}}},
           Case{luminances(7, 7, 7, 7), 2, {{0, 4, 14, 15}, {56, 156, 204, 256}}},
       }) {
    SCOPED_TRACE(c.level);
    expectEntry(makeDitherEntry(kExampleCorners, kExampleWeights, c.level, c.luminance.data()),
                c.expected);
    // The order the corners come in does not matter.
    const uint8_t shuffled[4] = {14, 0, 15, 4};
    // Each weight moves with its colour, so sorting has to carry the pairs along and reach the
    // same entry.
    const int16_t weights[4] = {200, 221, 200, 401};
    expectEntry(makeDitherEntry(shuffled, weights, c.level, c.luminance.data()), c.expected);
  }
}

TEST(MakeDitherEntry, GivesTheMissingUnitsToTheFirstLargestWeight) {
  // Units 75, 75, 50, 55: sum 255; the two 75s tie and the first in order gains.
  const int16_t weights[4] = {300, 300, 201, 221};
  const std::vector<int16_t> rising = luminances(0, 60, 200, 255);
  expectEntry(makeDitherEntry(kExampleCorners, weights, 0, rising.data()),
              {{0, 4, 14, 15}, {76, 151, 201, 256}});
}

// The correction is a single step, not a loop: the first of the two smallest shares drops from 1
// to 0 and the running sum still ends at 257. Readers of an entry cannot rely on the last
// threshold being exactly 256.
TEST(MakeDitherEntry, TakesOnlyOneUnitWhenTheSumIsTwoOver) {
  // Coordinates (512, 512, 4): weights 510, 510, 2, 2, units 128, 128, 1, 1 = 258.
  int16_t weights[4];
  simplexWeights(SimplexCoordinates{512, 512, 4}, weights);
  const std::vector<int16_t> rising = luminances(0, 60, 200, 255);
  expectEntry(makeDitherEntry(kExampleCorners, weights, 0, rising.data()),
              {{0, 4, 14, 15}, {128, 256, 256, 257}});
}

TEST(CompareByLuminance, NeverCallsTwoCornersEqual) {
  const std::vector<int16_t> l = luminances(-5, 60, 60, 255);
  struct Case {
    uint8_t a, b;
    bool aFirst;
  };
  for (Case c : {Case{0, 4, true},
                 {4, 0, false},
                 {4, 14, true},
                 {14, 4, false},
                 {4, 4, false},
                 {15, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << int{c.a} << " vs " << int{c.b});
    // Both corners get 0 as their second member, so the result can depend only on luminance and
    // index. Comparing colour 4 with itself still gives a positive number, not 0.
    const int result = compareByLuminance({c.a, 0}, {c.b, 0}, l.data());
    EXPECT_NE(result, 0);
    EXPECT_EQ(result < 0, c.aFirst);
  }
}

class DitherEntries : public ::testing::Test {
 protected:
  // Entries and palette are global state that outlives a test, so entries are cleared on both
  // sides and the palette is reset afterwards.
  void SetUp() override { clearDitherEntries(); }
  void TearDown() override {
    clearDitherEntries();
    palette::resetPalette();
  }
  // The cube tetrahedron as the leaf of every start slot; the grey ramp makes
  // corners 0, 4, 14, 15 rise in luminance.
  static std::vector<SimplexRecord> tetrahedronEverywhere() {
    return std::vector<SimplexRecord>(12, cubeTetrahedron(0, 4, 14, 15));
  }
  static DitherEntry entryAt(uint8_t r, uint8_t g, uint8_t b, int16_t level) {
    const uint8_t rgb[3] = {r, g, b};
    // Every call reuses entry 42, so a later result has to overwrite the earlier one completely.
    computeDitherEntryAtLevel(42, rgb, level);
    return ditherEntry(42);
  }
};

TEST_F(DitherEntries, ComeFromTheLeafOfTheColour) {
  ASSERT_TRUE(loadUniformPalette(greyRamp(), tetrahedronEverywhere()));
  struct Case {
    uint8_t r, g, b;
    int16_t level;
    uint16_t threshold[4];
  };
  // (10, 5, 2) has weights 984, 19, 12, 7. At level 4 they round to 15, 0, 0, 0 units and the
  // largest gains the missing one, leaving colour 0 with all 256. (128, 0, 0) has weights 510,
  // 514, 0, 0: at level 0 these give 128 + 129 = 257, and the smallest share above zero loses the
  // unit, since the zero shares have none to give.
  for (const Case& c :
       {Case{200, 100, 50, 0, {55, 156, 206, 256}}, Case{200, 100, 50, 1, {56, 156, 206, 256}},
        Case{200, 100, 50, 2, {56, 156, 204, 256}}, Case{200, 100, 50, 3, {56, 160, 208, 256}},
        Case{200, 100, 50, 4, {48, 160, 208, 256}},
        // the small shares vanish at coarse levels
        Case{10, 5, 2, 0, {246, 251, 254, 256}}, Case{10, 5, 2, 2, {248, 252, 256, 256}},
        Case{10, 5, 2, 4, {256, 256, 256, 256}}, Case{128, 0, 0, 0, {127, 256, 256, 256}},
        Case{128, 0, 0, 1, {128, 256, 256, 256}}, Case{128, 0, 0, 4, {128, 256, 256, 256}}}) {
    SCOPED_TRACE(::testing::Message()
                 << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << " level " << c.level);
    expectEntry(entryAt(c.r, c.g, c.b, c.level),
                {{0, 4, 14, 15}, {c.threshold[0], c.threshold[1], c.threshold[2], c.threshold[3]}});
  }
}

// These weights are at or next to multiples of 64, the coarsest unit, so no level shifts them.
// (255, 128, 64) has weights 0, 511, 256, 256, which round to 0, 8, 4, 4 units at level 4 and to
// 0, 128, 64, 64 at level 0.
TEST_F(DitherEntries, AreTheSameAtEveryLevelForCornersAndHalves) {
  ASSERT_TRUE(loadUniformPalette(greyRamp(), tetrahedronEverywhere()));
  for (int16_t level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    expectEntry(entryAt(0, 0, 0, level), {{0, 4, 14, 15}, {256, 256, 256, 256}});
    expectEntry(entryAt(255, 255, 255, level), {{0, 4, 14, 15}, {0, 0, 0, 256}});
    expectEntry(entryAt(255, 128, 64, level), {{0, 4, 14, 15}, {0, 128, 192, 256}});
  }
}

TEST_F(DitherEntries, UseTheLevelOfTheOptions) {
  // The third argument sets the level that computeDitherEntry picks up by itself; level 0 would
  // give 55 as the first threshold instead of 56.
  ASSERT_TRUE(loadUniformPalette(greyRamp(), tetrahedronEverywhere(), 2));  // -u2
  const uint8_t rgb[3] = {200, 100, 50};
  computeDitherEntry(9, rgb);
  expectEntry(ditherEntry(9), {{0, 4, 14, 15}, {56, 156, 204, 256}});
}

TEST_F(DitherEntries, AreAllZeroForAColourWithoutSimplex) {
  // (200, 100, 50) starts in slot 9; its record is made unusable in turn.
  SimplexRecord empty = cubeTetrahedron(0, 4, 14, 15);
  empty.kind = 1;
  SimplexRecord badCorner = cubeTetrahedron(0, 4, 14, 99);
  SimplexRecord degenerate = cubeTetrahedron(0, 4, 14, 15);
  degenerate.corner1[0] = 0;  // a leaf that cannot place the colour
  // The first two records fail in the search for a leaf; the degenerate one is found as a leaf and
  // fails when the colour is placed in it. Both paths must end in the same zero entry, whose last
  // threshold of 0 sets it apart from the valid entries here.
  for (const SimplexRecord& slot9 : {empty, badCorner, degenerate}) {
    std::vector<SimplexRecord> records = tetrahedronEverywhere();
    // Black starts in slot 0, which keeps its good record, so it can still fill the entry with
    // nonzero values first.
    records[9] = slot9;
    ASSERT_TRUE(loadUniformPalette(greyRamp(), records));
    // The entry held other values before.
    expectEntry(entryAt(0, 0, 0, 0), {{0, 4, 14, 15}, {256, 256, 256, 256}});
    expectEntry(entryAt(200, 100, 50, 0), {{0, 0, 0, 0}, {0, 0, 0, 0}});
  }
}

}  // namespace
}  // namespace ravo::render

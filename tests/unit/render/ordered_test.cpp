// The ordered-dither renderer: the threshold matrix, the corner picks and the rows
// it draws.
#include "render/ordered.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/mode.h"
#include "platform/video.h"
#include "render/diffuse.h"
#include "render/simplex.h"
#include "render/weights.h"

namespace ravo::render {
namespace {

DitherEntry entryOf(std::vector<uint8_t> index, std::vector<uint16_t> threshold) {
  DitherEntry e{};
  for (int k = 0; k < 4; ++k) {
    e.index[k] = index[k];
    e.threshold[k] = threshold[k];
  }
  return e;
}

TEST(BayerMatrix, ReadsAsTheCheckValues) {
  const uint8_t row0[16] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
  const uint8_t row15[16] = {255, 127, 223, 95, 247, 119, 215, 87,
                             253, 125, 221, 93, 245, 117, 213, 85};
  const uint8_t column0[16] = {0, 192, 48, 240, 12, 204, 60, 252,
                               3, 195, 51, 243, 15, 207, 63, 255};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bayerMatrix[0][i], row0[i]);
    EXPECT_EQ(bayerMatrix[15][i], row15[i]);
    EXPECT_EQ(bayerMatrix[i][0], column0[i]);
  }
  EXPECT_EQ(bayerMatrix[1][0], 192);
  EXPECT_EQ(bayerMatrix[1][1], 64);
  EXPECT_EQ(bayerMatrix[1][2], 224);
  EXPECT_EQ(bayerMatrix[1][3], 96);
}

TEST(BayerMatrix, IsTheRecursiveMatrixWithEveryValueOnce) {
  // M(2n) from M(n): upper left 4M, upper right 4M + 2, lower left 4M + 3, lower
  // right 4M + 1; built here from M(1) = 0.
  std::vector<std::vector<int>> m = {{0}};
  for (size_t n = 1; n < 16; n *= 2) {
    std::vector<std::vector<int>> next(2 * n, std::vector<int>(2 * n));
    for (size_t y = 0; y < n; ++y) {
      for (size_t x = 0; x < n; ++x) {
        next[y][x] = 4 * m[y][x];
        next[y][x + n] = 4 * m[y][x] + 2;
        next[y + n][x] = 4 * m[y][x] + 3;
        next[y + n][x + n] = 4 * m[y][x] + 1;
      }
    }
    m = next;
  }
  int seen[256] = {};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(bayerMatrix[y][x], m[y][x]) << "row " << y << " column " << x;
      ++seen[bayerMatrix[y][x]];
    }
  }
  for (int v = 0; v < 256; ++v) EXPECT_EQ(seen[v], 1) << v;
}

class OrderedPick : public ::testing::Test {
 protected:
  void TearDown() override { clearDitherEntries(); }
};

TEST_F(OrderedPick, ComparesTheMatrixWithTheThresholds) {
  setDitherEntry(7, entryOf({3, 5, 9, 12}, {64, 128, 192, 256}));
  struct Case {
    int16_t x, y;
    uint8_t expected;
  };
  for (Case c : {Case{0, 0, 3},      // t = 0: corner 0
                 Case{1, 0, 9},      // t = 128: corner 2 (128 is not below T1)
                 Case{0, 1, 12},     // t = 192: corner 3
                 Case{1, 1, 5},      // t = 64: corner 1
                 Case{15, 15, 5},    // t = 85
                 Case{17, 33, 5},    // like (1, 1)
                 Case{-15, -15, 5},  // the low four bits of -15 are 1
                 Case{4, 0, 3},      // t = 8
                 Case{3, 0, 9}}) {   // t = 160
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(orderedPick(c.x, c.y, 7), c.expected);
  }
}

// The choice written out as comparisons in turn: the first corner whose
// threshold lies above t, else corner 3.
uint8_t pickByComparisons(const DitherEntry& e, uint16_t t) {
  if (e.threshold[0] > t) return e.index[0];
  if (e.threshold[1] > t) return e.index[1];
  if (e.threshold[2] > t) return e.index[2];
  return e.index[3];
}

// Whether orderedPick chooses as the comparisons do at every matrix position.
bool picksLikeComparisons(int16_t colour) {
  const DitherEntry& e = ditherEntry(colour);
  bool same = true;
  for (int16_t y = 0; y < 16; ++y) {
    for (int16_t x = 0; x < 16; ++x)
      same &= orderedPick(x, y, colour) == pickByComparisons(e, bayerMatrix[y][x]);
  }
  return same;
}

// orderedPick counts the thresholds at or below the matrix value instead of
// comparing them in turn; that is the same choice whenever T0 <= T1 <= T2. Every
// such order of thresholds, each at, just below and just above every matrix
// value and at the ends (0, and 256 to 258 where the last unit lands):
TEST_F(OrderedPick, CountingChoosesAsComparingForEveryNonDecreasingThresholds) {
  for (int t = 0; t < 256; ++t) {
    std::vector<uint16_t> values{0, 1, 254, 255, 256, 257, 258};
    for (int v : {t - 1, t, t + 1}) {
      if (v >= 0) values.push_back(static_cast<uint16_t>(v));
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (size_t a = 0; a < values.size(); ++a) {
      for (size_t b = a; b < values.size(); ++b) {
        for (size_t c = b; c < values.size(); ++c) {
          setDitherEntry(9, entryOf({1, 2, 3, 4}, {values[a], values[b], values[c], 256}));
          const DitherEntry& e = ditherEntry(9);
          // Only the matrix positions holding t are asked here; the sweep over t covers the rest.
          for (int16_t y = 0; y < 16; ++y) {
            for (int16_t x = 0; x < 16; ++x) {
              if (bayerMatrix[y][x] != t) continue;
              ASSERT_EQ(orderedPick(x, y, 9), pickByComparisons(e, static_cast<uint16_t>(t)))
                  << "t " << t << ", thresholds " << values[a] << " " << values[b] << " "
                  << values[c];
            }
          }
        }
      }
    }
  }
}

// ... and the entries that colours get never have decreasing thresholds:
// coordinates anywhere in 0..1024 (what the simplex search can return, for any
// palette file), every quantisation level, corners in any luminance order.
TEST_F(OrderedPick, EveryEntryTheWeightsMakeHasNonDecreasingThresholds) {
  const int16_t coordinates[] = {0, 1, 340, 511, 513, 1023, 1024};
  const uint8_t corners[4] = {2, 7, 11, 14};
  // Luminance orders: rising, falling, mixed, all equal (then by index).
  const int16_t orders[][4] = {{10, 20, 30, 40}, {40, 30, 20, 10}, {30, 10, 40, 20}, {5, 5, 5, 5}};
  for (const auto& order : orders) {
    int16_t luminance[16] = {};
    for (int k = 0; k < 4; ++k) luminance[corners[k]] = order[k];
    for (int16_t level = 0; level <= 4; ++level) {
      for (int16_t u : coordinates) {
        for (int16_t v : coordinates) {
          for (int16_t t : coordinates) {
            int16_t weights[4];
            simplexWeights(SimplexCoordinates{u, v, t}, weights);
            const DitherEntry e = makeDitherEntry(corners, weights, level, luminance);
            ASSERT_LE(e.threshold[0], e.threshold[1]) << u << " " << v << " " << t << " " << level;
            ASSERT_LE(e.threshold[1], e.threshold[2]) << u << " " << v << " " << t << " " << level;
            setDitherEntry(9, e);
            ASSERT_TRUE(picksLikeComparisons(9)) << u << " " << v << " " << t << " " << level;
          }
        }
      }
    }
  }
}

TEST_F(OrderedPick, ShowsEachCornerOnItsShareOfEveryBlock) {
  struct Case {
    std::vector<uint16_t> threshold;
    int counts[4];
  };
  for (const Case& c :
       {Case{{100, 100, 200, 256}, {100, 0, 100, 56}}, Case{{55, 156, 206, 256}, {55, 101, 50, 50}},
        Case{{256, 256, 256, 256}, {256, 0, 0, 0}}, Case{{0, 0, 0, 256}, {0, 0, 0, 256}},
        Case{{128, 256, 256, 257}, {128, 128, 0, 0}}}) {
    SCOPED_TRACE(c.threshold[0]);
    setDitherEntry(200, entryOf({1, 2, 3, 4}, c.threshold));
    // Any aligned 16 x 16 block.
    for (int16_t y0 : {int16_t{0}, int16_t{48}}) {
      int counts[5] = {};
      for (int16_t y = y0; y < y0 + 16; ++y) {
        for (int16_t x = 32; x < 48; ++x) ++counts[orderedPick(x, y, 200)];
      }
      for (int k = 0; k < 4; ++k) EXPECT_EQ(counts[k + 1], c.counts[k]) << "corner " << k;
    }
  }
}

TEST_F(OrderedPick, GivesColourZeroForAnEntryNeverFilled) {
  for (int16_t x = 0; x < 16; ++x) EXPECT_EQ(orderedPick(x, 3, 99), 0);
}

// A row of many colours, its length no multiple of 8, picked as the comparisons
// pick each pixel of it; then the picks follow the entries as they are replaced
// and cleared, each entry's own and no other's.
TEST_F(OrderedPick, RowsFollowTheEntriesAsTheyChange) {
  for (int c = 0; c < 256; ++c) {
    const uint16_t t0 = static_cast<uint16_t>((c * 37) % 257);
    const uint16_t t1 = static_cast<uint16_t>(std::max<int>(t0, (c * 91) % 259));
    setDitherEntry(static_cast<int16_t>(c),
                   entryOf({static_cast<uint8_t>(c % 16), static_cast<uint8_t>((c + 5) % 16),
                            static_cast<uint8_t>((c + 9) % 16), static_cast<uint8_t>((c + 3) % 16)},
                           {t0, t1, static_cast<uint16_t>(std::max<int>(t1, c)), 256}));
  }
  std::vector<uint8_t> row(45);
  for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 29 + 3);
  std::vector<uint8_t> picked(row.size());
  for (int16_t y = 0; y < 16; ++y) {
    pickRowOrdered(row.data(), static_cast<uint16_t>(row.size()), y, picked.data());
    for (size_t x = 0; x < row.size(); ++x) {
      ASSERT_EQ(picked[x], pickByComparisons(ditherEntry(row[x]), bayerMatrix[y][x & 15]))
          << x << ", " << y;
    }
  }
  setDitherEntry(7, entryOf({1, 2, 3, 4}, {0, 0, 0, 256}));
  for (int t = 0; t < 256; ++t) {
    ASSERT_EQ(cornerPicks(7)[t], 4) << t;
    ASSERT_EQ(cornerPicks(8)[t], pickByComparisons(ditherEntry(8), static_cast<uint16_t>(t))) << t;
  }
  clearDitherEntries();
  for (int c = 0; c < 256; ++c) {
    for (int t = 0; t < 256; ++t) ASSERT_EQ(cornerPicks(static_cast<int16_t>(c))[t], 0) << c;
  }
}

class OrderedRows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::powerOn(platform::AdapterKind::vgaColour);
    display::resetVideoMode();
    ASSERT_EQ(display::selectMode(3), 3);  // 640 x 480
    setCurrentRow(0);
    clearDitherEntries();
    // GIF colour 1: the thresholds 64, 128, 192, 256 over palette colours 3, 5, 9, 12.
    setDitherEntry(1, entryOf({3, 5, 9, 12}, {64, 128, 192, 256}));
    // GIF colour 200: always its last corner.
    setDitherEntry(200, entryOf({1, 1, 1, 6}, {0, 0, 0, 256}));
  }
  void TearDown() override {
    clearDitherEntries();
    setCurrentRow(0);
    display::resetVideoMode();
  }
};

TEST_F(OrderedRows, PickEveryPixelByItsPosition) {
  std::vector<uint8_t> row(640, 1);
  row[5] = 200;
  for (int16_t y = 0; y < 3; ++y) {
    ASSERT_EQ(renderRowOrdered(row.data(), 640), 1);
    EXPECT_EQ(currentRow(), y + 1);
    for (int16_t x = 0; x < 640; ++x) {
      const uint8_t expected = x == 5 ? 6 : orderedPick(x, y, 1);
      ASSERT_EQ(platform::pixelIndex(static_cast<uint16_t>(x), static_cast<uint16_t>(y)), expected)
          << x << ", " << y;
    }
  }
  // Odd rows are scanned left to right too: they differ only by the matrix row.
  EXPECT_EQ(platform::pixelIndex(0, 1), 12);
  EXPECT_EQ(platform::pixelIndex(1, 1), 5);
}

TEST_F(OrderedRows, IgnoreEmptyRowsAndRowsBelowTheScreen) {
  std::vector<uint8_t> row(640, 200);
  EXPECT_EQ(renderRowOrdered(row.data(), 0), 0);
  EXPECT_EQ(currentRow(), 0);
  setCurrentRow(480);
  EXPECT_EQ(renderRowOrdered(row.data(), 640), 0);
  EXPECT_EQ(currentRow(), 480);
  for (int16_t x = 0; x < 640; x += 37) EXPECT_EQ(platform::pixelIndex(x, 479), 0);
}

TEST_F(OrderedRows, CutARowAtTheScreenWidth) {
  std::vector<uint8_t> row(700, 200);
  setCurrentRow(479);
  ASSERT_EQ(renderRowOrdered(row.data(), 700), 1);
  EXPECT_EQ(currentRow(), 480);
  for (uint16_t x = 0; x < 640; ++x) ASSERT_EQ(platform::pixelIndex(x, 479), 6) << x;
  // A short row draws its own pixels from column 0 and nothing to their right.
  setCurrentRow(10);
  ASSERT_EQ(renderRowOrdered(row.data(), 3), 1);
  EXPECT_EQ(platform::pixelIndex(2, 10), 6);
  EXPECT_EQ(platform::pixelIndex(3, 10), 0);
}

}  // namespace
}  // namespace ravo::render

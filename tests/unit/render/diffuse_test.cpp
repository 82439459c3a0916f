// The error-diffusion renderer: error shares, table addressing, serpentine
// scanning, edge cells, clipping and rows below the screen.
#include "render/diffuse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace ravo::test {
namespace {

using render::ErrorCell;

// The 16 colours of the test palette: the eight cube corners at full and at
// half intensity.
std::array<palette::PaletteColour, 16> testPalette() {
  std::array<palette::PaletteColour, 16> p{};
  for (int i = 0; i < 16; ++i) {
    const int16_t level = i < 8 ? 255 : 128;
    p[i] = {static_cast<int16_t>(i & 1 ? level : 0), static_cast<int16_t>(i & 2 ? level : 0),
            static_cast<int16_t>(i & 4 ? level : 0)};
  }
  return p;
}

// A lookup table whose cells hold the palette colour nearest to the cell's
// lowest corner, written the way the renderer addresses it (two cells a byte,
// the cell with bit 2 of red set in the high nibble).
std::vector<uint8_t> nearestTable(const std::array<palette::PaletteColour, 16>& pal) {
  std::vector<uint8_t> table(65536);
  for (int b = 0; b < 256; b += 8) {
    for (int g = 0; g < 256; g += 4) {
      for (int r = 0; r < 256; r += 4) {
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < 16; ++i) {
          const int d = (r - pal[i].r) * (r - pal[i].r) + (g - pal[i].g) * (g - pal[i].g) +
                        (b - pal[i].b) * (b - pal[i].b);
          if (d < bestDistance) bestDistance = d, best = i;
        }
        const int cell = (b >> 3) * 4096 + (g >> 2) * 64 + (r >> 2);
        table[cell >> 1] |= static_cast<uint8_t>(cell & 1 ? best << 4 : best);
      }
    }
  }
  return table;
}

class Diffusion : public testing::Test {
 protected:
  void SetUp() override {
    palette = testPalette();
    table = nearestTable(palette);
    colours.assign(768, 0);
    use(640, 480);
  }
  void TearDown() override { render::clearDiffuseSourcesForTests(); }

  void use(int16_t width, int16_t height) {
    render::setDiffuseSourcesForTests(
        {table.data(), palette.data(), colours.data(), width, height});
    render::resetRenderer();
  }
  void setColour(int index, int r, int g, int b) {
    colours[3 * index] = static_cast<uint8_t>(r);
    colours[3 * index + 1] = static_cast<uint8_t>(g);
    colours[3 * index + 2] = static_cast<uint8_t>(b);
  }
  std::vector<uint8_t> drawnRow(size_t n) const {
    return std::vector<uint8_t>(render::indexRow(), render::indexRow() + n);
  }

  std::array<palette::PaletteColour, 16> palette;
  std::vector<uint8_t> table;
  std::vector<uint8_t> colours;
};

TEST(ErrorShares, AddUpToTheErrorAndRoundHalfUp) {
  struct Case {
    int16_t error, below, ahead, behind, next;
  };
  const Case cases[] = {{16, 5, 1, 3, 7},    {-16, -5, -1, -3, -7},  {8, 3, 1, 2, 2},
                        {-8, -2, 0, -1, -5}, {255, 80, 16, 48, 111}, {-255, -80, -16, -48, -111},
                        {1, 0, 0, 0, 1},     {-1, 0, 0, 0, -1}};
  for (Case c : cases) {
    SCOPED_TRACE(c.error);
    // Three cells of one component in the current and the next row; x is the middle.
    int16_t current[9] = {}, below[9] = {};
    render::spreadErrorForward(&current[3], &below[3], c.error);
    EXPECT_EQ(below[3], c.below);
    EXPECT_EQ(below[6], c.ahead);   // one cell ahead in the scan direction
    EXPECT_EQ(below[0], c.behind);  // one cell behind
    EXPECT_EQ(current[6], c.next);  // the pixel drawn next
    EXPECT_EQ(current[3], 0);
    int16_t current2[9] = {}, below2[9] = {};
    render::spreadErrorBackward(&current2[3], &below2[3], c.error);
    EXPECT_EQ(below2[3], c.below);
    EXPECT_EQ(below2[0], c.ahead);  // right to left: ahead is the left cell
    EXPECT_EQ(below2[6], c.behind);
    EXPECT_EQ(current2[0], c.next);
    // Only the one component moved: the cells' other components stay 0.
    for (int i : {1, 2, 4, 5, 7, 8}) EXPECT_EQ(below[i] | current[i] | below2[i] | current2[i], 0);
  }
}

TEST_F(Diffusion, TableAddressingPicksByteAndNibble) {
  struct Case {
    int16_t r, g, b;
    int byte;
    bool high;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false},          {4, 0, 0, 0, true},     {8, 0, 0, 1, false},
      {0, 4, 0, 32, false},         {0, 0, 8, 2048, false}, {3, 3, 7, 0, false},
      {255, 255, 255, 65535, true}, {252, 0, 0, 31, true},  {0, 252, 0, 2016, false}};
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    std::vector<uint8_t> marked(65536, 0);
    marked[c.byte] = c.high ? 0x9A : 0xA9;  // 9 in the nibble that must be read
    render::setDiffuseSourcesForTests({marked.data(), palette.data(), colours.data(), 640, 480});
    const int16_t rgb[3] = {c.r, c.g, c.b};
    EXPECT_EQ(render::lookupNearest(rgb), 9);
  }
}

TEST(ClampByte, Values) {
  struct Clamp {
    int16_t in, out;
  };
  for (Clamp c : {Clamp{-1, 0}, Clamp{0, 0}, Clamp{255, 255}, Clamp{256, 255}, Clamp{-32768, 0},
                  Clamp{32767, 255}, Clamp{100, 100}}) {
    EXPECT_EQ(render::clampByte(c.in), c.out) << c.in;
  }
}

// The same diffusion written out over a whole picture, pixel by pixel, with
// error planes that have a spare column at each end (entry x + 1 is column x).
// The first row starts from firstRow (columns 0..n-1); rows are scanned left to
// right on even rows. For each row it keeps the indices, what the row pushed
// down (pushedDown[y], columns -1..n) and the remainder that its last pixel
// passed on to the edge cell behind it.
struct WrittenOut {
  std::vector<std::vector<uint8_t>> indices;
  std::vector<std::vector<std::array<int, 3>>> pushedDown;
  std::vector<std::array<int, 3>> passedOn;
};
WrittenOut referenceDiffusion(const std::vector<std::vector<uint8_t>>& rows,
                              const std::vector<uint8_t>& table,
                              const std::array<palette::PaletteColour, 16>& pal,
                              const std::vector<uint8_t>& colours,
                              const std::vector<std::array<int, 3>>& firstRow = {}) {
  const int n = static_cast<int>(rows[0].size());
  WrittenOut out;
  std::vector<std::array<int, 3>> current(n + 2);
  for (size_t x = 0; x < firstRow.size(); ++x) current[x + 1] = firstRow[x];
  for (size_t y = 0; y < rows.size(); ++y) {
    std::vector<uint8_t> indices(n);
    std::vector<std::array<int, 3>> below(n + 2);
    const int d = y % 2 ? -1 : 1;
    const int edge = d > 0 ? n + 1 : 0;  // behind the last pixel of the scan
    const std::array<int, 3> edgeBefore = current[edge];
    for (int k = 0; k < n; ++k) {
      const int x = d > 0 ? k : n - 1 - k;
      int c[3];
      for (int ch = 0; ch < 3; ++ch) {
        c[ch] = std::clamp(current[x + 1][ch] + colours[3 * rows[y][x] + ch], 0, 255);
      }
      const int cell = (c[2] >> 3) * 4096 + (c[1] >> 2) * 64 + (c[0] >> 2);
      const int p = cell & 1 ? table[cell >> 1] >> 4 : table[cell >> 1] & 15;
      indices[x] = static_cast<uint8_t>(p);
      const int chosen[3] = {pal[p].r, pal[p].g, pal[p].b};
      for (int ch = 0; ch < 3; ++ch) {
        const int e = c[ch] - chosen[ch];
        // Floor division by 16 of (w e + 8): each share rounded to nearest, halves up.
        auto share = [](int v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); };
        const int s5 = share(5 * e + 8), s1 = share(e + 8), s3 = share(3 * e + 8);
        below[x + 1][ch] += s5;
        below[x + 1 + d][ch] += s1;
        below[x + 1 - d][ch] += s3;
        current[x + 1 + d][ch] += e - s5 - s1 - s3;
      }
    }
    out.indices.push_back(indices);
    std::array<int, 3> passedOn;
    for (int ch = 0; ch < 3; ++ch) passedOn[ch] = current[edge][ch] - edgeBefore[ch];
    out.passedOn.push_back(passedOn);
    out.pushedDown.push_back(below);
    current = below;
  }
  return out;
}

// The renderer against the written-out diffusion, row by row: the indices, the
// drawn row cleared again, and every cell of the next row, the two edge cells
// included (these are never cleared, so what they gain is compared).
TEST_F(Diffusion, SerpentineRowsMatchTheWrittenOutDiffusion) {
  std::mt19937 rng(3);
  for (int i = 0; i < 256; ++i) setColour(i, rng() % 256, rng() % 256, rng() % 256);
  struct Case {
    int n;
    bool randomPaletteAndTable;  // else the cube corners and their nearest-colour table
    // Two palette components outside 0..255, which no palette file holds: the
    // renderer measures errors against them held within 0..255.
    bool paletteOutsideBytes;
    // The first row starts with accumulators of +-far (0: none), or with
    // kEdges: values at both edges of -367..366, beyond which an accumulator
    // gives 0 or 255 whatever the GIF colour and the remainder.
    int16_t far;
  };
  constexpr int16_t kEdges = -1;
  const Case cases[] = {
      {1, false, false, false},   {2, false, false, false},   {3, false, false, false},
      {17, false, false, false},  {640, false, false, false}, {1, true, false, false},
      {799, true, false, false},  {800, true, false, false},  {801, true, false, false},
      {17, true, false, false},   {640, false, true, false},  {17, false, true, false},
      {800, true, false, 1000},   {5, true, false, 1000},     {640, true, false, 30000},
      {640, true, false, kEdges}, {640, false, false, kEdges}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " random " << c.randomPaletteAndTable
                                    << " outside " << c.paletteOutsideBytes << " far " << c.far);
    palette = testPalette();
    table = nearestTable(palette);
    if (c.randomPaletteAndTable) {
      for (auto& p : palette) {
        p = {static_cast<int16_t>(rng() % 256), static_cast<int16_t>(rng() % 256),
             static_cast<int16_t>(rng() % 256)};
      }
      for (uint8_t& b : table) b = static_cast<uint8_t>(rng());
    }
    if (c.paletteOutsideBytes) {
      palette[3] = {300, -20, 128};
      palette[12] = {-1, 256, 0};
    }
    use(800, 600);
    const int n = std::min(c.n, 800);  // rows longer than the screen are cut to it
    std::vector<std::array<int, 3>> firstRow;
    if (c.far != 0) {
      const int16_t edges[] = {-369, -368, -367, -366, 365, 366, 367, 368};
      for (int x = 0; x < n; ++x) {
        const int16_t v = c.far == kEdges ? edges[x % 8]
                          : x % 2         ? c.far
                                          : static_cast<int16_t>(-c.far);
        firstRow.push_back({v, -v, v});
        render::errorRow(0)[x] = ErrorCell{{v, static_cast<int16_t>(-v), v}};
      }
    }
    std::vector<std::vector<uint8_t>> rows(9, std::vector<uint8_t>(static_cast<size_t>(c.n)));
    for (auto& row : rows) {
      for (uint8_t& p : row) p = static_cast<uint8_t>(rng() % 256);
    }
    std::vector<std::vector<uint8_t>> clipped;
    for (const auto& row : rows) clipped.emplace_back(row.begin(), row.begin() + n);
    auto measuredAgainst = palette;
    for (auto& p : measuredAgainst) {
      p = {std::clamp<int16_t>(p.r, 0, 255), std::clamp<int16_t>(p.g, 0, 255),
           std::clamp<int16_t>(p.b, 0, 255)};
    }
    const WrittenOut expected =
        referenceDiffusion(clipped, table, measuredAgainst, colours, firstRow);
    for (size_t y = 0; y < rows.size(); ++y) {
      SCOPED_TRACE(testing::Message() << "row " << y);
      ErrorCell* cur = render::errorRow(static_cast<int>(y & 1));
      ErrorCell* next = render::errorRow(static_cast<int>((y + 1) & 1));
      const int d = y % 2 ? -1 : 1;
      // The edge cell behind the last pixel of the scan, and the next row's two.
      const ErrorCell curEdge = cur[d > 0 ? n : -1];
      const ErrorCell nextEdges[2] = {next[-1], next[n]};
      ASSERT_EQ(render::renderRowDiffused(rows[y].data(), static_cast<uint16_t>(c.n)), 1);
      ASSERT_EQ(drawnRow(static_cast<size_t>(n)), expected.indices[y]);
      const auto& below = expected.pushedDown[y];
      for (int ch = 0; ch < 3; ++ch) {
        for (int x = 0; x < n; ++x) {
          ASSERT_EQ(cur[x].c[ch], 0) << "column " << x;
          ASSERT_EQ(next[x].c[ch], static_cast<int16_t>(below[x + 1][ch])) << "column " << x;
        }
        EXPECT_EQ(static_cast<int16_t>(next[-1].c[ch] - nextEdges[0].c[ch]), below[0][ch]);
        EXPECT_EQ(static_cast<int16_t>(next[n].c[ch] - nextEdges[1].c[ch]), below[n + 1][ch]);
        EXPECT_EQ(static_cast<int16_t>(cur[d > 0 ? n : -1].c[ch] - curEdge.c[ch]),
                  expected.passedOn[y][ch]);
      }
    }
    EXPECT_EQ(render::currentRow(), 9);
  }
}

// A picture large enough to be drawn, after its first rows, through the
// renderer's own copy of the lookup table laid out for the cache draws what the
// written-out diffusion draws; the next picture, with other cells in the same
// table memory, is drawn from those cells, not from the copy of the first.
TEST_F(Diffusion, LargePicturesMatchTheWrittenOutDiffusionTableAfterTable) {
  std::mt19937 rng(11);
  for (int i = 0; i < 256; ++i) setColour(i, rng() % 256, rng() % 256, rng() % 256);
  const int n = 800;
  std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(n));
  for (int picture = 0; picture < 2; ++picture) {
    SCOPED_TRACE(testing::Message() << "picture " << picture);
    for (auto& p : palette) {
      p = {static_cast<int16_t>(rng() % 256), static_cast<int16_t>(rng() % 256),
           static_cast<int16_t>(rng() % 256)};
    }
    for (uint8_t& b : table) b = static_cast<uint8_t>(rng());
    for (auto& row : rows) {
      // Runs of one colour with a few others in between, as in a photo.
      uint8_t colour = static_cast<uint8_t>(rng());
      for (uint8_t& p : row) {
        if (rng() % 16 == 0) colour = static_cast<uint8_t>(rng());
        p = rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : colour;
      }
    }
    use(800, 600);
    const WrittenOut expected = referenceDiffusion(rows, table, palette, colours);
    for (size_t y = 0; y < rows.size(); ++y) {
      ASSERT_EQ(render::renderRowDiffused(rows[y].data(), n), 1);
      ASSERT_EQ(drawnRow(n), expected.indices[y]) << "row " << y;
    }
  }
}

TEST_F(Diffusion, FirstRowAndOddRowStartReceiveNoError) {
  // Colour 1 is a grey far from every palette colour, so every pixel leaves an error.
  setColour(1, 200, 60, 90);
  const int16_t grey[3] = {200, 60, 90};
  const uint8_t plain = render::lookupNearest(grey);
  std::vector<uint8_t> row(5, 1);
  render::renderRowDiffused(row.data(), 5);
  EXPECT_EQ(render::indexRow()[0], plain);                 // nothing came from above or before
  EXPECT_NE(drawnRow(5), std::vector<uint8_t>(5, plain));  // the error does move along
  // Row 1 starts at its right end: the first pixel scanned there has only the
  // error from above. With the picture black above it, it shows the plain colour.
  use(640, 480);
  setColour(0, 0, 0, 0);
  std::vector<uint8_t> black(5, 0);
  render::renderRowDiffused(black.data(), 5);
  render::renderRowDiffused(row.data(), 5);
  EXPECT_EQ(render::indexRow()[4], plain);
}

TEST_F(Diffusion, OnePixelRowWritesOnlyItsNeighbourCells) {
  setColour(1, 200, 60, 90);
  const std::vector<uint8_t> row{1};
  // The edge cells are never cleared: compare what they gain.
  const ErrorCell edgeBefore = render::errorRow(1)[-1];
  ASSERT_EQ(render::renderRowDiffused(row.data(), 1), 1);
  const int16_t grey[3] = {200, 60, 90};
  const palette::PaletteColour& chosen = palette[render::lookupNearest(grey)];
  const int e[3] = {200 - chosen.r, 60 - chosen.g, 90 - chosen.b};
  ErrorCell* cur = render::errorRow(0);
  ErrorCell* next = render::errorRow(1);
  for (int ch = 0; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    const int s5 = (5 * e[ch] + 8) >> 4, s1 = (e[ch] + 8) >> 4, s3 = (3 * e[ch] + 8) >> 4;
    EXPECT_EQ(cur[0].c[ch], 0);                     // the drawn row is clean again
    EXPECT_EQ(cur[1].c[ch], e[ch] - s5 - s1 - s3);  // edge cell n = 1
    EXPECT_EQ(next[0].c[ch], s5);
    EXPECT_EQ(next[1].c[ch], s1);
    EXPECT_EQ(next[-1].c[ch] - edgeBefore.c[ch], s3);  // edge cell -1
    // Cells from 2 on were cleared by resetRenderer and stay untouched (the edge
    // cells past the screen width may hold what earlier pictures left there).
    for (int x = 2; x < 640; ++x) EXPECT_EQ(cur[x].c[ch] | next[x].c[ch], 0);
  }
}

TEST_F(Diffusion, LongRowsAreClippedAndRowsBelowTheScreenIgnored) {
  use(8, 3);
  setColour(1, 255, 255, 255);
  uint8_t* indices = render::indexRow();
  std::fill(indices, indices + 800, uint8_t{0xEE});
  std::vector<uint8_t> row(12, 1);
  EXPECT_EQ(render::renderRowDiffused(row.data(), 12), 1);
  EXPECT_EQ(drawnRow(8), std::vector<uint8_t>(8, 7));      // white is palette colour 7
  EXPECT_EQ(indices[8], 0xEE);                             // nothing past the screen width
  EXPECT_EQ(render::renderRowDiffused(row.data(), 0), 0);  // an empty row
  EXPECT_EQ(render::currentRow(), 1);
  EXPECT_EQ(render::renderRowDiffused(row.data(), 3), 1);  // a shorter row: its own pixels
  EXPECT_EQ(render::renderRowDiffused(row.data(), 12), 1);
  EXPECT_EQ(render::currentRow(), 3);
  std::fill(indices, indices + 800, uint8_t{0xEE});
  EXPECT_EQ(render::renderRowDiffused(row.data(), 12), 0);  // below the screen
  EXPECT_EQ(render::currentRow(), 3);
  EXPECT_EQ(indices[0], 0xEE);
  // A row wider than every screen is cut to the widest screen row.
  use(800, 600);
  std::vector<uint8_t> wide(65535, 1);
  EXPECT_EQ(render::renderRowDiffused(wide.data(), 65535), 1);
  EXPECT_EQ(drawnRow(800), std::vector<uint8_t>(800, 7));
}

TEST_F(Diffusion, ResetClearsTheErrorRowsOverTheScreenWidth) {
  for (int which : {0, 1}) {
    for (int x = 0; x < 640; ++x) render::errorRow(which)[x] = ErrorCell{{5, -5, 9}};
  }
  render::setCurrentRow(17);
  render::resetRenderer();
  EXPECT_EQ(render::currentRow(), 0);
  for (int which : {0, 1}) {
    for (int x = 0; x < 640; ++x) {
      const ErrorCell& cell = render::errorRow(which)[x];
      EXPECT_EQ(cell.c[0] | cell.c[1] | cell.c[2], 0) << which << " " << x;
    }
  }
}

}  // namespace
}  // namespace ravo::test

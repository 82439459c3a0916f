// Row dispatch: rows reach the renderer in screen order, straight through for
// plain images and through the even-row store for interlaced ones.
#include "driver/rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/memory.h"
#include "render/diffuse.h"
#include "support/gif_writer.h"

namespace ravo::test {
namespace {

// A stand-in renderer that records what it draws and where, and behaves as a
// renderer does: rows below the screen are ignored, a drawn row moves
// currentRow down by one.
struct Drawn {
  int16_t screenRow;
  Bytes pixels;
};
std::vector<Drawn> drawn;
int16_t screenHeight = 480;

int16_t recordRow(const uint8_t* row, uint16_t length) {
  if (render::currentRow() >= screenHeight) return 0;
  drawn.push_back({render::currentRow(), Bytes(row, row + length)});
  render::setCurrentRow(static_cast<int16_t>(render::currentRow() + 1));
  return 1;
}

class RowDispatch : public testing::Test {
 protected:
  void SetUp() override {
    driver::resetRowDispatch();
    driver::setRowRendererForTests(recordRow);
    render::setCurrentRow(0);
    drawn.clear();
    screenHeight = 480;
  }
  void TearDown() override {
    platform::allowAllAllocations();
    driver::resetRowDispatch();
  }

  // Image row y of a width-pixel image: every pixel holds y (mod 256), the
  // first two bytes hold y in full.
  static Bytes imageRow(int y, uint16_t width) {
    Bytes row(width, static_cast<uint8_t>(y));
    if (width >= 2) {
      row[0] = static_cast<uint8_t>(y >> 8);
      row[1] = static_cast<uint8_t>(y);
    }
    return row;
  }
  static int rowNumber(const Bytes& row) { return row[0] << 8 | row[1]; }

  // Interlaced file order of the rows 0..height-1.
  static std::vector<int> fileOrder(int height) {
    std::vector<int> order;
    for (int y = 0; y < height; y += 8) order.push_back(y);
    for (int y = 4; y < height; y += 8) order.push_back(y);
    for (int y = 2; y < height; y += 4) order.push_back(y);
    for (int y = 1; y < height; y += 2) order.push_back(y);
    return order;
  }

  // Sends the first count rows of an interlaced image through emitRow; the
  // results of emitRow in order.
  static std::vector<int16_t> sendInterlaced(uint16_t width, int height, size_t count) {
    std::vector<int16_t> results;
    const std::vector<int> order = fileOrder(height);
    for (size_t i = 0; i < count && i < order.size(); ++i) {
      const Bytes row = imageRow(order[i], width);
      results.push_back(driver::emitRow(row.data(), width));
    }
    return results;
  }
};

TEST_F(RowDispatch, PlainImageRowsGoStraightToTheRenderer) {
  for (int y = 0; y < 5; ++y) {
    const Bytes row = imageRow(y, 8);
    EXPECT_EQ(driver::emitRow(row.data(), static_cast<uint16_t>(3 + y)), 1);
  }
  ASSERT_EQ(drawn.size(), 5u);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(drawn[y].screenRow, y);
    EXPECT_EQ(drawn[y].pixels.size(), static_cast<size_t>(3 + y));  // each row keeps its length
  }
  EXPECT_EQ(driver::interlacePass(), 0);  // the store was never touched
}

TEST_F(RowDispatch, InterlacedImagesComeOutInScreenOrder) {
  // Heights 1 to 4 skip the passes that have no rows; odd heights end with a
  // stored row that freeInterlaceRows brings out; 480 is a whole VGA screen.
  for (int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 31, 480}) {
    SCOPED_TRACE(height);
    SetUp();
    ASSERT_EQ(driver::allocInterlaceRowsFor(16, static_cast<uint16_t>(height), 640), 0);
    const std::vector<int16_t> results = sendInterlaced(16, height, static_cast<size_t>(height));
    // Every row is stored or drawn.
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], 1) << "row " << i;
    driver::freeInterlaceRows();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(drawn[y].screenRow, y);
      EXPECT_EQ(rowNumber(drawn[y].pixels), y);
    }
  }
}

TEST_F(RowDispatch, HeightSixStoresRowsZeroFourTwoThenDrawsAll) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(4, 6, 640), 0);
  // Passes 1 to 3: rows 0, 4, 2 are stored, nothing is drawn.
  const int passAfter[3] = {2, 3, 4};
  const int rows[3] = {0, 4, 2};
  for (int i = 0; i < 3; ++i) {
    const Bytes row = imageRow(rows[i], 4);
    EXPECT_EQ(driver::emitRow(row.data(), 4), 1);
    EXPECT_EQ(driver::interlacePass(), passAfter[i]);
  }
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(render::currentRow(), 0);  // pass 4 draws from the top
  // Pass 4: each odd row brings out the stored row above it first.
  for (int y : {1, 3, 5}) {
    const Bytes row = imageRow(y, 4);
    EXPECT_EQ(driver::emitRow(row.data(), 4), 1);
  }
  std::vector<int> order;
  for (const Drawn& d : drawn) order.push_back(rowNumber(d.pixels));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RowDispatch, WideImageStoresRowsAtScreenWidthAndPassesOddRowsWhole) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(1000, 8, 640), 0);
  sendInterlaced(1000, 8, 8);
  ASSERT_EQ(drawn.size(), 8u);
  for (int y = 0; y < 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(drawn[y].pixels.size(), y % 2 ? 1000u : 640u);
    EXPECT_EQ(rowNumber(drawn[y].pixels), y);
  }
}

TEST_F(RowDispatch, TallImageOnTheEgaScreenStopsAtItsBottom) {
  screenHeight = 350;
  ASSERT_EQ(driver::allocInterlaceRowsFor(640, 480, 640), 0);
  const std::vector<int16_t> results = sendInterlaced(640, 480, 480);
  ASSERT_EQ(drawn.size(), 350u);
  for (int y = 0; y < 350; ++y) EXPECT_EQ(rowNumber(drawn[y].pixels), y);
  // Pass 4 starts at index 240; odd row 2k+1 draws screen rows 2k and 2k+1, so
  // rows 1..347 (k < 175) are drawn and every later call returns 0.
  for (size_t i = 240; i < 480; ++i) {
    EXPECT_EQ(results[i], i < 240 + 175 ? 1 : 0) << "call " << i;
  }
}

TEST_F(RowDispatch, DataEndingInPassTwoDrawNothing) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(8, 40, 640), 0);
  sendInterlaced(8, 40, 6);  // pass 1 has rows 0, 8, ..., 32; one row of pass 2
  EXPECT_EQ(driver::interlacePass(), 2);
  driver::freeInterlaceRows();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(RowDispatch, RowsFromSixHundredOnAreAcceptedAndDropped) {
  screenHeight = 600;
  ASSERT_EQ(driver::allocInterlaceRowsFor(8, 700, 800), 0);
  const std::vector<int> order = fileOrder(700);
  const std::vector<int16_t> results = sendInterlaced(8, 700, 700);
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] % 2 == 0) {
      EXPECT_EQ(results[i], order[i] < 600 ? 1 : 0) << "row " << order[i];
    }
  }
  driver::freeInterlaceRows();
  ASSERT_EQ(drawn.size(), 600u);
  for (int y = 0; y < 600; ++y) EXPECT_EQ(rowNumber(drawn[y].pixels), y);
}

TEST_F(RowDispatch, RowsBeyondTheImageHeightInPassFourAreIgnored) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(4, 4, 640), 0);
  sendInterlaced(4, 4, 4);
  ASSERT_EQ(drawn.size(), 4u);
  const Bytes extra = imageRow(99, 4);
  EXPECT_EQ(driver::emitRow(extra.data(), 4), 0);
  EXPECT_EQ(drawn.size(), 4u);
  EXPECT_EQ(render::currentRow(), 4);
}

TEST_F(RowDispatch, ShortRowIsStoredOverItsLengthOnly) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(6, 2, 640), 0);
  const Bytes first{7, 7, 7};  // a partial row 0: the rest of the block stays 0
  EXPECT_EQ(driver::emitRow(first.data(), 3), 1);
  const Bytes second{1, 1, 1, 1, 1, 1};
  EXPECT_EQ(driver::emitRow(second.data(), 6), 1);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].pixels, (Bytes{7, 7, 7, 0, 0, 0}));  // passed with the stored width
}

// One block per even row: a height of 9 takes five. When one cannot be had the
// store fails; freeing it then gives back the blocks taken before.
TEST_F(RowDispatch, StoreFailsWhenAnyRowBlockCannotBeHad) {
  struct Case {
    int successes;  // allocations that succeed before the first that fails
    int16_t result;
  };
  for (Case c : {Case{0, -1}, Case{1, -1}, Case{4, -1}, Case{5, 0}}) {
    SCOPED_TRACE(c.successes);
    driver::resetRowDispatch();
    const int blocksBefore = platform::heapBlocksInUse();
    platform::failAllocationsAfter(c.successes);
    EXPECT_EQ(driver::allocInterlaceRowsFor(16, 9, 640), c.result);
    platform::allowAllAllocations();
    EXPECT_EQ(platform::heapBlocksInUse(), blocksBefore + c.successes);
    driver::freeInterlaceRows();
    EXPECT_EQ(platform::heapBlocksInUse(), blocksBefore);
  }
}

TEST_F(RowDispatch, ImageOfHeightZeroStoresNothing) {
  ASSERT_EQ(driver::allocInterlaceRowsFor(4, 0, 640), 0);
  const Bytes row{1, 2, 3, 4};
  EXPECT_EQ(driver::emitRow(row.data(), 4), -1);
  driver::freeInterlaceRows();
  EXPECT_TRUE(drawn.empty());
}

}  // namespace
}  // namespace ravo::test

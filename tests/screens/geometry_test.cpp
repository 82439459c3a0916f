// Where the screens put the adapter's picture: the window's rows and the
// terminal's cells.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/screens/window.h"
#ifdef RAVO_HAVE_TERMINAL
#include "frontend/screens/terminal.h"
#endif

namespace {

using ravo::frontend::screenRowForWindowRow;
using ravo::frontend::windowHeightFor;

// Every mode is shown at 4:3; every screen row is seen in the window, in order,
// each by one or two window rows (350 -> 480), never blurred into its neighbours.
TEST(WindowGeometry, EveryScreenRowShowsInOrderAtFourByThree) {
  struct Case {
    uint16_t width, height, windowHeight;
  };
  for (Case c : {Case{640, 350, 480}, Case{640, 480, 480}, Case{800, 600, 600}}) {
    SCOPED_TRACE(c.height);
    ASSERT_EQ(windowHeightFor(c.width, c.height), c.windowHeight);
    std::vector<int> seen(c.height, 0);
    uint16_t previous = 0;
    for (uint16_t w = 0; w < c.windowHeight; ++w) {
      const uint16_t row = screenRowForWindowRow(w, c.height, c.windowHeight);
      ASSERT_LT(row, c.height);
      EXPECT_GE(row, previous);
      EXPECT_LE(row - previous, 1);
      previous = row;
      ++seen[row];
    }
    for (uint16_t y = 0; y < c.height; ++y) {
      EXPECT_GE(seen[y], 1) << "row " << y;
      EXPECT_LE(seen[y], c.windowHeight == c.height ? 1 : 2) << "row " << y;
    }
  }
  // The EGA's first and last rows, by hand: (0 + 1/2) x 350 / 480 and
  // (479 + 1/2) x 350 / 480, rounded down.
  EXPECT_EQ(screenRowForWindowRow(0, 350, 480), 0);
  EXPECT_EQ(screenRowForWindowRow(1, 350, 480), 1);
  EXPECT_EQ(screenRowForWindowRow(2, 350, 480), 1);
  EXPECT_EQ(screenRowForWindowRow(479, 350, 480), 349);
}

#ifdef RAVO_HAVE_TERMINAL
// The picture is as large as fits at 4:3 in pixels, centred, in whole cells.
TEST(TerminalGeometry, LargestFourByThreePlaceCentred) {
  struct Case {
    uint16_t columns, rows, cellWidth, cellHeight;
    uint16_t left, top, width, height;
  };
  for (Case c : {
           // 24 rows of 1:2 cells: 24 x 20 x 4 / 3 = 640 pixels = 64 columns.
           Case{80, 24, 10, 20, 8, 0, 64, 24},
           Case{200, 24, 10, 20, 68, 0, 64, 24},
           // Too narrow for the full height: 40 columns = 400 pixels -> 300 = 15 rows.
           Case{40, 50, 10, 20, 0, 17, 40, 15},
           // Square cells of 8 x 8: 30 rows = 240 pixels -> 320 = 40 columns.
           Case{100, 30, 8, 8, 30, 0, 40, 30},
           // Rounded to the nearest cell: 25 rows of 9 x 19 = 475 pixels -> 633.3 = 70.4 columns.
           Case{120, 25, 9, 19, 25, 0, 70, 25},
           // 24 rows of 9 x 19 = 456 pixels -> 608 = 67.6 columns, rounded up.
           Case{120, 24, 9, 19, 26, 0, 68, 24},
           // Degenerate sizes still give one cell.
           Case{1, 1, 10, 20, 0, 0, 1, 1},
       }) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    const ravo::frontend::TerminalPlacement p =
        ravo::frontend::placeOnTerminal(c.columns, c.rows, c.cellWidth, c.cellHeight);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}
#endif

}  // namespace

// Where the screens put the adapter's picture: the window's rows and the
// terminal's cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// In a window: the largest whole multiple of the 4:3 picture, else the largest
// 4:3 size; centred. The first window: a whole multiple within nine tenths of the
// display, never larger than the display.
TEST(WindowGeometry, WholeMultiplesWhereTheyFitCentredAtFourByThree) {
  using ravo::frontend::firstWindowSize;
  using ravo::frontend::placeInWindow;
  using ravo::frontend::WindowRect;
  struct Case {
    uint16_t width, height, clientWidth, clientHeight;
    WindowRect place;
  };
  for (Case c :
       {Case{640, 480, 640, 480, {0, 0, 640, 480}},
        Case{640, 350, 1920, 1080, {320, 60, 1280, 960}},
        Case{640, 480, 1279, 960, {319, 240, 640, 480}},
        Case{800, 600, 1000, 1000, {100, 200, 800, 600}},
        // Smaller than the mode: as large as fits, by width or by height.
        Case{640, 480, 500, 400, {0, 12, 500, 375}}, Case{640, 480, 900, 300, {250, 0, 400, 300}},
        Case{640, 480, 1, 1, {0, 0, 1, 1}}}) {
    SCOPED_TRACE(testing::Message() << c.clientWidth << "x" << c.clientHeight);
    const WindowRect p = placeInWindow(c.width, c.height, c.clientWidth, c.clientHeight);
    EXPECT_EQ(p.left, c.place.left);
    EXPECT_EQ(p.top, c.place.top);
    EXPECT_EQ(p.width, c.place.width);
    EXPECT_EQ(p.height, c.place.height);
  }
  struct First {
    uint16_t width, height, displayWidth, displayHeight, windowWidth, windowHeight;
  };
  for (First f : {First{640, 480, 1920, 1080, 1280, 960}, First{640, 350, 1920, 1080, 1280, 960},
                  First{640, 480, 1024, 768, 640, 480}, First{640, 480, 3840, 2160, 2560, 1920},
                  // 90 % of 700 x 500 is too small, the display is not.
                  First{640, 480, 700, 500, 640, 480}, First{800, 600, 800, 480, 640, 480}}) {
    SCOPED_TRACE(testing::Message() << f.displayWidth << "x" << f.displayHeight);
    const WindowRect size = firstWindowSize(f.width, f.height, f.displayWidth, f.displayHeight);
    EXPECT_EQ(size.width, f.windowWidth);
    EXPECT_EQ(size.height, f.windowHeight);
  }
}

#ifdef RAVO_HAVE_TERMINAL
// The terminal's answer to Primary Device Attributes: sixel is attribute 4 after
// the terminal's class, in a whole answer only.
TEST(TerminalAttributes, SixelOnlyForAttributeFourInAWholeAnswer) {
  struct Case {
    const char* reply;
    bool sixel;
  };
  for (Case c :
       {Case{"\033[?63;1;2;4;6;9;15;22c", true}, Case{"\033[?62;4c", true},
        Case{"noise\033[?64;4c", true}, Case{"\033[?62;1;6c", false}, Case{"\033[?4;6c", false},
        Case{"\033[?63;44;6c", false}, Case{"\033[?63;1;4", false}, Case{"\033[63;4c", false},
        Case{"\033[?63;\0334c", false}, Case{"\033[?63;99999999999999994c", false},
        Case{"", false}}) {
    // The answer without its ESC, which a terminal showing the trace would act on.
    SCOPED_TRACE(std::string(c.reply).substr(c.reply[0] == '\033' ? 1 : 0));
    EXPECT_EQ(ravo::frontend::attributesSaySixel(c.reply, static_cast<uint32_t>(strlen(c.reply))),
              c.sixel);
  }
}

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

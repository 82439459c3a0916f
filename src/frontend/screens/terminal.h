// frontend/screens/terminal.h — what the terminal screen is asked to use, and
// where it puts the picture.
#pragma once

#include <cstdint>

namespace ravo::frontend {

// --terminal=: how the picture reaches the terminal. automatic asks the terminal
// database, then (for sixel) the terminal itself; symbols are Unicode blocks.
enum class TerminalGraphics : uint8_t { automatic, kitty, sixel, iterm, symbols };
// --colours=: how many colours the symbols may use. automatic follows the
// terminal's name and COLORTERM.
enum class TerminalColours : uint8_t { automatic, full, c256, c16, c8 };

struct TerminalChoice {
  TerminalGraphics graphics = TerminalGraphics::automatic;
  TerminalColours colours = TerminalColours::automatic;
};

// The picture's place on a terminal of columns x rows character cells, each cell
// cellWidth x cellHeight pixels: as large as fits while the picture keeps its
// 4:3 shape (every mode of the adapter is shown at 4:3), centred.
struct TerminalPlacement {
  uint16_t left, top;      // first column and row, from 0
  uint16_t width, height;  // in cells, at least 1 x 1
};
TerminalPlacement placeOnTerminal(uint16_t columns, uint16_t rows, uint16_t cellWidth,
                                  uint16_t cellHeight);

// What a reply to Primary Device Attributes (CSI c) says about sixel graphics:
// true when reply holds a whole answer, ESC [ ? attributes c, with attribute 4
// among them. length bytes at most are looked at; anything else is no.
bool attributesSaySixel(const char* reply, uint32_t length);

}  // namespace ravo::frontend

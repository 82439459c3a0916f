// frontend/screens/terminal.h — where the terminal screen puts the picture.
#pragma once

#include <cstdint>

namespace ravo::frontend {

// The picture's place on a terminal of columns x rows character cells, each cell
// cellWidth x cellHeight pixels: as large as fits while the picture keeps its
// 4:3 shape (every mode of the adapter is shown at 4:3), centred.
struct TerminalPlacement {
  uint16_t left, top;      // first column and row, from 0
  uint16_t width, height;  // in cells, at least 1 x 1
};
TerminalPlacement placeOnTerminal(uint16_t columns, uint16_t rows, uint16_t cellWidth,
                                  uint16_t cellHeight);

}  // namespace ravo::frontend

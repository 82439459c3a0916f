// driver/rows.h — row dispatch in screen order, with the store for interlaced images.
#pragma once

#include <cstdint>

#include "gif/lzw.h"

namespace ravo::driver {

// The sink the decoder calls for every complete row and for a final partial row
// (a gif::RowSink: length GIF colour indices in; 1 drawn or stored, 0 ignored,
// negative refused, and decoding stops).
int16_t emitRow(const uint8_t* row, uint16_t length);

int16_t allocInterlaceRows();  // 0, or -1 when a row block cannot be allocated
// The same for a given image size and screen width (allocInterlaceRows takes
// them from the image descriptor and the video mode); for tests.
int16_t allocInterlaceRowsFor(uint16_t width, uint16_t height, int16_t screenWidth);
// Draws the last stored row when decoding ended in pass 4 with no odd row below
// it (odd image heights), then releases the row blocks.
void freeInterlaceRows();

// Back to the state at program start (no store, interlace inactive).
void resetRowDispatch();

// The interlace pass now in progress, 1..4 (0 before allocInterlaceRows); for tests.
int16_t interlacePass();

// Replaces the renderer of the current mode for tests (nullptr: the renderer).
// A replacement must behave as a renderer does: draw at currentRow and advance it.
void setRowRendererForTests(gif::RowSink renderer);

}  // namespace ravo::driver

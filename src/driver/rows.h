// driver/rows.h — row dispatch in screen order, with the store for interlaced images.
#pragma once

#include <cstdint>

#include "gif/lzw.h"

namespace ravo::driver {

// The sink the decoder calls for every complete row and for a final partial row
// (a gif::RowSink: length GIF colour indices in; 1 drawn or stored, 0 ignored,
// negative refused, and decoding stops).
int16_t emitRow(const uint8_t* row, uint16_t length);

// True once no later row can change the screen, by the rules emitRow follows:
// without interlace, when currentRow has reached the bottom of the screen; in
// pass 4, when it has reached the image's height, the end of the store (row 600)
// or the bottom of the screen. Every later row would be ignored (emitRow 0), and
// the odd-height row that freeInterlaceRows draws would lie below the screen too.
// Before pass 4 every row may still be stored and shown.
bool screenComplete();

// What emitRowUntilComplete returns for the row after which the screen is
// complete: a refusal, so that the decoder stops there.
constexpr int16_t kScreenComplete = -2;

// The sink the driver gives the decoder: emitRow, and kScreenComplete instead of
// its result once screenComplete() holds, so that image data that go on long
// after the screen is full are not decoded to no effect.
int16_t emitRowUntilComplete(const uint8_t* row, uint16_t length);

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

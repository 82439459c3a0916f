// gif/lzw.h — turns the image data of the first image into rows of colour indices.
#pragma once

#include <cstdint>

namespace ravo::gif {

// Where the decoder's rows go: length GIF colour indices in; 1 drawn or stored,
// 0 ignored, negative refused (decoding stops).
using RowSink = int16_t (*)(const uint8_t* row, uint16_t length);

// Decodes the image data at gifFile's position and hands each row to sink.
// Returns 0 at the end code or at the end of the data (also for corrupt data and
// for an image of width 0, which draws nothing); negative when nothing could be
// decoded (-1 no code size byte, -20 code size out of range, -10 no memory) or
// when sink refused a row. At the end code with a partial row pending, the
// result of sink for that row.
int16_t decodeImage(uint16_t width, RowSink sink);

// Back to the state at program start: empty string table, no sub-block pending.
void resetLzwDecoder();

}  // namespace ravo::gif

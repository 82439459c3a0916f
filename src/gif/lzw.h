// gif/lzw.h — turns the image data of the first image into rows of colour indices.
#pragma once

#include <cstdint>

namespace ravo::gif {

// Where the decoder's rows go: length GIF colour indices in; 1 drawn or stored,
// 0 ignored, negative refused (decoding stops).
using RowSink = int16_t (*)(const uint8_t* row, uint16_t length);

// What decodeImage returns besides the result of the sink for a last partial row.
constexpr int16_t kDecodeDone = 0;           // the end code, the end of the data, corrupt data
constexpr int16_t kDecodeNoCodeSize = -1;    // the file ended before the code size byte
constexpr int16_t kDecodeNoMemory = -10;     // no room for the row buffer
constexpr int16_t kDecodeBadCodeSize = -20;  // a code size outside 2..9

// Decodes the image data at gifFile's position and hands each row to sink.
// Returns kDecodeDone at the end code or at the end of the data (also for
// corrupt data and for an image of width 0, which draws nothing); a negative
// constant above when nothing could be decoded, or the sink's negative result
// when it refused a row. At the end code with a partial row pending, the
// result of sink for that row.
int16_t decodeImage(uint16_t width, RowSink sink);

// Back to the state at program start: empty string table, no sub-block pending.
void resetLzwDecoder();

}  // namespace ravo::gif

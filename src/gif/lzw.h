// gif/lzw.h — turns the image data of the first image into rows of colour indices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gif/rows.h"

namespace ravo::gif {

// The next byte of gifFile, 0..255, or -1 at the end of the file or on an error.
int16_t nextGifByte();

// Decodes the image data at the stream's position and hands each row to emitRow.
// Returns 0 at the end code or at the end of the data (also for corrupt data and
// for an image of width 0, which draws nothing); negative when nothing could be
// decoded (-1 no code size byte, -20 code size out of range, -10 no memory) or
// when emitRow refused a row. At the end code with a partial row pending, the
// result of emitRow for that row.
int16_t decodeImage(uint16_t width);

// Back to the state at program start: empty string table, no sub-block pending.
void resetLzwDecoder();

// For tests and benchmarks: read the image data from memory instead of gifFile
// (nullptr: gifFile again), and hand rows to sink instead of emitRow (nullptr:
// emitRow again).
void setGifByteSourceForTests(const uint8_t* data, size_t size);
void setRowSinkForTests(RowSink sink);

}  // namespace ravo::gif

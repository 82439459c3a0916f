// gif/lzw.h — turns the image data of the first image into rows of colour indices.
#pragma once

#include <cstdint>

namespace ravo::gif {

// The next byte of gifFile, 0..255, or -1 at the end of the file or on an error.
int16_t nextGifByte();

// Decodes the image data at the stream's position and hands each row to emitRow.
// Returns 0 at the end code or at the end of the data; negative when nothing
// could be decoded (-1 no code size byte, -20 code size out of range, -10 no
// memory) or when emitRow refused a row.
int16_t decodeImage(uint16_t width);

}  // namespace ravo::gif

// support/plain_lzw.h — the LZW decoder written the plain way, one pixel at a
// time through the decode stack, as the reference that the viewer's decoder
// must agree with byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace ravo::test {

struct PlainDecodeResult {
  int16_t result = 0;                      // what decodeImage returns
  std::vector<std::vector<uint8_t>> rows;  // every row handed on, in order
};

// Decodes image data (starting at the minimum code size byte) for an image of
// the given width. The sink refuses (returns -1 for) the row with index
// refuseRow, and accepts (returns 1) every other row.
PlainDecodeResult plainDecode(const std::vector<uint8_t>& data, uint16_t width, int refuseRow = -1);

// Empties the reference decoder's string table (its state at program start).
void resetPlainDecoder();

}  // namespace ravo::test

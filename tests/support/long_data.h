// support/long_data.h — GIFs whose image data go on far beyond the image: a few
// bytes that decode to a great many pixels, for the tests, the fuzzers'
// regression inputs and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/gif_writer.h"

namespace ravo::test {

struct LongData {
  Bytes data;           // the image data: code size byte, sub-blocks, terminator
  uint64_t pixels = 0;  // how many pixels they decode to
};

// Image data of about dataBytes bytes (minimum code size 2, all pixels colour 0)
// that build one string of length longestCode - 4 (codes 6, 7, ..., longestCode,
// each the string before it and one pixel more) and then repeat it to the end,
// each repeat a single code of up to 12 bits.
LongData longImageData(size_t dataBytes, uint16_t longestCode);

// A GIF of a width x height image (four colours) with those image data.
Bytes longDataGif(uint16_t width, uint16_t height, bool interlaced, const Bytes& data);

}  // namespace ravo::test

// support/png_read.h — reads the indexed PNGs that --save writes, for checking
// them, and compares two such screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::test {

struct IndexedPng {
  bool ok = false;
  std::string error;  // what was wrong, when ok is false
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;  // PNG colour type; 3 is a palette image
  // The pHYs chunk: pixels per unit across and down (0 without the chunk), and the
  // unit (0: none, the two give only the pixel aspect).
  uint32_t pixelsPerUnitX = 0, pixelsPerUnitY = 0;
  int physUnit = 0;
  struct Colour {
    uint8_t r, g, b;
    bool operator==(const Colour&) const = default;
  };
  std::vector<Colour> palette;   // the PLTE entries
  std::vector<uint8_t> indices;  // width x height, row by row, as stored
  uint8_t at(uint32_t x, uint32_t y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

// Reads path without any transformation. ok is false when it is no readable PNG,
// or no 8-bit palette image; error then says what was found.
IndexedPng readIndexedPng(const std::string& path);

// "" when the two screens agree; otherwise what differs, with the first
// differing pixel.
std::string compareScreens(const IndexedPng& expected, const IndexedPng& actual);

}  // namespace ravo::test

// support/png_read.h — reads the indexed PNGs that --save writes, for checking them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::testing {

struct IndexedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;  // PNG colour type; 3 is a palette image
  struct Colour {
    uint8_t r, g, b;
  };
  std::vector<Colour> palette;   // the PLTE entries
  std::vector<uint8_t> indices;  // width x height, row by row, as stored
  uint8_t at(uint32_t x, uint32_t y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

// Reads path without any transformation. false when it is no readable PNG, or no
// 8-bit palette image; why then says what was found.
bool readIndexedPng(const std::string& path, IndexedPng& png, std::string& why);

}  // namespace ravo::testing

// support/gif_walk.h — finds the first image of a GIF by its block structure
// (the way an ordinary decoder does), and decodes it with giflib as an
// independent check of the viewer's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ravo::test {

struct FirstImage {
  uint16_t width = 0, height = 0;
  bool interlaced = false;
  size_t dataOffset = 0;  // offset of the LZW minimum code size byte
};

// The first image descriptor reached by walking header, colour table and
// extension blocks; nullopt when the walk fails before one.
std::optional<FirstImage> findFirstImage(const std::vector<uint8_t>& file);

// giflib's rows of the first image, in file order (DGifGetLine for each row);
// nullopt when giflib reports any error on the way.
std::optional<std::vector<std::vector<uint8_t>>> giflibFirstImageRows(
    const std::vector<uint8_t>& file);

}  // namespace ravo::test

// support/gif_walk.h — finds the first image of a GIF by its block structure
// (the way an ordinary decoder does), and decodes it with giflib as an
// independent check of the viewer's decoder.
#pragma once

#include <gif_lib.h>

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

// giflib reading a file held in memory; the bytes stay the caller's and must
// outlive the handle.
struct GiflibMemory {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};
// DGifOpen over source; nullptr (and *error set) when giflib refuses the header.
GifFileType* openGiflibFromMemory(GiflibMemory& source, int* error);

// giflib's rows of the first image, in file order (DGifGetLine for each row);
// nullopt when giflib reports any error on the way.
std::optional<std::vector<std::vector<uint8_t>>> giflibFirstImageRows(
    const std::vector<uint8_t>& file);

}  // namespace ravo::test

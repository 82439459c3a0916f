// tools/mkdemo/gif_writer.h — a small GIF89a writer: one image, one global colour
// table of 256 entries, LZW-compressed with 8-bit codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo {

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t palette[256][3] = {};  // R, G, B
  std::vector<uint8_t> indices;  // width x height, row by row
};

// The LZW code stream of the indices (minimum code size 8) as GIF packs it: codes
// of growing width, least significant bit first, starting with a clear code and
// ending with the end code; the table is started again before it is full.
std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& indices);

// The whole GIF file.
std::vector<uint8_t> encodeGif(const Picture& picture);

// Writes the file through a temporary name, so that no partial file is left; false
// with why set when it cannot be written.
bool writeGifFile(const Picture& picture, const std::string& path, std::string& why);

}  // namespace mkdemo

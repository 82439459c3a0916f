// support/gif_bytes.h — GIF files written byte by byte in the tests.
//
// A test spells out the bytes of the header it needs, field by field:
//
//   GifBytes gif;
//   gif.text("GIF89a")        // signature and version
//       .u16(2).u16(2)        // logical screen 2 x 2
//       .u8(0x80).u8(0).u8(0) // packed: global table of 2 entries; background; aspect
//       .rgb(0, 0, 0).rgb(255, 255, 255)
//       .imageDescriptor(0, 0, 1, 1, 0x00)
//       .bytes(kOnePixelImageData);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ravo::test {

class GifBytes {
 public:
  GifBytes& text(const std::string& ascii);
  GifBytes& u8(uint8_t value);
  GifBytes& u16(uint16_t value);  // little-endian
  GifBytes& rgb(uint8_t r, uint8_t g, uint8_t b);
  GifBytes& bytes(std::initializer_list<uint8_t> values);
  GifBytes& bytes(const std::vector<uint8_t>& values);
  // 2Ch, left, top, width, height, packed fields.
  GifBytes& imageDescriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                            uint8_t packed);

  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Image data of one pixel of colour index 0: LZW minimum code size 2, then one
// 2-byte sub-block holding the 3-bit codes clear (4), 0, end (5), then the
// zero-length terminator.
inline const std::vector<uint8_t> kOnePixelImageData = {0x02, 0x02, 0x44, 0x01, 0x00};

// "GIF89a", a 1 x 1 logical screen with a global table of two colours (black,
// white); the test adds what follows.
GifBytes gifWithTwoColours();

}  // namespace ravo::test

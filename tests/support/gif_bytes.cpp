// support/gif_bytes.cpp — the byte builder of GIF headers for the tests.
#include "support/gif_bytes.h"

namespace ravo::test {

GifBytes& GifBytes::text(const std::string& ascii) {
  for (char c : ascii) data_.push_back(static_cast<uint8_t>(c));
  return *this;
}

GifBytes& GifBytes::u8(uint8_t value) {
  data_.push_back(value);
  return *this;
}

GifBytes& GifBytes::u16(uint16_t value) {
  data_.push_back(static_cast<uint8_t>(value & 0xFF));
  data_.push_back(static_cast<uint8_t>(value >> 8));
  return *this;
}

GifBytes& GifBytes::rgb(uint8_t r, uint8_t g, uint8_t b) {
  return u8(r).u8(g).u8(b);
}

GifBytes& GifBytes::bytes(std::initializer_list<uint8_t> values) {
  data_.insert(data_.end(), values.begin(), values.end());
  return *this;
}

GifBytes& GifBytes::bytes(const std::vector<uint8_t>& values) {
  data_.insert(data_.end(), values.begin(), values.end());
  return *this;
}

GifBytes& GifBytes::imageDescriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                                    uint8_t packed) {
  return u8(0x2C).u16(left).u16(top).u16(width).u16(height).u8(packed);
}

GifBytes gifWithTwoColours() {
  GifBytes gif;
  gif.text("GIF89a")  // signature, version
      .u16(1)
      .u16(1)    // logical screen 1 x 1
      .u8(0x80)  // global colour table of 2 entries
      .u8(0)     // background colour index
      .u8(0)     // pixel aspect ratio
      .rgb(0, 0, 0)
      .rgb(255, 255, 255);
  return gif;
}

}  // namespace ravo::test

// support/photo_fixture.cpp — a small photo-like GIF for tests of palettes.
#include "support/photo_fixture.h"

#include <algorithm>
#include <cmath>

namespace ravo::test {

// Draws a repeatable picture whose index rises with x and y, with noise from a fixed seed, so
// equal sizes give equal bytes.
Bytes photoLikeGif(uint16_t width, uint16_t height) {
  Bytes colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back(static_cast<uint8_t>(std::min(255, 40 + i * 3 / 4)));
    colours.push_back(static_cast<uint8_t>(128 + 100 * std::sin(i / 40.0)));
    colours.push_back(static_cast<uint8_t>(255 - i));
  }
  Bytes pixels;
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int ramp = x * 200 / width + y * 55 / height;
      // The ramp reaches at most 199 + 54 = 253 and the noise adds -4 to 4, so both ends need the
      // clamp.
      pixels.push_back(
          static_cast<uint8_t>(std::clamp(ramp + static_cast<int>((noise >> 16) % 9) - 4, 0, 255)));
    }
  }
  return simpleGif(width, height, pixels, colours);
}

}  // namespace ravo::test

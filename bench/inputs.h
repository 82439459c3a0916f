// bench/inputs.h — the pictures the benchmarks run on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::bench {

struct Rgb {
  uint8_t r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row-major colour indices
  std::vector<Rgb> colours;     // 256 entries
};

// A diamond-square plasma fractal through a 256-colour ramp: large and smooth.
Picture plasma(int width, int height);
// The middle 800 x 600 of the corpus photo harvesters.gif under corpusDir; a
// photo-like picture of that size when corpusDir is empty or lacks it.
Picture photo800x600(const std::string& corpusDir);
// A 1 x 1 picture.
Picture onePixel();
// Writes picture as a GIF (through giflib); false when it cannot.
bool writeGif(const std::string& path, const Picture& picture);

}  // namespace ravo::bench

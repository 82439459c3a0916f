// support/tiny_morva.cpp — tiny palette files for tests that run the viewer.
#include "support/tiny_morva.h"

#include <initializer_list>

namespace ravo::test {
namespace {

constexpr uint8_t kDefaultColours[16][3] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    {0, 128, 128}, {255, 128, 128}, {128, 0, 128},   {128, 255, 128},
    {128, 128, 0}, {128, 128, 255}, {128, 128, 128}, {39, 39, 39},
};

// Header and colours; ditherMode 0 = error diffusion, 1 = uniform.
std::vector<uint8_t> headerAndColours(uint8_t ditherMode) {
  std::vector<uint8_t> file = {'M',        'O', 'R', 'V', 'A',  // magic
                               0,          0,                   // not interpreted
                               15,          // colour count minus one: 16 colours
                               1,           // compression: run pairs
                               ditherMode,  // dither mode
                               0,          0,   0,   0,   0,   0};  // rest of the 7-byte block
  for (const auto& colour : kDefaultColours) file.insert(file.end(), colour, colour + 3);
  return file;
}

}  // namespace

std::vector<uint8_t> tinyDiffusionPalette() {
  std::vector<uint8_t> file = headerAndColours(0);
  // 65536 zero delta bytes: 257 runs of 255 (65535 bytes) and one run of 1.
  for (int i = 0; i < 257; ++i) file.insert(file.end(), {255, 0});
  file.insert(file.end(), {1, 0});
  return file;
}

std::vector<uint8_t> tinyUniformPalette() {
  return headerAndColours(1);
}

}  // namespace ravo::test

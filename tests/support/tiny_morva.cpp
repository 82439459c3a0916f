// support/tiny_morva.cpp — tiny palette files for tests that run the viewer.
#include "support/tiny_morva.h"

#include "support/morva_file.h"

namespace ravo::test {

std::vector<uint8_t> tinyDiffusionPalette() {
  // 65536 zero delta bytes: 257 runs of 255 (65535 bytes) and one run of 1.
  return diffusionFile().run(65536, 0).bytes();
}

std::vector<uint8_t> tinyUniformPalette() {
  return uniformFile().bytes();
}

}  // namespace ravo::test

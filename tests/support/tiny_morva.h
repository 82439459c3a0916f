// support/tiny_morva.h — the smallest palette files the viewer's loader accepts.
//
// Tests that run the viewer past its palette file write one of these into their
// scratch folder, so that they do not depend on the files the build makes.
#pragma once

#include <cstdint>
#include <vector>

namespace ravo::test {

// An error-diffusion file: 16 colours (the default palette) and a lookup table of
// 65536 zero bytes (every cell picks colour 0), compressed as run pairs.
std::vector<uint8_t> tinyDiffusionPalette();

// A uniform-mode file: 16 colours and no simplex records (every colour then has
// no simplex and gets the all-zero dither entry).
std::vector<uint8_t> tinyUniformPalette();

}  // namespace ravo::test

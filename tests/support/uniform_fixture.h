// tests/support/uniform_fixture.h — uniform-mode palette files built in the test,
// loaded through the viewer's own loader.
#pragma once

#include <cstdint>
#include <vector>

#include "palette/loader.h"
#include "palette/simplex_record.h"

namespace ravo::fixture {

// The bytes of a uniform-mode palette file: header, the colours, then one 54-byte
// record each. splitWeights are given in 1/1024, as the viewer reads them, and
// written at the file's scale (times 64, 1024 as 65535).
std::vector<uint8_t> uniformPaletteBytes(const std::vector<palette::PaletteColour>& colours,
                                         const std::vector<palette::SimplexRecord>& records);

// Writes that file to a temporary folder, selects uniform mode at the level
// (options "-u" / "-uN") and loads it with loadPaletteFile; true when it loaded.
bool loadUniformPalette(const std::vector<palette::PaletteColour>& colours,
                        const std::vector<palette::SimplexRecord>& records, int level = 0);

// The bytes of an error-diffusion palette file: header, the colours, then the
// 65536-byte lookup table compressed as the loader reads it (each 32-byte block as
// deltas against the block before, then run pairs).
std::vector<uint8_t> diffusionPaletteBytes(const std::vector<palette::PaletteColour>& colours,
                                           const std::vector<uint8_t>& table);

// Writes that file, selects error diffusion (no options) and loads it.
bool loadDiffusionPalette(const std::vector<palette::PaletteColour>& colours,
                          const std::vector<uint8_t>& table);

// A leaf over the tetrahedron black, red, yellow, white of the cube (the order of
// the corners), in its own frame already: origin (0, 0, 0), corner 1
// (16320, 0, 0), corner 2 (16320, 16320, 0), corner 3 (16320, 16320, 16320) in
// 1/64 units, and both turns by nothing (sine 0, cosine 32767).
palette::SimplexRecord cubeTetrahedron(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);

// A grey ramp of 16 colours: colour i is (17 i, 17 i, 17 i), so luminance rises
// with the index.
std::vector<palette::PaletteColour> greyRamp();

}  // namespace ravo::fixture

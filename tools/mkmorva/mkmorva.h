// tools/mkmorva/mkmorva.h — the parts of the palette-file maker.
#pragma once

#include <string>
#include <vector>

#include "palette/loader.h"

namespace ravo::mkmorva {

// Writes an error-diffusion palette file with these colours (1..16) and the
// lookup table of their nearest colours. 0 on success; otherwise a message has
// gone to standard error, no file is left behind, and the result is non-zero.
int writeDiffusionFile(const std::string& path, const std::vector<palette::PaletteColour>& colours);

// Writes a uniform palette file (simplex records) for these colours. Same results.
int writeUniformFile(const std::string& path, const std::vector<palette::PaletteColour>& colours);

// Loads any palette file with the viewer's loader and reports what it holds on
// standard output; for a uniform file, also locates every colour of the cube.
int checkPaletteFile(const std::string& path);

}  // namespace ravo::mkmorva

// tools/mkmorva/mkmorva.h — the parts of the palette-file maker.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "palette/simplex_record.h"

namespace ravo::mkmorva {

// Writes an error-diffusion palette file with these colours (1..16) and the
// lookup table of their nearest colours. 0 on success; otherwise a message has
// gone to standard error, no file is left behind, and the result is non-zero.
int writeDiffusionFile(const std::string& path, const std::vector<palette::PaletteColour>& colours);

// The lookup table of an error-diffusion file: for each colour cell the palette
// index nearest to it, two cells a byte, as the renderer reads it.
std::vector<uint8_t> nearestColourTable(const std::vector<palette::PaletteColour>& colours);

// The whole error-diffusion file for these colours (1..16) and their table.
std::vector<uint8_t> diffusionFileBytes(const std::vector<palette::PaletteColour>& colours,
                                        const std::vector<uint8_t>& table);

// Writes a uniform palette file (simplex records) for these colours. Same results.
int writeUniformFile(const std::string& path, const std::vector<palette::PaletteColour>& colours);

// The whole uniform file for these colours: the simplex records (in *records)
// of the hierarchy the colours make. With refineOrders each leaf's corner order
// is refined: for the colours of only when it is given (quick), else over the
// whole cube (some seconds, and good for every picture). False with the reason
// in *error when the colours cannot make one.
bool uniformFileBytes(const std::vector<palette::PaletteColour>& colours, bool refineOrders,
                      std::vector<uint8_t>* bytes, std::vector<palette::SimplexRecord>* records,
                      std::string* error,
                      const std::vector<std::array<int16_t, 3>>* only = nullptr);

// Loads any palette file with the viewer's loader and reports what it holds on
// standard output; for a uniform file, also locates every colour of the cube.
int checkPaletteFile(const std::string& path);

}  // namespace ravo::mkmorva

// tools/mkmorva/common.h — file writing and colour parsing shared by the palette makers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palette/loader.h"

namespace ravo::mkmorva {

// The 16 colours of the viewer's built-in default palette.
std::vector<palette::PaletteColour> defaultColours();

// Parses a comma-separated list of RRGGBB hex colours (1..16 of them). On failure
// returns false and says what is wrong in *error.
bool parseColourList(const std::string& list, std::vector<palette::PaletteColour>* colours,
                     std::string* error);

// The 16-byte header of a palette file followed by its colours.
std::vector<uint8_t> morvaHeader(const std::vector<palette::PaletteColour>& colours,
                                 uint8_t compression, uint8_t ditherMode);

// Writes bytes to a new file in path's folder, lets verify (when given) check that
// file by its path, and only then renames it to path. On any failure a message has
// gone to standard error, the new file is removed, whatever stood at path is left
// as it was, and the result is false.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         const std::function<bool(const std::string& writtenPath)>& verify = {});

}  // namespace ravo::mkmorva

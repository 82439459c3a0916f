#include "tools/mkmorva/mkmorva.h"
namespace ravo::mkmorva {
int writeDiffusionFile(const std::string&, const std::vector<palette::PaletteColour>&) { return 1; }
}  // namespace ravo::mkmorva

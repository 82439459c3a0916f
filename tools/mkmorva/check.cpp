#include "tools/mkmorva/mkmorva.h"
namespace ravo::mkmorva {
int checkPaletteFile(const std::string&) { return 1; }
}  // namespace ravo::mkmorva

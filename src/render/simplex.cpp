#include "render/simplex.h"
namespace ravo::render {
int16_t findStartSimplex(const int16_t*) { return 0; }
int16_t locateSimplex(const int16_t*) { return 0; }
bool simplexCoordinates(int16_t, const int16_t*, SimplexCoordinates&) { return false; }
int16_t nextSimplex(int16_t, const int16_t*) { return 0; }
}  // namespace ravo::render

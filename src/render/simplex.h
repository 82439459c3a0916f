// render/simplex.h — locating a colour in its leaf simplex, and its coordinates there.
#pragma once

#include <cstdint>

namespace ravo::render {

struct SimplexCoordinates {
  int16_t u, v, t;  // 0..1024
};

int16_t findStartSimplex(const int16_t colour[3]);
// The leaf record that holds the colour, or 0 when it has none.
int16_t locateSimplex(const int16_t colour[3]);
// The coordinates of the colour relative to the record; false when the record is
// degenerate (a division by zero would be needed).
bool simplexCoordinates(int16_t record, const int16_t colour[3], SimplexCoordinates& out);
int16_t nextSimplex(int16_t record, const int16_t colour[3]);

}  // namespace ravo::render

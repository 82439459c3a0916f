// tools/mkmorva/uniform_cube.h — a loaded palette file put to the viewer's own use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::mkmorva {

// Loads the palette file at path with the viewer's loader, in uniform mode or
// not; the loader's messages go to *messages instead of standard output. The
// viewer's loader result (0 loaded).
int16_t loadWithViewer(const std::string& path, bool uniform, std::string* messages);

// The same for a file's bytes held in memory; nothing is written to disk.
int16_t loadBytesWithViewer(const std::vector<uint8_t>& bytes, bool uniform, std::string* messages);

// What locating colours of the cube in the loaded simplices showed.
struct CubeReport {
  int64_t colours = 0;         // colours located
  int64_t withoutSimplex = 0;  // of them, found in no simplex
  int16_t firstWithout[3] = {-1, -1, -1};
  // The largest difference, in colour units on one channel, between a colour and
  // the mix of its leaf's four corner colours by the colour's weights over 1024,
  // as they stand, and a colour where it occurs.
  double largestDifferenceUnscaled = 0;
  int16_t worstColour[3] = {0, 0, 0};
  // The same with the mix divided by the sum of the weights instead (1022..1024:
  // truncation loses the rest).
  double largestDifference = 0;
  unsigned threads = 0;
};

// Locates every colour whose components are multiples of step, or 255, with the
// viewer's locateSimplex and simplexCoordinates and the weights nextSimplex uses,
// on up to threads threads (0: one per core). Reads the loaded tables only.
CubeReport locateCube(int step, unsigned threads = 0);

}  // namespace ravo::mkmorva

// tools/mkmorva/uniform_geometry.h — the simplex hierarchy of a uniform palette file.
//
// The colour cube is cut into twelve start tetrahedra: the cube's centre and one
// half of one face each, the halves as the viewer's start slots cut them. Every
// further palette colour then splits each leaf that holds it into the tetrahedra
// spanned by the colour and the leaf's faces. Positions are exact integers in
// 1/64 of a colour unit, so "on a face" and "at a corner" are exact tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "palette/simplex_record.h"

namespace ravo::mkmorva {

// A position in 1/64 of a colour unit, R, G, B.
using Position = std::array<int32_t, 3>;

// The cube's true centre, 127.5 per channel.
constexpr int32_t kCentre = 8160;

struct Vertex {
  Position at;
  uint8_t paletteIndex;
};

struct Tetrahedron {
  std::array<int, 4> vertex{};        // indices into SimplexHierarchy::vertices
  std::array<bool, 4> arrivalFace{};  // the face opposite corner k lies in a split plane
  std::array<int, 4> child{-1, -1, -1,
                           -1};         // tetrahedron that replaces corner k by the split point
  std::array<double, 4> splitWeight{};  // the split point's barycentric weights
  bool split = false;
};

// Tetrahedron n is record n + 1; 0..11 are the start slots' tetrahedra.
struct SimplexHierarchy {
  std::vector<Vertex> vertices;
  std::vector<Tetrahedron> tetrahedra;
};

// The palette index of each cube corner (bit 2 R, bit 1 G, bit 0 B at 255) and of
// the middle grey, or false with the reason in *error when one is missing.
struct CubeLabels {
  std::array<uint8_t, 8> corner{};
  uint8_t grey = 0;
};
bool findCubeLabels(const std::vector<palette::PaletteColour>& colours, CubeLabels* labels,
                    std::string* error);

// The twelve start tetrahedra split by the remaining palette colours, in palette
// order. False with the reason in *error when the palette lacks the corners or the
// grey, or the hierarchy needs more records than a file holds.
bool buildHierarchy(const std::vector<palette::PaletteColour>& colours, SimplexHierarchy* out,
                    std::string* error);

// The barycentric weights of point p in the tetrahedron with corners a[0..3], as
// exact numerators over a common denominator (the sign of which is made positive).
struct Barycentric {
  std::array<int64_t, 4> numerator;
  int64_t denominator;
};
Barycentric barycentric(const std::array<Position, 4>& corners, const Position& p);

// The order in which a tetrahedron's corners go into its record: order[k] is the
// tetrahedron's corner that becomes record corner k. Faces that lie in a split
// plane (colours reach them from a sibling within the viewer's tolerance) go
// opposite corners 0 and 1, so they never hold edge 0-1; corners 2 and 3 go as far
// from edge 0-1 as that allows.
std::array<int, 4> recordCornerOrder(const SimplexHierarchy& h, const Tetrahedron& t);

// The record of tetrahedron n with its corners in this order (order[k] is the
// tetrahedron's corner that becomes record corner k), its local frame in the
// viewer's integer form and splitWeights at the file's scale.
palette::SimplexRecord recordInOrder(const SimplexHierarchy& h, int n,
                                     const std::array<int, 4>& order);

// The record of tetrahedron n in recordCornerOrder, with its local frame in the viewer's integer
// form and splitWeights at the file's scale (1/65536, 1.0 stored as 65535).
palette::SimplexRecord simplexRecordFor(const SimplexHierarchy& h, int n);

}  // namespace ravo::mkmorva

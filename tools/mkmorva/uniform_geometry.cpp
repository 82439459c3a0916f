// tools/mkmorva/uniform_geometry.cpp — the simplex hierarchy of a uniform palette file.
#include "tools/mkmorva/uniform_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/angle.h"

namespace ravo::mkmorva {

namespace {

constexpr int32_t kFull = 255 * 64;  // a channel at 255, in 1/64 units

Position minus(const Position& a, const Position& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

int64_t determinant(const Position& a, const Position& b, const Position& c, const Position& d) {
  const Position u = minus(b, a), v = minus(c, a), w = minus(d, a);
  return int64_t{u[0]} * (int64_t{v[1]} * w[2] - int64_t{v[2]} * w[1]) -
         int64_t{u[1]} * (int64_t{v[0]} * w[2] - int64_t{v[2]} * w[0]) +
         int64_t{u[2]} * (int64_t{v[0]} * w[1] - int64_t{v[1]} * w[0]);
}

std::array<Position, 4> cornersOf(const SimplexHierarchy& h, const Tetrahedron& t) {
  std::array<Position, 4> corners;
  for (int k = 0; k < 4; ++k) corners[k] = h.vertices[static_cast<size_t>(t.vertex[k])].at;
  return corners;
}

// Distance of p from the line through a and b, in 1/64 units.
double distanceFromLine(const Position& a, const Position& b, const Position& p) {
  const double e[3] = {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2])};
  const double q[3] = {double(p[0] - a[0]), double(p[1] - a[1]), double(p[2] - a[2])};
  const double cross[3] = {e[1] * q[2] - e[2] * q[1], e[2] * q[0] - e[0] * q[2],
                           e[0] * q[1] - e[1] * q[0]};
  const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  return std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / len;
}

// A Q15 turn by angle (radians), as the viewer's rotation reads it.
struct Q15Turn {
  int16_t sine, cosine;
};
Q15Turn q15Turn(double angle) {
  return Q15Turn{static_cast<int16_t>(std::lround(32767.0 * std::sin(angle))),
                 static_cast<int16_t>(std::lround(32767.0 * std::cos(angle)))};
}

// The twelve start tetrahedra: centre first, then the three cube corners of one
// half of one face. Face f holds channel f / 2 at 0 (even f) or 255; of the other
// two channels (a, b in R, G, B order) the even half is the one nearer to a = 0 or
// b = 255, the triangle (a, b) = (0, 0), (0, 255), (255, 255); the odd half is
// (0, 0), (255, 0), (255, 255).
void addStartTetrahedra(SimplexHierarchy* h) {
  constexpr int kEven[3][2] = {{0, 0}, {0, 1}, {1, 1}};
  constexpr int kOdd[3][2] = {{0, 0}, {1, 0}, {1, 1}};
  for (int slot = 0; slot < 12; ++slot) {
    const int face = slot / 2;
    const int axis = face / 2;
    const int held = face & 1;
    const int a = axis == 0 ? 1 : 0;
    const int b = axis == 2 ? 1 : 2;
    const auto& triangle = (slot & 1) ? kOdd : kEven;
    Tetrahedron t;
    t.vertex[0] = 8;  // the centre
    for (int k = 0; k < 3; ++k) {
      int bits[3];
      bits[axis] = held;
      bits[a] = triangle[k][0];
      bits[b] = triangle[k][1];
      t.vertex[k + 1] = bits[0] << 2 | bits[1] << 1 | bits[2];
    }
    h->tetrahedra.push_back(t);
  }
}

// Splits every leaf that holds vertex s (not at one of its corners) into the
// tetrahedra that replace one corner by s, one for each face s is not on.
void splitLeavesAt(SimplexHierarchy* h, int s) {
  const Position& p = h->vertices[static_cast<size_t>(s)].at;
  const size_t count = h->tetrahedra.size();
  for (size_t n = 0; n < count; ++n) {
    if (h->tetrahedra[n].split) continue;
    const Barycentric w = barycentric(cornersOf(*h, h->tetrahedra[n]), p);
    bool inside = true, atCorner = false;
    for (int64_t x : w.numerator) {
      inside = inside && x >= 0;
      atCorner = atCorner || x == w.denominator;
    }
    if (!inside || atCorner) continue;
    const Tetrahedron parent = h->tetrahedra[n];
    Tetrahedron split = parent;
    split.split = true;
    for (int k = 0; k < 4; ++k) {
      split.splitWeight[k] = double(w.numerator[k]) / double(w.denominator);
      if (w.numerator[k] == 0) continue;
      Tetrahedron child;
      child.vertex = parent.vertex;
      child.vertex[k] = s;
      for (int j = 0; j < 4; ++j) {
        // The face opposite s is the parent's face k; the face opposite corner j
        // is shared with the sibling that replaces j, or lies in the parent's
        // face j when s is on that face.
        child.arrivalFace[j] = j == k || w.numerator[j] == 0 ? parent.arrivalFace[j] : true;
      }
      split.child[k] = static_cast<int>(h->tetrahedra.size());
      h->tetrahedra.push_back(child);
    }
    h->tetrahedra[n] = split;
  }
}

}  // namespace

Barycentric barycentric(const std::array<Position, 4>& c, const Position& p) {
  Barycentric w;
  w.denominator = determinant(c[0], c[1], c[2], c[3]);
  std::array<Position, 4> replaced;
  for (int k = 0; k < 4; ++k) {
    replaced = c;
    replaced[k] = p;
    w.numerator[k] = determinant(replaced[0], replaced[1], replaced[2], replaced[3]);
  }
  if (w.denominator < 0) {
    w.denominator = -w.denominator;
    for (int64_t& x : w.numerator) x = -x;
  }
  return w;
}

bool findCubeLabels(const std::vector<palette::PaletteColour>& colours, CubeLabels* labels,
                    std::string* error) {
  std::string missing;
  for (int corner = 0; corner < 8; ++corner) {
    const int16_t r = (corner & 4) ? 255 : 0, g = (corner & 2) ? 255 : 0,
                  b = (corner & 1) ? 255 : 0;
    bool found = false;
    for (size_t i = 0; i < colours.size() && !found; ++i) {
      if (colours[i].r == r && colours[i].g == g && colours[i].b == b) {
        labels->corner[static_cast<size_t>(corner)] = static_cast<uint8_t>(i);
        found = true;
      }
    }
    if (!found) {
      char text[16];
      std::snprintf(text, sizeof text, " %02X%02X%02X", r, g, b);
      missing += text;
    }
  }
  bool grey = false;
  for (size_t i = 0; i < colours.size() && !grey; ++i) {
    const palette::PaletteColour& c = colours[i];
    if (c.r == c.g && c.g == c.b && (c.r == 127 || c.r == 128)) {
      labels->grey = static_cast<uint8_t>(i);
      grey = true;
    }
  }
  if (!grey) {
    missing += std::string(missing.empty() ? "" : " and") + " a middle grey (808080 or 7F7F7F)";
  }
  if (missing.empty()) return true;
  *error =
      "a uniform palette needs the eight corners of the colour cube and a middle grey; this one "
      "lacks" +
      missing + "; add them to --colours";
  return false;
}

bool buildHierarchy(const std::vector<palette::PaletteColour>& colours, SimplexHierarchy* out,
                    std::string* error) {
  CubeLabels labels;
  if (!findCubeLabels(colours, &labels, error)) return false;
  SimplexHierarchy h;
  for (int corner = 0; corner < 8; ++corner) {
    h.vertices.push_back(
        Vertex{{(corner & 4) ? kFull : 0, (corner & 2) ? kFull : 0, (corner & 1) ? kFull : 0},
               labels.corner[static_cast<size_t>(corner)]});
  }
  h.vertices.push_back(Vertex{{kCentre, kCentre, kCentre}, labels.grey});
  addStartTetrahedra(&h);
  for (size_t i = 0; i < colours.size(); ++i) {
    if (i == labels.grey) continue;
    const Position at = {64 * colours[i].r, 64 * colours[i].g, 64 * colours[i].b};
    const bool known = std::any_of(h.vertices.begin(), h.vertices.end(),
                                   [&at](const Vertex& v) { return v.at == at; });
    if (known) continue;  // a cube corner, or the same colour again
    h.vertices.push_back(Vertex{at, static_cast<uint8_t>(i)});
    splitLeavesAt(&h, static_cast<int>(h.vertices.size() - 1));
  }
  if (h.tetrahedra.size() > static_cast<size_t>(palette::kMaxSimplexRecords)) {
    *error = "these colours need " + std::to_string(h.tetrahedra.size()) +
             " simplex records, more than the " + std::to_string(palette::kMaxSimplexRecords) +
             " a palette file holds; give fewer colours inside the cube";
    return false;
  }
  *out = std::move(h);
  return true;
}

namespace {

// The record of tetrahedron t with its corners in this order (order[k] is the
// tetrahedron's corner that becomes record corner k).
palette::SimplexRecord recordInOrder(const SimplexHierarchy& h, const Tetrahedron& t,
                                     const std::array<int, 4>& order) {
  const std::array<Position, 4> corners = cornersOf(h, t);
  palette::SimplexRecord r{};
  int children = 0;
  for (int k = 0; k < 4; ++k) {
    r.cornerIndex[k] = h.vertices[static_cast<size_t>(t.vertex[order[k]])].paletteIndex;
    if (!t.split) continue;
    const double weight = t.splitWeight[order[k]];
    r.splitWeights[k] = static_cast<uint16_t>(std::min(65535L, std::lround(weight * 65536.0)));
    const int child = t.child[order[k]];
    r.children[k] = static_cast<int16_t>(child < 0 ? 0 : child + 1);
    children += child < 0 ? 0 : 1;
  }
  r.kind = static_cast<int16_t>(t.split ? children : 0);
  for (int c = 0; c < 3; ++c) r.origin[c] = static_cast<int16_t>(corners[order[0]][c]);

  // Corners 1..3 relative to corner 0, turned into the local frame by exactly the
  // integer turns the viewer applies to colours.
  int16_t v[4][3] = {};
  for (int k = 1; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) {
      v[k][c] = static_cast<int16_t>(corners[order[k]][c] - corners[order[0]][c]);
    }
  }
  const Q15Turn first = q15Turn(-std::atan2(double(v[1][2]), double(v[1][1])));
  for (int k = 1; k < 4; ++k) render::rotateBySinCos(v[k][1], v[k][2], first.sine, first.cosine);
  const Q15Turn second = q15Turn(-std::atan2(double(v[1][1]), double(v[1][0])));
  for (int k = 1; k < 4; ++k) render::rotateBySinCos(v[k][0], v[k][1], second.sine, second.cosine);
  r.turn1Sine = first.sine;
  r.turn1Cosine = first.cosine;
  r.turn2Sine = second.sine;
  r.turn2Cosine = second.cosine;
  for (int c = 0; c < 3; ++c) {
    r.corner1[c] = v[1][c];
    r.corner2[c] = v[2][c];
    r.corner3[c] = v[3][c];
  }
  return r;
}

}  // namespace

std::array<int, 4> recordCornerOrder(const SimplexHierarchy& h, const Tetrahedron& t) {
  const std::array<Position, 4> corners = cornersOf(h, t);
  std::array<int, 4> order = {0, 1, 2, 3};
  std::array<int, 4> best = order;
  int bestArrivals = 5;
  double bestDistance = -1;
  do {
    // Faces in a split plane that hold edge 0-1 (those opposite corners 2 and 3),
    // and how near corners 2 and 3 come to that edge.
    const int arrivals = int{t.arrivalFace[order[2]]} + int{t.arrivalFace[order[3]]};
    const double distance =
        std::min(distanceFromLine(corners[order[0]], corners[order[1]], corners[order[2]]),
                 distanceFromLine(corners[order[0]], corners[order[1]], corners[order[3]]));
    if (arrivals < bestArrivals || (arrivals == bestArrivals && distance > bestDistance + 1e-9)) {
      best = order;
      bestArrivals = arrivals;
      bestDistance = distance;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

palette::SimplexRecord recordInOrder(const SimplexHierarchy& h, int n,
                                     const std::array<int, 4>& order) {
  return recordInOrder(h, h.tetrahedra[static_cast<size_t>(n)], order);
}

palette::SimplexRecord simplexRecordFor(const SimplexHierarchy& h, int n) {
  const Tetrahedron& t = h.tetrahedra[static_cast<size_t>(n)];
  return recordInOrder(h, t, recordCornerOrder(h, t));
}

}  // namespace ravo::mkmorva

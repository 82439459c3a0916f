// render/simplex.cpp — the search through the simplex hierarchy and the geometry
// that places a colour in one simplex.
//
// Everything runs in a record's local frame (corner 0 at the origin, corner 1 on
// the positive first axis), with signed 16-bit positions, Q15 turns and muldiv.
// Every division goes through divide(), which refuses a zero divisor: a record
// that would need one (coincident corners) places no colour.
#include "render/simplex.h"

#include "common/width.h"
#include "palette/loader.h"
#include "render/angle.h"

namespace ravo::render {
namespace {

using palette::SimplexRecord;

// Half a colour unit, in 1/64: how close counts as "in the plane" or "at a point".
constexpr int16_t kNear = 32;

struct Vec {
  int16_t x, y, z;
};

// a x b / c, truncated toward zero and saturated to 16 bits; false when c is 0.
bool divide(int16_t a, int16_t b, int16_t c, int16_t& out) {
  if (c == 0) return false;
  out = muldiv(a, b, c);
  return true;
}

// v held to 0..high.
int16_t clampTo(int16_t v, int16_t high) {
  if (v < 0) return 0;
  if (v > high) return high;
  return v;
}

// The turn that brings the direction (x, y) onto the positive first axis.
struct Turn {
  int16_t sine, cosine;
};
Turn turnOntoAxis(int16_t y, int16_t x) {
  const int16_t theta = s16(3600 - fixedAtan2(y, x));
  return Turn{fixedSin(theta), fixedCos(theta)};
}

// The colour in the record's local frame.
Vec toLocalFrame(const SimplexRecord& r, const int16_t colour[3]) {
  Vec p{s16(64 * colour[0] - r.origin[0]), s16(64 * colour[1] - r.origin[1]),
        s16(64 * colour[2] - r.origin[2])};
  rotateBySinCos(p.y, p.z, r.turn1Sine, r.turn1Cosine);
  rotateBySinCos(p.x, p.y, r.turn2Sine, r.turn2Cosine);
  return p;
}

// v along edge 2-3 of the point q where the plane through edge 0-1 and the colour
// cuts that edge: edge 2-3 is turned onto the first axis and q with it.
bool edgeCoordinate(const Vec& c, const Vec& d, const Vec& q, int16_t& v) {
  Vec s{s16(d.x - c.x), s16(d.y - c.y), s16(d.z - c.z)};
  Vec w{s16(q.x - c.x), s16(q.y - c.y), s16(q.z - c.z)};
  if (s.y != 0 || s.z != 0) {
    const Turn turn = turnOntoAxis(s.z, s.y);
    rotateBySinCos(s.y, s.z, turn.sine, turn.cosine);
    rotateBySinCos(w.y, w.z, turn.sine, turn.cosine);
  }
  if (s.x != 0 || s.y != 0) {
    const Turn turn = turnOntoAxis(s.y, s.x);
    rotateBySinCos(s.x, s.y, turn.sine, turn.cosine);
    rotateBySinCos(w.x, w.y, turn.sine, turn.cosine);
  }
  return divide(1024, clampTo(w.x, s.x), s.x, v);
}

}  // namespace

int16_t findStartSimplex(const int16_t colour[3]) {
  // Faces 0..5: R = 0, R = 255, G = 0, G = 255, B = 0, B = 255.
  int32_t distance[6];
  for (int j = 0; j < 6; ++j) {
    const int32_t bound = (j & 1) ? 255 : 0;
    const int32_t d = bound - colour[j / 2];
    distance[j] = d < 0 ? -d : d;
  }
  int nearest = 0;
  for (int j = 1; j < 6; ++j) {
    if (distance[j] < distance[nearest]) nearest = j;
  }
  int second = -1;
  for (int j = 0; j < 6; ++j) {
    if (j / 2 == nearest / 2) continue;
    if (second < 0 || distance[j] < distance[second]) second = j;
  }
  // The two faces of the other components that put the colour in the even half:
  // for the R faces G = 0 or B = 255, for the G faces R = 0 or B = 255, for the
  // B faces R = 0 or G = 255.
  static constexpr int kEvenHalf[3][2] = {{2, 5}, {0, 5}, {0, 3}};
  const int* even = kEvenHalf[nearest / 2];
  const int half = (second == even[0] || second == even[1]) ? 0 : 1;
  return s16(2 * nearest + half);
}

int16_t locateSimplex(const int16_t colour[3]) {
  int16_t r = palette::simplexStartTable()[findStartSimplex(colour)];
  for (int steps = 0; r != 0; ++steps) {
    const SimplexRecord* record = palette::simplexRecord(r);
    if (record == nullptr) return 0;
    if (record->kind == 0) {
      for (uint8_t index : record->cornerIndex) {
        if (index > 15) return 0;
      }
      return r;
    }
    if (steps == kMaxSearchSteps) return 0;
    r = nextSimplex(r, colour);
  }
  return 0;
}

bool faceCoordinates(int16_t b, const int16_t p[3], int16_t q[3], SimplexCoordinates& out) {
  int16_t gx = s16(q[0] - p[0]), gy = s16(q[1] - p[1]);
  if (gx != 0 || gy != 0) rotateByAngle(gx, gy, s16(3600 - fixedAtan2(gy, gx)));
  if (gx <= kNear || q[1] <= p[1]) {
    // p is at q, or as far from edge 0-1 as q: the colour is the far point.
    out.u = 0;
    out.t = 1024;
    q[0] = p[0];
    q[1] = p[1];
    return true;
  }
  // Where the line from q through p meets edge 0-1.
  int16_t shift = 0;
  if (!divide(p[1], s16(q[0] - p[0]), s16(q[1] - p[1]), shift)) return false;
  // A colour far outside the triangle can put the intercept beyond 16 bits; it is
  // held at the 16-bit limit on its own side, then at the edge's end.
  const int16_t x0 = clampTo(saturate16(p[0] - shift), b);
  if (!divide(1024, x0, b, out.u)) return false;
  int16_t mx = s16(p[0] - x0), my = p[1];
  int16_t nx = s16(q[0] - x0), ny = q[1];
  if (nx != 0 || ny != 0) {
    const Turn turn = turnOntoAxis(ny, nx);
    rotateBySinCos(nx, ny, turn.sine, turn.cosine);
    rotateBySinCos(mx, my, turn.sine, turn.cosine);
  }
  return divide(1024, clampTo(mx, nx), nx, out.t);
}

namespace {
// A corner of edge 2-3 (at v along that edge) that lies in the plane of edge 0-1
// and the colour p: a colour farther from edge 0-1 than the corner is the corner
// itself; any other lies in the triangle of edge 0-1 and the corner.
bool cornerInPlane(int16_t b, const int16_t p[3], const Vec& corner, int16_t v,
                   SimplexCoordinates& out) {
  out.v = v;
  if (p[1] > corner.y) {
    out.u = 0;
    out.t = 1024;
    return true;
  }
  int16_t q[3] = {corner.x, corner.y, corner.z};
  return faceCoordinates(b, p, q, out);
}
}  // namespace

bool recordCoordinates(const SimplexRecord& record, const int16_t colour[3],
                       SimplexCoordinates& out) {
  const int16_t b = record.corner1[0];
  Vec c{record.corner2[0], record.corner2[1], record.corner2[2]};
  Vec d{record.corner3[0], record.corner3[1], record.corner3[2]};
  Vec p = toLocalFrame(record, colour);

  // Turn about edge 0-1 until the colour lies in the plane z = 0, at p.y >= 0.
  if (p.y != 0 || p.z != 0) {
    const Turn turn = turnOntoAxis(p.z, p.y);
    rotateBySinCos(p.y, p.z, turn.sine, turn.cosine);
    rotateBySinCos(c.y, c.z, turn.sine, turn.cosine);
    rotateBySinCos(d.y, d.z, turn.sine, turn.cosine);
  }

  // On edge 0-1 itself.
  if (p.y < kNear) {
    out.v = 0;
    out.t = 0;
    return divide(1024, clampTo(p.x, b), b, out.u);
  }

  // Corners 2 and 3 on the same side of the plane: the nearer one counts as in it.
  if (int32_t{c.z} * d.z > 0) {
    const int32_t cz = c.z < 0 ? -int32_t{c.z} : c.z;
    const int32_t dz = d.z < 0 ? -int32_t{d.z} : d.z;
    if (cz < dz) {
      c.z = 0;
    } else {
      d.z = 0;
    }
  }

  int16_t pa[3] = {p.x, p.y, p.z};
  if (c.z >= -kNear && c.z <= kNear) return cornerInPlane(b, pa, c, 0, out);     // corner 2
  if (d.z >= -kNear && d.z <= kNear) return cornerInPlane(b, pa, d, 1024, out);  // corner 3

  // Corners 2 and 3 on opposite sides: the plane cuts edge 2-3 at q.
  const int16_t e = s16(d.z - c.z);
  int16_t qx = 0, qy = 0;
  if (!divide(c.z, s16(d.x - c.x), e, qx) || !divide(c.z, s16(d.y - c.y), e, qy)) return false;
  int16_t q[3] = {s16(c.x - qx), s16(c.y - qy), 0};
  if (!faceCoordinates(b, pa, q, out)) return false;
  return edgeCoordinate(c, d, Vec{q[0], q[1], q[2]}, out.v);
}

bool simplexCoordinates(int16_t record, const int16_t colour[3], SimplexCoordinates& out) {
  const SimplexRecord* r = palette::simplexRecord(record);
  return r != nullptr && recordCoordinates(*r, colour, out);
}

void simplexWeights(const SimplexCoordinates& c, int16_t weights[4]) {
  weights[0] = muldiv(s16(1024 - c.t), s16(1024 - c.u), 1024);
  weights[1] = muldiv(s16(1024 - c.t), c.u, 1024);
  weights[2] = muldiv(c.t, s16(1024 - c.v), 1024);
  weights[3] = muldiv(c.t, c.v, 1024);
}

int16_t nextSimplex(int16_t record, const int16_t colour[3]) {
  const SimplexRecord* r = palette::simplexRecord(record);
  if (r == nullptr || r->kind <= 1) return 0;
  SimplexCoordinates coordinates{};
  if (!recordCoordinates(*r, colour, coordinates)) return 0;
  int16_t w[4];
  simplexWeights(coordinates, w);

  // Child i holds the colour when w[i] / split[i] is the smallest of the four
  // ratios, within 2/1024: then every other weight is at least the ratio times
  // its split weight.
  for (int i = 0; i < 4; ++i) {
    const int16_t split = s16(r->splitWeights[i]);
    if (r->children[i] == 0 || split < 2) continue;
    if (shiftRightFloor(w[i], 1) > split) continue;  // keeps lambda in 16 bits
    int16_t lambda = 0;
    if (!divide(1024, w[i], split, lambda) || lambda > 1026) continue;
    bool passes = true;
    for (int j = 0; j < 4 && passes; ++j) {
      if (j == i) continue;
      passes = w[j] - muldiv(lambda, s16(r->splitWeights[j]), 1024) >= -2;
    }
    if (passes) return r->children[i];
  }
  return 0;
}

}  // namespace ravo::render

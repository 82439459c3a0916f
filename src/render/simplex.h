// render/simplex.h — locating a colour in its leaf simplex, and its coordinates there.
//
// Positions are in 1/64 of a colour unit; coordinates and weights in 1/1024. A
// colour is three signed 16-bit components R, G, B, each 0..255.
#pragma once

#include <cstdint>

#include "palette/simplex_record.h"

namespace ravo::render {

// (u, v, t): u along edge 0-1, v along edge 2-3, t from the point on the first
// edge to the point on the second; each 0..1024.
struct SimplexCoordinates {
  int16_t u, v, t;
};

// The most calls of nextSimplex one search makes; a search that has not reached a
// leaf by then (records that lead back to each other) finds no simplex.
constexpr int kMaxSearchSteps = 199;

// The start slot 0..11: twice the nearest cube face, plus the half of that face.
int16_t findStartSimplex(const int16_t colour[3]);
// The leaf record that holds the colour, or 0 when it has none: the search ended
// in an empty leaf, a split record no child of which passes, a number that names
// no loaded record, a leaf with a corner index above 15, a degenerate record, or
// after kMaxSearchSteps steps.
int16_t locateSimplex(const int16_t colour[3]);
// The coordinates of the colour relative to the record; false when the record is
// not loaded or is degenerate (a division by zero would be needed).
bool simplexCoordinates(int16_t record, const int16_t colour[3], SimplexCoordinates& out);
// The same for a record at hand.
bool recordCoordinates(const palette::SimplexRecord& record, const int16_t colour[3],
                       SimplexCoordinates& out);
// The triangle of corner 0 at (0, 0), corner 1 at (b, 0) and q, first two
// components only: sets out.u and out.t (out.v is left alone); may move q onto p.
// False on a division by zero.
bool faceCoordinates(int16_t b, const int16_t p[3], int16_t q[3], SimplexCoordinates& out);
// The child of a split record that holds the colour, or 0.
int16_t nextSimplex(int16_t record, const int16_t colour[3]);

// The shares of corners 0..3 in 1/1024, truncated: they add up to 1022..1024.
void simplexWeights(const SimplexCoordinates& c, int16_t weights[4]);

}  // namespace ravo::render

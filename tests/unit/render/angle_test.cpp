// The integer trigonometry of uniform mode: both tables, the folding of angles,
// the octants of atan2 and the rounding of turns.
#include "render/angle.h"

#include <gtest/gtest.h>

namespace ravo::render {
namespace {

struct AngleValue {
  int16_t angle, expected;
};

TEST(FixedSin, FollowsTheTableInEveryQuadrant) {
  for (AngleValue c : {AngleValue{0, 0},
                       {300, 16394},
                       {450, 23183},
                       {600, 28393},
                       {900, 32767},
                       {1800, 0},
                       {2700, -32767},
                       {3599, -57},
                       {3600, 0},
                       {4499, 32767},
                       // quadrants 1 and 2 fold onto 0..900
                       {1500, 16394},
                       {2100, -16394},
                       {3300, -16394},
                       {3900, 16394}}) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(fixedSin(c.angle), c.expected);
  }
}

TEST(FixedSin, IsZeroOutsideZeroTo4499) {
  for (int16_t angle : {int16_t{-1}, int16_t{-900}, int16_t{-32768}, int16_t{4500}, int16_t{7199},
                        int16_t{32767}}) {
    SCOPED_TRACE(angle);
    EXPECT_EQ(fixedSin(angle), 0);
  }
}

TEST(FixedSin, SaturatesNearNinetyDegrees) {
  // Row 17 interpolates past 32767 (899 would give 32781); the result is held.
  for (AngleValue c : {AngleValue{899, 32767},
                       {901, 32767},
                       {2699, -32767},
                       {2701, -32767},
                       {4499, 32767},
                       {895, 32767}}) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(fixedSin(c.angle), c.expected);
  }
  // Below the saturation the interpolation shows: 85 degrees is row 17's base.
  EXPECT_EQ(fixedSin(850), 32659);
}

TEST(FixedCos, IsTheSineAQuarterTurnOn) {
  for (AngleValue c : {AngleValue{0, 32767},
                       {450, 23183},
                       {900, 0},
                       {1350, -23183},
                       {1800, -32767},
                       {2700, 0},
                       {3600, 32767},
                       {-1, 32767},
                       {-900, 0},
                       {7199, 32767},
                       {4499, 57}}) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(fixedCos(c.angle), c.expected);
  }
}

TEST(AtanOctant, InterpolatesTheArctangentTable) {
  const int16_t expected[9] = {0, 71, 141, 206, 266, 321, 369, 412, 450};
  for (int16_t k = 0; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(atanOctant(k, 8), expected[k]);
  }
  // Interpolated values that lie exactly half-way between two tenths round up.
  EXPECT_EQ(atanOctant(3, 11), 153);
  EXPECT_EQ(atanOctant(1, 17), 34);
  // Just below 1 the interpolation reaches 450 too; a = b is 450 outright.
  EXPECT_EQ(atanOctant(32766, 32767), 450);
  EXPECT_EQ(atanOctant(32767, 32767), 450);
}

TEST(FixedAtan2, FindsTheDirectionInEveryOctant) {
  struct Case {
    int16_t y, x, expected;
  };
  for (Case c : {// diagonals and axes
                 Case{1, 1, 450},
                 {1, -1, 1350},
                 {-1, -1, 2250},
                 {-1, 1, 3150},
                 {0, 0, 0},
                 {5, 0, 900},
                 {-5, 0, 2700},
                 {0, -5, 1800},
                 {0, 5, 0},
                 // one vector in each octant, atan(1/2) = 26.6 degrees
                 {1, 2, 266},
                 {2, 1, 634},
                 {2, -1, 1166},
                 {1, -2, 1534},
                 {-1, -2, 2066},
                 {-2, -1, 2434},
                 {-2, 1, 2966},
                 {-1, 2, 3334},
                 // the extremes of the component range
                 {32767, 32767, 450},
                 {-32767, -32767, 2250},
                 {-32768, -32768, 2250},
                 {0, -32768, 1800},
                 {-32768, 0, 2700}}) {
    SCOPED_TRACE(::testing::Message() << "y " << c.y << " x " << c.x);
    EXPECT_EQ(fixedAtan2(c.y, c.x), c.expected);
  }
}

TEST(FixedAtan2, JustBelowTheFirstAxisGives3600) {
  // 3600 - 3600 then turns by nothing.
  EXPECT_EQ(fixedAtan2(-1, 2000), 3600);
  EXPECT_EQ(fixedSin(3600), 0);
  EXPECT_EQ(fixedCos(3600), 32767);
  int16_t x = 2000, y = -1;
  rotateByAngle(x, y, 3600 - fixedAtan2(y, x));
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, -1);
}

TEST(RotateBySinCos, RoundsTheQ15ProductHalfUp) {
  // Cosine 0.5: x / 2 rounded to nearest, halves toward plus infinity.
  struct Case {
    int16_t x, expected;
  };
  for (Case c : {Case{1, 1}, {-1, 0}, {3, 2}, {-3, -1}, {2, 1}, {-2, -1}, {0, 0}}) {
    SCOPED_TRACE(c.x);
    int16_t x = c.x, y = 0;
    rotateBySinCos(x, y, 0, 16384);
    EXPECT_EQ(x, c.expected);
    EXPECT_EQ(y, 0);
  }
}

TEST(RotateBySinCos, TurnsFromTheOldValuesAndKeeps16Bits) {
  // A quarter turn: y' must come from the old x, not the new one.
  int16_t x = 1000, y = 0;
  rotateBySinCos(x, y, 32767, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1000);
  // 45 degrees of (32767, 32767) gives y' = 46365, which 16 bits keep as -19171.
  x = 32767;
  y = 32767;
  rotateBySinCos(x, y, 23183, 23183);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -19171);
}

TEST(RotateByAngle, LeavesSmallValuesAndTheOriginAlone) {
  for (int16_t v : {int16_t{1}, int16_t{-1}, int16_t{100}, int16_t{16383}, int16_t{-16383}}) {
    SCOPED_TRACE(v);
    int16_t x = v, y = static_cast<int16_t>(-v);
    rotateByAngle(x, y, 0);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, -v);
  }
  for (int16_t angle : {int16_t{0}, int16_t{450}, int16_t{1234}, int16_t{3599}}) {
    int16_t x = 0, y = 0;
    rotateByAngle(x, y, angle);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

TEST(RotateByAngle, TurnsAVectorOntoTheFirstAxis) {
  struct Case {
    int16_t x, y, length;
  };
  for (Case c : {Case{3000, 4000, 5000},
                 {-3000, 4000, 5000},
                 {-3000, -4000, 5000},
                 {3000, -4000, 5000},
                 {16320, 16320, 23080},
                 {0, -9000, 9000}}) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    int16_t x = c.x, y = c.y;
    rotateByAngle(x, y, static_cast<int16_t>(3600 - fixedAtan2(y, x)));
    // The sine table runs up to 16/32768 above the exact values, so turned vectors
    // come out up to about 0.05 % long.
    EXPECT_NEAR(x, c.length, c.length / 1000 + 2);
    EXPECT_NEAR(y, 0, 4);
  }
}

}  // namespace
}  // namespace ravo::render

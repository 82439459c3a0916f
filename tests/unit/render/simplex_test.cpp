// Locating colours in the simplex hierarchy and placing them in one simplex.
#include "render/simplex.h"

#include <gtest/gtest.h>

#include <vector>

#include "palette/loader.h"
#include "support/uniform_fixture.h"

namespace ravo::render {
namespace {

using palette::SimplexRecord;
using ravo::fixture::cubeTetrahedron;
using ravo::fixture::greyRamp;
using ravo::fixture::loadUniformPalette;

struct Rgb {
  int16_t r, g, b;
};

TEST(FindStartSimplex, PicksTheNearestFaceAndItsHalf) {
  struct Case {
    Rgb colour;
    int16_t slot;
  };
  for (Case c : {Case{{0, 100, 200}, 0},
                 {{0, 0, 0}, 0},
                 {{255, 255, 255}, 3},
                 {{128, 128, 128}, 3},
                 {{127, 127, 127}, 0},
                 {{200, 100, 50}, 9},
                 {{10, 200, 30}, 1},
                 {{250, 3, 128}, 5},
                 // one colour for each of the remaining slots
                 {{255, 10, 200}, 2},
                 {{10, 0, 200}, 4},
                 {{100, 255, 200}, 6},
                 {{200, 255, 10}, 7},
                 {{10, 200, 0}, 8},
                 {{10, 100, 255}, 10},
                 {{200, 10, 255}, 11}}) {
    SCOPED_TRACE(::testing::Message() << c.colour.r << ", " << c.colour.g << ", " << c.colour.b);
    const int16_t colour[3] = {c.colour.r, c.colour.g, c.colour.b};
    EXPECT_EQ(findStartSimplex(colour), c.slot);
  }
}

struct CoordinateCase {
  Rgb colour;
  SimplexCoordinates expected;
};

void expectCoordinates(const SimplexRecord& record, const std::vector<CoordinateCase>& cases) {
  for (const CoordinateCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.colour.r << ", " << c.colour.g << ", " << c.colour.b);
    const int16_t colour[3] = {c.colour.r, c.colour.g, c.colour.b};
    SimplexCoordinates got{-1, -1, -1};
    ASSERT_TRUE(recordCoordinates(record, colour, got));
    EXPECT_EQ(got.u, c.expected.u);
    EXPECT_EQ(got.v, c.expected.v);
    EXPECT_EQ(got.t, c.expected.t);
  }
}

TEST(RecordCoordinates, PlaceColoursInTheCubeTetrahedron) {
  expectCoordinates(cubeTetrahedron(0, 4, 14, 15),
                    {
                        {{200, 100, 50}, {660, 512, 401}},   // inside
                        {{0, 0, 0}, {0, 0, 0}},              // corner 0
                        {{255, 0, 0}, {1024, 0, 0}},         // corner 1
                        {{255, 255, 0}, {0, 0, 1024}},       // corner 2
                        {{255, 255, 255}, {0, 1024, 1024}},  // corner 3
                        {{128, 0, 0}, {514, 0, 0}},          // on edge 0-1
                        {{255, 128, 0}, {1024, 0, 514}},     // on the face with corner 2
                        {{255, 255, 128}, {0, 514, 1024}},   // on edge 2-3
                        {{255, 128, 64}, {1024, 512, 513}},
                        {{100, 100, 100}, {0, 1024, 401}},  // on the grey diagonal
                        {{10, 5, 2}, {20, 409, 20}},
                    });
}

TEST(RecordCoordinates, GiveTheCornerForColoursBeyondIt) {
  // In the plane through edge 0-1, past corner 2 or corner 3.
  expectCoordinates(cubeTetrahedron(0, 4, 14, 15), {
                                                       {{0, 255, 0}, {0, 0, 1024}},
                                                       {{200, 255, 0}, {0, 0, 1024}},
                                                       {{0, 255, 255}, {0, 1024, 1024}},
                                                   });
}

TEST(RecordCoordinates, BringTheColourIntoTheRecordsFrame) {
  // The same tetrahedron stored with its origin at white and turned by the frame:
  // corner 0 at white, corner 1 black. A colour at corner 0 of the record sits at
  // the origin of the frame whatever the turns; one on the far end of edge 0-1 is
  // u = 1024 once the turns put that edge on the first axis.
  SimplexRecord r = cubeTetrahedron(15, 0, 4, 14);
  r.origin[0] = r.origin[1] = r.origin[2] = 16320;
  // Edge white -> black is -(1, 1, 1): the first turn, (y, z) by 135 degrees,
  // puts it at (-1, sqrt 2, 0); the second, (x, y) by 234.7 degrees, onto +x.
  r.turn1Sine = 23170;
  r.turn1Cosine = -23170;
  r.turn2Sine = -26755;
  r.turn2Cosine = -18919;
  r.corner1[0] = 28267;  // 16320 * sqrt 3
  const int16_t white[3] = {255, 255, 255};
  const int16_t black[3] = {0, 0, 0};
  SimplexCoordinates c{};
  ASSERT_TRUE(recordCoordinates(r, white, c));
  EXPECT_EQ(c.u, 0);
  EXPECT_EQ(c.t, 0);
  ASSERT_TRUE(recordCoordinates(r, black, c));
  EXPECT_NEAR(c.u, 1024, 2);
  EXPECT_EQ(c.t, 0);
}

TEST(RecordCoordinates, CountAColourWithinHalfAUnitOfEdge01AsOnIt) {
  // The frame shifted by 20/64 of a unit: (200, 0, 0) lies 20 off the edge.
  SimplexRecord r = cubeTetrahedron(0, 4, 14, 15);
  r.origin[1] = -20;
  expectCoordinates(r, {{{200, 0, 0}, {803, 0, 0}}});
}

TEST(RecordCoordinates, PutTheNearerOfTwoCornersOnOneSideIntoThePlane) {
  // Colours in the plane z = 0 are not turned; corners 2 and 3 both lie above it.
  // The corner with the smaller height counts as in the plane, corner 3 on a tie.
  struct Case {
    int16_t corner2z, corner3z, v;
  };
  for (Case c : {Case{4000, 4000, 1024}, Case{3000, 4000, 0}, Case{4000, 3000, 1024},
                 Case{-4000, -4000, 1024}}) {
    SCOPED_TRACE(::testing::Message() << c.corner2z << ", " << c.corner3z);
    SimplexRecord r = cubeTetrahedron(0, 4, 14, 15);
    r.corner2[1] = 8000;
    r.corner2[2] = c.corner2z;
    r.corner3[1] = 12000;
    r.corner3[2] = c.corner3z;
    const int16_t colour[3] = {128, 64, 0};
    SimplexCoordinates got{};
    ASSERT_TRUE(recordCoordinates(r, colour, got));
    EXPECT_EQ(got.v, c.v);
  }
}

TEST(SimplexWeights, AreTheTruncatedSharesOfTheCorners) {
  struct Case {
    SimplexCoordinates c;
    int16_t w[4];
  };
  for (Case c :
       {Case{{660, 512, 401}, {221, 401, 200, 200}},  // sum 1022
        Case{{512, 512, 4}, {510, 510, 2, 2}}, Case{{0, 0, 0}, {1024, 0, 0, 0}},
        Case{{0, 1024, 1024}, {0, 0, 0, 1024}}, Case{{1024, 512, 513}, {0, 511, 256, 256}}}) {
    SCOPED_TRACE(::testing::Message() << c.c.u << ", " << c.c.v << ", " << c.c.t);
    int16_t w[4];
    simplexWeights(c.c, w);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w[k], c.w[k]) << "corner " << k;
  }
}

TEST(FaceCoordinates, HoldsAFarAwayInterceptAtItsOwnSide) {
  // The line from q through p meets the first axis at -8000 - 40 * 16000 / 1,
  // far beyond 16 bits to the left: held at the 16-bit limit it stays left of
  // corner 0 and clamps to u = 0 (wrapping would have put it past corner 1).
  const int16_t p[3] = {-8000, 40, 0};
  int16_t q[3] = {8000, 41, 0};
  SimplexCoordinates out{-1, 77, -1};
  ASSERT_TRUE(faceCoordinates(16320, p, q, out));
  EXPECT_EQ(out.u, 0);
  EXPECT_EQ(out.t, 0);
  EXPECT_EQ(out.v, 77);  // left alone
}

TEST(FaceCoordinates, MovesQOntoPWhenPIsAsFarFromTheEdge) {
  const int16_t p[3] = {5000, 9000, 0};
  int16_t q[3] = {8000, 8000, 0};
  SimplexCoordinates out{-1, -1, -1};
  ASSERT_TRUE(faceCoordinates(16320, p, q, out));
  EXPECT_EQ(out.u, 0);
  EXPECT_EQ(out.t, 1024);
  EXPECT_EQ(q[0], 5000);
  EXPECT_EQ(q[1], 9000);
}

TEST(RecordCoordinates, RefuseADegenerateRecord) {
  // Edge 0-1 of length 0: placing a colour on it would divide by zero.
  SimplexRecord r = cubeTetrahedron(0, 4, 14, 15);
  r.corner1[0] = 0;
  SimplexCoordinates c{};
  for (Rgb colour : {Rgb{0, 0, 0}, Rgb{200, 0, 0}, Rgb{200, 100, 50}}) {
    SCOPED_TRACE(::testing::Message() << colour.r << ", " << colour.g << ", " << colour.b);
    const int16_t rgb[3] = {colour.r, colour.g, colour.b};
    EXPECT_FALSE(recordCoordinates(r, rgb, c));
  }
}

TEST(RecordCoordinates, StayInRangeForArbitraryRecords) {
  // Records as a damaged file could hold them: every field any 16-bit value. The
  // geometry must neither fault (the sanitizer run watches overflow and division
  // by zero) nor leave 0..1024 when it gives coordinates.
  uint32_t seed = 12345;
  auto next16 = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>(seed >> 16);
  };
  int placed = 0;
  for (int n = 0; n < 3000; ++n) {
    SimplexRecord r{};
    for (int16_t* field :
         {&r.origin[0], &r.origin[1], &r.origin[2], &r.corner1[0], &r.corner2[0], &r.corner2[1],
          &r.corner2[2], &r.corner3[0], &r.corner3[1], &r.corner3[2], &r.turn1Sine, &r.turn1Cosine,
          &r.turn2Sine, &r.turn2Cosine}) {
      *field = next16();
    }
    // Every third record keeps its corners small, so that the cases in the plane
    // and on the edges come up too.
    if (n % 3 == 0) {
      for (int16_t* field : {&r.corner1[0], &r.corner2[0], &r.corner2[1], &r.corner2[2],
                             &r.corner3[0], &r.corner3[1], &r.corner3[2]}) {
        *field = static_cast<int16_t>(*field % 64);
      }
    }
    const int16_t colour[3] = {static_cast<int16_t>(next16() & 255),
                               static_cast<int16_t>(next16() & 255),
                               static_cast<int16_t>(next16() & 255)};
    SimplexCoordinates c{};
    if (!recordCoordinates(r, colour, c)) continue;
    ++placed;
    for (int16_t value : {c.u, c.v, c.t}) {
      ASSERT_GE(value, 0) << "record " << n;
      ASSERT_LE(value, 1024) << "record " << n;
    }
  }
  EXPECT_GT(placed, 1000);
}

// --- The search, through palette files loaded by the viewer's loader ------------

// A split of the cube tetrahedron at its centroid (weights 256 each), with the
// given children for the faces opposite corners 0..3.
SimplexRecord centroidSplit(int16_t c0, int16_t c1, int16_t c2, int16_t c3) {
  SimplexRecord r = cubeTetrahedron(0, 4, 14, 15);
  r.kind = 2;
  for (uint16_t& w : r.splitWeights) w = 256;
  r.children[0] = c0;
  r.children[1] = c1;
  r.children[2] = c2;
  r.children[3] = c3;
  return r;
}

// Twelve start records that are all the given record, then the leaves 13 .. 16
// (corner indices 1, 2, 3, 5 .. for telling them apart).
std::vector<SimplexRecord> startRecordsThenLeaves(const SimplexRecord& start) {
  std::vector<SimplexRecord> records(12, start);
  for (uint8_t k = 0; k < 4; ++k) {
    records.push_back(cubeTetrahedron(k, 4, 14, 15));
  }
  return records;
}

int16_t locate(Rgb c) {
  const int16_t colour[3] = {c.r, c.g, c.b};
  return locateSimplex(colour);
}

class SimplexSearch : public ::testing::Test {
 protected:
  void TearDown() override { palette::resetPalette(); }
};

TEST_F(SimplexSearch, EndsAtOnceInALeafStartRecord) {
  std::vector<SimplexRecord> records;
  for (int k = 0; k < 12; ++k) records.push_back(cubeTetrahedron(0, 4, 14, 15));
  ASSERT_TRUE(loadUniformPalette(greyRamp(), records));
  // Slot k is record k + 1.
  EXPECT_EQ(locate({200, 100, 50}), 10);
  EXPECT_EQ(locate({0, 0, 0}), 1);
  EXPECT_EQ(locate({255, 255, 255}), 4);
  EXPECT_EQ(locate({250, 3, 128}), 6);
}

TEST_F(SimplexSearch, TakesTheFirstChildWhoseRatioIsSmallest) {
  // (200, 100, 50) has weights 221, 401, 200, 200: faces 2 and 3 both have the
  // smallest ratio, and face 2 comes first.
  ASSERT_TRUE(
      loadUniformPalette(greyRamp(), startRecordsThenLeaves(centroidSplit(13, 14, 15, 16))));
  const int16_t colour[3] = {200, 100, 50};
  EXPECT_EQ(nextSimplex(10, colour), 15);
  EXPECT_EQ(locate({200, 100, 50}), 15);
  // Corner 0 itself: only face 1 .. 3 can hold it; w0 halved exceeds the split
  // weight of face 0, and face 1 comes first.
  EXPECT_EQ(locate({0, 0, 0}), 14);
}

TEST_F(SimplexSearch, AcceptsAChildWithinTheTolerance) {
  // (255, 0, 0) is corner 1: weights 0, 1024, 0, 0. With split weights 1, 1023,
  // 1, 1 face 1 has the ratio 1024 / 1023 (lambda 1025, within 1026), and every
  // other weight falls short of lambda times its split weight by 1 (within 2).
  SimplexRecord split = centroidSplit(13, 14, 15, 16);
  split.splitWeights[0] = 1;
  split.splitWeights[1] = 1023;
  split.splitWeights[2] = 1;
  split.splitWeights[3] = 1;
  ASSERT_TRUE(loadUniformPalette(greyRamp(), startRecordsThenLeaves(split)));
  EXPECT_EQ(locate({255, 0, 0}), 14);
  // Lambda 1028 is too much.
  split.splitWeights[1] = 1020;
  ASSERT_TRUE(loadUniformPalette(greyRamp(), startRecordsThenLeaves(split)));
  EXPECT_EQ(locate({255, 0, 0}), 0);
}

TEST_F(SimplexSearch, PassesOverAFaceWithoutChildOrSplitWeight) {
  struct Case {
    SimplexRecord split;
    int16_t expected;
  };
  SimplexRecord lowWeight = centroidSplit(13, 14, 15, 16);
  lowWeight.splitWeights[2] = 1;  // below 2: face 2 is skipped
  SimplexRecord neither = centroidSplit(13, 14, 0, 0);
  neither.splitWeights[0] = 0;
  for (Case c : {Case{centroidSplit(13, 14, 0, 16), 16}, Case{lowWeight, 16},
                 Case{centroidSplit(13, 14, 0, 0), 0}, Case{neither, 0}}) {
    SCOPED_TRACE(c.expected);
    ASSERT_TRUE(loadUniformPalette(greyRamp(), startRecordsThenLeaves(c.split)));
    EXPECT_EQ(locate({200, 100, 50}), c.expected);
  }
}

TEST_F(SimplexSearch, FindsNoSimplexInAnEmptyLeaf) {
  for (int16_t kind : {int16_t{1}, int16_t{-1}, int16_t{-32768}}) {
    SCOPED_TRACE(kind);
    SimplexRecord empty = cubeTetrahedron(0, 4, 14, 15);
    empty.kind = kind;
    // Through a split record, and as a start record.
    std::vector<SimplexRecord> records = startRecordsThenLeaves(centroidSplit(13, 14, 15, 16));
    records[14] = empty;  // record 15
    records[0] = empty;   // record 1, slot 0
    ASSERT_TRUE(loadUniformPalette(greyRamp(), records));
    EXPECT_EQ(locate({200, 100, 50}), 0);
    EXPECT_EQ(locate({0, 0, 0}), 0);
    const int16_t colour[3] = {0, 0, 0};
    EXPECT_EQ(nextSimplex(1, colour), 0);
  }
}

TEST_F(SimplexSearch, FindsNoSimplexThroughANumberThatNamesNoRecord) {
  struct Case {
    int16_t child;
  };
  for (int16_t child : {int16_t{17}, int16_t{199}, int16_t{200}, int16_t{-3}, int16_t{32767}}) {
    SCOPED_TRACE(child);
    ASSERT_TRUE(
        loadUniformPalette(greyRamp(), startRecordsThenLeaves(centroidSplit(13, 14, child, 16))));
    EXPECT_EQ(locate({200, 100, 50}), 0);
  }
  // Only three records: slots 3 .. 11 name records that were never loaded.
  ASSERT_TRUE(
      loadUniformPalette(greyRamp(), std::vector<SimplexRecord>(3, cubeTetrahedron(0, 4, 14, 15))));
  EXPECT_EQ(locate({0, 0, 0}), 1);
  EXPECT_EQ(locate({200, 100, 50}), 0);  // slot 9
  const int16_t colour[3] = {200, 100, 50};
  SimplexCoordinates c{};
  EXPECT_FALSE(simplexCoordinates(10, colour, c));
  EXPECT_EQ(nextSimplex(10, colour), 0);
}

TEST_F(SimplexSearch, FindsNoSimplexInALeafWithACornerAbove15) {
  SimplexRecord bad = cubeTetrahedron(0, 4, 16, 15);
  ASSERT_TRUE(loadUniformPalette(greyRamp(), std::vector<SimplexRecord>(12, bad)));
  EXPECT_EQ(locate({200, 100, 50}), 0);
  bad.cornerIndex[2] = 15;
  bad.cornerIndex[0] = 255;
  ASSERT_TRUE(loadUniformPalette(greyRamp(), std::vector<SimplexRecord>(12, bad)));
  EXPECT_EQ(locate({200, 100, 50}), 0);
}

TEST_F(SimplexSearch, FindsNoSimplexThroughADegenerateSplit) {
  SimplexRecord split = centroidSplit(13, 14, 15, 16);
  split.corner1[0] = 0;  // edge 0-1 of length 0
  ASSERT_TRUE(loadUniformPalette(greyRamp(), startRecordsThenLeaves(split)));
  EXPECT_EQ(locate({200, 0, 0}), 0);
  EXPECT_EQ(locate({0, 0, 0}), 0);
}

TEST_F(SimplexSearch, FollowsALongChainButNotACycle) {
  // Records 1 .. 198 split, every child the next record; 199 is a leaf. Corner 0
  // starts at record 1 and reaches 199 after 198 steps.
  std::vector<SimplexRecord> records;
  for (int16_t k = 1; k <= 198; ++k) {
    const int16_t next = static_cast<int16_t>(k + 1);
    records.push_back(centroidSplit(next, next, next, next));
  }
  records.push_back(cubeTetrahedron(0, 4, 14, 15));
  ASSERT_TRUE(loadUniformPalette(greyRamp(), records));
  EXPECT_EQ(locate({0, 0, 0}), 199);
  EXPECT_EQ(locate({200, 100, 50}), 199);  // from record 10

  // Record 199 leads back to record 1: the search gives up instead of running on.
  records.back() = centroidSplit(1, 1, 1, 1);
  ASSERT_TRUE(loadUniformPalette(greyRamp(), records));
  EXPECT_EQ(locate({0, 0, 0}), 0);
  // A record that is its own child.
  ASSERT_TRUE(
      loadUniformPalette(greyRamp(), std::vector<SimplexRecord>(12, centroidSplit(1, 1, 1, 1))));
  EXPECT_EQ(locate({0, 0, 0}), 0);
  EXPECT_EQ(locate({200, 100, 50}), 0);
}

}  // namespace
}  // namespace ravo::render

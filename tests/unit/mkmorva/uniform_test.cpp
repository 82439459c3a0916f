// mkmorva --uniform: the uniform palette file, loaded and searched with the
// viewer's own code. The default file must place every colour of the RGB cube in
// a simplex whose four corner colours, mixed by the colour's weights, give the
// colour back within one unit per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "driver/options.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "render/simplex.h"
#include "support/morva_file.h"
#include "support/run_program.h"

namespace ravo {
namespace {

using test::TempFolder;

constexpr const char* kCubeCorners = "000000,0000FF,00FF00,00FFFF,FF0000,FF00FF,FFFF00,FFFFFF";

// A uniform file is checked over the whole colour cube before it is kept, which
// takes tens of seconds under the sanitizers on two loaded cores: the limit only
// guards against a hang.
test::ProgramResult runMkmorva(const std::vector<std::string>& args, const TempFolder& folder) {
  constexpr int kHangGuardSeconds = 600;
  return test::runProgram(MKMORVA_BINARY, args, folder.path(), kHangGuardSeconds);
}

// The built file, or a fresh one in folder when the build has not written it.
std::string defaultUniformFile(const TempFolder& folder) {
  const std::string built = std::string(RAVO_BUILD_DIR) + "/URAVO.MRV";
  if (!test::readFileBytes(built).empty()) return built;
  const std::string path = folder.file("URAVO.MRV");
  EXPECT_EQ(runMkmorva({"--uniform", path}, folder).exitCode, 0);
  return path;
}

// What locating colours showed.
struct CubeResult {
  long colours = 0;
  long withoutSimplex = 0;
  double largestDifference = 0;  // per channel, in colour units
  int worst[3] = {};
};

// Locates every colour whose components are multiples of step (and 255), the
// slices of red spread over the cores. The difference is between the colour and
// sum(weight k x corner colour k) / 1024, with the weights nextSimplex uses.
CubeResult locateCube(int step) {
  std::vector<int> values;
  for (int v = 0; v < 255; v += step) values.push_back(v);
  values.push_back(255);
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), values.size());
  std::vector<CubeResult> parts(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&values, &parts, t, threads] {
      CubeResult& part = parts[t];
      const palette::PaletteColour* colours = palette::paletteColours();
      for (size_t i = t; i < values.size(); i += threads) {
        for (int g : values) {
          for (int b : values) {
            const int16_t colour[3] = {static_cast<int16_t>(values[i]), static_cast<int16_t>(g),
                                       static_cast<int16_t>(b)};
            ++part.colours;
            const int16_t leaf = render::locateSimplex(colour);
            render::SimplexCoordinates at{};
            if (leaf == 0 || !render::simplexCoordinates(leaf, colour, at)) {
              ++part.withoutSimplex;
              continue;
            }
            int16_t w[4];
            render::simplexWeights(at, w);
            const palette::SimplexRecord& r = *palette::simplexRecord(leaf);
            double mix[3] = {};
            for (int k = 0; k < 4; ++k) {
              const palette::PaletteColour& c = colours[r.cornerIndex[k]];
              mix[0] += w[k] * c.r / 1024.0;
              mix[1] += w[k] * c.g / 1024.0;
              mix[2] += w[k] * c.b / 1024.0;
            }
            for (int c = 0; c < 3; ++c) {
              const double d = std::fabs(mix[c] - colour[c]);
              if (d > part.largestDifference) {
                part.largestDifference = d;
                std::copy(colour, colour + 3, part.worst);
              }
            }
          }
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  CubeResult all;
  for (const CubeResult& p : parts) {
    all.colours += p.colours;
    all.withoutSimplex += p.withoutSimplex;
    if (p.largestDifference > all.largestDifference) {
      all.largestDifference = p.largestDifference;
      std::copy(p.worst, p.worst + 3, all.worst);
    }
  }
  return all;
}

class UniformFile : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    platform::captureConsole(nullptr);
    palette::resetPalette();
    resetOptions();
  }

  // Loads path in uniform mode with the viewer's loader; 0 when it loaded.
  static int16_t loadUniform(const std::string& path) {
    const char* argv[] = {"ravo", "-u"};
    resetOptions();
    driver::parseOptions(2, argv);
    palette::resetPalette();
    std::string messages;
    platform::captureConsole(&messages);
    const int16_t result = palette::loadPaletteFile(path.c_str(), path.c_str());
    platform::captureConsole(nullptr);
    EXPECT_EQ(messages, "");
    return result;
  }

  TempFolder out_;
};

TEST_F(UniformFile, DefaultFilePlacesEveryColourOfTheCubeWithinOneUnit) {
  ASSERT_EQ(loadUniform(defaultUniformFile(out_)), 0);
  const CubeResult cube = locateCube(1);
  EXPECT_EQ(cube.colours, 256L * 256 * 256);
  EXPECT_EQ(cube.withoutSimplex, 0);
  EXPECT_LE(cube.largestDifference, 1.0)
      << "at " << cube.worst[0] << ", " << cube.worst[1] << ", " << cube.worst[2];
}

TEST_F(UniformFile, DefaultFileHoldsTheStartTetrahedraAndAWellFormedHierarchy) {
  const std::string path = defaultUniformFile(out_);
  const std::vector<uint8_t> bytes = test::readFileBytes(path);
  ASSERT_GE(bytes.size(), 16u + 48u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "MORVA");
  EXPECT_EQ(bytes[7], 15);  // 16 colours
  EXPECT_EQ(bytes[9], 1);   // uniform mode
  EXPECT_EQ((bytes.size() - 16 - 48) % 54, 0u) << "the body is whole records";
  const size_t stored = (bytes.size() - 16 - 48) / 54;
  ASSERT_GE(stored, 12u);
  ASSERT_LE(stored, 199u);
  ASSERT_EQ(loadUniform(path), 0);
  const int16_t count = palette::simplexRecordCount();
  ASSERT_EQ(static_cast<size_t>(count), stored);

  // Records 1..12 are the start slots' tetrahedra: the middle grey (index 14)
  // and the three cube corners of one half of one face. Cube corner indices of the
  // default palette: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow,
  // 7 white.
  const std::vector<std::vector<int>> startCorners = {
      {0, 1, 3, 14},  // slot 0: R = 0, the half towards G = 0 / B = 255
      {0, 2, 3, 14},  // slot 1: R = 0, towards G = 255 / B = 0
      {4, 5, 7, 14},  // slot 2: R = 255, towards G = 0 / B = 255
      {4, 6, 7, 14},  // slot 3: R = 255, towards G = 255 / B = 0
      {0, 1, 5, 14},  // slot 4: G = 0, towards R = 0 / B = 255
      {0, 4, 5, 14},  // slot 5: G = 0, towards R = 255 / B = 0
      {2, 3, 7, 14},  // slot 6: G = 255, towards R = 0 / B = 255
      {2, 6, 7, 14},  // slot 7: G = 255, towards R = 255 / B = 0
      {0, 2, 6, 14},  // slot 8: B = 0, towards R = 0 / G = 255
      {0, 4, 6, 14},  // slot 9: B = 0, towards R = 255 / G = 0
      {1, 3, 7, 14},  // slot 10: B = 255, towards R = 0 / G = 255
      {1, 5, 7, 14},  // slot 11: B = 255, towards R = 255 / G = 0
  };
  for (int16_t n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    const palette::SimplexRecord& r = *palette::simplexRecord(n);
    std::vector<int> corners(r.cornerIndex, r.cornerIndex + 4);
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, startCorners[static_cast<size_t>(n - 1)]);
  }

  std::vector<int> parents(static_cast<size_t>(count) + 1, 0);
  for (int16_t n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    const palette::SimplexRecord& r = *palette::simplexRecord(n);
    // Corner 0 stands where its colour is; the grey stands at the cube's centre,
    // 127.5 per channel, where the start slots meet.
    const palette::PaletteColour c0 = palette::paletteColours()[r.cornerIndex[0]];
    if (r.cornerIndex[0] == 14) {
      EXPECT_EQ(r.origin[0], 8160);
      EXPECT_EQ(r.origin[1], 8160);
      EXPECT_EQ(r.origin[2], 8160);
    } else {
      EXPECT_EQ(r.origin[0], 64 * c0.r);
      EXPECT_EQ(r.origin[1], 64 * c0.g);
      EXPECT_EQ(r.origin[2], 64 * c0.b);
    }
    for (uint8_t index : r.cornerIndex) EXPECT_LE(index, 15);
    EXPECT_GT(r.corner1[0], 0) << "corner 1 on the positive first axis";
    if (r.kind == 0) continue;
    // A split record: kind is its number of children, each a later record with
    // this one as its only parent; a face without a child has split weight 0.
    int children = 0, weightSum = 0;
    for (int k = 0; k < 4; ++k) {
      const int16_t child = r.children[k];
      weightSum += r.splitWeights[k];
      EXPECT_EQ(child == 0, r.splitWeights[k] == 0) << "face " << k;
      if (child == 0) continue;
      ++children;
      ASSERT_GT(child, n);
      ASSERT_LE(child, count);
      EXPECT_EQ(parents[static_cast<size_t>(child)], 0) << "record " << child << " twice a child";
      parents[static_cast<size_t>(child)] = n;
    }
    EXPECT_GE(children, 2);
    EXPECT_EQ(r.kind, children);
    EXPECT_NEAR(weightSum, 1024, 2);
  }
  for (int16_t n = 13; n <= count; ++n) EXPECT_NE(parents[static_cast<size_t>(n)], 0) << n;
}

TEST_F(UniformFile, EveryLeafPlacesItsOwnCornerColoursOnTheirCorners) {
  // The stored corners and the turns must agree with how the viewer turns a
  // colour: a colour at a leaf's corner gets that corner's whole weight.
  ASSERT_EQ(loadUniform(defaultUniformFile(out_)), 0);
  for (int16_t n = 1; n <= palette::simplexRecordCount(); ++n) {
    const palette::SimplexRecord& r = *palette::simplexRecord(n);
    if (r.kind != 0) continue;
    for (int k = 0; k < 4; ++k) {
      if (r.cornerIndex[k] == 14) continue;  // the grey's corner lies half a unit off it
      SCOPED_TRACE(testing::Message() << "record " << n << " corner " << k);
      const palette::PaletteColour c = palette::paletteColours()[r.cornerIndex[k]];
      const int16_t colour[3] = {c.r, c.g, c.b};
      render::SimplexCoordinates at{};
      ASSERT_TRUE(render::simplexCoordinates(n, colour, at));
      int16_t w[4];
      render::simplexWeights(at, w);
      EXPECT_GE(w[k], 1020);
    }
  }
}

TEST_F(UniformFile, PaletteOfCornersAndGreyAloneMakesTwelveLeaves) {
  // 7F7F7F counts as the middle grey as well as 808080.
  for (const char* grey : {"808080", "7F7F7F"}) {
    SCOPED_TRACE(grey);
    const std::string path = out_.file(std::string(grey) + ".MRV");
    const test::ProgramResult run = runMkmorva(
        {"--uniform", "--colours=" + std::string(kCubeCorners) + "," + grey, path}, out_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(loadUniform(path), 0);
    ASSERT_EQ(palette::simplexRecordCount(), 12);
    for (int16_t n = 1; n <= 12; ++n) {
      const palette::SimplexRecord& r = *palette::simplexRecord(n);
      EXPECT_EQ(r.kind, 0) << n;
      EXPECT_EQ(std::count(r.cornerIndex, r.cornerIndex + 4, 8), 1) << n;  // the grey
    }
    const CubeResult cube = locateCube(3);
    EXPECT_EQ(cube.withoutSimplex, 0);
    EXPECT_LE(cube.largestDifference, 1.0)
        << "at " << cube.worst[0] << ", " << cube.worst[1] << ", " << cube.worst[2];
  }
}

TEST_F(UniformFile, ColoursInsideTheCubeSplitTheLeavesThatHoldThem) {
  // C08040 lies inside one start tetrahedron (slot 3: R = 255, towards B = 0):
  // that one splits into four. 404040 lies on the edge from the centre to black,
  // which six start tetrahedra share: each splits in two.
  struct Case {
    const char* extra;
    int records;
  };
  for (const Case c : {Case{"C08040", 12 + 4}, Case{"404040", 12 + 6 * 2}}) {
    SCOPED_TRACE(c.extra);
    const std::string path = out_.file(std::string(c.extra) + ".MRV");
    const std::string colours = std::string(kCubeCorners) + ",808080," + c.extra;
    ASSERT_EQ(runMkmorva({"--uniform", "--colours=" + colours, path}, out_).exitCode, 0);
    ASSERT_EQ(loadUniform(path), 0);
    EXPECT_EQ(palette::simplexRecordCount(), c.records);
    // The split colour itself is a corner of its leaf, with its whole weight.
    const palette::PaletteColour split = palette::paletteColours()[9];
    const int16_t colour[3] = {split.r, split.g, split.b};
    const int16_t leaf = render::locateSimplex(colour);
    ASSERT_NE(leaf, 0);
    const palette::SimplexRecord& r = *palette::simplexRecord(leaf);
    const auto corner = std::find(r.cornerIndex, r.cornerIndex + 4, 9);
    ASSERT_NE(corner, r.cornerIndex + 4);
    render::SimplexCoordinates at{};
    ASSERT_TRUE(render::simplexCoordinates(leaf, colour, at));
    int16_t w[4];
    render::simplexWeights(at, w);
    EXPECT_GE(w[corner - r.cornerIndex], 1020);
    const CubeResult cube = locateCube(5);
    EXPECT_EQ(cube.withoutSimplex, 0);
  }
}

TEST_F(UniformFile, PaletteWithoutTheCubeCornersOrTheGreyIsRefused) {
  // OUT already holds a file; a refused palette must leave it as it was.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const std::string path = out_.file("URAVO.MRV");
  out_.write("URAVO.MRV", old);
  struct Case {
    std::string colours;
    std::string said;  // part of the message on standard error
  };
  const Case cases[] = {
      // White missing (FFFFFE instead).
      {"000000,0000FF,00FF00,00FFFF,FF0000,FF00FF,FFFF00,FFFFFE,808080", "lacks FFFFFF"},
      // Black and red missing.
      {"0000FF,00FF00,00FFFF,FF00FF,FFFF00,FFFFFF,808080", "lacks 000000 FF0000"},
      // No middle grey: 818181 and 808081 are not it.
      {std::string(kCubeCorners) + ",818181,808081", "lacks a middle grey"},
      // A single colour.
      {"808080", "lacks 000000 0000FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    const test::ProgramResult run = runMkmorva({"--uniform", "--colours=" + c.colours, path}, out_);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("eight corners of the colour cube and a middle grey"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::folderEntries(out_.path()), std::vector<std::string>{"URAVO.MRV"});
    EXPECT_EQ(test::readFileBytes(path), old);
  }
}

}  // namespace
}  // namespace ravo

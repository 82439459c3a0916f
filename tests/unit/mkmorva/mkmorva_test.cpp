// mkmorva, run as the program it is: the error-diffusion file it writes loads in
// the viewer's loader as the nearest-colour table of its palette, and bad input
// leaves no file behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "support/morva_file.h"
#include "support/run_program.h"

namespace ravo {
namespace {

using test::TempFolder;

// Runs mkmorva with args in the folder it writes to.
test::ProgramResult runMkmorva(const std::vector<std::string>& args, const TempFolder& folder) {
  return test::runProgram(MKMORVA_BINARY, args, folder.path());
}

// The table the file should hold, worked out here on its own: each cell (R >> 2,
// G >> 2, B >> 3) takes the colour nearest to the cell's centre (R + 1.5, G + 1.5,
// B + 3.5) by squared RGB distance, the lower index on a tie.
std::vector<uint8_t> expectedTable(const std::vector<std::array<int, 3>>& colours) {
  std::vector<uint8_t> table(65536);
  for (int b = 0; b < 32; ++b) {
    for (int g = 0; g < 64; ++g) {
      for (int r = 0; r < 64; ++r) {
        const double centre[3] = {4 * r + 1.5, 4 * g + 1.5, 8 * b + 3.5};
        int best = 0;
        double bestDistance = 1e30;
        for (size_t i = 0; i < colours.size(); ++i) {
          double d = 0;
          for (int k = 0; k < 3; ++k)
            d += (centre[k] - colours[i][k]) * (centre[k] - colours[i][k]);
          if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
          }
        }
        const int cell = b * 4096 + g * 64 + r;
        table[static_cast<size_t>(cell >> 1)] |= static_cast<uint8_t>(cell & 1 ? best << 4 : best);
      }
    }
  }
  return table;
}

// The palette index the renderer reads for a colour.
int tableIndexFor(const uint8_t* table, int r, int g, int b) {
  const uint8_t byte = table[((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3)];
  return (r & 4) ? byte >> 4 : byte & 0x0F;
}

class Mkmorva : public ::testing::Test {
 protected:
  void SetUp() override {
    palette::resetPalette();
    resetOptions();
  }
  void TearDown() override {
    platform::captureConsole(nullptr);
    palette::resetPalette();
  }

  // Loads path with the viewer's loader; 0 when it loaded.
  int16_t loadWithViewer(const std::string& path) {
    std::string messages;
    platform::captureConsole(&messages);
    const int16_t result = palette::loadPaletteFile(path.c_str(), path.c_str());
    platform::captureConsole(nullptr);
    EXPECT_EQ(messages, "");
    return result;
  }

  void expectTable(const std::vector<std::array<int, 3>>& colours) {
    const uint8_t* table = palette::colourLookupTable();
    ASSERT_NE(table, nullptr);
    const std::vector<uint8_t> expected = expectedTable(colours);
    int wrong = 0;
    for (int i = 0; i < 65536; ++i) {
      if (table[i] != expected[static_cast<size_t>(i)] && ++wrong <= 5) {
        ADD_FAILURE() << "table byte " << i << " is " << int{table[i]} << ", not "
                      << int{expected[static_cast<size_t>(i)]};
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  TempFolder out_;  // where mkmorva writes
};

std::vector<std::array<int, 3>> defaultColours() {
  std::vector<std::array<int, 3>> c;
  for (const auto& d : test::kDefaultPaletteBytes) c.push_back({d[0], d[1], d[2]});
  return c;
}

TEST_F(Mkmorva, DefaultFileLoadsAsTheNearestColourTable) {
  const std::string path = out_.file("RAVO.MRV");
  const test::ProgramResult run = runMkmorva({path}, out_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::folderEntries(out_.path()), std::vector<std::string>{"RAVO.MRV"});
  ASSERT_EQ(loadWithViewer(path), 0);
  expectTable(defaultColours());
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const palette::PaletteColour c = palette::paletteColours()[i];
    EXPECT_EQ(c.r, test::kDefaultPaletteBytes[i][0]);
    EXPECT_EQ(c.g, test::kDefaultPaletteBytes[i][1]);
    EXPECT_EQ(c.b, test::kDefaultPaletteBytes[i][2]);
    // A palette colour is its own nearest colour.
    EXPECT_EQ(tableIndexFor(palette::colourLookupTable(), c.r, c.g, c.b), i);
  }
}

TEST_F(Mkmorva, GivenColoursLoadAsTheirNearestColourTable) {
  // Index 2 repeats index 0: every tie goes to the lower index, so 2 never shows.
  const std::string path = out_.file("four.mrv");
  const test::ProgramResult run = runMkmorva({"--colours=000000,FFffFF,000000,80a0C0", path}, out_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(loadWithViewer(path), 0);
  expectTable({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {128, 160, 192}});
  EXPECT_EQ(palette::paletteColours()[3].g, 160);
  EXPECT_EQ(palette::paletteColours()[4].r, 255);  // beyond the file's four: the default
  const uint8_t* table = palette::colourLookupTable();
  for (int i = 0; i < 65536; ++i) {
    ASSERT_NE(table[i] & 0x0F, 2) << i;
    ASSERT_LT(table[i] & 0x0F, 4) << i;
    ASSERT_LT(table[i] >> 4, 4) << i;
  }
  EXPECT_EQ(tableIndexFor(table, 130, 158, 190), 3);
}

TEST_F(Mkmorva, OneColourFillsTheTable) {
  const std::string path = out_.file("one.mrv");
  ASSERT_EQ(runMkmorva({"--colours=123456", path}, out_).exitCode, 0);
  ASSERT_EQ(loadWithViewer(path), 0);
  expectTable({{0x12, 0x34, 0x56}});
}

TEST_F(Mkmorva, TheBuildsPaletteFileIsTheDefaultOne) {
  const std::string path = std::string(RAVO_BUILD_DIR) + "/RAVO.MRV";
  if (test::readFileBytes(path).empty()) GTEST_SKIP() << path << " has not been written";
  ASSERT_EQ(loadWithViewer(path), 0);
  expectTable(defaultColours());
}

TEST_F(Mkmorva, ReplacesAnExistingFileWhole) {
  const std::string path = out_.file("RAVO.MRV");
  out_.write("RAVO.MRV", std::vector<uint8_t>{'o', 'l', 'd'});
  ASSERT_EQ(runMkmorva({path}, out_).exitCode, 0);
  EXPECT_EQ(test::folderEntries(out_.path()), std::vector<std::string>{"RAVO.MRV"});
  EXPECT_EQ(loadWithViewer(path), 0);
}

TEST_F(Mkmorva, BadInputFailsAndLeavesNoFileBehind) {
  // OUT already holds a file; a failed run must leave it as it was and add nothing.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const std::string path = out_.file("OUT.MRV");
  out_.write("OUT.MRV", old);
  out_.makeDir("folder");
  const std::string seventeen =
      "--colours=000000,000001,000002,000003,000004,000005,000006,000007,000008,000009,"
      "00000A,00000B,00000C,00000D,00000E,00000F,000010";
  struct Case {
    std::vector<std::string> args;
    std::string said;  // part of the message on standard error
  };
  const Case cases[] = {
      {{seventeen, path}, "more than 16 colours"},
      {{"--colours=FF00G0", path}, "'FF00G0' is not a colour"},
      {{"--colours=FF000", path}, "'FF000' is not a colour"},
      {{"--colours=FF00000", path}, "'FF00000' is not a colour"},
      {{"--colours=", path}, "'' is not a colour"},
      {{"--colours=FF0000,", path}, "'' is not a colour"},
      {{"--colours=FF0000,,00FF00", path}, "'' is not a colour"},
      {{"--colours=#FF0000", path}, "'#FF0000' is not a colour"},
      {{"--frobnicate", path}, "unknown option '--frobnicate'"},
      {{}, "no output file"},
      {{path, out_.file("second.mrv")}, "more than one file"},
      {{out_.file("no-such-folder/OUT.MRV")}, "cannot write"},
      {{out_.file("folder")}, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const test::ProgramResult run = runMkmorva(c.args, out_);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::folderEntries(out_.path()), (std::vector<std::string>{"OUT.MRV", "folder"}));
    EXPECT_EQ(test::readFileBytes(path), old);
  }
}

TEST_F(Mkmorva, HelpGoesToStandardOutput) {
  const test::ProgramResult run = runMkmorva({"--help"}, out_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("usage: mkmorva"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace ravo

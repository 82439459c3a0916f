// mkmorva --check: what a palette file holds, as the viewer's loader reads it,
// and for a uniform file the whole cube located with the viewer's search.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/simplex.h"
#include "support/morva_file.h"
#include "support/run_program.h"

namespace ravo {
namespace {

using test::TempFolder;

test::ProgramResult check(const std::string& path, const TempFolder& folder) {
  return test::runProgram(MKMORVA_BINARY, {"--check", path}, folder.path(), 300);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The file the build wrote, or a fresh one in folder.
std::string builtFile(const std::string& name, const std::vector<std::string>& args,
                      const TempFolder& folder) {
  const std::string built = std::string(RAVO_BUILD_DIR) + "/" + name;
  if (!test::readFileBytes(built).empty()) return built;
  std::vector<std::string> all = args;
  all.push_back(folder.file(name));
  EXPECT_EQ(test::runProgram(MKMORVA_BINARY, all, folder.path()).exitCode, 0);
  return folder.file(name);
}

TEST(MkmorvaCheck, DefaultUniformFileReachesEveryColourWithinOneUnit) {
  TempFolder folder;
  const test::ProgramResult run = check(builtFile("URAVO.MRV", {"--uniform"}, folder), folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(has(run.out, "mode: uniform")) << run.out;
  EXPECT_TRUE(has(run.out, "  14: 128 128 128")) << run.out;
  EXPECT_TRUE(has(run.out, "start table: 1 2 3 4 5 6 7 8 9 10 11 12\n")) << run.out;
  EXPECT_TRUE(has(run.out, "cube: 16777216 colours located")) << run.out;
  EXPECT_TRUE(has(run.out, "without a simplex: 0\n")) << run.out;
  EXPECT_TRUE(has(run.out, "every colour rebuilt within 1 unit per channel: yes")) << run.out;
  // One line per record, numbered from 1 up to the count the report gives.
  const std::string countText = "simplex records: ";
  const size_t at = run.out.find(countText);
  ASSERT_NE(at, std::string::npos);
  const int records = std::stoi(run.out.substr(at + countText.size()));
  EXPECT_GE(records, 12);
  EXPECT_TRUE(has(run.out,
                  "\n  " + std::string(records < 100 ? " " : "") + std::to_string(records) + ": "));
  EXPECT_FALSE(has(run.out, "\n  " + std::to_string(records + 1) + ": "));
}

TEST(MkmorvaCheck, DiffusionFileReportsItsTable) {
  TempFolder folder;
  const test::ProgramResult run = check(builtFile("RAVO.MRV", {}, folder), folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(has(run.out, "mode: error diffusion")) << run.out;
  EXPECT_TRUE(has(run.out, "lookup table: 65536 bytes")) << run.out;
  EXPECT_FALSE(has(run.out, "cube:")) << run.out;
  // Sixteen lines "  i: cells" follow; the cells add up to the whole table.
  const std::string heading = "cells per colour:\n";
  const std::string table = run.out.substr(run.out.find(heading) + heading.size());
  long cells = 0;
  size_t lines = 0;
  for (size_t start = 0; start < table.size(); ++lines) {
    const size_t colon = table.find(": ", start);
    const size_t end = table.find('\n', start);
    ASSERT_NE(colon, std::string::npos);
    cells += std::stol(table.substr(colon + 2, end - colon - 2));
    start = end == std::string::npos ? table.size() : end + 1;
  }
  EXPECT_EQ(lines, 16u);
  EXPECT_EQ(cells, 131072);
}

TEST(MkmorvaCheck, UniformFileWithAnEmptyStartRecordCountsTheColoursItLoses) {
  // Twelve start records: slot 4's is an empty leaf (kind -1), every other one a
  // leaf over the tetrahedron black, red, yellow, white in its own frame.
  TempFolder folder;
  test::MorvaFile file = test::uniformFile();
  for (int slot = 0; slot < 12; ++slot) {
    test::StoredSimplexRecord r;
    r.kind = slot == 4 ? -1 : 0;
    const uint8_t corners[4] = {0, 4, 6, 7};  // black, red, yellow, white
    std::copy(corners, corners + 4, r.cornerIndex);
    r.corner1[0] = 16320;  // red, along the first axis
    r.corner2[0] = 16320;  // yellow
    r.corner2[1] = 16320;
    r.corner3[0] = 16320;  // white
    r.corner3[1] = 16320;
    r.corner3[2] = 16320;
    const std::vector<uint8_t> bytes = r.bytes();
    file.raw(bytes);
  }
  folder.write("HOLE.MRV", file.bytes());
  long lost = 0;  // the colours whose start slot is 4
  for (int16_t r = 0; r < 256; ++r) {
    for (int16_t g = 0; g < 256; ++g) {
      for (int16_t b = 0; b < 256; ++b) {
        const int16_t colour[3] = {r, g, b};
        lost += render::findStartSimplex(colour) == 4;
      }
    }
  }
  const test::ProgramResult run = check(folder.file("HOLE.MRV"), folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(has(run.out, "simplex records: 12 ")) << run.out;
  EXPECT_TRUE(has(run.out, "    5: empty corners")) << run.out;
  EXPECT_TRUE(has(run.out, "without a simplex: " + std::to_string(lost) + " ")) << run.out;
  EXPECT_TRUE(has(run.out, "within 1 unit per channel: no")) << run.out;
}

TEST(MkmorvaCheck, FileTheLoaderRefusesFailsWithItsMessage) {
  TempFolder folder;
  folder.write("NOT.MRV", std::string("GIF89a and more"));
  struct Case {
    std::string path;
    std::string said;  // the loader's message, passed on to standard error
  };
  const Case cases[] = {
      {folder.file("NOT.MRV"), "Not a Morva File"},
      {folder.file("MISSING.MRV"), "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const test::ProgramResult run = check(c.path, folder);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(has(run.err, c.said)) << run.err;
  }
}

}  // namespace
}  // namespace ravo

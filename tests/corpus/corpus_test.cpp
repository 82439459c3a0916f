// The corpus: every GIF of the shared corpus decoded like giflib decodes it,
// viewed without a crash, a hang or a sanitizer report; and every conformance
// case's exit code, standard output and screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/gif_walk.h"
#include "support/gif_writer.h"
#include "support/lzw_harness.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;

// Two table-driven suites run over files in the shared folder, so new data needs no new code. The
// first decodes the first image of a corpus GIF in process, compares it row by row with giflib,
// and then runs the real program on the same file. The second reads rows of cases.tsv, runs the
// program in a temporary folder with the row's arguments, and compares exit code, output and saved
// screen. Without the folder, both lists hold one empty placeholder, which the tests turn into a
// skip.
const std::string kShared = RAVO_SHARED_DIR;

bool haveShared() {
  return !kShared.empty() && fs::is_directory(fs::path(kShared) / "corpus");
}

// Test names may hold only letters, digits and underscores.
std::string testName(const std::string& text) {
  // Turns "sub/a-1.gif" into "sub_a_1_gif". Names that differ only in replaced characters would
  // collide, and gtest refuses duplicate test names.
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Lists paths relative to the corpus folder, with the extension matched in any letter case. A
// missing folder gives one empty path, which SetUp skips.
std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  if (!haveShared()) return {""};
  const fs::path root = fs::path(kShared) / "corpus";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && ext == ".gif")
      files.push_back(fs::relative(e.path(), root).string());
  }
  // Directory iteration has no defined order; sorting keeps the order of the tests stable between
  // machines.
  std::sort(files.begin(), files.end());
  return files;
}

std::string nameOfFile(const testing::TestParamInfo<std::string>& info) {
  return info.param.empty() ? "no_corpus" : testName(info.param);
}

// ---- Our decoder against giflib ----

class CorpusFile : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty()) GTEST_SKIP() << "RAVO_SHARED_DIR is not set; the corpus is not run";
  }
  fs::path path() const { return fs::path(kShared) / "corpus" / GetParam(); }
};

TEST_P(CorpusFile, FirstImageDecodesAsGiflibDecodesIt) {
  const Bytes file = readBytes(path().string());
  const auto expected = giflibFirstImageRows(file);
  if (!expected) GTEST_SKIP() << "giflib does not decode this file cleanly";
  const auto image = findFirstImage(file);
  ASSERT_TRUE(image);
  // The data start at the minimum code size byte, so data[0] is that byte, and run to the end of
  // the file, whatever follows the image included.
  const Bytes data(file.begin() + static_cast<long>(image->dataOffset), file.end());
  // The viewer refuses minimum code sizes outside 2..9 (giflib takes 0 and 1 too).
  if (data[0] < 2 || data[0] > 9) {
    // The refusal itself is checked before the skip: a failed expectation here still fails the
    // test.
    EXPECT_EQ(viewerDecode(data, image->width).result, -20);
    GTEST_SKIP() << "minimum code size " << int(data[0]) << " is refused by design";
  }
  const PlainDecodeResult ours = viewerDecode(data, image->width);
  // Must stop the test, since the loop below indexes our rows up to giflib's count. Extra rows of
  // ours are accepted.
  ASSERT_GE(ours.rows.size(), expected->size())
      << "our decoder ended early, result " << ours.result;
  for (size_t y = 0; y < expected->size(); ++y) {
    const Bytes& want = (*expected)[y];
    const Bytes& got = ours.rows[y];
    if (got != want) {
      // Finds the first difference, or the end of the shorter row: with 1 2 against giflib's 1 2
      // 3, x is 2 and the message shows -1 and 3.
      size_t x = 0;
      while (x < want.size() && x < got.size() && got[x] == want[x]) ++x;
      FAIL() << "file-order row " << y << " differs first at x " << x << ": "
             << (x < got.size() ? int(got[x]) : -1) << ", giflib "
             << (x < want.size() ? int(want[x]) : -1);
    }
  }
}

TEST_P(CorpusFile, ViewerEndsWithoutCrashHangOrSanitizerReport) {
  const TempFolder dir;
  fs::copy_file(path(), dir.file("pic.gif"));
  const ProgramResult run = runRavo({"--save=out.png", "pic.gif"}, dir.path());
  EXPECT_FALSE(run.timedOut) << "the viewer hung";
  EXPECT_EQ(run.signal, 0) << "the viewer died by signal " << run.signal;
  // A damaged file may be refused with 1; any other code fails.
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "exit code " << run.exitCode;
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  // The undefined behaviour sanitizer prints this text and by default lets the program go on, so
  // the exit code alone would not show it.
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, testing::ValuesIn(corpusFiles()), nameOfFile);

// ---- Conformance cases ----

struct Case {
  std::string id, adapter, arguments, gif, stdoutFile, screenFile;
  int exitCode = 0;
};

// gtest finds this overload by argument type and prints the id in place of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.id.empty() ? "(none)" : c.id);
}

std::vector<Case> casesFor(const std::string& config) {
  std::vector<Case> cases;
  const fs::path tsv = fs::path(kShared) / "conformance" / "cases.tsv";
  std::ifstream in(tsv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(field);
    while (f.size() < 7) f.emplace_back();
    // The exit code is the fifth column but the last member. A row that ends in a tab loses its
    // empty last field in getline, so the padding above is what makes f[6] valid.
    Case c{f[0], f[1], f[2], f[3], f[5], f[6], std::atoi(f[4].c_str())};
    // The id must end in a dash and the configuration: for "vga", "ab-vga" matches and "abvga"
    // does not. The length test comes first so that neither position goes below zero.
    if (c.id.size() > config.size() && c.id.substr(c.id.size() - config.size()) == config &&
        c.id[c.id.size() - config.size() - 1] == '-') {
      cases.push_back(c);
    }
  }
  if (cases.empty()) cases.push_back(Case{});  // one skipped entry without the folder
  return cases;
}

std::string nameOfCase(const testing::TestParamInfo<Case>& info) {
  return info.param.id.empty() ? "no_conformance" : testName(info.param.id);
}

// Reads bytes unchanged, line ends included. A file that cannot be opened gives empty text.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shows text with its control characters visible, for readable failures.
std::string visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n\n";
    else if (static_cast<unsigned char>(c) < 32)
      out += "\\x" + std::to_string(int(c));
    else
      out += c;
  }
  return out;
}

class ConformanceCase : public testing::TestWithParam<Case> {};

TEST_P(ConformanceCase, ExitCodeOutputAndScreenAgree) {
  const Case& c = GetParam();
  if (c.id.empty()) GTEST_SKIP() << "RAVO_SHARED_DIR is not set; the conformance cases are not run";
  const fs::path shared(kShared);
  TempFolder dir;
  dir.keepWhenTestFails();
  for (const char* name : {"RAVO.MRV", "URAVO.MRV"}) {
    fs::copy_file(shared / "conformance" / "palettes" / name, dir.file(name));
  }
  fs::copy_file(shared / c.gif, dir.file("pic.gif"));
  std::vector<std::string> args{"--adapter=" + c.adapter, "--save=out.png"};
  // Arguments are split at white space without any quoting, so one argument cannot contain a
  // space. The picture goes last.
  std::stringstream words(c.arguments);
  for (std::string w; words >> w;) args.push_back(w);
  args.push_back("pic.gif");
  const ProgramResult run = runRavo(args, dir.path());
  SCOPED_TRACE(c.id + ": " + c.gif + " with '" + c.arguments + "'");
  // A run that hung or died has incomplete output, so the comparisons below are not reached.
  ASSERT_FALSE(run.timedOut) << "the viewer hung";
  ASSERT_EQ(run.signal, 0) << "the viewer died by signal " << run.signal << "\n" << run.err;
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::string expectedOut = readText(shared / "conformance" / "expected" / c.stdoutFile);
  // Only the program's output is normalised; the expected files must already hold the normalised
  // form.
  const std::string out = normaliseBanner(run.out);
  EXPECT_EQ(out, expectedOut) << "standard output:\n"
                              << visible(out) << "expected:\n"
                              << visible(expectedOut);
  // No screen is expected when the column is empty or names no existing file; saving one then
  // fails the case too.
  const bool expectScreen =
      !c.screenFile.empty() && fs::exists(shared / "conformance" / "expected" / c.screenFile);
  const bool saved = fs::exists(dir.file("out.png"));
  EXPECT_EQ(saved, expectScreen) << (expectScreen ? "no screen was saved" : "a screen was saved");
  if (expectScreen && saved) {
    const std::string difference = compareScreens(
        readIndexedPng((shared / "conformance" / "expected" / c.screenFile).string()),
        readIndexedPng(dir.file("out.png")));
    EXPECT_EQ(difference, "") << "screen differs";
  }
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

// The three configurations are separate suites, so each can be run alone:
// ctest -L corpus -R 'Vga/'  (or Ega/, Uniform/).
INSTANTIATE_TEST_SUITE_P(Vga, ConformanceCase, testing::ValuesIn(casesFor("vga")), nameOfCase);
INSTANTIATE_TEST_SUITE_P(Ega, ConformanceCase, testing::ValuesIn(casesFor("ega")), nameOfCase);
// The uniform cases are those whose id ends in "-u0".
INSTANTIATE_TEST_SUITE_P(Uniform, ConformanceCase, testing::ValuesIn(casesFor("u0")), nameOfCase);

}  // namespace
}  // namespace ravo::test

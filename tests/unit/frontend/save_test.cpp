// --save never destroys what is there: a regular file is replaced whole or not
// at all, and a device, FIFO or pipe is written in place and never removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string instead of raising an error, so a missing
// file shows up as a failed comparison or size check.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in folder, sorted.
std::set<std::string> namesIn(const std::string& folder) {
  // Callers compare the whole set, so a temporary file left behind fails the test under whatever
  // name it has. Subfolders appear as one name and are not entered.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Two test patterns that differ everywhere, saved as PNGs of some 70 KB.
const std::vector<std::string> kRed = {"--save=out.png", "-r200"};
const std::vector<std::string> kGreen = {"--save=out.png", "-g100"};

TEST(Save, ASaveThatFailsHalfWayLeavesTheEarlierFileByteForByte) {
  TempFolder folder;
  ASSERT_EQ(runRavo(kRed, folder.path()).exitCode, 0);
  const std::string first = readBytes(folder.file("out.png"));
  // Proves that the PNG was really read, and that a picture of this kind outgrows the 8192-byte
  // limit set below.
  ASSERT_GT(first.size(), 8192u);
  // With the usual umask of 022 a new file would get 0644, so 0640 shows whether a later save
  // carries the old permissions over.
  chmod(folder.file("out.png").c_str(), 0640);

  // The second PNG cannot grow past 8 KB: its write fails in the middle.
  RunSetup limited;
  limited.fileSizeLimit = 8192;
  const ProgramResult failed = runProgram(
      RAVO_BINARY, {"--display=none", "--save=out.png", "-g100"}, folder.path(), limited);
  EXPECT_EQ(failed.exitCode, 2) << failed.err;
  EXPECT_NE(failed.err.find("out.png"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;
  // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
  EXPECT_TRUE(readBytes(folder.file("out.png")) == first) << "out.png changed";
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"out.png"});  // no temporary left

  // A save that succeeds replaces it whole, and keeps its permissions.
  ASSERT_EQ(runRavo(kGreen, folder.path()).exitCode, 0);
  EXPECT_FALSE(readBytes(folder.file("out.png")) == first) << "out.png was not replaced";
  // The mask drops the set-id and sticky bits, leaving the nine permission bits to compare with
  // 0640.
  EXPECT_EQ(fs::status(folder.file("out.png")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"out.png"});
}

TEST(Save, ASymbolicLinkStaysAndItsFileIsReplaced) {
  TempFolder folder;
  folder.makeDir("real");
  ASSERT_EQ(runRavo({"--save=real/out.png", "-r200"}, folder.path()).exitCode, 0);
  // The link's target is relative to the folder that holds the link, not to the working directory.
  fs::create_symlink("real/out.png", folder.file("link.png"));
  ASSERT_EQ(runRavo({"--save=link.png", "-g100"}, folder.path()).exitCode, 0);
  // is_symlink looks at the link itself, so a save that put a regular file in its place would fail
  // here.
  EXPECT_TRUE(fs::is_symlink(folder.file("link.png")));
  ASSERT_EQ(runRavo({"--save=green.png", "-g100"}, folder.path()).exitCode, 0);
  EXPECT_TRUE(readBytes(folder.file("real/out.png")) == readBytes(folder.file("green.png")))
      << "the link's file does not hold the second PNG";
  EXPECT_EQ(namesIn(folder.file("real")), std::set<std::string>{"out.png"});
}

TEST(Save, ADeviceIsWrittenInPlaceAndNeverRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempFolder folder;
  struct Case {
    const char* name;
    unsigned minor;  // of major 1: 3 takes everything (as /dev/null), 7 refuses all (as /dev/full)
    int exitCode;
  };
  for (const Case c : {Case{"null", 3, 0}, Case{"full", 7, 2}}) {
    SCOPED_TRACE(c.name);
    const std::string node = folder.file(c.name);
    // The node lives in the scratch folder, so a save that wrongly removed it would not touch the
    // system's own /dev.
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)), 0);
    const ProgramResult run = runRavo({std::string("--save=") + c.name, "-r200"}, folder.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode != 0) {
      EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
    struct stat info {};
    // The type and device number are checked after the run, because a regular file renamed over
    // the node would still exist under its name.
    ASSERT_EQ(stat(node.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(1, c.minor));
  }
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"full", "null"}));
}

TEST(Save, ConcurrentSavesToOnePathLeaveOneOfTheirPngsWhole) {
  TempFolder folder;
  folder.makeDir("reference");
  ASSERT_EQ(runRavo({"--save=reference/red.png", "-r200"}, folder.path()).exitCode, 0);
  ASSERT_EQ(runRavo({"--save=reference/green.png", "-g100"}, folder.path()).exitCode, 0);
  // Holds the only two acceptable contents: a truncated file or a mix of both pictures matches
  // neither, and the count below is then 0.
  const std::set<std::string> wholePngs = {readBytes(folder.file("reference/red.png")),
                                           readBytes(folder.file("reference/green.png"))};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing is reallocated under them.
    std::vector<ProgramResult> results(12);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < results.size(); ++i) {
      // The index is captured by value because the loop goes on changing it. Even runs save red
      // and odd ones green, six of each.
      runs.emplace_back([&, i] { results[i] = runRavo(i % 2 ? kGreen : kRed, folder.path()); });
    }
    // All runs must end before the results and the folder are read.
    for (std::thread& run : runs) run.join();
    for (const ProgramResult& result : results) EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(wholePngs.count(readBytes(folder.file("out.png"))), 1u);
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"out.png", "reference"}));
  }
}

TEST(Save, StandardOutputAsTheTargetStillGivesThePng) {
  TempFolder folder;
  ASSERT_EQ(runRavo(kRed, folder.path()).exitCode, 0);
  // Through a pipe: the PNG comes first (the viewer's text follows it).
  const ProgramResult piped =
      runProgram("/bin/sh",
                 {"-c", std::string("'") + RAVO_BINARY +
                            "' --display=none --save=/dev/stdout -r200 | cat > piped.bin"},
                 folder.path());
  // The shell returns the status of cat, the last command in the pipeline, so a failed save shows
  // only in the bytes compared below.
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::string png = readBytes(folder.file("out.png"));
  // Only the first png.size() bytes are compared. A shorter capture gives a shorter substring and
  // fails.
  EXPECT_TRUE(readBytes(folder.file("piped.bin")).substr(0, png.size()) == png)
      << "the pipe did not carry the PNG first";
}

}  // namespace
}  // namespace ravo::test

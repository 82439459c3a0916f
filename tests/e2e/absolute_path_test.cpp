// A picture given by an absolute path runs as by a relative one; '/' options that
// name no picture stay palette options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;

// Checks that the program treats a picture named by absolute path, relative path or pipe alike,
// and still reads other '/' arguments as palette names. SetUp writes one small GIF under pics and
// makes an empty folder, elsewhere, to run from. The tests then call run, which saves under the
// root folder, and compare exit codes, console text and screens.
class AbsolutePath : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(folder_.path()).string();
    fs::create_directories(root_ + "/pics");
    fs::create_directories(root_ + "/elsewhere");
    Bytes pixels(64 * 40), colours(768);
    // As 7 is odd, the 2560 pixels pass through all 256 indices, in steps of 7.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 256);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 3);
    writeBytes(root_ + "/pics/pic.gif", simpleGif(64, 40, pixels, colours));
  }

  // ravo --display=none --save=NAME.png ARGS, run in folder dir.
  ProgramResult run(const std::string& dir, const std::string& saveName,
                    const std::vector<std::string>& arguments) {
    // The save path is absolute, so the screen lands in the root folder whichever folder the run
    // starts in.
    std::vector<std::string> args{"--save=" + root_ + "/" + saveName + ".png"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return runRavo(args, dir);
  }

  TempFolder folder_;
  std::string root_;
};

TEST_F(AbsolutePath, TheSamePictureByAbsoluteAndRelativePathGivesTheSameRun) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-u3", "-e"}}) {
    SCOPED_TRACE(options.size());
    std::vector<std::string> relative = options, absolute = options;
    relative.push_back("pics/pic.gif");
    absolute.push_back(root_ + "/pics/pic.gif");
    // Both runs use the same options but different working folders, so the absolute path cannot
    // succeed by chance as a name relative to the current folder.
    const ProgramResult byName = run(root_, "relative", relative);
    const ProgramResult byPath = run(root_ + "/elsewhere", "absolute", absolute);
    ASSERT_EQ(byName.exitCode, 0) << byName.out << byName.err;
    EXPECT_EQ(byPath.exitCode, 0) << byPath.out << byPath.err;
    EXPECT_EQ(byPath.out, byName.out);
    EXPECT_EQ(byPath.err, "");
    const IndexedPng want = readIndexedPng(root_ + "/relative.png");
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_EQ(compareScreens(want, readIndexedPng(root_ + "/absolute.png")), "");
  }
}

TEST_F(AbsolutePath, MissingPicturesAndPaletteOptionsKeepTheViewersMessages) {
  struct Case {
    std::vector<std::string> arguments;
    std::string lastLine;
    int exitCode;
  };
  // The palette name loses its slash and is then cut: with a root of /tmp/abcdef, the message
  // names "tmp/abcdef/pics", which is 15 characters.
  for (const Case& c : {
           Case{{root_ + "/missing.gif"}, " Source File missing.gif Not Found\n", 1},
           // Neither a file nor a .gif name: the palette option, its name cut to 15 characters.
           Case{{root_ + "/pics/nothing", "../pics/pic.gif"},
                "\n Morva File " + (root_ + "/pics/nothing").substr(1, 15) + " not found",
                1},
           Case{{"/NOSUCH.MRV", "../pics/pic.gif"}, "\n Morva File NOSUCH.MRV not found", 1},
           Case{{"/sub/RAVO.MRV", "../pics/pic.gif"}, "", 0},  // found beside the program
           Case{{"/RAVO.MRV", root_ + "/pics/pic.gif"}, "", 0},
       }) {
    SCOPED_TRACE(c.arguments[0]);
    const ProgramResult r = run(root_ + "/elsewhere", "out", c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::string& out = r.out;
    // Only the end of the output is compared. The length test must come first, as the unsigned
    // subtraction would wrap on shorter output; an empty lastLine accepts any output.
    EXPECT_TRUE(out.size() >= c.lastLine.size() &&
                out.compare(out.size() - c.lastLine.size(), c.lastLine.size(), c.lastLine) == 0)
        << out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(AbsolutePath, APipeFromTheShellIsShown) {
  // What "ravo <(cat pic.gif)" hands over: /dev/fd/N, a pipe without an extension.
  const std::string script =
      "cat pics/pic.gif | exec \"$0\" --display=none --save=pipe.png /dev/fd/0";
  // The argument after the script becomes $0 in sh -c, so the program's path needs no quoting
  // inside the script. exec replaces the shell, and descriptor 0 stays the read end of the pipe.
  const ProgramResult piped = runProgram("/bin/sh", {"-c", script, RAVO_BINARY}, root_);
  EXPECT_EQ(piped.exitCode, 0) << piped.out << piped.err;
  EXPECT_EQ(piped.err, "");
  // The same picture opened by name is the reference for both text and screen.
  const ProgramResult named = run(root_, "named", {"pics/pic.gif"});
  EXPECT_EQ(piped.out, named.out);
  EXPECT_EQ(
      compareScreens(readIndexedPng(root_ + "/named.png"), readIndexedPng(root_ + "/pipe.png")),
      "");
}

}  // namespace
}  // namespace ravo::test

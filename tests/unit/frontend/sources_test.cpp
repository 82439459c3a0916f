// Sources and outputs that are not plain files: a FIFO never makes the open
// wait, a FIFO with a writer is read as a stream, a file that is there but
// cannot be read gets its reason on standard error, and text that cannot reach
// standard output fails the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/gif_writer.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 64 x 48 picture of all 16 colours in bands.
Bytes bandsGif() {
  Bytes colours, pixels;
  for (int i = 0; i < 16; ++i) {
    colours.insert(colours.end(), {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 17),
                                   static_cast<uint8_t>(i * 8)});
  }
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) pixels.push_back(static_cast<uint8_t>((x / 4 + y / 3) & 15));
  }
  return simpleGif(64, 48, pixels, colours, false, 4);
}

// What the viewer prints after its banner.
std::string afterBanner(const std::string& out) {
  const size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

TEST(Sources, AFifoWithoutAWriterReadsAsAnEmptyFileAndNeverWaits) {
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.file("pic.gif").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(folder.file("pal.mrv").c_str(), 0644), 0);
  folder.write("empty.gif", std::string());
  folder.write("empty.mrv", std::string());
  RunSetup quick;
  quick.timeoutSeconds = 20;
  struct Case {
    std::vector<std::string> fifo, empty;
  };
  for (const Case& c : {Case{{"pic"}, {"empty"}}, Case{{"/pal.mrv", "x"}, {"/empty.mrv", "x"}}}) {
    SCOPED_TRACE(c.fifo[0]);
    std::vector<std::string> fifoArgs = {"--display=none"}, emptyArgs = {"--display=none"};
    fifoArgs.insert(fifoArgs.end(), c.fifo.begin(), c.fifo.end());
    emptyArgs.insert(emptyArgs.end(), c.empty.begin(), c.empty.end());
    const ProgramResult fifo = runProgram(RAVO_BINARY, fifoArgs, folder.path(), quick);
    const ProgramResult empty = runProgram(RAVO_BINARY, emptyArgs, folder.path(), quick);
    EXPECT_FALSE(fifo.timedOut);
    EXPECT_EQ(fifo.exitCode, 1);
    std::string expected = afterBanner(empty.out);
    const std::string emptyName = c.empty[0][0] == '/' ? "empty.mrv" : "empty.gif";
    const std::string fifoName = c.fifo[0][0] == '/' ? "pal.mrv" : "pic.gif";
    expected.replace(expected.find(emptyName), emptyName.size(), fifoName);
    EXPECT_EQ(afterBanner(fifo.out), expected);  // "not a GIF file", "Not a Morva File"
  }
}

TEST(Sources, AFifoWithAWriterIsReadAsAStream) {
  TempFolder folder;
  const Bytes gif = bandsGif();
  folder.write("file.gif", gif);
  ASSERT_EQ(mkfifo(folder.file("fifo.gif").c_str(), 0644), 0);
  // The writer is there before the viewer opens the FIFO: the picture waits in
  // the FIFO's buffer, and the write end is closed once the viewer has taken all
  // of it, so that the viewer then meets the end of the stream. (Opening for
  // reading and writing does not wait on Linux.)
  const int fd = open(folder.file("fifo.gif").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, gif.data(), gif.size()), static_cast<ssize_t>(gif.size()));
  std::thread writer([fd] {
    int waiting = 0;
    for (int polls = 0; polls < 6000; ++polls) {
      if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
  });
  const ProgramResult streamed = runRavo({"--save=fifo.png", "fifo"}, folder.path());
  writer.join();
  const ProgramResult plain = runRavo({"--save=file.png", "file"}, folder.path());
  EXPECT_EQ(streamed.exitCode, 0) << streamed.out << streamed.err;
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(readBytes(folder.file("fifo.png")) == readBytes(folder.file("file.png")))
      << "the streamed picture differs from the file's";
}

TEST(Sources, AShellsProcessSubstitutionShowsThePicture) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  TempFolder folder;
  folder.write("file.gif", bandsGif());
  // <(...) names the pipe /dev/fd/N, an absolute path without the .gif extension.
  const ProgramResult piped = runProgram(
      "/bin/bash",
      {"-c", std::string("'") + RAVO_BINARY + "' --display=none --save=pipe.png <(cat file.gif)"},
      folder.path());
  const ProgramResult plain = runRavo({"--save=file.png", "file"}, folder.path());
  EXPECT_EQ(piped.exitCode, 0) << piped.out << piped.err;
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(readBytes(folder.file("pipe.png")) == readBytes(folder.file("file.png")))
      << "the piped picture differs from the file's";
}

TEST(Sources, AFileThatIsThereButCannotBeReadGetsItsReason) {
  TempFolder folder;
  folder.write("locked.gif", bandsGif());
  folder.write("locked.mrv", std::string("MORVA"));
  chmod(folder.file("locked.gif").c_str(), 0);
  chmod(folder.file("locked.mrv").c_str(), 0);
  RunSetup setup;
  if (geteuid() == 0) {
    // Root reads everything; the run is made as nobody instead.
    chmod(folder.path().c_str(), 0755);
    setup.userId = 65534;
  }
  struct Case {
    std::vector<std::string> args;
    std::string viewerMessage, reason;
  };
  const Case cases[] = {
      {{"locked"},
       " Source File locked.gif Not Found\n",
       "ravo: cannot read locked.gif: Permission denied\n"},
      // Refused as named, and not beside the program either: the first reason stays.
      {{"/locked.mrv", "pic"},
       "\n Morva File locked.mrv not found",
       "ravo: cannot read locked.mrv: Permission denied\n"},
      // A missing file needs no reason beyond the viewer's message.
      {{"missing"}, " Source File missing.gif Not Found\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--display=none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult run = runProgram(RAVO_BINARY, args, folder.path(), setup);
    if (run.exitCode == 127) GTEST_SKIP() << "cannot run the program as another user";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(afterBanner(run.out), c.viewerMessage);
    EXPECT_EQ(run.err, c.reason);
  }
}

TEST(Sources, TextThatCannotReachStandardOutputFailsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempFolder folder;
  RunSetup full;
  full.standardOutput = "/dev/full";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"--display=none"}, {"--display=none", "missing"}}) {
    SCOPED_TRACE(args[0]);
    const ProgramResult run = runProgram(RAVO_BINARY, args, folder.path(), full);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "ravo: writing to standard output failed: No space left on device\n");
  }
}

}  // namespace
}  // namespace ravo::test

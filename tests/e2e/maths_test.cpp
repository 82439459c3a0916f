// The program opens the maths library only for a run that takes a power, a root
// or a sine (a gamma other than 1.7 and 1.0, --fit-palette); such runs show
// what the viewer shows in process, where the library is linked as usual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "platform/console.h"
#include "support/gif_writer.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

// A small picture with smooth shading, 256 colours.
Bytes shadedGif() {
  const uint16_t w = 48, h = 24;
  Bytes colours(768), pixels(size_t{w} * h);
  for (int i = 0; i < 256; ++i) {
    // Red rises while blue falls; green climbs five times as fast and wraps, so entry 52 has green
    // 260 - 256 = 4.
    colours[3 * i] = static_cast<uint8_t>(i);
    colours[3 * i + 1] = static_cast<uint8_t>((i * 5) % 256);
    colours[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixels[size_t{w} * y + x] = static_cast<uint8_t>((x * 5 + y * 3) % 256);
  }
  return simpleGif(w, h, pixels, colours);
}

// The front end run in this process in folder dir, its console captured.
int runInProcess(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"ravo", "--display=none"});
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not be changed after this loop.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The working folder belongs to the whole process, so it is noted here and restored before
  // returning; otherwise later relative names would resolve in the test's folder.
  char before[4096];
  EXPECT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  std::string console;
  platform::captureConsole(&console);
  const int code = frontend::frontendMain(static_cast<int>(args.size()), argv.data());
  // Capture must end before console goes out of scope, as the platform was given its address. The
  // text itself is dropped.
  platform::captureConsole(nullptr);
  EXPECT_EQ(chdir(before), 0);
  return code;
}

TEST(MathsOnDemand, ScreensOfRunsThatTakeThePowerEqualTheViewersInProcess) {
  const TempFolder dir;
  dir.write("pic.gif", shadedGif());
  // Both runs find the same palette files in their working folder.
  for (const char* palette : {"RAVO.MRV", "URAVO.MRV"}) {
    dir.write(palette, readBytes(std::string(RAVO_BUILD_DIR) + "/" + palette));
  }
  // The empty list and "-u" alone stay at the default gammas; the others change a gamma or fit the
  // palette.
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"-a20"},
                                                       {"-a13", "-v22"},
                                                       {"-u"},
                                                       {"-u3", "-a25", "-v10"},
                                                       {"-e", "-v17"},
                                                       {"--fit-palette"},
                                                       {"--fit-palette", "-u"}};
  for (const std::vector<std::string>& options : cases) {
    std::string shown;
    for (const std::string& o : options) shown += o + " ";
    SCOPED_TRACE(shown);
    // Separate names keep the second run from overwriting the first one's screen.
    std::vector<std::string> program{"--save=program.png"}, here{"--save=here.png"};
    program.insert(program.end(), options.begin(), options.end());
    here.insert(here.end(), options.begin(), options.end());
    program.push_back("pic.gif");
    here.push_back("pic.gif");
    const ProgramResult run = runRavo(program, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(runInProcess(dir.path(), here), 0);
    const Bytes saved = readBytes(dir.file("program.png"));
    // Without this check, two empty results would compare as equal.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, readBytes(dir.file("here.png")));
  }
}

#if RAVO_MATHS_ON_DEMAND
// The dynamic loader names every object it maps (LD_DEBUG=files).
bool mapsTheMathsLibrary(const std::vector<std::string>& args, const std::string& dir) {
  // The loader writes its report to standard error, where the library's file name is then searched
  // for.
  const ProgramResult run =
      runProgram(RAVO_BINARY, args, dir, 60, {EnvironmentChange{"LD_DEBUG", "files"}});
  // A run that failed early might never reach the maths, and its missing library would then prove
  // nothing.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.err.find("libm.so") != std::string::npos;
}

TEST(MathsOnDemand, ARunAtTheDefaultGammasNeverMapsIt) {
  const TempFolder dir;
  dir.write("pic.gif", shadedGif());
  EXPECT_FALSE(mapsTheMathsLibrary({"--display=none", "pic.gif"}, dir.path()));
  EXPECT_FALSE(mapsTheMathsLibrary({"--display=none", "-u", "pic.gif"}, dir.path()));
  // A gamma of 1.0 differs from the default but still takes no power.
  EXPECT_FALSE(mapsTheMathsLibrary({"--display=none", "-a10", "pic.gif"}, dir.path()));
  EXPECT_FALSE(mapsTheMathsLibrary({"--display=none", "--save=out.png", "pic.gif"}, dir.path()));
  // The counter-check: a run that needs the power must show the library, which proves that the
  // search can find it.
  EXPECT_TRUE(mapsTheMathsLibrary({"--display=none", "-a20", "pic.gif"}, dir.path()));
}
#else
// Keeps the test's name in builds without on-demand loading, where it reports a skip.
TEST(MathsOnDemand, ARunAtTheDefaultGammasNeverMapsIt) {
  GTEST_SKIP() << "this build links the maths library as usual";
}
#endif

}  // namespace
}  // namespace ravo::test

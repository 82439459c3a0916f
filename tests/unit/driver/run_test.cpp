// The run sequence in process, watched through a screen that records what the
// emulated machine tells it: mode changes against the text printed so far, the
// tone, the key wait. Also the dither entries of uniform mode after a local table.
#include "driver/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/mode.h"
#include "driver/options.h"
#include "driver/rows.h"
#include "gif/gif_file.h"
#include "gif/header.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "render/weights.h"
#include "support/gif_bytes.h"
#include "support/gif_writer.h"
#include "support/morva_file.h"
#include "support/run_program.h"
#include "support/tiny_morva.h"

namespace ravo::driver {
namespace {

const std::string kBanner =
    "RAVO v2.01  16-colour GIF viewer for EGA/VGA screens\n"
    "Free software; report problems through the project's issue tracker\n\n";

// Records every event as text; a mode change also notes how much console text
// had been printed by then.
class RecordingScreen : public platform::Screen {
 public:
  explicit RecordingScreen(const std::string* console) : console_(console) {}
  void modeChanged(uint8_t biosMode, bool graphics, uint16_t, uint16_t) override {
    events.push_back("mode " + std::to_string(biosMode) + (graphics ? " graphics" : " text") +
                     " after " + std::to_string(console_->size()) + " chars");
  }
  void paletteChanged() override {}
  void rowsWritten(uint16_t first, uint16_t last) override { rowsDrawn += last - first + 1; }
  bool keyAvailable() override {
    events.push_back("poll");
    return ++polls > keyAfterPolls;
  }
  uint16_t readKey() override {
    events.push_back("read key");
    return 0x011B;
  }
  void toneOn(uint16_t hertz) override { events.push_back("tone " + std::to_string(hertz)); }
  void toneOff() override { events.push_back("tone off"); }

  std::vector<std::string> events;
  int keyAfterPolls = 0;  // polls that find no key before one is there
  int rowsDrawn = 0;      // screen rows reported written

 private:
  const std::string* console_;
  int polls = 0;
};

// Runs the viewer in this process with every module back at its start state,
// in a scratch folder that holds the tiny palette files.
class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch.write("RAVO.MRV", test::tinyDiffusionPalette());
    scratch.write("URAVO.MRV", test::tinyUniformPalette());
    scratch.write("pic.gif", test::gifWithTwoColours()
                                 .imageDescriptor(0, 0, 1, 1, 0x00)
                                 .bytes(test::kOnePixelImageData)
                                 .data());
    previousDir = std::filesystem::current_path();
  }
  void TearDown() override {
    platform::allowAllAllocations();
    platform::attachScreen(nullptr);
    platform::captureConsole(nullptr);
    std::filesystem::current_path(previousDir);
    resetViewer();
  }

  int run(platform::AdapterKind kind, std::vector<const char*> args) {
    resetViewer();
    platform::powerOn(kind);
    platform::attachScreen(&screen);
    std::filesystem::current_path(scratch.path());
    console.clear();
    platform::captureConsole(&console);
    args.insert(args.begin(), "ravo");
    const int code = runViewer(static_cast<int>(args.size()), args.data());
    platform::captureConsole(nullptr);
    platform::attachScreen(nullptr);
    return code;
  }

  // "mode N graphics|text after K chars" with K counted in the whole output.
  static std::string modeEvent(int biosMode, bool graphics, size_t chars) {
    return "mode " + std::to_string(biosMode) + (graphics ? " graphics" : " text") + " after " +
           std::to_string(chars) + " chars";
  }

  test::TempFolder scratch;
  std::filesystem::path previousDir;
  std::string console;
  RecordingScreen screen{&console};
};

TEST_F(RunTest, TestPatternSetsTheModeBeepsWaitsAndRestores) {
  EXPECT_EQ(run(platform::AdapterKind::vgaColour, {"-r200"}), 0);
  EXPECT_EQ(console, kBanner);
  const std::vector<std::string> expected = {
      modeEvent(0x12, true, kBanner.size()), "tone 1000", "tone off", "poll", "read key",
      modeEvent(3, false, kBanner.size()),
  };
  EXPECT_EQ(screen.events, expected);
  EXPECT_EQ(platform::biosMode(), 3);
}

TEST_F(RunTest, PictureSetsTheModeBeepsWaitsAndRestores) {
  screen.keyAfterPolls = 2;
  EXPECT_EQ(run(platform::AdapterKind::ega, {"pic"}), 0);
  EXPECT_EQ(console, kBanner);
  const std::vector<std::string> expected = {
      modeEvent(0x10, true, kBanner.size()),
      "tone 1000",
      "tone off",
      "poll",
      "poll",
      "poll",
      "read key",
      modeEvent(3, false, kBanner.size()),
  };
  EXPECT_EQ(screen.events, expected);
}

// A mode error after the mode selection has switched modes puts the text mode
// back before the message is printed; without such a switch nothing is restored.
TEST_F(RunTest, GraphicsModeErrorRestoresTheModeFirstWhenOneWasSet) {
  struct Case {
    platform::AdapterKind kind;
    std::vector<const char*> args;
    bool modeWasSet;
  };
  const std::vector<Case> cases = {
      {platform::AdapterKind::vgaMono, {"-r200"}, true},  // BIOS mode 12h, code 2 for request 3
      {platform::AdapterKind::vgaMono, {"pic"}, true},
      {platform::AdapterKind::vgaColour, {"-m14", "-g"}, true},
      {platform::AdapterKind::vgaColour, {"-m19", "pic"}, true},
      {platform::AdapterKind::none, {"-r200"}, false},
      {platform::AdapterKind::none, {"pic"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    screen.events.clear();
    EXPECT_EQ(run(c.kind, c.args), 1);
    EXPECT_EQ(console, kBanner + "\n Graphics Mode Error");
    std::vector<std::string> expected;
    if (c.modeWasSet) {
      expected = {modeEvent(0x12, true, kBanner.size()), modeEvent(3, false, kBanner.size())};
    }
    EXPECT_EQ(screen.events, expected);
    EXPECT_EQ(platform::biosMode(), 3);
  }
}

TEST_F(RunTest, FailuresBeforeTheModeSwitchLeaveTheScreenAlone) {
  scratch.write("text.gif", std::string("text"));
  for (const char* source : {"missing", "text"}) {
    SCOPED_TRACE(source);
    screen.events.clear();
    EXPECT_EQ(run(platform::AdapterKind::vgaColour, {source}), 1);
    EXPECT_TRUE(screen.events.empty());
  }
}

TEST(Beep, PausesThenSoundsAThousandHertz) {
  std::string console;
  RecordingScreen screen(&console);
  platform::attachScreen(&screen);
  beep();
  platform::attachScreen(nullptr);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"tone 1000", "tone off"}));
}

TEST(WaitKey, PollsUntilAKeyThenReadsIt) {
  std::string console;
  RecordingScreen screen(&console);
  screen.keyAfterPolls = 3;
  platform::attachScreen(&screen);
  waitKey();
  platform::attachScreen(nullptr);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"poll", "poll", "poll", "poll", "read key"}));
}

// In uniform mode the colours of a local table get new dither entries, and the
// indices beyond it the all-zero entry. Needs a palette file with simplex
// records: the one the build writes.
TEST_F(RunTest, LocalColourTableGetsItsOwnDitherEntries) {
  const std::string built = std::string(RAVO_BUILD_DIR) + "/URAVO.MRV";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  std::filesystem::copy_file(built, scratch.file("URAVO.MRV"),
                             std::filesystem::copy_options::overwrite_existing);

  // A global table of 8 greys, a local one of 4 other colours.
  test::GifBytes gif;
  gif.text("GIF89a").u16(1).u16(1).u8(0x82).u8(0).u8(0);
  for (int i = 0; i < 8; ++i) {
    const auto v = static_cast<uint8_t>(40 + 25 * i);
    gif.rgb(v, v, v);
  }
  gif.imageDescriptor(0, 0, 1, 1, 0x81)  // local table of 4 entries
      .rgb(200, 30, 30)
      .rgb(30, 200, 30)
      .rgb(30, 30, 200)
      .rgb(220, 220, 40)
      .bytes(test::kOnePixelImageData);
  scratch.write("local.gif", gif.data());

  // On no adapter the run ends at the mode switch, after the dither entries.
  EXPECT_EQ(run(platform::AdapterKind::none, {"-u2", "local"}), 1);
  EXPECT_EQ(console, kBanner + "\n Graphics Mode Error");
  std::vector<render::DitherEntry> afterRun;
  for (int16_t i = 0; i < 256; ++i) afterRun.push_back(render::ditherEntry(i));

  // The entries the local colours give on their own, at the same level.
  const uint8_t local[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
  render::clearDitherEntries();
  for (int16_t i = 0; i < 4; ++i) render::computeDitherEntry(i, local[i]);
  for (int16_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const render::DitherEntry& want = render::ditherEntry(i);
    EXPECT_EQ(std::memcmp(&afterRun[static_cast<size_t>(i)], &want, sizeof want), 0);
  }
  // The greys of the global table would have filled entries 4..7.
  const render::DitherEntry zero{};
  EXPECT_NE(std::memcmp(&afterRun[0], &zero, sizeof zero), 0);
}

// The lowest free file descriptor: the same before and after a run that closed
// every file it opened.
int lowestFreeDescriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

// Every heap block of a run, in the order the run takes them, and the end each
// one brings when it is the first that cannot be had. The palette file comes
// first (its lookup table, or its simplex records one by one), then the
// stream's buffer, the interlace rows (one per even image row) and the
// decoder's buffer. After the run, the modules' resets give back every block the
// run still held, and no file is left open.
TEST_F(RunTest, EveryHeapBlockThatCannotBeHadEndsTheRunAsItShould) {
  // Two simplex records; the run ends in the loader, before any is used.
  scratch.write("URAVO.MRV", test::uniformFile()
                                 .raw(test::StoredSimplexRecord{}.bytes())
                                 .raw(test::StoredSimplexRecord{}.bytes())
                                 .bytes());
  // A 1 x 4 interlaced image: rows 0 and 2 are stored.
  scratch.write("inter.gif", test::simpleGif(1, 4, {0, 1, 0, 1}, {0, 0, 0, 255, 255, 255},
                                             /*interlaced=*/true));
  const size_t banner = kBanner.size();
  const std::vector<std::string> textOnly;
  // The mode was set and is restored before the message.
  const std::vector<std::string> restoredFirst = {modeEvent(0x12, true, banner),
                                                  modeEvent(3, false, banner)};
  // The whole picture sequence: mode, beep, key wait, restore.
  const std::vector<std::string> wholeRun = {
      modeEvent(0x12, true, banner), "tone 1000", "tone off", "poll", "read key",
      modeEvent(3, false, banner)};
  struct Case {
    const char* what;
    std::vector<const char*> args;
    int successes;  // allocations that succeed before the first that fails; -1 none fails
    std::string output;
    int exitCode;
    std::vector<std::string> events;
    int rowsDrawn;
  };
  const Case cases[] = {
      {"nothing fails", {"inter"}, -1, "", 0, wholeRun, 4},
      {"lookup table", {"pic"}, 0, "\n Not Enough Memory for Color LookUp Table", 1, textOnly, 0},
      {"first simplex record", {"-u", "pic"}, 0, "\n Out of Memory", 1, textOnly, 0},
      {"second simplex record", {"-u", "pic"}, 1, "\n Out of Memory", 1, textOnly, 0},
      {"stream buffer", {"pic"}, 1, "Out of Memory, Aborting", 1, textOnly, 0},
      {"first interlace row", {"inter"}, 2, "\n Out of Memory, Aborting", 1, restoredFirst, 0},
      {"second interlace row", {"inter"}, 3, "\n Out of Memory, Aborting", 1, restoredFirst, 0},
      // The decoder draws nothing; the run goes on as after any decoding.
      {"decoder buffer, interlaced", {"inter"}, 4, "", 0, wholeRun, 0},
      {"decoder buffer", {"pic"}, 2, "", 0, wholeRun, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen.events.clear();
    screen.rowsDrawn = 0;
    resetViewer();
    const int descriptor = lowestFreeDescriptor();
    const int blocksBefore = platform::heapBlocksInUse();
    if (c.successes >= 0) platform::failAllocationsAfter(c.successes);
    EXPECT_EQ(run(platform::AdapterKind::vgaColour, c.args), c.exitCode);
    platform::allowAllAllocations();
    EXPECT_EQ(console, kBanner + c.output);
    EXPECT_EQ(screen.events, c.events);
    EXPECT_EQ(screen.rowsDrawn, c.rowsDrawn);
    EXPECT_EQ(platform::biosMode(), 3);
    EXPECT_EQ(lowestFreeDescriptor(), descriptor) << "a file was left open";
    resetViewer();
    EXPECT_EQ(platform::heapBlocksInUse(), blocksBefore);
  }
}

}  // namespace
}  // namespace ravo::driver

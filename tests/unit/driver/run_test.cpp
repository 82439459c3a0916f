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
#include "driver/gif_file.h"
#include "driver/options.h"
#include "gif/header.h"
#include "gif/rows.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "render/weights.h"
#include "support/gif_bytes.h"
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
  void rowsWritten(uint16_t, uint16_t) override {}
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
    platform::attachScreen(nullptr);
    platform::captureConsole(nullptr);
    std::filesystem::current_path(previousDir);
    closeGifFile();
  }

  int run(platform::AdapterKind kind, std::vector<const char*> args) {
    resetOptions();
    gif::resetGifHeader();
    gif::resetRowDispatch();
    palette::resetPalette();
    display::resetVideoMode();
    render::clearDitherEntries();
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

}  // namespace
}  // namespace ravo::driver

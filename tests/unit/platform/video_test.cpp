// The emulated adapter: graphics controller, BIOS services, palette, DAC, and
// what an attached screen hears.
#include "platform/video.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/devices.h"
#include "platform/screen.h"

namespace ravo::platform {
namespace {

using Planes = std::array<uint8_t, 4>;

void out(uint8_t index, uint8_t value) {
  portOutWord(0x3CE, static_cast<uint16_t>(value << 8 | index));
}

void setMode(uint8_t mode) {
  BiosRegisters regs;
  regs.ax = mode;
  videoBios(regs);
}

// Puts planes[k] into plane k at offset, using only the graphics controller: one
// Set/Reset write per bit through a one-bit mask.
void fillByte(uint16_t offset, Planes planes) {
  out(1, 0x0F);
  out(3, 0x00);
  for (int bit = 0; bit < 8; ++bit) {
    uint8_t colour = 0;
    for (int k = 0; k < 4; ++k) colour |= ((planes[k] >> bit) & 1) << k;
    out(0, colour);
    out(8, static_cast<uint8_t>(1 << bit));
    videoWrite(offset, videoRead(offset));
  }
  out(0, 0);
  out(1, 0);
  out(8, 0xFF);
}

Planes planesAt(uint16_t offset) {
  return {planeByte(0, offset), planeByte(1, offset), planeByte(2, offset), planeByte(3, offset)};
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attachScreen(nullptr);
    powerOn(AdapterKind::vgaColour);
  }
  void TearDown() override { attachScreen(nullptr); }
};

TEST_F(VideoTest, ReadLoadsAllFourLatchesAndReturnsTheReadMapPlane) {
  setMode(0x12);
  fillByte(100, {0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(videoRead(100), 0x12);  // read map 0 after the mode set
  for (int k = 0; k < 4; ++k) EXPECT_EQ(latch(k), (Planes{0x12, 0x34, 0x56, 0x78}[k])) << k;
  out(4, 2);
  EXPECT_EQ(videoRead(100), 0x56);
  // The latches follow the last read, not the last write.
  fillByte(101, {1, 2, 3, 4});
  videoRead(100);
  EXPECT_EQ(latch(3), 0x78);
}

TEST_F(VideoTest, WriteModeZeroCombinesDataSetResetFunctionAndBitMask) {
  struct Case {
    const char* what;
    uint8_t enable, setReset, rotate, mask, cpu;
    Planes expected;  // latches are {F0h, 0Fh, 55h, AAh} in every case
  };
  const Case cases[] = {
      {"CPU byte to every plane", 0x00, 0x0F, 0x00, 0xFF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"Set/Reset to every plane", 0x0F, 0x05, 0x00, 0xFF, 0x00, {0xFF, 0x00, 0xFF, 0x00}},
      {"Set/Reset in planes 0 and 1 only", 0x03, 0x01, 0x00, 0xFF, 0x3C, {0xFF, 0x00, 0x3C, 0x3C}},
      {"bit mask keeps latched bits", 0x0F, 0x0F, 0x00, 0x81, 0x00, {0xF1, 0x8F, 0xD5, 0xAB}},
      {"rotate right by 4", 0x00, 0x00, 0x04, 0xFF, 0x0F, {0xF0, 0xF0, 0xF0, 0xF0}},
      {"rotate right by 1", 0x00, 0x00, 0x01, 0xFF, 0x01, {0x80, 0x80, 0x80, 0x80}},
      {"AND with latches", 0x00, 0x00, 0x08, 0xFF, 0x3C, {0x30, 0x0C, 0x14, 0x28}},
      {"OR with latches", 0x00, 0x00, 0x10, 0xFF, 0x3C, {0xFC, 0x3F, 0x7D, 0xBE}},
      {"XOR with latches", 0x00, 0x00, 0x18, 0xFF, 0x3C, {0xCC, 0x33, 0x69, 0x96}},
      {"Set/Reset XOR latches under a mask",
       0x0F,
       0x03,
       0x18,
       0x0F,
       0x00,
       {0xFF, 0x00, 0x55, 0xAA}},
  };
  setMode(0x12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fillByte(7, {0xF0, 0x0F, 0x55, 0xAA});
    fillByte(8, {0x11, 0x22, 0x33, 0x44});
    videoRead(7);
    out(1, c.enable);
    out(0, c.setReset);
    out(3, c.rotate);
    out(8, c.mask);
    videoWrite(7, c.cpu);
    EXPECT_EQ(planesAt(7), c.expected);
    EXPECT_EQ(planesAt(8), (Planes{0x11, 0x22, 0x33, 0x44}));  // the neighbour is untouched
  }
}

// A change of function in the middle of a row: writes to the row already
// written must combine with the latches again, and go back to Set/Reset alone
// when the function is replace once more.
TEST_F(VideoTest, FunctionChangesTakeEffectWithinAWrittenRow) {
  setMode(0x12);
  out(1, 0x0F);  // every plane takes Set/Reset
  out(3, 0x00);  // replace
  out(0, 0x0F);  // colour 15
  out(8, 0xFF);
  videoWrite(0, videoRead(0));
  EXPECT_EQ(planesAt(0), (Planes{0xFF, 0xFF, 0xFF, 0xFF}));
  out(3, 0x18);  // XOR: Set/Reset FFh XOR latches FFh gives 0
  videoWrite(0, videoRead(0));
  EXPECT_EQ(planesAt(0), (Planes{0x00, 0x00, 0x00, 0x00}));
  out(3, 0x00);  // replace again
  out(0, 0x05);
  videoWrite(1, videoRead(1));
  EXPECT_EQ(planesAt(1), (Planes{0xFF, 0x00, 0xFF, 0x00}));
}

TEST_F(VideoTest, RegistersKeepTheirWidths) {
  out(0, 0x1F);  // Set/Reset keeps 4 bits
  out(1, 0xF3);  // Enable Set/Reset keeps 4 bits
  out(3, 0xFF);  // rotate 3 bits, function 2 bits
  out(8, 0x5A);
  EXPECT_EQ(graphicsRegister(0), 0x0F);
  EXPECT_EQ(graphicsRegister(1), 0x03);
  EXPECT_EQ(graphicsRegister(3), 0x1F);
  EXPECT_EQ(graphicsRegister(8), 0x5A);
  portOutWord(0x3C4, 0x0F02);  // another port: ignored
  EXPECT_EQ(graphicsRegister(2), 0x00);
}

TEST_F(VideoTest, ModeSetGivesGeometryAndClearsPlanesAndRegisters) {
  struct Case {
    uint8_t mode;
    bool graphics;
    uint16_t width, height, bytesPerLine, columns;
  };
  for (Case c : {Case{0x10, true, 640, 350, 80, 80}, Case{0x12, true, 640, 480, 80, 80},
                 Case{0x14, true, 800, 600, 100, 100}, Case{0x6A, true, 800, 600, 100, 100},
                 Case{0xFF, true, 800, 600, 100, 100}, Case{0x03, false, 0, 0, 0, 80},
                 Case{0x13, false, 0, 0, 0, 80}}) {
    SCOPED_TRACE(c.mode);
    setMode(0x12);
    fillByte(1234, {1, 2, 3, 4});
    out(1, 0x0F);
    out(8, 0x0F);
    setMode(c.mode);
    EXPECT_EQ(biosMode(), c.mode);
    EXPECT_EQ(graphicsModeActive(), c.graphics);
    EXPECT_EQ(modeWidth(), c.width);
    EXPECT_EQ(modeHeight(), c.height);
    EXPECT_EQ(modeBytesPerLine(), c.bytesPerLine);
    EXPECT_EQ(planesAt(1234), (Planes{0, 0, 0, 0}));
    EXPECT_EQ(graphicsRegister(1), 0x00);
    EXPECT_EQ(graphicsRegister(8), 0xFF);
    BiosRegisters regs;
    regs.ax = 0x0F00;
    regs.bx = 0x1234;
    videoBios(regs);
    EXPECT_EQ(regs.ax, c.columns << 8 | c.mode);  // AH = columns, AL = mode
    EXPECT_EQ(regs.bx, 0x0034);                   // BH = page 0
  }
}

TEST_F(VideoTest, PowerOnIsTextModeThree) {
  setMode(0x12);
  powerOn(AdapterKind::ega);
  EXPECT_EQ(adapterKind(), AdapterKind::ega);
  EXPECT_EQ(biosMode(), 3);
  EXPECT_FALSE(graphicsModeActive());
}

TEST_F(VideoTest, AdapterKindsAnswerTheDetectionServices) {
  struct Case {
    AdapterKind kind;
    uint16_t combinationAx, combinationBl;  // after AX = 1A00h
    uint8_t egaBl;                          // BL after AH = 12h, BL = 10h
  };
  for (Case c :
       {Case{AdapterKind::vgaColour, 0x001A, 0x08, 0x03},
        Case{AdapterKind::vgaMono, 0x001A, 0x07, 0x03}, Case{AdapterKind::ega, 0x1A00, 0x00, 0x03},
        Case{AdapterKind::none, 0x1A00, 0x00, 0x10}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    powerOn(c.kind);
    BiosRegisters combination;
    combination.ax = 0x1A00;
    videoBios(combination);
    EXPECT_EQ(combination.ax, c.combinationAx);
    EXPECT_EQ(combination.bx & 0xFF, c.combinationBl);
    BiosRegisters ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    videoBios(ega);
    EXPECT_EQ(ega.bx & 0xFF, c.egaBl);
  }
}

TEST_F(VideoTest, PaletteServicesLoadRegistersAndDacBlocks) {
  uint8_t regs[17];
  for (int i = 0; i < 17; ++i) regs[i] = static_cast<uint8_t>(0xC0 + i);  // top bits dropped
  BiosRegisters all;
  all.ax = 0x1002;
  all.esdx = regs;
  videoBios(all);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(paletteRegister(i), i) << i;

  const uint8_t rgb[6] = {1, 2, 3, 63, 64, 0xFF};  // levels keep 6 bits
  BiosRegisters block;
  block.ax = 0x1012;
  block.bx = 254;
  block.cx = 2;
  block.esdx = rgb;
  videoBios(block);
  EXPECT_EQ(dacEntry(254)[0], 1);
  EXPECT_EQ(dacEntry(254)[2], 3);
  EXPECT_EQ(dacEntry(255)[0], 63);
  EXPECT_EQ(dacEntry(255)[1], 0);
  EXPECT_EQ(dacEntry(255)[2], 63);
  EXPECT_EQ(dacEntry(253)[0], dacEntry(253)[1]);  // the entry before is the default grey

  powerOn(AdapterKind::ega);  // an EGA has no DAC
  const uint8_t before = dacEntry(0)[0];
  block.bx = 0;
  videoBios(block);
  EXPECT_EQ(dacEntry(0)[0], before);
}

TEST_F(VideoTest, DisplayedColourFromEgaBitsOrFromTheDac) {
  struct Case {
    uint8_t mode, reg, dacLevel;
    Rgb expected;
  };
  const Case cases[] = {
      {0x10, 0x14, 0, {170, 85, 0}},  // red high, green low: brown
      {0x10, 0x3F, 0, {255, 255, 255}},  {0x10, 0x07, 0, {170, 170, 170}},
      {0x10, 0x38, 0, {85, 85, 85}},     {0x10, 0x09, 0, {0, 0, 255}},
      {0x12, 0x05, 63, {255, 255, 255}}, {0x12, 0x05, 32, {130, 130, 130}},
      {0x12, 0x05, 1, {4, 4, 4}},        {0x14, 0x3F, 16, {65, 65, 65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " reg " << int{c.reg});
    setMode(c.mode);
    uint8_t regs[17] = {};
    regs[3] = c.reg;
    BiosRegisters all;
    all.ax = 0x1002;
    all.esdx = regs;
    videoBios(all);
    const uint8_t rgb[3] = {c.dacLevel, c.dacLevel, c.dacLevel};
    BiosRegisters block;
    block.ax = 0x1012;
    block.bx = c.reg;
    block.cx = 1;
    block.esdx = rgb;
    videoBios(block);
    const Rgb shown = displayedColour(3);
    EXPECT_EQ(shown.r, c.expected.r);
    EXPECT_EQ(shown.g, c.expected.g);
    EXPECT_EQ(shown.b, c.expected.b);
  }
}

TEST_F(VideoTest, DefaultPaletteShowsTheSixteenEgaColoursInEveryMode) {
  const Rgb ega[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                       {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                       {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                       {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (uint8_t mode : {0x10, 0x12, 0x14}) {
    setMode(mode);
    for (uint8_t i = 0; i < 16; ++i) {
      const Rgb shown = displayedColour(i);
      EXPECT_EQ((std::array<int, 3>{shown.r, shown.g, shown.b}),
                (std::array<int, 3>{ega[i].r, ega[i].g, ega[i].b}))
          << "mode " << int{mode} << " index " << int{i};
    }
  }
}

TEST_F(VideoTest, PixelIndexReadsBitSevenFirst) {
  setMode(0x12);
  fillByte(80 + 2, {0x80, 0x80, 0x00, 0x80});  // row 1, pixels 16..23: pixel 16 = 1011b
  EXPECT_EQ(pixelIndex(16, 1), 11);
  EXPECT_EQ(pixelIndex(17, 1), 0);
  EXPECT_EQ(planeByte(3, 82), 0x80);
}

// Records what the machine tells its screen.
class RecordingScreen : public Screen {
 public:
  struct Rows {
    uint16_t first, last;
    bool operator==(const Rows&) const = default;
  };
  std::vector<uint8_t> modes;
  int paletteChanges = 0;
  std::vector<Rows> rows;
  int polls = 0;
  bool keyReady = false;
  std::vector<int> tones;  // hertz for on, 0 for off

  void modeChanged(uint8_t mode, bool, uint16_t, uint16_t) override { modes.push_back(mode); }
  void paletteChanged() override { ++paletteChanges; }
  void rowsWritten(uint16_t first, uint16_t last) override { rows.push_back({first, last}); }
  bool keyAvailable() override { return ++polls, keyReady; }
  uint16_t readKey() override { return 0x011B; }
  void toneOn(uint16_t hertz) override { tones.push_back(hertz); }
  void toneOff() override { tones.push_back(0); }
};

// One pixel at (x, y) in colour 15 the way drawing code writes it.
void drawPixel(uint16_t x, uint16_t y) {
  out(0, 15);
  out(8, static_cast<uint8_t>(0x80 >> (x % 8)));
  const uint16_t offset = static_cast<uint16_t>(y * modeBytesPerLine() + x / 8);
  videoWrite(offset, videoRead(offset));
}

TEST_F(VideoTest, ScreenHearsEachWrittenRowOnceAndOnlyAtRowChanges) {
  RecordingScreen screen;
  attachScreen(&screen);
  setMode(0x12);
  EXPECT_EQ(screen.modes, std::vector<uint8_t>{0x12});
  out(1, 0x0F);
  for (uint16_t y = 10; y < 13; ++y) {
    for (uint16_t x = 0; x < 640; ++x) drawPixel(x, y);
  }
  // Rows 10 and 11 are reported when the next row starts; row 12 is still pending.
  EXPECT_EQ(screen.rows, (std::vector<RecordingScreen::Rows>{{10, 10}, {11, 11}}));
  out(8, 0xFF);  // drawing done: the last row follows
  EXPECT_EQ(screen.rows.back(), (RecordingScreen::Rows{12, 12}));
  EXPECT_EQ(screen.rows.size(), 3u);

  drawPixel(5, 200);
  EXPECT_EQ(screen.rows.size(), 3u);
  keyAvailable();  // a key poll shows what was drawn before it
  EXPECT_EQ(screen.rows.back(), (RecordingScreen::Rows{200, 200}));
  drawPixel(5, 479 + 1);  // memory below the screen is not reported
  keyAvailable();
  EXPECT_EQ(screen.rows.size(), 4u);

  const uint8_t regs[17] = {};
  BiosRegisters all;
  all.ax = 0x1002;
  all.esdx = regs;
  videoBios(all);
  EXPECT_EQ(screen.paletteChanges, 1);
  setMode(0x03);
  EXPECT_EQ(screen.modes, (std::vector<uint8_t>{0x12, 0x03}));
}

// What a screen sees of writeSetResetPixels: each report with the reported row's
// bytes as they are at that moment, and at the end the planes, Set/Reset, Bit
// Mask and latches. Run the pixels one by one (register writes, read, write) or
// all at once from the same start; both must see the same.
struct SeenState {
  std::vector<std::pair<uint16_t, uint32_t>> reports;  // row, hash of its bytes then
  std::vector<uint8_t> planes;
  uint8_t setReset = 0, bitMask = 0;
  Planes latches{};
  bool operator==(const SeenState&) const = default;
};

class HashingScreen : public RecordingScreen {
 public:
  std::vector<std::pair<uint16_t, uint32_t>> reports;
  void rowsWritten(uint16_t first, uint16_t) override {
    uint32_t hash = 2166136261u;
    const uint32_t begin = uint32_t{first} * modeBytesPerLine();
    for (int k = 0; k < 4; ++k) {
      for (uint32_t o = begin; o < begin + modeBytesPerLine(); ++o) {
        hash = (hash ^ planeByte(k, static_cast<uint16_t>(o))) * 16777619u;
      }
    }
    reports.emplace_back(first, hash);
  }
};

struct PixelRun {
  uint8_t mode;
  uint8_t function;  // Data Rotate / Function Select while the pixels are written
  uint16_t offset;
  uint8_t mask;
  uint16_t count;
};

SeenState writeRun(const PixelRun& run, const std::vector<uint8_t>& indices, bool oneByOne) {
  powerOn(AdapterKind::vgaColour);
  setMode(run.mode);
  // Every byte different in every plane, from before the run to past its end.
  for (uint32_t i = 0; i < 300; ++i) {
    const uint16_t o = static_cast<uint16_t>(run.offset - 40 + i);
    fillByte(o, {static_cast<uint8_t>(o * 7), static_cast<uint8_t>(o * 13 + 1),
                 static_cast<uint8_t>(o ^ 0x5A), static_cast<uint8_t>(o >> 3)});
  }
  HashingScreen screen;
  attachScreen(&screen);
  out(1, 0x0F);
  out(3, run.function);
  if (oneByOne) {
    uint16_t offset = run.offset;
    uint8_t mask = run.mask;
    for (uint16_t k = 0; k < run.count; ++k) {
      out(0, indices[k]);
      out(8, mask);
      videoWrite(offset, videoRead(offset));
      mask = static_cast<uint8_t>(mask >> 1);
      if (mask == 0) mask = 0x80, offset = static_cast<uint16_t>(offset + 1);
    }
  } else {
    writeSetResetPixels(run.offset, run.mask, indices.data(), run.count);
  }
  SeenState seen;
  seen.setReset = graphicsRegister(0);
  seen.bitMask = graphicsRegister(8);
  for (int k = 0; k < 4; ++k) seen.latches[k] = latch(k);
  out(8, 0xFF);  // drawing done: the last row is reported
  seen.reports = screen.reports;
  for (int k = 0; k < 4; ++k) {
    for (uint32_t o = 0; o < 65536; ++o)
      seen.planes.push_back(planeByte(k, static_cast<uint16_t>(o)));
  }
  attachScreen(nullptr);
  return seen;
}

TEST_F(VideoTest, PixelsWrittenAtOnceLeaveWhatTheyLeaveOneByOne) {
  const PixelRun runs[] = {
      {0x12, 0x00, 800, 0x80, 640},   // a whole row from its first byte
      {0x12, 0x00, 809, 0x10, 1},     // one pixel inside a byte
      {0x12, 0x00, 809, 0x02, 7},     // one byte's end and the next's start
      {0x12, 0x00, 879, 0x04, 30},    // past the row's end into the next row
      {0x14, 0x00, 59999, 0x01, 20},  // the last row of 800 x 600 and below it
      {0x12, 0x00, 65534, 0x08, 40},  // the offset wraps at 64 KB
      {0x12, 0x18, 1000, 0x20, 50},   // XOR: Set/Reset alone no longer decides
      {0x03, 0x00, 100, 0x80, 16},    // text mode: no rows are reported
  };
  std::vector<uint8_t> indices(640);
  for (size_t k = 0; k < indices.size(); ++k) {
    indices[k] = static_cast<uint8_t>((k * 11 + k / 5) ^ (k % 3 == 0 ? 0xF0 : 0));
  }
  for (const PixelRun& run : runs) {
    SCOPED_TRACE(testing::Message() << "offset " << run.offset << " count " << run.count);
    EXPECT_TRUE(writeRun(run, indices, false) == writeRun(run, indices, true));
  }
}

TEST_F(VideoTest, KeyboardAndSpeakerGoToTheScreen) {
  EXPECT_TRUE(keyAvailable());  // no screen: a key is always there
  speakerOn(1000);              // and the speaker is silent
  speakerOff();
  RecordingScreen screen;
  attachScreen(&screen);
  EXPECT_FALSE(keyAvailable());
  screen.keyReady = true;
  EXPECT_TRUE(keyAvailable());
  EXPECT_EQ(readKey(), 0x011B);
  speakerOn(1000);
  speakerOff();
  EXPECT_EQ(screen.tones, (std::vector<int>{1000, 0}));
  EXPECT_EQ(screen.polls, 2);
}

}  // namespace
}  // namespace ravo::platform

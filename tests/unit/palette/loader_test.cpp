// The palette-file loader: the search for the file, every refusal in its order,
// the colour tables, the lookup-table decoder and the simplex records.
#include "palette/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/options.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "support/morva_file.h"
#include "support/run_program.h"

namespace ravo::palette {
namespace {

using test::diffusionFile;
using test::MorvaFile;
using test::StoredSimplexRecord;
using test::TempFolder;
using test::uniformFile;

constexpr uint8_t kDefaultEga[17] = {0x00, 0x09, 0x12, 0x1B, 0x24, 0x2D, 0x36, 0x3F, 0x03,
                                     0x27, 0x05, 0x17, 0x06, 0x0F, 0x07, 0x38, 0x00};

// The lowest free file descriptor: the same before and after a load when the
// loader closed what it opened.
int lowestFreeDescriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

std::string withName(std::string format, const std::string& name) {
  const size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPalette();
    resetOptions();
    output_.clear();
    platform::captureConsole(&output_);
  }
  void TearDown() override {
    platform::allowAllAllocations();
    platform::captureConsole(nullptr);
    resetPalette();
    resetOptions();
  }

  // Uniform mode, as the -u option sets it.
  void setUniformMode() {
    const char* argv[] = {"ravo", "-u"};
    driver::parseOptions(2, argv);
    ASSERT_EQ(viewerOptions().uniformMode, 1);
  }

  // Writes the file as name in the scratch folder and loads it from there; the
  // program sits in another folder that holds no palette file.
  int16_t load(const std::vector<uint8_t>& bytes, const std::string& name = "P.MRV") {
    dir_.write(name, bytes);
    path_ = dir_.file(name);
    return loadPaletteFile(dir_.file("bin/ravo").c_str(), path_.c_str());
  }
  int16_t load(const MorvaFile& file) { return load(file.bytes()); }

  TempFolder dir_;
  std::string path_;
  std::string output_;
};

// A complete error-diffusion file whose table is all zero (palette index 0).
MorvaFile zeroTableFile() {
  return diffusionFile().run(65536, 0);
}

// Entries first..15 hold the built-in default palette with luminance 0, and the
// border register is 0.
void expectDefaultColourTables(int first = 0) {
  for (int i = first; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(paletteColours()[i].r, test::kDefaultPaletteBytes[i][0]);
    EXPECT_EQ(paletteColours()[i].g, test::kDefaultPaletteBytes[i][1]);
    EXPECT_EQ(paletteColours()[i].b, test::kDefaultPaletteBytes[i][2]);
    EXPECT_EQ(paletteLuminance()[i], 0);
    EXPECT_EQ(egaPaletteRegisters()[i], kDefaultEga[i]);
  }
  EXPECT_EQ(egaPaletteRegisters()[16], kDefaultEga[16]);
}

TEST_F(Loader, ProgramStartStateIsTheDefaultPalette) {
  expectDefaultColourTables();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kDefaultPalette[i].r, test::kDefaultPaletteBytes[i][0]);
    EXPECT_EQ(kDefaultPalette[i].g, test::kDefaultPaletteBytes[i][1]);
    EXPECT_EQ(kDefaultPalette[i].b, test::kDefaultPaletteBytes[i][2]);
  }
  EXPECT_EQ(colourLookupTable(), nullptr);
  EXPECT_EQ(simplexRecordCount(), 0);
}

// Each refused file gives the first failing check's message and result, closes
// the file and leaves the colour tables as they were.
TEST_F(Loader, RefusesBadFilesWithTheFirstFailingChecksMessage) {
  const std::string notMorva = "\n %s Not a Morva File";
  const std::string wrongMode = "\n Wrong Dither Mode";
  const std::string uncompressed = "\n Only Compressed Morva files supported";
  auto header = [](std::string magic, uint8_t count, uint8_t compression, uint8_t ditherMode) {
    MorvaFile f = ditherMode == 1 ? uniformFile() : diffusionFile();
    f.magic = magic;
    f.colourCountMinusOne = count;
    f.compression = compression;
    f.ditherMode = ditherMode;
    return f.run(65536, 0).bytes();
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(length);
    return bytes;
  };
  const std::vector<uint8_t> good = zeroTableFile().bytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool uniform;
    std::string message;
  };
  const Case cases[] = {
      {"magic differs in its last byte", header("MORVB", 15, 1, 0), false, notMorva},
      {"magic in lower case", header("morva", 15, 1, 0), false, notMorva},
      {"empty file", {}, false, notMorva},
      {"file shorter than the magic", {'M', 'O', 'R', 'V'}, false, notMorva},
      {"bad magic reported before a bad count", header("MORVX", 16, 0, 2), false, notMorva},
      {"17 colours", header("MORVA", 16, 1, 0), false, "\n 16 Colors max, found 17"},
      {"256 colours", header("MORVA", 255, 1, 0), false, "\n 16 Colors max, found 256"},
      {"count reported before compression", header("MORVA", 16, 0, 0), false,
       "\n 16 Colors max, found 17"},
      {"uncompressed table", header("MORVA", 15, 0, 0), false, uncompressed},
      {"compression 2", header("MORVA", 15, 2, 0), false, uncompressed},
      {"uncompressed table given -u: compression first", header("MORVA", 15, 0, 0), true,
       uncompressed},
      {"uniform file without -u", header("MORVA", 15, 1, 1), false, wrongMode},
      {"diffusion file with -u", header("MORVA", 15, 1, 0), true, wrongMode},
      {"dither mode 2", header("MORVA", 15, 1, 2), false, wrongMode},
      {"dither mode 2 with -u", header("MORVA", 15, 1, 2), true, wrongMode},
      {"dither mode 80h with -u", header("MORVA", 15, 1, 0x80), true, wrongMode},
      {"dither mode FFh with -u", header("MORVA", 15, 1, 0xFF), true, wrongMode},
      {"dither mode 80h", header("MORVA", 15, 1, 0x80), false, wrongMode},
      // A file that ends inside its header or its colours.
      {"ends after the magic", cut(good, 5), false, notMorva},
      {"ends after the ignored bytes", cut(good, 7), false, notMorva},
      {"ends after the colour count", cut(good, 8), false, notMorva},
      {"ends after the compression byte", cut(good, 9), false, notMorva},
      {"ends inside the dither-mode block", cut(good, 12), false, notMorva},
      {"ends after the header", cut(good, 16), false, notMorva},
      {"ends inside the last colour", cut(good, 16 + 47), false, notMorva},
      {"ends after the first colour of 16", cut(good, 16 + 3), false, notMorva},
      {"ends after a count of 17: the count is read", cut(header("MORVA", 16, 1, 0), 8), false,
       "\n 16 Colors max, found 17"},
      {"ends after a complete header of the wrong mode", cut(header("MORVA", 15, 1, 1), 16), false,
       wrongMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.uniform) setUniformMode();
    const int descriptor = lowestFreeDescriptor();
    EXPECT_EQ(load(c.bytes), kPaletteRefused);
    EXPECT_EQ(output_, withName(c.message, path_));
    EXPECT_EQ(lowestFreeDescriptor(), descriptor) << "the file was left open";
    expectDefaultColourTables();
    EXPECT_EQ(colourLookupTable(), nullptr);
  }
}

TEST_F(Loader, TableDataThatEndsEarlyFailsWithLoadError) {
  struct Case {
    const char* what;
    MorvaFile file;
  };
  const Case cases[] = {
      {"no run pairs at all", diffusionFile()},
      {"one byte short", diffusionFile().run(65535, 0)},
      {"one byte short, then half a pair", diffusionFile().run(65535, 0).raw({1})},
      {"one block short", diffusionFile().run(65536 - 32, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const int descriptor = lowestFreeDescriptor();
    EXPECT_EQ(load(c.file), kPaletteTableTooShort);
    EXPECT_EQ(output_, "\n LookUp Table Load Error");
    EXPECT_EQ(lowestFreeDescriptor(), descriptor) << "the file was left open";
  }
}

// The lookup table, or any simplex record, that cannot be allocated: the
// message, -2, the file closed. Records loaded before the failing one stay
// until the palette is reset, which gives every block back.
TEST_F(Loader, NoMemoryForTheTableOrARecordFailsWithMinusTwo) {
  MorvaFile threeRecords = uniformFile();
  for (int k = 0; k < 3; ++k) threeRecords.raw(StoredSimplexRecord{}.bytes());
  struct Case {
    const char* what;
    MorvaFile file;
    bool uniform;
    int successes;  // allocations that succeed before the first that fails
    std::string message;
    int16_t recordsKept;
  };
  const Case cases[] = {
      {"lookup table", zeroTableFile(), false, 0, "\n Not Enough Memory for Color LookUp Table", 0},
      {"first record", threeRecords, true, 0, "\n Out of Memory", 0},
      {"last record", threeRecords, true, 2, "\n Out of Memory", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.uniform) setUniformMode();
    const int descriptor = lowestFreeDescriptor();
    const int blocksBefore = platform::heapBlocksInUse();
    platform::failAllocationsAfter(c.successes);
    EXPECT_EQ(load(c.file), kPaletteOutOfMemory);
    platform::allowAllAllocations();
    EXPECT_EQ(output_, c.message);
    EXPECT_EQ(lowestFreeDescriptor(), descriptor) << "the file was left open";
    EXPECT_EQ(colourLookupTable(), nullptr);
    EXPECT_EQ(simplexRecordCount(), c.recordsKept);
    resetPalette();
    EXPECT_EQ(platform::heapBlocksInUse(), blocksBefore);
  }
}

TEST_F(Loader, MissingFileOrDirectoryIsNotFound) {
  dir_.makeDir("D.MRV");
  dir_.makeDir("bin/D.MRV");
  struct Case {
    std::string name;
  };
  for (const Case& c : {Case{dir_.file("none/P.MRV")}, Case{"ravo-no-such-folder/P.MRV"},
                        Case{dir_.file("D.MRV")}, Case{"ravo-no-such-folder/D.MRV"}}) {
    SCOPED_TRACE(c.name);
    output_.clear();
    EXPECT_EQ(loadPaletteFile(dir_.file("bin/ravo").c_str(), c.name.c_str()), kPaletteNotFound);
    EXPECT_EQ(output_, "\n Morva File " + c.name + " not found");
  }
}

TEST_F(Loader, FindsTheFileByItsNameFirstThenInTheProgramsFolder) {
  // The same file name in two places, told apart by their first colour.
  dir_.makeDir("bin");
  dir_.makeDir("data");
  MorvaFile inProgramFolder = zeroTableFile();
  inProgramFolder.colours[0] = 11;
  MorvaFile byName = zeroTableFile();
  byName.colours[0] = 22;
  dir_.write("bin/P.MRV", inProgramFolder.bytes());
  dir_.write("data/P.MRV", byName.bytes());
  const std::string program = dir_.file("bin/ravo");
  struct Case {
    std::string name;
    int16_t firstRed;
  };
  for (const Case& c : {Case{dir_.file("data/P.MRV"), 22},
                        // A folder that does not exist: its part of the name is dropped.
                        Case{dir_.file("none/P.MRV"), 11}, Case{"ravo-no-such-folder/P.MRV", 11},
                        // No folder at all, and not in the working folder.
                        Case{"P.MRV", 11}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(loadPaletteFile(program.c_str(), c.name.c_str()), kPaletteLoaded);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(paletteColours()[0].r, c.firstRed);
  }
}

TEST_F(Loader, TheInstalledDataFolderIsLookedInLast) {
  // An installed tree: PREFIX/bin/ravo and PREFIX/share/ravo/; the same file name
  // in three places, told apart by their first colour.
  MorvaFile installed = zeroTableFile(), inProgramFolder = zeroTableFile(),
            byName = zeroTableFile();
  installed.colours[0] = 33;
  inProgramFolder.colours[0] = 11;
  byName.colours[0] = 22;
  dir_.write("share/ravo/P.MRV", installed.bytes());
  dir_.write("data/P.MRV", byName.bytes());
  const std::string program = dir_.file("bin/ravo");
  if (platform::installedDataFolder(program) != dir_.file("share/ravo/")) {
    GTEST_SKIP() << "configured with another install layout";
  }
  struct Case {
    std::string name;
    bool besideProgram;
    int16_t firstRed;
  };
  for (const Case& c :
       {Case{dir_.file("data/P.MRV"), true, 22}, Case{"P.MRV", true, 11}, Case{"P.MRV", false, 33},
        Case{dir_.file("none/P.MRV"), false, 33}, Case{"ravo-no-such-folder/P.MRV", false, 33}}) {
    SCOPED_TRACE(c.name + (c.besideProgram ? " beside" : ""));
    std::filesystem::remove(dir_.file("bin/P.MRV"));
    if (c.besideProgram) dir_.write("bin/P.MRV", inProgramFolder.bytes());
    TearDown();
    SetUp();
    EXPECT_EQ(loadPaletteFile(program.c_str(), c.name.c_str()), kPaletteLoaded);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(paletteColours()[0].r, c.firstRed);
  }
  // Found nowhere: the message names the file as given. A program path without a
  // folder has no installed tree (nothing is looked for above the working folder).
  for (const std::string& name : {std::string("Q.MRV"), dir_.file("none/Q.MRV")}) {
    TearDown();
    SetUp();
    EXPECT_EQ(loadPaletteFile(program.c_str(), name.c_str()), kPaletteNotFound);
    EXPECT_EQ(output_, "\n Morva File " + name + " not found");
  }
  EXPECT_EQ(platform::installedDataFolder("ravo"), "");
}

TEST_F(Loader, FileNameAndExtensionBothComeFromThePaletteName) {
  dir_.makeDir("bin");
  dir_.write("bin/OTHER.PAL", zeroTableFile().bytes());
  dir_.write("bin/OTHER", zeroTableFile().bytes());
  const std::string program = dir_.file("bin/ravo.exe");
  EXPECT_EQ(loadPaletteFile(program.c_str(), "x/OTHER.PAL"), kPaletteLoaded);
  resetPalette();
  EXPECT_EQ(loadPaletteFile(program.c_str(), "x/OTHER"), kPaletteLoaded);
  resetPalette();
  output_.clear();
  EXPECT_EQ(loadPaletteFile(program.c_str(), "x/OTHER.MRV"), kPaletteNotFound);
  EXPECT_EQ(output_, "\n Morva File x/OTHER.MRV not found");
}

TEST_F(Loader, ColoursLevelsLuminanceAndRegisters) {
  // One colour (count byte 0): entry 0 from the file, 1..15 keep the defaults
  // and their registers, their luminance stays 0.
  MorvaFile one = diffusionFile();
  one.colourCountMinusOne = 0;
  one.colours = {128, 64, 255};  // levels at gamma 1.7: 42, 28, 63
  one.run(65536, 0);
  ASSERT_EQ(load(one), kPaletteLoaded);
  EXPECT_EQ(paletteColours()[0].r, 128);
  EXPECT_EQ(paletteColours()[0].g, 64);
  EXPECT_EQ(paletteColours()[0].b, 255);
  EXPECT_EQ(paletteLuminance()[0], (3 * 42 + 6 * 28 + 63) / 10);
  EXPECT_EQ(egaPaletteRegisters()[0], 0x04 | 0x10 | 0x09);  // R high, G low, B both
  expectDefaultColourTables(1);
}

TEST_F(Loader, SixteenDefaultColoursGiveTheDefaultRegistersAndTheirLuminance) {
  // Levels at gamma 1.7: 0 -> 0, 39 -> 21, 128 -> 42, 255 -> 63.
  const int16_t luminance[16] = {0, 6, 37, 44, 18, 25, 56, 63, 29, 48, 16, 54, 37, 44, 42, 21};
  ASSERT_EQ(load(zeroTableFile()), kPaletteLoaded);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(paletteLuminance()[i], luminance[i]) << i;
    EXPECT_EQ(egaPaletteRegisters()[i], kDefaultEga[i]) << i;
  }
  EXPECT_EQ(egaPaletteRegisters()[16], 0);
}

TEST_F(Loader, SixteenColoursReplaceEveryDefault) {
  MorvaFile f = diffusionFile();
  f.colours.clear();
  for (uint8_t i = 0; i < 16; ++i) f.colour(i, static_cast<uint8_t>(100 + i), 255);
  f.run(65536, 0);
  ASSERT_EQ(load(f), kPaletteLoaded);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(paletteColours()[i].r, i);
    EXPECT_EQ(paletteColours()[i].g, 100 + i);
    EXPECT_EQ(paletteColours()[i].b, 255);
  }
}

TEST(EgaRegisterFor, LevelBandsSetTheLowAndHighBits) {
  struct Case {
    int16_t r, g, b;
    uint8_t expected;
  };
  for (Case c :
       {Case{0, 0, 0, 0x00}, Case{10, 10, 10, 0x00}, Case{11, 0, 0, 0x20}, Case{0, 11, 0, 0x10},
        Case{0, 0, 11, 0x08}, Case{31, 31, 31, 0x38}, Case{32, 0, 0, 0x04}, Case{0, 32, 0, 0x02},
        Case{0, 0, 32, 0x01}, Case{52, 52, 52, 0x07}, Case{53, 0, 0, 0x24}, Case{0, 53, 0, 0x12},
        Case{0, 0, 53, 0x09}, Case{63, 63, 63, 0x3F}, Case{63, 42, 21, 0x24 | 0x02 | 0x08},
        Case{73, 0, 0, 0x24}, Case{74, 0, 0, 0x00}}) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(egaRegisterFor(c.r, c.g, c.b), c.expected);
  }
}

TEST_F(Loader, RunsCrossBlockBoundariesAndBlocksAddToTheBlockBefore) {
  // (40, 3) fills block 0 with 3 and runs on into block 1, where (24, 1) follows:
  // block 1 = 3 + 3 for 8 bytes, then 3 + 1. All later deltas are 0, so every
  // later block repeats block 1.
  ASSERT_EQ(load(diffusionFile().runPair(40, 3).runPair(24, 1).run(65536 - 64, 0)), kPaletteLoaded);
  const uint8_t* table = colourLookupTable();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(table[i], 3) << i;
  for (int i = 32; i < 40; ++i) EXPECT_EQ(table[i], 6) << i;
  for (int i = 40; i < 64; ++i) EXPECT_EQ(table[i], 4) << i;
  for (int i = 65504; i < 65512; ++i) EXPECT_EQ(table[i], 6) << i;
  for (int i = 65512; i < 65536; ++i) EXPECT_EQ(table[i], 4) << i;
}

TEST_F(Loader, ACountOfZeroGivesOneByte) {
  ASSERT_EQ(load(diffusionFile().runPair(0, 7).runPair(0, 9).runPair(30, 1).run(65536 - 32, 0)),
            kPaletteLoaded);
  const uint8_t* table = colourLookupTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 7);
  EXPECT_EQ(table[1], 9);
  for (int i = 2; i < 32; ++i) EXPECT_EQ(table[i], 1) << i;
  EXPECT_EQ(table[32], 7);
  EXPECT_EQ(table[33], 9);
  EXPECT_EQ(table[65535], 1);
}

TEST_F(Loader, DeltasAddModulo256) {
  ASSERT_EQ(load(diffusionFile().run(32, 200).run(32, 100).run(65536 - 64, 0)), kPaletteLoaded);
  const uint8_t* table = colourLookupTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 200);
  EXPECT_EQ(table[32], 44);  // 300 modulo 256
  EXPECT_EQ(table[65535], 44);
}

TEST_F(Loader, WhatFollowsTheLastByteNeededIsIgnored) {
  // The last pair's run goes 254 bytes past the table's end, and more bytes follow.
  ASSERT_EQ(load(diffusionFile().run(65535, 0).runPair(255, 5).raw({0, 1, 2, 3, 4})),
            kPaletteLoaded);
  EXPECT_EQ(output_, "");
  const uint8_t* table = colourLookupTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[65534], 0);
  EXPECT_EQ(table[65535], 5);
}

// Random runs, most of delta 0 or one byte long as in real files, against the
// table made the plain way: the deltas laid out, then each byte adding the one 32
// above. One load after another, so that a table may land in memory a table
// before it left full of other bytes.
TEST_F(Loader, RandomRunsDecodeToTheDeltasSummedDownEachColumn) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    MorvaFile file = diffusionFile();
    std::vector<uint8_t> deltas;
    while (deltas.size() < 65536) {
      const uint32_t pick = random() % 8;
      const uint8_t count = pick < 3 ? 1 : pick == 3 ? 0 : static_cast<uint8_t>(random());
      const uint8_t delta = pick == 0 || pick >= 5 ? 0 : static_cast<uint8_t>(random());
      file.runPair(count, delta);
      deltas.insert(deltas.end(), count == 0 ? 1 : count, delta);
    }
    std::vector<uint8_t> expected(deltas.begin(), deltas.begin() + 65536);
    for (size_t i = 32; i < expected.size(); ++i) {
      expected[i] = static_cast<uint8_t>(expected[i] + expected[i - 32]);
    }
    ASSERT_EQ(load(file), kPaletteLoaded);
    // Bytes read one by one before the table is built come from the run pairs
    // themselves: every column, near both ends of the table and of each block.
    for (uint32_t offset = 0; offset < 65536; offset += offset % 2048 < 64 ? 1 : 97) {
      ASSERT_EQ(colourLookupTableByte(static_cast<uint16_t>(offset)), expected[offset]) << offset;
    }
    ASSERT_EQ(colourLookupTableByte(65535), expected[65535]);
    const uint8_t* table = colourLookupTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 65536), expected);
    EXPECT_EQ(colourLookupTableByte(12345), expected[12345]);
  }
}

// A load that fails before its own table (a file that is no palette file, or
// none at all) leaves the table of the load before it as that load made it,
// although the file read in its place overwrote the bytes it was to be made from.
TEST_F(Loader, AFailedLoadLeavesTheTableBeforeItWhole) {
  MorvaFile first = diffusionFile();
  std::vector<uint8_t> expected(65536);
  for (int i = 0; i < 65536; i += 32) {
    first.runPair(1, static_cast<uint8_t>(i / 32 + 1)).run(31, 0);
    expected[i] = static_cast<uint8_t>(i / 32 + 1);
  }
  for (int i = 32; i < 65536; ++i)
    expected[i] = static_cast<uint8_t>(expected[i] + expected[i - 32]);
  const std::vector<uint8_t> notMorva(9000, 0xEE);
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "no file" : "not a palette file");
    ASSERT_EQ(load(first), kPaletteLoaded);
    if (missing) {
      EXPECT_EQ(loadPaletteFile(dir_.file("bin/ravo").c_str(), dir_.file("NONE.MRV").c_str()),
                kPaletteNotFound);
    } else {
      EXPECT_EQ(load(notMorva, "X.MRV"), kPaletteRefused);
    }
    EXPECT_EQ(colourLookupTableByte(4096 + 33), expected[4096 + 33]);
    const uint8_t* table = colourLookupTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 65536), expected);
  }
}

TEST_F(Loader, TableStartsOnA16ByteBoundaryAndIsFreed) {
  ASSERT_EQ(load(zeroTableFile()), kPaletteLoaded);
  ASSERT_NE(colourLookupTable(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(colourLookupTable()) % 16, 0u);
  freeLookupTable();
  EXPECT_EQ(colourLookupTable(), nullptr);
  freeLookupTable();  // a second call finds nothing to free
  EXPECT_EQ(colourLookupTable(), nullptr);
}

TEST_F(Loader, SplitWeightsAreRescaledToTenBitsRoundingHalfUp) {
  setUniformMode();
  StoredSimplexRecord first;
  first.kind = 2;
  first.cornerIndex[0] = 1;
  first.cornerIndex[3] = 15;
  first.origin[0] = 8160;
  first.origin[2] = -32768;
  first.corner1[0] = 16320;
  first.corner3[1] = -1;
  first.turn1Sine = -23170;
  first.turn2Cosine = 23170;
  first.splitWeights[0] = 0;
  first.splitWeights[1] = 31;
  first.splitWeights[2] = 32;
  first.splitWeights[3] = 95;
  first.children[0] = 13;
  first.children[3] = -1;
  StoredSimplexRecord second;
  second.splitWeights[0] = 96;
  second.splitWeights[1] = 65535;  // needs a 17th bit on the way: 65567 >> 6 = 1024
  second.splitWeights[2] = 65504;
  second.splitWeights[3] = 65503;
  ASSERT_EQ(load(uniformFile().raw(first.bytes()).raw(second.bytes())), kPaletteLoaded);
  ASSERT_EQ(simplexRecordCount(), 2);
  const SimplexRecord* a = simplexRecord(1);
  const SimplexRecord* b = simplexRecord(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->splitWeights[0], 0);
  EXPECT_EQ(a->splitWeights[1], 0);
  EXPECT_EQ(a->splitWeights[2], 1);
  EXPECT_EQ(a->splitWeights[3], 1);
  EXPECT_EQ(b->splitWeights[0], 2);
  EXPECT_EQ(b->splitWeights[1], 1024);
  EXPECT_EQ(b->splitWeights[2], 1024);
  EXPECT_EQ(b->splitWeights[3], 1023);
  // Nothing else changes.
  EXPECT_EQ(a->kind, 2);
  EXPECT_EQ(a->cornerIndex[0], 1);
  EXPECT_EQ(a->cornerIndex[3], 15);
  EXPECT_EQ(a->origin[0], 8160);
  EXPECT_EQ(a->origin[2], -32768);
  EXPECT_EQ(a->corner1[0], 16320);
  EXPECT_EQ(a->corner3[1], -1);
  EXPECT_EQ(a->turn1Sine, -23170);
  EXPECT_EQ(a->turn1Cosine, 32767);
  EXPECT_EQ(a->turn2Cosine, 23170);
  EXPECT_EQ(a->children[0], 13);
  EXPECT_EQ(a->children[3], -1);
  EXPECT_EQ(b->kind, 0);
}

TEST_F(Loader, RecordsRunToTheEndOfTheFileAtMost199) {
  setUniformMode();
  struct Case {
    const char* what;
    int records;
    size_t trailingBytes;
    int16_t loaded;
  };
  for (Case c : {Case{"body shorter than a record", 0, 53, 0}, Case{"no body", 0, 0, 0},
                 Case{"two records and a piece", 2, 53, 2}, Case{"199 records", 199, 0, 199},
                 Case{"200 records", 200, 0, 199}, Case{"230 records and a piece", 230, 20, 199}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    setUniformMode();
    MorvaFile f = uniformFile();
    for (int k = 1; k <= c.records; ++k) {
      StoredSimplexRecord r;
      r.kind = static_cast<int16_t>(1000 + k);  // tells the records apart
      f.raw(r.bytes());
    }
    f.raw(std::vector<uint8_t>(c.trailingBytes, 0xAB));
    const int descriptor = lowestFreeDescriptor();
    ASSERT_EQ(load(f), kPaletteLoaded);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(lowestFreeDescriptor(), descriptor) << "the file was left open";
    EXPECT_EQ(simplexRecordCount(), c.loaded);
    EXPECT_EQ(simplexRecord(0), nullptr);
    EXPECT_EQ(simplexRecord(static_cast<int16_t>(c.loaded + 1)), nullptr);
    for (int16_t k = 1; k <= c.loaded; ++k) {
      ASSERT_NE(simplexRecord(k), nullptr) << k;
      EXPECT_EQ(simplexRecord(k)->kind, 1000 + k);
    }
    for (int16_t k = 0; k < 12; ++k) EXPECT_EQ(simplexStartTable()[k], k + 1);
    EXPECT_EQ(colourLookupTable(), nullptr);
  }
}

TEST_F(Loader, UniformFileTakesAnyCompressionByte) {
  for (uint8_t compression : {0, 1, 7, 255}) {
    SCOPED_TRACE(compression);
    TearDown();
    SetUp();
    setUniformMode();
    MorvaFile f = uniformFile();
    f.compression = compression;
    EXPECT_EQ(load(f), kPaletteLoaded);
    EXPECT_EQ(output_, "");
  }
}

TEST_F(Loader, FreeingTheTableAfterAUniformLoadDoesNothing) {
  setUniformMode();
  ASSERT_EQ(load(uniformFile().raw(StoredSimplexRecord{}.bytes())), kPaletteLoaded);
  freeLookupTable();
  EXPECT_EQ(colourLookupTable(), nullptr);
  EXPECT_EQ(simplexRecordCount(), 1);
  EXPECT_NE(simplexRecord(1), nullptr);
}

TEST_F(Loader, ResetRestoresProgramStart) {
  MorvaFile f = diffusionFile();
  f.colours.assign(48, 200);
  ASSERT_EQ(load(f.run(65536, 0)), kPaletteLoaded);
  resetPalette();
  expectDefaultColourTables();
  EXPECT_EQ(colourLookupTable(), nullptr);

  setUniformMode();
  ASSERT_EQ(load(uniformFile().raw(StoredSimplexRecord{}.bytes())), kPaletteLoaded);
  resetPalette();
  EXPECT_EQ(simplexRecordCount(), 0);
  EXPECT_EQ(simplexRecord(1), nullptr);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(simplexStartTable()[k], 0);
}

// The tables a load built, as the accessors show them.
struct ShownTables {
  std::vector<int16_t> colours;  // r, g, b, luminance per entry
  std::vector<uint8_t> registers;
  std::vector<uint8_t> table;    // empty without a lookup table
  std::vector<int16_t> records;  // kind, children[0..3], origin[0..2] per record
  std::vector<int16_t> starts;
  bool operator==(const ShownTables&) const = default;
};
ShownTables shownTables() {
  ShownTables t;
  for (int i = 0; i < 16; ++i) {
    t.colours.insert(t.colours.end(), {paletteColours()[i].r, paletteColours()[i].g,
                                       paletteColours()[i].b, paletteLuminance()[i]});
  }
  t.registers.assign(egaPaletteRegisters(), egaPaletteRegisters() + 17);
  if (colourLookupTable() != nullptr)
    t.table.assign(colourLookupTable(), colourLookupTable() + 65536);
  for (int16_t k = 1; k <= simplexRecordCount(); ++k) {
    const SimplexRecord* r = simplexRecord(k);
    t.records.insert(t.records.end(), {r->kind, r->children[0], r->children[1], r->children[2],
                                       r->children[3], r->origin[0], r->origin[1], r->origin[2]});
  }
  t.starts.assign(simplexStartTable(), simplexStartTable() + 12);
  return t;
}

TEST_F(Loader, ACopyPutBackGivesWhatTheLoadBuiltInBlocksOfItsOwn) {
  MorvaFile diffusion = diffusionFile();
  diffusion.colours.assign(48, 0);
  for (int i = 0; i < 48; ++i) diffusion.colours[i] = static_cast<uint8_t>(17 * i + 5);
  diffusion.run(1000, 3).run(30000, 1).run(34536, 7);
  MorvaFile uniform = uniformFile();
  for (int k = 1; k <= 3; ++k) {
    StoredSimplexRecord r;
    r.kind = static_cast<int16_t>(1000 + k);
    uniform.raw(r.bytes());
  }
  for (const MorvaFile* file : {&diffusion, &uniform}) {
    SCOPED_TRACE(file == &uniform ? "uniform" : "error diffusion");
    TearDown();
    SetUp();
    if (file == &uniform) setUniformMode();
    ASSERT_EQ(load(*file), kPaletteLoaded);
    const ShownTables loaded = shownTables();
    static PaletteCopy copy;
    copyLoadedPalette(copy);
    resetPalette();
    ASSERT_NE(shownTables(), loaded);

    ASSERT_EQ(restorePaletteCopy(copy), kPaletteLoaded);
    EXPECT_EQ(shownTables(), loaded);
    EXPECT_EQ(output_, "");
    if (colourLookupTable() != nullptr) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(colourLookupTable()) % 16, 0u);
    }
    // Twice in a row: the second replaces the first, and the copy is unchanged.
    ASSERT_EQ(restorePaletteCopy(copy), kPaletteLoaded);
    EXPECT_EQ(shownTables(), loaded);

    // Without memory for a block it fails as a load does, with the load's message.
    platform::failAllocationsAfter(file == &uniform ? 1 : 0);
    EXPECT_EQ(restorePaletteCopy(copy), kPaletteOutOfMemory);
    platform::allowAllAllocations();
    EXPECT_EQ(output_, file == &uniform ? "\n Out of Memory"
                                        : "\n Not Enough Memory for Color LookUp Table");
  }
}

TEST(SimplexRecordCoding, FieldsAreLittleEndianInFileOrder) {
  uint8_t bytes[kSimplexRecordBytes];
  for (int i = 0; i < kSimplexRecordBytes; ++i) bytes[i] = static_cast<uint8_t>(0x80 + 3 * i);
  const SimplexRecord r = decodeSimplexRecord(bytes);
  EXPECT_EQ(r.kind, static_cast<int16_t>(0x8380));
  EXPECT_EQ(r.cornerIndex[0], 0x86);
  EXPECT_EQ(r.cornerIndex[3], 0x8F);
  EXPECT_EQ(r.origin[0], static_cast<int16_t>(0x9592));    // offset 6
  EXPECT_EQ(r.corner1[0], static_cast<int16_t>(0xA7A4));   // offset 12
  EXPECT_EQ(r.corner3[2], static_cast<int16_t>(0xD7D4));   // offset 28
  EXPECT_EQ(r.turn1Sine, static_cast<int16_t>(0xDDDA));    // offset 30
  EXPECT_EQ(r.turn2Cosine, static_cast<int16_t>(0xEFEC));  // offset 36
  EXPECT_EQ(r.splitWeights[0], 0xF5F2);                    // offset 38
  EXPECT_EQ(r.children[0], static_cast<int16_t>(0x0D0A));  // offset 46 (wraps past FF)
  EXPECT_EQ(r.children[3], static_cast<int16_t>(0x1F1C));  // offset 52
  uint8_t back[kSimplexRecordBytes] = {};
  encodeSimplexRecord(r, back);
  for (int i = 0; i < kSimplexRecordBytes; ++i) EXPECT_EQ(back[i], bytes[i]) << i;
}

}  // namespace
}  // namespace ravo::palette

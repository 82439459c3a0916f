// The GIF header reader over gifFile: signature, screen descriptor, colour
// tables with and without the input gamma, the scan to the image separator
// (extensions skipped whole) and the image descriptor.
#include "gif/header.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/options.h"
#include "gif/gif_file.h"
#include "support/gif_bytes.h"
#include "support/run_program.h"

namespace ravo::gif {
namespace {

using test::GifBytes;

// Opens bytes as gifFile, the way the driver does.
class GifHeaderTest : public testing::Test {
 protected:
  void SetUp() override {
    resetOptions();
    resetGifHeader();
  }
  void TearDown() override {
    gif::closeGifFile();
    resetOptions();
  }
  void open(const std::vector<uint8_t>& bytes) {
    scratch.write("t.gif", bytes);
    ASSERT_TRUE(gif::openGifFile(scratch.file("t.gif").c_str()));
    ASSERT_TRUE(gif::bufferGifFile());
  }
  void setOptions(std::vector<const char*> args) {
    args.insert(args.begin(), "ravo");
    driver::parseOptions(static_cast<int>(args.size()), args.data());
  }
  // Runs the reader up to the image data the way the driver does; returns the
  // number of global table entries.
  int16_t readToImageData() {
    EXPECT_EQ(checkGifSignature(), 1);
    readScreenDescriptor();
    const int16_t n = readGlobalColourTable();
    EXPECT_EQ(findImageSeparator(), 1);
    readImageDescriptor();
    return n;
  }
  const uint8_t* entry(int i) { return globalColourTable() + 3 * i; }
  void expectEntry(int i, uint8_t r, uint8_t g, uint8_t b) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entry(i)[0], r);
    EXPECT_EQ(entry(i)[1], g);
    EXPECT_EQ(entry(i)[2], b);
  }

  test::TempFolder scratch;
};

TEST_F(GifHeaderTest, SignatureMustBeUpperCaseGifAndAnyVersionPasses) {
  struct Case {
    std::vector<uint8_t> bytes;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {{'G', 'I', 'F', '8', '9', 'a'}, 1},
      {{'G', 'I', 'F', '8', '7', 'a'}, 1},
      {{'G', 'I', 'F', '9', '9', 'z'}, 1},
      {{'G', 'I', 'F'}, 1},  // a missing version is not compared either
      {{'g', 'i', 'f', '8', '9', 'a'}, 0},
      {{'G', 'I', 'X', '8', '9', 'a'}, 0},
      {{'G', 'I'}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
    open(c.bytes);
    EXPECT_EQ(checkGifSignature(), c.result);
    gif::closeGifFile();
  }
}

TEST_F(GifHeaderTest, ScreenDescriptorFields) {
  open(GifBytes()
           .text("GIF89a")
           .u16(0x1234)  // width 4660
           .u16(0xFFFF)  // height 65535: unsigned
           .u8(0xD5)     // 1 101 0 101: table flag, resolution 6, size 2^6
           .u8(200)      // background index
           .u8(49)       // aspect ratio: dropped
           .data());
  EXPECT_EQ(checkGifSignature(), 1);
  readScreenDescriptor();
  const GifScreenDescriptor& s = screenDescriptor();
  EXPECT_EQ(s.width, 0x1234);
  EXPECT_EQ(s.height, 65535);
  EXPECT_EQ(s.hasGlobalColourTable, 1);
  EXPECT_EQ(s.colourResolution, 6);
  EXPECT_EQ(s.globalColourTableBits, 6);
  EXPECT_EQ(s.backgroundIndex, 200);
}

TEST_F(GifHeaderTest, BytesTheFileCannotSupplyCountAsZero) {
  open(GifBytes().text("GIF89a").u16(300).u8(1).data());  // ends inside the height
  EXPECT_EQ(checkGifSignature(), 1);
  readScreenDescriptor();
  const GifScreenDescriptor& s = screenDescriptor();
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 1);
  EXPECT_EQ(s.hasGlobalColourTable, 0);
  EXPECT_EQ(s.colourResolution, 1);
  EXPECT_EQ(s.globalColourTableBits, 1);
  EXPECT_EQ(s.backgroundIndex, 0);
  EXPECT_EQ(findImageSeparator(), 0);
}

TEST_F(GifHeaderTest, PackedFieldsGiveTheGlobalTableSize) {
  struct Case {
    uint8_t packed;
    int16_t entries;
  };
  for (Case c : {Case{0x80, 2}, Case{0xF7, 256}, Case{0x00, 0}, Case{0x08, 0}, Case{0x83, 16}}) {
    SCOPED_TRACE(c.packed);
    resetGifHeader();
    GifBytes gif;
    gif.text("GIF89a").u16(1).u16(1).u8(c.packed).u8(0).u8(0);
    // A table of 256 entries (i, 255 - i, 7) whatever the size: only the declared
    // entries are read, the rest stay black.
    for (int i = 0; i < 256; ++i)
      gif.rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
    open(gif.data());
    EXPECT_EQ(checkGifSignature(), 1);
    readScreenDescriptor();
    EXPECT_EQ(readGlobalColourTable(), c.entries);
    for (int i = 0; i < 256; ++i) {
      if (i < c.entries) {
        expectEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
      } else {
        expectEntry(i, 0, 0, 0);
      }
    }
    // The stream stands right after the table: without a table the first byte of
    // what would be the table comes next.
    EXPECT_EQ(gif::gifGetByte(), c.entries == 0 ? 0 : c.entries == 256 ? -1 : c.entries);
    gif::closeGifFile();
  }
}

TEST_F(GifHeaderTest, TableCutShortKeepsTheMissingEntriesBlack) {
  open(GifBytes()
           .text("GIF89a")
           .u16(1)
           .u16(1)
           .u8(0x81)
           .u8(0)
           .u8(0)  // 4 entries announced
           .rgb(10, 20, 30)
           .u8(40)  // the file ends inside entry 1
           .data());
  EXPECT_EQ(checkGifSignature(), 1);
  readScreenDescriptor();
  EXPECT_EQ(readGlobalColourTable(), 4);
  expectEntry(0, 10, 20, 30);
  expectEntry(1, 40, 0, 0);
  expectEntry(2, 0, 0, 0);
  EXPECT_EQ(findImageSeparator(), 0);
}

TEST_F(GifHeaderTest, InputGammaTwoAppliesToEveryEntryRead) {
  const auto file = [] {
    return GifBytes()
        .text("GIF89a")
        .u16(1)
        .u16(1)
        .u8(0x80)
        .u8(0)
        .u8(0)
        .rgb(128, 64, 255)
        .rgb(0, 1, 2)
        .data();
  };
  open(file());
  EXPECT_EQ(checkGifSignature(), 1);
  readScreenDescriptor();
  EXPECT_EQ(readGlobalColourTable(), 2);
  expectEntry(0, 128, 64, 255);  // without -v the table is left as read
  gif::closeGifFile();

  setOptions({"-v20"});
  open(file());
  EXPECT_EQ(checkGifSignature(), 1);
  readScreenDescriptor();
  EXPECT_EQ(readGlobalColourTable(), 2);
  expectEntry(0, 64, 16, 255);
  expectEntry(1, 0, 0, 0);
}

// The logical screen with a global table of two entries, before the test's bytes.
GifBytes twoColourStart() {
  return test::gifWithTwoColours();
}

TEST_F(GifHeaderTest, ExtensionsAreSkippedWholeSoTheirCommasAreNoSeparator) {
  struct Case {
    const char* what;
    std::vector<uint8_t> between;  // the bytes between the table and the separator
  };
  const std::vector<Case> cases = {
      {"graphic control, delay 44",
       {0x21, 0xF9, 0x04,  // extension, graphic control label, block of 4
        0x00, 0x2C, 0x00,  // packed fields; delay 44 (2Ch) little-endian
        0x00,              // transparent index
        0x00}},            // terminator
      {"graphic control, transparent index 44", {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x2C, 0x00}},
      {"comment in two sub-blocks with commas",
       {0x21, 0xFE,           // comment extension
        0x03, 'a', ',', 'b',  // sub-block of 3
        0x02, ',', ',',       // sub-block of 2
        0x00}},               // terminator
      {"extension label 2Ch", {0x21, 0x2C, 0x00}},
      {"sub-block size 2Ch",
       {0x21, 0xFF, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C,
        0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C,
        0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C,
        0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x00}},  // one sub-block of 44 bytes, all
                                                                 // 2Ch
      {"stray bytes, then two extensions",
       {0x00, 0x3B, 0x99,                                // skipped one at a time
        0x21, 0xF9, 0x04, 0x00, 0x2C, 0x00, 0x00, 0x00,  // delay 44
        0x21, 0x01, 0x01, 0x2C, 0x00}},                  // plain text with a comma
      {"nothing in between", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetGifHeader();
    open(twoColourStart()
             .bytes(c.between)
             .imageDescriptor(100, 50, 3, 2, 0x40)  // at (100, 50), 3 x 2, interlaced
             .bytes(test::kOnePixelImageData)
             .data());
    EXPECT_EQ(readToImageData(), 2);
    const GifImageDescriptor& d = imageDescriptor();
    EXPECT_EQ(d.left, 100);
    EXPECT_EQ(d.top, 50);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.interlaced, 1);
    EXPECT_EQ(d.hasLocalColourTable, 0);
    EXPECT_EQ(readLocalColourTable(), 0);
    EXPECT_EQ(gif::gifGetByte(), 0x02);  // the LZW minimum code size comes next
    gif::closeGifFile();
  }
}

TEST_F(GifHeaderTest, NoSeparatorBeforeTheEndGivesZero) {
  struct Case {
    const char* what;
    std::vector<uint8_t> after;
  };
  const std::vector<Case> cases = {
      {"trailer only", {0x3B}},
      {"nothing", {}},
      {"extension cut in its label", {0x21}},
      {"extension cut before a block size", {0x21, 0xF9}},
      {"extension cut inside a sub-block", {0x21, 0xFE, 0x05, ',', ','}},
      {"extension without terminator", {0x21, 0xFE, 0x01, ','}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(twoColourStart().bytes(c.after).data());
    EXPECT_EQ(checkGifSignature(), 1);
    readScreenDescriptor();
    EXPECT_EQ(readGlobalColourTable(), 2);
    EXPECT_EQ(findImageSeparator(), 0);
    EXPECT_TRUE(gif::gifEndOrError());
    gif::closeGifFile();
  }
}

TEST_F(GifHeaderTest, ImageDescriptorFieldsAreUnsigned) {
  open(twoColourStart()
           .u8(0x2C)
           .u16(0xFFFE)  // left
           .u16(0x8000)  // top
           .u16(65535)   // width: above 32767, still positive
           .u16(40000)   // height
           .u8(0x3D)     // 0 0 111 101: no table, not interlaced, size field 5
           .data());
  readToImageData();
  const GifImageDescriptor& d = imageDescriptor();
  EXPECT_EQ(d.left, 0xFFFE);
  EXPECT_EQ(d.top, 0x8000);
  EXPECT_EQ(d.width, 65535);
  EXPECT_EQ(d.height, 40000);
  EXPECT_EQ(d.hasLocalColourTable, 0);
  EXPECT_EQ(d.interlaced, 0);
  EXPECT_EQ(d.localColourTableBits, 6);
}

TEST_F(GifHeaderTest, ImageDescriptorCutShortReadsZeros) {
  open(twoColourStart().u8(0x2C).u16(7).u8(1).data());
  readToImageData();
  const GifImageDescriptor& d = imageDescriptor();
  EXPECT_EQ(d.left, 7);
  EXPECT_EQ(d.top, 1);
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.height, 0);
  EXPECT_EQ(d.interlaced, 0);
  EXPECT_EQ(d.localColourTableBits, 1);
}

// A global table of 8 grey entries (i * 30), then an image with a local table of
// 4 entries; the local table replaces the global one, the rest of it black.
std::vector<uint8_t> gifWithLocalTable() {
  GifBytes gif;
  gif.text("GIF89a").u16(4).u16(4).u8(0x82).u8(0).u8(0);  // global table of 8 entries
  for (int i = 0; i < 8; ++i)
    gif.rgb(static_cast<uint8_t>(30 * i), static_cast<uint8_t>(30 * i),
            static_cast<uint8_t>(30 * i));
  gif.imageDescriptor(0, 0, 1, 1, 0x81)  // local table of 2^(1+1) = 4 entries
      .rgb(128, 64, 255)
      .rgb(255, 0, 0)
      .rgb(0, 255, 0)
      .rgb(0, 0, 255)
      .bytes(test::kOnePixelImageData);
  return gif.data();
}

TEST_F(GifHeaderTest, LocalColourTableReplacesTheGlobalTable) {
  open(gifWithLocalTable());
  EXPECT_EQ(readToImageData(), 8);
  expectEntry(7, 210, 210, 210);
  EXPECT_EQ(imageDescriptor().hasLocalColourTable, 1);
  EXPECT_EQ(imageDescriptor().localColourTableBits, 2);
  EXPECT_EQ(readLocalColourTable(), 4);
  expectEntry(0, 128, 64, 255);
  expectEntry(1, 255, 0, 0);
  expectEntry(2, 0, 255, 0);
  expectEntry(3, 0, 0, 255);
  for (int i = 4; i < 256; ++i) expectEntry(i, 0, 0, 0);
  // The local table's bytes do not reach the decoder: its code size byte is next.
  EXPECT_EQ(gif::gifGetByte(), 0x02);
}

TEST_F(GifHeaderTest, LocalColourTableGetsTheInputGamma) {
  setOptions({"-v20"});
  open(gifWithLocalTable());
  readToImageData();
  EXPECT_EQ(readLocalColourTable(), 4);
  expectEntry(0, 64, 16, 255);
  expectEntry(1, 255, 0, 0);
}

TEST_F(GifHeaderTest, ResetClearsTablesAndDescriptors) {
  open(gifWithLocalTable());
  readToImageData();
  readLocalColourTable();
  resetGifHeader();
  EXPECT_EQ(screenDescriptor().width, 0);
  EXPECT_EQ(imageDescriptor().hasLocalColourTable, 0);
  for (int i = 0; i < 256; ++i) expectEntry(i, 0, 0, 0);
}

}  // namespace
}  // namespace ravo::gif

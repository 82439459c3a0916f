// The LZW decoder: hand-built code streams and encoded images, and agreement
// with the plain reference decoder on random and corrupt data.
#include "gif/lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gif/gif_file.h"
#include "platform/memory.h"
#include "support/gif_walk.h"
#include "support/gif_writer.h"
#include "support/lzw_harness.h"
#include "support/plain_lzw.h"

namespace ravo::test {
namespace {

using Rows = std::vector<Bytes>;
using Codes = std::vector<uint16_t>;

// A sink that takes every row and keeps none.
int16_t keepRow(const uint8_t*, uint16_t) {
  return 1;
}

// Image data from hand-chosen codes, in sub-blocks of blockSize bytes.
Bytes dataOf(int minCodeSize, const Codes& codes, size_t blockSize = 255, bool terminator = true) {
  return imageData(minCodeSize, packCodes(codes, minCodeSize), blockSize, terminator);
}

PlainDecodeResult reference(const Bytes& data, uint16_t width, int refuseRow = -1) {
  resetPlainDecoder();
  return plainDecode(data, width, refuseRow);
}

// Decodes with both decoders and checks that they agree; returns the viewer's.
PlainDecodeResult decodeBoth(const Bytes& data, uint16_t width, int refuseRow = -1) {
  PlainDecodeResult plain = reference(data, width, refuseRow);
  PlainDecodeResult ours = viewerDecode(data, width, refuseRow);
  EXPECT_EQ(ours.result, plain.result);
  EXPECT_EQ(ours.rows, plain.rows);
  return ours;
}

Bytes flatten(const Rows& rows) {
  Bytes out;
  for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

Bytes randomPixels(std::mt19937& rng, size_t n, int colours) {
  Bytes out(n);
  for (uint8_t& p : out) p = static_cast<uint8_t>(rng() % colours);
  return out;
}

// Minimum code size 2: clear 4, end 5, first table code 6.
constexpr uint16_t kClear = 4, kEnd = 5;

TEST(LzwDecoder, HandsOnRowsAsTheyComplete) {
  struct Case {
    const char* name;
    Codes codes;
    uint16_t width;
    Rows rows;
    int16_t result;
  };
  const Case cases[] = {
      // 4 x 2, every pixel a root code: two full rows, nothing pending.
      {"two rows", {kClear, 0, 1, 2, 3, 3, 2, 1, 0, kEnd}, 4, {{0, 1, 2, 3}, {3, 2, 1, 0}}, 0},
      // End code after 10 pixels of a 4-wide image: 4, 4, then the partial 2 (sink says 1).
      {"partial row",
       {kClear, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, kEnd},
       4,
       {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3}},
       1},
      // Code 7 after "1 2": 6 = "1 2" was added by code 2, 7 = nextFreeCode is
      // "2" followed by its own first character.
      {"code equal to nextFreeCode", {kClear, 1, 2, 7, kEnd}, 8, {{1, 2, 2, 2}}, 1},
      // A table code: 6 = "1 2", 7 = "2 1"; codes 6 and 7 repeat them.
      {"table codes", {kClear, 1, 2, 1, 6, 7, kEnd}, 9, {{1, 2, 1, 1, 2, 2, 1}}, 1},
      // Several clear codes in a row count as one; the string table starts over.
      {"repeated clears",
       {kClear, 3, kClear, kClear, kClear, 1, 2, 6, kEnd},
       5,
       {{3, 1, 2, 1, 2}},
       0},
      // A clear code in the middle restarts the table: 6 is then "1 2" again, not "3 3".
      {"clear restarts the fill",
       {kClear, 3, 3, 6, kClear, 1, 2, 6, kEnd},
       4,
       {{3, 3, 3, 3}, {1, 2, 1, 2}},
       0},
      // After a clear code a code that names no entry yet becomes 0.
      {"unknown first code", {kClear, 7, 1, kEnd}, 2, {{0, 1}}, 0},
      // A code beyond nextFreeCode is decoded like nextFreeCode: previous string
      // and its first character ("1" then "1 1").
      {"code beyond nextFreeCode", {kClear, 1, 7, kEnd}, 3, {{1, 1, 1}}, 0},
      // The end code right after the clear: no pixel at all.
      {"empty image", {kClear, kEnd}, 4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlainDecodeResult r = decodeBoth(dataOf(2, c.codes), c.width);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.result, c.result);
  }
}

TEST(LzwDecoder, FirstCodeThatIsNotAClearCodeStartsAsAfterAClear) {
  // Without a clear code first, code 1 sets the previous string and adds no
  // entry, so code 6 is the first entry "1 2" and 7 is "2 1". Had the first
  // code added an entry, every later code would be shifted by one.
  const PlainDecodeResult r = decodeBoth(dataOf(2, {1, 2, 6, 7, kEnd}), 16);
  EXPECT_EQ(r.rows, (Rows{{1, 2, 1, 2, 2, 1}}));
  // A first code beyond the table becomes 0, as after a clear code.
  EXPECT_EQ(decodeBoth(dataOf(2, {6, 3, kEnd}), 2).rows, (Rows{{0, 3}}));
}

TEST(LzwDecoder, EndOfDataDropsThePartialRow) {
  // 3 x 3 image of root codes, no end code: the data stop in the third row.
  const Codes codes{kClear, 1, 1, 1, 2, 2, 2, 3, 3};
  struct Case {
    const char* name;
    Bytes data;
    Rows rows;
  };
  Bytes packed = packCodes(codes, 2);
  Bytes noEnd = imageData(2, packed, 255, /*terminator=*/false);
  Bytes cutInBlock = imageData(2, packed, 255, false);
  cutInBlock[1] = 200;  // the sub-block claims 200 bytes; only the packed bytes arrive
  const Case cases[] = {
      {"file ends", noEnd, {{1, 1, 1}, {2, 2, 2}}},
      {"zero-length sub-block before an end code",
       imageData(2, packed, 1, true),
       {{1, 1, 1}, {2, 2, 2}}},
      {"sub-block cut short", cutInBlock, {{1, 1, 1}, {2, 2, 2}}},
      {"only the code size byte", Bytes{2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlainDecodeResult r = decodeBoth(c.data, 3);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rows, c.rows);
  }
}

TEST(LzwDecoder, ZeroLengthSubBlockEndsTheDataEvenWhenMoreFollows) {
  // The terminator comes before the end code; a further sub-block after it
  // would complete the row but is not image data any more.
  Bytes data = imageData(2, packCodes({kClear, 1, 1, 1, 2}, 2), 255, true);
  const Bytes more = packCodes({2, 2, kEnd}, 2);
  data.push_back(static_cast<uint8_t>(more.size()));
  data.insert(data.end(), more.begin(), more.end());
  const PlainDecodeResult r = decodeBoth(data, 3);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rows, (Rows{{1, 1, 1}}));
}

TEST(LzwDecoder, CodesCrossSubBlocksOfEverySize) {
  std::mt19937 rng(7);
  const Bytes pixels = randomPixels(rng, 37 * 23, 16);
  const Bytes packed = packCodes(lzwEncode(pixels, 4), 4);
  for (size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{254}, size_t{255}}) {
    SCOPED_TRACE(blockSize);
    const PlainDecodeResult r = decodeBoth(imageData(4, packed, blockSize), 37);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rows.size(), 23u);
    EXPECT_EQ(flatten(r.rows), pixels);
  }
}

TEST(LzwDecoder, CodeWidthGrowsAndStopsAtTwelveBits) {
  std::mt19937 rng(11);
  // 256 colours of noise fill the 4096-code table many times over.
  const Bytes pixels = randomPixels(rng, 600 * 400, 256);
  for (bool clearWhenFull : {true, false}) {
    SCOPED_TRACE(clearWhenFull ? "clear when full" : "full table kept");
    const Codes codes = lzwEncode(pixels, 8, clearWhenFull);
    // Without clears the encoder goes on with all 4096 codes taken.
    const size_t clears = static_cast<size_t>(std::count(codes.begin(), codes.end(), 256));
    EXPECT_EQ(clears == 1, !clearWhenFull);
    const PlainDecodeResult r = decodeBoth(imageData(8, packCodes(codes, 8)), 600);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(flatten(r.rows), pixels);
  }
  // Minimum code size 2: the first code after the clear adds nothing, codes 1
  // and 2 fill slots 6 and 7, and with slot 7 taken the width is 4 bits, so the
  // end code 5 must be read as 4 bits to be found.
  Bytes threeBits = dataOf(2, {kClear, 0, 1, 2, 3, kEnd});
  EXPECT_EQ(decodeBoth(threeBits, 4).rows, (Rows{{0, 1, 2, 3}}));
}

TEST(LzwDecoder, MinimumCodeSizeOutOfRangeIsRefused) {
  struct Case {
    int minCodeSize;
    int16_t result;
  };
  for (Case c : {Case{0, gif::kDecodeBadCodeSize}, Case{1, gif::kDecodeBadCodeSize},
                 Case{10, gif::kDecodeBadCodeSize}, Case{255, gif::kDecodeBadCodeSize}}) {
    SCOPED_TRACE(c.minCodeSize);
    Bytes data = dataOf(2, {kClear, 1, 1, 1, 1, kEnd});
    data[0] = static_cast<uint8_t>(c.minCodeSize);
    const PlainDecodeResult r = decodeBoth(data, 2);
    EXPECT_EQ(r.result, c.result);
    EXPECT_TRUE(r.rows.empty());
  }
  // No byte at all: the end of the file, -1.
  EXPECT_EQ(decodeBoth(Bytes{}, 4).result, gif::kDecodeNoCodeSize);
}

TEST(LzwDecoder, NoMemoryForTheRowBufferIsMinusTenAndDrawsNothing) {
  const Bytes data = dataOf(2, {kClear, 1, 1, 2, 2, kEnd});
  platform::failAllocationsAfter(0);
  const PlainDecodeResult r = viewerDecode(data, 2);
  platform::allowAllAllocations();
  EXPECT_EQ(r.result, gif::kDecodeNoMemory);
  EXPECT_TRUE(r.rows.empty());
  // Only the code size byte was read: the first sub-block's length comes next.
  gif::resetLzwDecoder();
  gif::openGifMemory(data.data(), data.size());
  platform::failAllocationsAfter(0);
  EXPECT_EQ(gif::decodeImage(2, keepRow), gif::kDecodeNoMemory);
  platform::allowAllAllocations();
  EXPECT_EQ(gif::gifGetByte(), data[1]);
  gif::closeGifFile();
}

// Every way out of the decoder after the row buffer was taken gives it back.
TEST(LzwDecoder, RowBufferIsFreedOnEveryReturn) {
  struct Case {
    const char* what;
    Bytes data;
    int refuseRow;
    int16_t result;
  };
  const Case cases[] = {
      {"end code", dataOf(2, {kClear, 1, 1, kEnd}), -1, 0},
      {"end code with a partial row", dataOf(2, {kClear, 1, 1, 1, kEnd}), -1, 1},
      {"end of the data", dataOf(2, {kClear, 1, 1, 1}, 255, false), -1, 0},
      {"end of the data after a clear code", dataOf(2, {kClear, 1, 1, 1, kClear}, 255, false), -1,
       0},
      {"refused row", dataOf(2, {kClear, 1, 1, 2, 2, kEnd}), 0, -1},
      {"looping prefix chain", dataOf(2, {kClear, 1, 7, 7, 7, kEnd}), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int blocksBefore = platform::heapBlocksInUse();
    EXPECT_EQ(viewerDecode(c.data, 2, c.refuseRow).result, c.result);
    EXPECT_EQ(platform::heapBlocksInUse(), blocksBefore);
  }
}

TEST(LzwDecoder, MinimumCodeSizeNineUsesTenBitCodesAndLowEightBitsOfRoots) {
  // Clear 512, end 513; codes 300 and 511 are roots whose pixels are 300 & 255
  // = 44 and 511 & 255 = 255; code 514 is "300 511".
  const Bytes data = dataOf(9, {512, 300, 511, 514, 513});
  EXPECT_EQ(data[0], 9);
  const PlainDecodeResult r = decodeBoth(data, 4);
  EXPECT_EQ(r.rows, (Rows{{44, 255, 44, 255}}));
  EXPECT_EQ(r.result, 0);
  // The first data byte holds the low 8 bits of the 10-bit clear code.
  EXPECT_EQ(data[2], 512 & 0xFF);
}

TEST(LzwDecoder, LoopingPrefixChainIsCorruptData) {
  // Code 7 lies beyond nextFreeCode (6): it decodes as "1 1", adds slot 6 and
  // becomes the previous code. The next 7 (now nextFreeCode) adds slot 7 with
  // prefix 7 itself, a chain that never ends; the third 7 walks it.
  // Width 4: "1", "1 1", "0 0 1" fill the first row and leave two pixels.
  const Codes codes{kClear, 1, 7, 7, 7, kEnd};
  const PlainDecodeResult r = decodeBoth(dataOf(2, codes), 4);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rows, (Rows{{1, 1, 1, 0}}));
}

TEST(LzwDecoder, RefusedRowStopsDecoding) {
  const Bytes data = dataOf(2, {kClear, 1, 1, 2, 2, 3, 3, kEnd});
  PlainDecodeResult r = decodeBoth(data, 2, /*refuseRow=*/1);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.rows, (Rows{{1, 1}, {2, 2}}));
  // A refused partial row gives its result too.
  r = decodeBoth(dataOf(2, {kClear, 1, 1, 2, kEnd}), 2, /*refuseRow=*/1);
  EXPECT_EQ(r.result, -1);
}

TEST(LzwDecoder, WidthZeroDrawsNothingAndReadsNothing) {
  const Bytes data = dataOf(2, {kClear, 1, kEnd});
  EXPECT_EQ(decodeBoth(data, 0).result, 0);
  EXPECT_TRUE(viewerDecode(data, 0).rows.empty());
  // Nothing was read: the stream still starts at the code size byte.
  gif::openGifMemory(data.data(), data.size());
  EXPECT_EQ(gif::decodeImage(0, keepRow), 0);
  EXPECT_EQ(gif::gifGetByte(), 2);
  gif::closeGifFile();
}

TEST(LzwDecoder, NothingAfterTheEndCodeIsRead) {
  // The end code ends the second of three 2-byte sub-blocks; the third (and the
  // terminator) must stay unread, whatever they hold.
  Bytes data{2};
  const Bytes packed = packCodes({kClear, 1, 2, 3, 1, 2, 3, 0, kEnd}, 2);
  ASSERT_EQ(packed.size(), 4u);
  for (size_t at = 0; at < 4; at += 2) {
    data.push_back(2);
    data.insert(data.end(), packed.begin() + static_cast<long>(at),
                packed.begin() + static_cast<long>(at + 2));
  }
  const Bytes after{2, 0xFF, 0xFF, 0, 0x3B};
  data.insert(data.end(), after.begin(), after.end());
  gif::resetLzwDecoder();
  gif::openGifMemory(data.data(), data.size());
  std::vector<Bytes> rows;
  static std::vector<Bytes>* collect;
  collect = &rows;
  EXPECT_EQ(gif::decodeImage(7,
                             [](const uint8_t* row, uint16_t length) -> int16_t {
                               collect->emplace_back(row, row + length);
                               return 1;
                             }),
            0);
  EXPECT_EQ(rows, (Rows{{1, 2, 3, 1, 2, 3, 0}}));
  for (uint8_t b : after) EXPECT_EQ(gif::gifGetByte(), b);
  gif::closeGifFile();
}

TEST(LzwDecoder, WideRowsAndLongStrings) {
  // One colour: strings grow to the longest the table allows; rows of 65535.
  const Bytes flat(65535u * 3u, 9);
  const PlainDecodeResult r = decodeBoth(encodeImageData(flat, 4), 65535);
  EXPECT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(flatten(r.rows), flat);
}

// Pictures whose strings grow long and differ: a stretch of random colours
// repeated with a period that is no divisor of the width, with a colour changed
// here and there. Kept to the table's fill or with a full table that is never
// cleared, so that later codes name strings written far back, beyond the
// output the decoder keeps.
TEST(LzwDecoder, AgreesWithThePlainDecoderOnLongRepeatingStrings) {
  struct Case {
    int period;
    uint16_t width;
    int rows;
    bool clearWhenFull;
  };
  const Case cases[] = {
      {37, 200, 40, true}, {37, 200, 400, false}, {300, 641, 120, false}, {9, 64, 200, true}};
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " width " << c.width);
    const Bytes stretch = randomPixels(rng, static_cast<size_t>(c.period), 256);
    Bytes pixels(static_cast<size_t>(c.width) * static_cast<size_t>(c.rows));
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = rng() % 500 == 0 ? static_cast<uint8_t>(rng()) : stretch[i % stretch.size()];
    }
    const PlainDecodeResult r = decodeBoth(encodeImageData(pixels, 8, c.clearWhenFull), c.width);
    EXPECT_EQ(flatten(r.rows), pixels);
  }
}

TEST(LzwDecoder, AgreesWithThePlainDecoderOnRandomCodeStreams) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    const int minCodeSize = 2 + static_cast<int>(rng() % 8);
    const int clear = 1 << minCodeSize;
    // Mostly codes near the table's fill, some clears, some far beyond it.
    Codes codes;
    if (rng() % 2) codes.push_back(static_cast<uint16_t>(clear));
    int fill = clear + 2;
    const int count = 1 + static_cast<int>(rng() % 3000);
    for (int i = 0; i < count; ++i) {
      const unsigned pick = rng() % 100;
      uint16_t code;
      if (pick < 2) {
        code = static_cast<uint16_t>(clear);
        fill = clear + 2;
      } else if (pick < 45) {
        code = static_cast<uint16_t>(rng() % clear);
      } else if (pick < 90) {
        code = static_cast<uint16_t>(clear + 2 + rng() % std::max(1, fill - clear - 1));
      } else {
        code = static_cast<uint16_t>(rng() % 4096);
      }
      if (code == clear + 1) code = 0;
      codes.push_back(code);
      if (fill < 4096) ++fill;
    }
    if (rng() % 4) codes.push_back(static_cast<uint16_t>(clear + 1));
    // packCodes masks each code to its width, so large codes also land anywhere.
    Bytes data = dataOf(minCodeSize, codes, 1 + rng() % 255, rng() % 2);
    if (rng() % 3 == 0) data.resize(1 + rng() % data.size());
    const uint16_t width = static_cast<uint16_t>(1 + rng() % 97);
    SCOPED_TRACE(testing::Message() << "round " << round << " width " << width);
    decodeBoth(data, width);
  }
}

TEST(LzwDecoder, AgreesWithThePlainDecoderOnDamagedImages) {
  std::mt19937 rng(99);
  const Bytes pixels = randomPixels(rng, 120 * 80, 64);
  const Bytes clean = encodeImageData(pixels, 6);
  for (int round = 0; round < 200; ++round) {
    Bytes data = clean;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i)
      data[1 + rng() % (data.size() - 1)] ^= uint8_t(1u << (rng() % 8));
    SCOPED_TRACE(round);
    decodeBoth(data, 120);
  }
  // Pure noise after a valid code size byte.
  for (int round = 0; round < 200; ++round) {
    Bytes data(1 + rng() % 4000);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    data[0] = static_cast<uint8_t>(2 + rng() % 8);
    SCOPED_TRACE(round);
    decodeBoth(data, static_cast<uint16_t>(1 + rng() % 300));
  }
}

// ---- The fixture encoder itself, checked by an independent decoder. ----

TEST(GifWriter, EncodedFilesDecodeWithAnIndependentDecoder) {
  std::mt19937 rng(5);
  for (int minCodeSize : {2, 5, 8}) {
    for (bool clearWhenFull : {true, false}) {
      SCOPED_TRACE(testing::Message() << minCodeSize << " " << clearWhenFull);
      const uint16_t w = 150, h = 90;
      const Bytes pixels = randomPixels(rng, size_t{w} * h, 1 << minCodeSize);
      GifLayout layout;
      layout.width = w;
      layout.height = h;
      layout.globalColours.assign(3u << minCodeSize, 0);
      layout.data = encodeImageData(pixels, minCodeSize, clearWhenFull);
      const Bytes file = gifFile(layout);
      GiflibMemory source{&file};
      int error = 0;
      GifFileType* gif = openGiflibFromMemory(source, &error);
      ASSERT_NE(gif, nullptr);
      ASSERT_EQ(DGifSlurp(gif), GIF_OK);
      ASSERT_GE(gif->ImageCount, 1);
      const SavedImage& image = gif->SavedImages[0];
      EXPECT_EQ(Bytes(image.RasterBits, image.RasterBits + size_t{w} * h), pixels);
      DGifCloseFile(gif, &error);
    }
  }
}

}  // namespace
}  // namespace ravo::test

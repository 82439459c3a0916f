// gifFile: the buffered stream the header reader and the decoder read, across
// buffer refills, mixed byte and block reads, the end of the file and directories.
#include "gif/gif_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/run_program.h"

namespace ravo::gif {
namespace {

// 25000 bytes whose value tells their position: the reads cross two refills.
std::vector<uint8_t> numberedBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

class GifFileTest : public testing::Test {
 protected:
  void TearDown() override { closeGifFile(); }
  test::TempFolder scratch;
};

TEST_F(GifFileTest, ByteAndBlockReadsAgreeWithTheFileAcrossRefills) {
  const std::vector<uint8_t> bytes = numberedBytes(25000);
  scratch.write("a.gif", bytes);
  ASSERT_TRUE(openGifFile(scratch.file("a.gif").c_str()));
  ASSERT_TRUE(bufferGifFile());

  std::vector<uint8_t> got;
  // Single bytes up to just before the first refill, a block across it, single
  // bytes across the second, then a block that asks for more than is left.
  for (size_t i = 0; i < kGifBufferSize - 3; ++i) got.push_back(static_cast<uint8_t>(gifGetByte()));
  std::vector<uint8_t> block(9000);
  ASSERT_EQ(gifRead(block.data(), block.size()), block.size());
  got.insert(got.end(), block.begin(), block.end());
  for (int i = 0; i < 2000; ++i) got.push_back(static_cast<uint8_t>(gifGetByte()));
  EXPECT_FALSE(gifEndOrError());
  std::vector<uint8_t> rest(10000);
  const size_t left = bytes.size() - got.size();
  ASSERT_EQ(gifRead(rest.data(), rest.size()), left);
  got.insert(got.end(), rest.begin(), rest.begin() + static_cast<long>(left));
  EXPECT_EQ(got, bytes);

  EXPECT_TRUE(gifEndOrError());
  EXPECT_EQ(gifGetByte(), -1);
  EXPECT_EQ(gifGetByte(), -1);
}

TEST_F(GifFileTest, EndIsReportedOnlyAfterAReadIsRefused) {
  scratch.write("b.gif", std::vector<uint8_t>{0xFF, 0x00});
  ASSERT_TRUE(openGifFile(scratch.file("b.gif").c_str()));
  ASSERT_TRUE(bufferGifFile());
  EXPECT_EQ(gifGetByte(), 0xFF);
  EXPECT_EQ(gifGetByte(), 0x00);
  EXPECT_FALSE(gifEndOrError());  // as a stream's end-of-file indicator: not yet set
  EXPECT_EQ(gifGetByte(), -1);
  EXPECT_TRUE(gifEndOrError());
}

TEST_F(GifFileTest, EmptyFileAndReopen) {
  scratch.write("empty.gif", std::vector<uint8_t>{});
  scratch.write("one.gif", std::vector<uint8_t>{'G'});
  ASSERT_TRUE(openGifFile(scratch.file("empty.gif").c_str()));
  ASSERT_TRUE(bufferGifFile());
  uint8_t b = 0;
  EXPECT_EQ(gifRead(&b, 1), 0u);
  EXPECT_TRUE(gifEndOrError());
  // Opening another file starts a fresh stream.
  ASSERT_TRUE(openGifFile(scratch.file("one.gif").c_str()));
  ASSERT_TRUE(bufferGifFile());
  EXPECT_FALSE(gifEndOrError());
  EXPECT_EQ(gifGetByte(), 'G');
}

// Bytes in memory read as a file holding them: the same bytes by single and
// block reads, the end only after a refused read, then -1 for good; a file
// opened afterwards replaces them, and closing forgets them.
TEST_F(GifFileTest, MemoryReadsAsAFileHoldingTheSameBytes) {
  const std::vector<uint8_t> bytes = numberedBytes(300);
  openGifMemory(bytes.data(), bytes.size());
  EXPECT_FALSE(bufferGifFile());  // no file to buffer; the bytes are still there
  std::vector<uint8_t> got;
  for (int i = 0; i < 100; ++i) got.push_back(static_cast<uint8_t>(gifGetByte()));
  std::vector<uint8_t> rest(250);
  ASSERT_EQ(gifRead(rest.data(), rest.size()), 200u);
  got.insert(got.end(), rest.begin(), rest.begin() + 200);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(gifEndOrError());
  EXPECT_EQ(gifGetByte(), -1);

  openGifMemory(bytes.data(), 1);
  EXPECT_FALSE(gifEndOrError());
  EXPECT_EQ(gifGetByte(), bytes[0]);
  EXPECT_FALSE(gifEndOrError());
  EXPECT_EQ(gifGetByte(), -1);
  EXPECT_TRUE(gifEndOrError());

  scratch.write("c.gif", std::vector<uint8_t>{'G'});
  openGifMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(openGifFile(scratch.file("c.gif").c_str()));
  EXPECT_EQ(gifGetByte(), 'G');
  EXPECT_EQ(gifGetByte(), -1);

  openGifMemory(bytes.data(), bytes.size());
  closeGifFile();
  EXPECT_EQ(gifGetByte(), -1);
}

TEST_F(GifFileTest, MissingFilesAndDirectoriesCannotBeOpened) {
  scratch.makeDir("dir.gif");
  EXPECT_FALSE(openGifFile(scratch.file("missing.gif").c_str()));
  EXPECT_FALSE(openGifFile(scratch.file("dir.gif").c_str()));
  EXPECT_FALSE(openGifFile(scratch.path().c_str()));
  EXPECT_FALSE(bufferGifFile());
  EXPECT_EQ(gifGetByte(), -1);
}

}  // namespace
}  // namespace ravo::gif

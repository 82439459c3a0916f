// The demo picture's GIF writer, checked against an independent decoder (giflib).
#include "tools/mkdemo/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "tools/mkdemo/scene.h"

namespace {

struct Decoded {
  int width = 0, height = 0, colours = 0;
  std::vector<uint8_t> palette;  // R, G, B per entry
  std::vector<uint8_t> indices;
};

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n =
      std::min<size_t>(static_cast<size_t>(length), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// The first image as giflib decodes it; fails the test when giflib refuses the file.
Decoded decodeWithGiflib(const std::vector<uint8_t>& file) {
  Decoded result;
  Reader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return result;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  if (gif->ImageCount > 0 && gif->SColorMap != nullptr) {
    const SavedImage& image = gif->SavedImages[0];
    result.width = image.ImageDesc.Width;
    result.height = image.ImageDesc.Height;
    result.colours = gif->SColorMap->ColorCount;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      result.palette.insert(result.palette.end(), {c.Red, c.Green, c.Blue});
    }
    result.indices.assign(image.RasterBits,
                          image.RasterBits + static_cast<size_t>(result.width) * result.height);
  }
  DGifCloseFile(gif, &error);
  return result;
}

mkdemo::Picture pictureOf(uint16_t width, uint16_t height, std::vector<uint8_t> indices) {
  mkdemo::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < 256; ++i) {
    picture.palette[i][0] = static_cast<uint8_t>(i);
    picture.palette[i][1] = static_cast<uint8_t>(255 - i);
    picture.palette[i][2] = static_cast<uint8_t>(i * 7);
  }
  picture.indices = std::move(indices);
  return picture;
}

// Each input stresses another part of the encoder: the shortest stream, long runs
// (strings that grow by one pixel per code), every code width from 9 to 12, and
// random data that fills the table again and again, so that it is started anew.
TEST(GifWriter, GiflibDecodesExactlyWhatWasWritten) {
  std::mt19937 random(12345);
  struct Case {
    const char* what;
    uint16_t width, height;
    std::vector<uint8_t> indices;
  };
  std::vector<Case> cases;
  cases.push_back({"one pixel", 1, 1, {200}});
  cases.push_back({"two equal pixels", 2, 1, {7, 7}});
  cases.push_back({"one colour, 640 x 480", 640, 480, std::vector<uint8_t>(640 * 480, 3)});
  std::vector<uint8_t> ramp(640 * 480);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>((i % 640) * 256 / 640);
  cases.push_back({"horizontal ramp", 640, 480, ramp});
  std::vector<uint8_t> noise(640 * 480);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(random());
  cases.push_back({"random bytes", 640, 480, noise});
  std::vector<uint8_t> fewColours(300 * 200);
  for (uint8_t& v : fewColours) v = static_cast<uint8_t>(random() % 3);
  cases.push_back({"random over 3 colours", 300, 200, fewColours});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const mkdemo::Picture picture = pictureOf(c.width, c.height, c.indices);
    const Decoded decoded = decodeWithGiflib(mkdemo::encodeGif(picture));
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    ASSERT_EQ(decoded.colours, 256);
    EXPECT_EQ(decoded.palette[3 * 77 + 1], 255 - 77);
    EXPECT_TRUE(decoded.indices == c.indices);
  }
}

// The stream for three equal pixels, by hand: clear code 256, then 0 ("0"; adds
// 258 = "00"), then 258 ("00"), then the end code 257, each 9 bits, least
// significant bit first.
TEST(GifWriter, CodesArePackedLeastSignificantBitFirst) {
  const std::vector<uint8_t> codes = mkdemo::lzwEncode({0, 0, 0});
  uint64_t bits = 0;
  const uint16_t expected[] = {256, 0, 258, 257};
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint64_t>(expected[i]) << (9 * i);
  ASSERT_EQ(codes.size(), 5u);  // 36 bits
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_EQ(codes[i], static_cast<uint8_t>(bits >> (8 * i))) << "byte " << i;
}

TEST(DemoScene, IsA640By480PictureWithManyColours) {
  const Decoded decoded = decodeWithGiflib(mkdemo::encodeGif(mkdemo::renderScene()));
  EXPECT_EQ(decoded.width, 640);
  EXPECT_EQ(decoded.height, 480);
  const std::set<uint8_t> used(decoded.indices.begin(), decoded.indices.end());
  // Gradients of many steps in every part of the scene, not a handful of flat areas.
  EXPECT_GE(used.size(), 200u);
}

}  // namespace

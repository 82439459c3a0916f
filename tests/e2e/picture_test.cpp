// The viewer end to end: GIFs written here, shown by the real program with
// --display=none --save=out.png, and the saved screen checked.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "palette/loader.h"
#include "platform/console.h"
#include "support/gif_writer.h"
#include "support/plain_lzw.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

// Shows bytes as pic.gif in a fresh folder (the palette files are found beside
// the program); the saved screen.
IndexedPng show(const Bytes& gif, const std::vector<std::string>& options = {}) {
  const TempFolder dir;
  dir.write("pic.gif", gif);
  std::vector<std::string> args{"--save=out.png"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("pic.gif");
  const ProgramResult run = runRavo(args, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_FALSE(run.timedOut);
  return readIndexedPng(dir.file("out.png"));
}

// A picture with smooth shading and fine detail, 256 colours.
struct Picture {
  uint16_t width, height;
  Bytes pixels, colours;
};
Picture shadedPicture(uint16_t width, uint16_t height) {
  Picture p{width, height, Bytes(size_t{width} * height), Bytes(768)};
  for (int i = 0; i < 256; ++i) {
    p.colours[3 * i] = static_cast<uint8_t>(i);
    p.colours[3 * i + 1] = static_cast<uint8_t>((i * 5) % 256);
    p.colours[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.pixels[size_t{width} * y + x] = static_cast<uint8_t>((x * 2 + y + (x * y) % 7) % 256);
    }
  }
  return p;
}

TEST(ViewerPicture, PaletteColoursComeOutAsTheirOwnIndices) {
  // The 16 colours of the palette file the program uses, read with its loader.
  std::string messages;
  platform::captureConsole(&messages);
  const int16_t loaded = palette::loadPaletteFile(RAVO_BINARY, "RAVO.MRV");
  platform::captureConsole(nullptr);
  ASSERT_EQ(loaded, 0) << messages;
  Bytes colours(48);
  for (int i = 0; i < 16; ++i) {
    const palette::PaletteColour c = palette::paletteColours()[i];
    colours[3 * i] = static_cast<uint8_t>(c.r);
    colours[3 * i + 1] = static_cast<uint8_t>(c.g);
    colours[3 * i + 2] = static_cast<uint8_t>(c.b);
  }
  palette::resetPalette();
  colours.resize(768, 0);  // a 256-entry table; entries 16.. are never used
  // Bands and single pixels of every index: no error ever arises, so nothing spreads.
  const uint16_t w = 96, h = 40;
  Bytes pixels(size_t{w} * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixels[size_t{w} * y + x] = static_cast<uint8_t>((x / 6 + y * 7 + (x % 3)) % 16);
  }
  const IndexedPng png = show(simpleGif(w, h, pixels, colours));
  ASSERT_TRUE(png.ok) << png.error;
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = 0; x < png.width; ++x) {
      const uint8_t want = x < w && y < h ? pixels[size_t{w} * y + x] : 0;
      ASSERT_EQ(png.at(x, y), want) << "x " << x << ", y " << y;
    }
  }
}

// The image data decide which rows are drawn, not the height in the descriptor:
// the rows of a plain image past its height go on below it; data of a minimum
// code size outside 2..9 are refused and nothing is drawn. Either way the run
// ends as after a picture (the key wait, exit code 0).
TEST(ViewerPicture, TheImageDataDecideWhichRowsAreDrawn) {
  const uint16_t width = 8;
  const Bytes fiveRows(size_t{width} * 5, 1);  // every pixel white
  Bytes codeSizeOne = encodeImageData(fiveRows, 2);
  codeSizeOne[0] = 1;
  struct Case {
    const char* what;
    uint16_t height;
    Bytes data;
    uint32_t rowsDrawn;
  };
  const Case cases[] = {
      {"five rows for a height of 2", 2, encodeImageData(fiveRows, 2), 5},
      {"five rows for a height of 0", 0, encodeImageData(fiveRows, 2), 5},
      {"minimum code size 1", 5, codeSizeOne, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifLayout layout;
    layout.width = width;
    layout.height = c.height;
    layout.screenHeight = 5;
    layout.globalColours = {0, 0, 0, 255, 255, 255};
    layout.data = c.data;
    const IndexedPng png = show(gifFile(layout));
    ASSERT_TRUE(png.ok) << png.error;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 2u * width; ++x) {
        const bool drawn = x < width && y < c.rowsDrawn;
        EXPECT_EQ(png.at(x, y) != 0, drawn) << "x " << x << ", y " << y;
      }
    }
  }
}

TEST(ViewerPicture, InterlacedAndPlainEncodingsGiveTheSameScreen) {
  // Odd and even heights, one taller than the EGA screen.
  struct Case {
    uint16_t width, height;
    std::vector<std::string> options;
  };
  for (const Case& c :
       {Case{200, 77, {}}, Case{64, 8, {}}, Case{3, 3, {}}, Case{700, 400, {"-e"}}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Picture p = shadedPicture(c.width, c.height);
    const IndexedPng plain =
        show(simpleGif(p.width, p.height, p.pixels, p.colours, false), c.options);
    const IndexedPng interlaced =
        show(simpleGif(p.width, p.height, p.pixels, p.colours, true), c.options);
    EXPECT_EQ(compareScreens(plain, interlaced), "");
    // The picture was drawn at all.
    EXPECT_NE(std::count(plain.indices.begin(), plain.indices.end(), 0),
              static_cast<long>(plain.indices.size()));
  }
}

TEST(ViewerPicture, TruncatedFileKeepsItsCompleteRows) {
  const Picture p = shadedPicture(150, 100);
  const Bytes whole = simpleGif(p.width, p.height, p.pixels, p.colours);
  const IndexedPng full = show(whole);
  ASSERT_TRUE(full.ok) << full.error;
  for (size_t cut : {whole.size() / 2, whole.size() / 3 + 17, whole.size() - 40}) {
    SCOPED_TRACE(cut);
    const Bytes truncated(whole.begin(), whole.begin() + static_cast<long>(cut));
    // The rows the data still hold completely, by the reference decoder. The
    // image data begin after the 13-byte header, the 768-byte table and the
    // 10-byte image descriptor.
    resetPlainDecoder();
    const Bytes data(truncated.begin() + 13 + 768 + 10, truncated.end());
    const size_t complete = plainDecode(data, p.width).rows.size();
    ASSERT_GT(complete, 0u);
    ASSERT_LT(complete, 100u);
    const IndexedPng png = show(truncated);
    ASSERT_TRUE(png.ok) << png.error;
    for (uint32_t y = 0; y < png.height; ++y) {
      for (uint32_t x = 0; x < png.width; ++x) {
        // Rows above the cut come out as in the whole picture; below it, index 0.
        const uint8_t want = y < complete ? full.at(x, y) : 0;
        ASSERT_EQ(png.at(x, y), want)
            << "x " << x << ", y " << y << " (complete rows " << complete << ")";
      }
    }
  }
}

TEST(ViewerPicture, EgaOptionGivesTheEgaScreenAndColours) {
  const Picture p = shadedPicture(120, 90);
  const IndexedPng png = show(simpleGif(p.width, p.height, p.pixels, p.colours), {"-e"});
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  ASSERT_EQ(png.palette.size(), 16u);
  // EGA registers give two bits a channel: levels 0, 85, 170, 255 only.
  for (size_t i = 0; i < png.palette.size(); ++i) {
    for (const int v : {png.palette[i].r, png.palette[i].g, png.palette[i].b}) {
      EXPECT_TRUE(v == 0 || v == 85 || v == 170 || v == 255) << "PLTE entry " << i << ": " << v;
    }
  }
  EXPECT_NE(std::count(png.indices.begin(), png.indices.end(), 0),
            static_cast<long>(png.indices.size()));
}

}  // namespace
}  // namespace ravo::test

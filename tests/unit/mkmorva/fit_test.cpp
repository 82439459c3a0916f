// Palettes made for one picture: the picture is read as the viewer reads it, a
// grey picture gets greys, a picture of few colours gets exactly those, EGA
// palettes show on the EGA as chosen, and no fit does worse than the default
// palette on a photo-like fixture.
#include "tools/mkmorva/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/options.h"
#include "palette/loader.h"
#include "support/gif_writer.h"
#include "support/morva_file.h"
#include "support/photo_fixture.h"
#include "support/run_program.h"
#include "tools/mkmorva/picture.h"

namespace ravo {
namespace {

using mkmorva::Adapter;
using palette::PaletteColour;
using test::Bytes;
using test::TempFolder;

// A GIF of width x height whose pixel (x, y) has colour index pixel(x, y), with
// the given colour table (R, G, B triples, a power of two of them).
template <typename Pixel>
Bytes gifOf(uint16_t width, uint16_t height, const Bytes& colours, const Pixel& pixel,
            bool interlaced = false) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(pixel(x, y)));
  }
  return test::simpleGif(width, height, pixels, colours, interlaced);
}

mkmorva::Picture read(const TempFolder& folder, const Bytes& gif, int maxWidth = 640,
                      int maxHeight = 480) {
  folder.write("pic.gif", gif);
  mkmorva::Picture picture;
  std::string error;
  EXPECT_TRUE(
      mkmorva::readFirstImage(folder.file("pic.gif"), maxWidth, maxHeight, &picture, &error))
      << error;
  return picture;
}

bool isGrey(const PaletteColour& c) {
  return c.r == c.g && c.g == c.b;
}

// The colour an EGA palette register shows: per channel 2 x high bit + low bit,
// in steps of 55h (red 04h/20h, green 02h/10h, blue 01h/08h).
PaletteColour egaShows(uint8_t reg) {
  auto level = [reg](int high, int low) {
    return static_cast<int16_t>(85 * (2 * ((reg & high) != 0) + ((reg & low) != 0)));
  };
  return PaletteColour{level(0x04, 0x20), level(0x02, 0x10), level(0x01, 0x08)};
}

class Fit : public ::testing::Test {
 protected:
  void SetUp() override {
    palette::resetPalette();
    resetOptions();
  }
  void TearDown() override {
    palette::resetPalette();
    resetOptions();
  }
  TempFolder folder_;
};

TEST_F(Fit, PictureIsReadInScreenOrderAndCutToTheScreen) {
  // Pixel (x, y) has colour y * 8 + x % 8: each row names itself.
  Bytes colours(3 * 256, 0);
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    const mkmorva::Picture p =
        read(folder_,
             gifOf(
                 20, 13, colours, [](int x, int y) { return y * 8 + x % 8; }, interlaced),
             16, 11);
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 11);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        ASSERT_EQ(p.indices[static_cast<size_t>(y * p.width + x)], y * 8 + x % 8) << x << "," << y;
      }
    }
  }
}

TEST_F(Fit, ANonGifOrAMissingFileIsRefusedWithItsReason) {
  folder_.write("not.gif", std::string("PNG? no"));
  mkmorva::Picture p;
  std::string error;
  EXPECT_FALSE(mkmorva::readFirstImage(folder_.file("not.gif"), 640, 480, &p, &error));
  EXPECT_NE(error.find("not a GIF"), std::string::npos) << error;
  EXPECT_FALSE(mkmorva::readFirstImage(folder_.file("absent.gif"), 640, 480, &p, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(Fit, AGreyPictureGetsGreys) {
  Bytes colours;
  for (int i = 0; i < 256; ++i) colours.insert(colours.end(), 3, static_cast<uint8_t>(i));
  const mkmorva::Picture p =
      read(folder_, gifOf(96, 64, colours, [](int x, int y) { return (x * 2 + y * 7) % 256; }));
  for (Adapter adapter : {Adapter::vga, Adapter::ega}) {
    SCOPED_TRACE(adapter == Adapter::vga ? "vga" : "ega");
    for (const PaletteColour& c : mkmorva::fitDiffusionPalette(p, adapter)) {
      EXPECT_TRUE(isGrey(c)) << c.r << " " << c.g << " " << c.b;
    }
    std::vector<PaletteColour> uniform;
    std::string error;
    ASSERT_TRUE(mkmorva::fitUniformPalette(p, adapter, &uniform, nullptr, &error)) << error;
    // On the EGA the greys are few: 00h, 55h, AAh, FFh and the middle grey.
    ASSERT_LE(uniform.size(), 16u);
    ASSERT_GE(uniform.size(), 9u);
    // The eight corners stay; every other colour is a grey.
    int corners = 0;
    for (const PaletteColour& c : uniform) {
      const bool corner =
          (c.r == 0 || c.r == 255) && (c.g == 0 || c.g == 255) && (c.b == 0 || c.b == 255);
      corners += corner && !isGrey(c);
      if (!corner) {
        EXPECT_TRUE(isGrey(c)) << c.r << " " << c.g << " " << c.b;
      }
    }
    EXPECT_EQ(corners, 6);  // the two grey corners, black and white, are greys too
  }
}

TEST_F(Fit, APictureOfFewColoursGetsExactlyThoseColours) {
  struct Case {
    Bytes colours;  // the picture's colour table; every entry is used
  };
  for (const Case& c : {Case{{200, 30, 90, 10, 120, 250}},
                        Case{{0, 0, 0, 255, 255, 255, 17, 99, 201, 128, 64, 3}}}) {
    const size_t count = c.colours.size() / 3;
    SCOPED_TRACE(count);
    Bytes table = c.colours;
    while (table.size() < 3 * 4 || (table.size() / 3 & (table.size() / 3 - 1)) != 0) {
      table.insert(table.end(), {1, 2, 3});  // unused entries up to a power of two
    }
    const mkmorva::Picture p =
        read(folder_, gifOf(40, 30, table, [count](int x, int y) { return (x / 5 + y) % count; }));
    std::vector<PaletteColour> fitted = mkmorva::fitDiffusionPalette(p, Adapter::vga);
    std::set<std::array<int, 3>> got, want;
    for (const PaletteColour& f : fitted) got.insert({f.r, f.g, f.b});
    for (size_t i = 0; i < count; ++i) {
      want.insert({c.colours[3 * i], c.colours[3 * i + 1], c.colours[3 * i + 2]});
    }
    EXPECT_EQ(fitted.size(), count);
    EXPECT_EQ(got, want);
  }
}

TEST_F(Fit, EgaPaletteRegistersShowTheChosenEgaColours) {
  // A picture in three EGA colours (55h steps) and a photo-like one: every
  // colour mkmorva stores must come back from the viewer's loader with a
  // register that shows an EGA colour within 7 of it (the stored value of level
  // 55h cannot be 55h itself: the loader's gamma turns 55h into level AAh).
  const Bytes egaColours = {0x55, 0xAA, 0xFF, 0xFF, 0x55, 0x00, 0x00, 0x00, 0xAA, 0, 0, 0};
  for (const Bytes& gif : {gifOf(30, 20, egaColours, [](int x, int y) { return (x + y) % 3; }),
                           test::photoLikeGif(80, 60)}) {
    folder_.write("pic.gif", gif);
    const test::ProgramResult run = test::runProgram(
        MKMORVA_BINARY, {"--from-gif=pic.gif", "--adapter=ega", "FIT.MRV"}, folder_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint8_t> file = test::readFileBytes(folder_.file("FIT.MRV"));
    ASSERT_GT(file.size(), 16u);
    const int count = file[7] + 1;
    std::string messages;
    ASSERT_EQ(
        palette::loadPaletteFile(folder_.file("FIT.MRV").c_str(), folder_.file("FIT.MRV").c_str()),
        0);
    std::set<std::array<int, 3>> shown;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const PaletteColour stored = palette::paletteColours()[i];
      const PaletteColour s = egaShows(palette::egaPaletteRegisters()[i]);
      EXPECT_LE(std::abs(s.r - stored.r), 7);
      EXPECT_LE(std::abs(s.g - stored.g), 7);
      EXPECT_LE(std::abs(s.b - stored.b), 7);
      shown.insert({s.r, s.g, s.b});
    }
    if (gif.size() < 200) {  // the three-colour picture: the screen shows exactly its colours
      const std::set<std::array<int, 3>> want = {{0x55, 0xAA, 0xFF}, {0xFF, 0x55, 0}, {0, 0, 0xAA}};
      EXPECT_EQ(shown, want);
    }
    palette::resetPalette();
  }
}

TEST_F(Fit, NoFitDoesWorseThanTheDefaultPaletteOnAPhotoLikePicture) {
  const mkmorva::Picture p = read(folder_, test::photoLikeGif(120, 90));
  for (Adapter adapter : {Adapter::vga, Adapter::ega}) {
    SCOPED_TRACE(adapter == Adapter::vga ? "vga" : "ega");
    mkmorva::FitReport diffusion;
    mkmorva::fitDiffusionPalette(p, adapter, &diffusion);
    EXPECT_GE(diffusion.fittedPsnr, diffusion.defaultPsnr);
    EXPECT_GT(diffusion.candidates, 1);
    mkmorva::FitReport uniform;
    std::vector<PaletteColour> colours;
    std::string error;
    ASSERT_TRUE(mkmorva::fitUniformPalette(p, adapter, &colours, &uniform, &error)) << error;
    EXPECT_GE(uniform.fittedPsnr, uniform.defaultPsnr);
  }
}

TEST_F(Fit, MkmorvaFromGifWritesALoadableFileOrNothing) {
  folder_.write("pic.gif", test::photoLikeGif(64, 48));
  folder_.write("not.gif", std::string("GIF? no"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  for (const Case& c :
       {Case{{"--from-gif=pic.gif", "OUT.MRV"}, 0}, Case{{"--from-gif=absent.gif", "OUT.MRV"}, 1},
        Case{{"--from-gif=not.gif", "OUT.MRV"}, 1},
        Case{{"--from-gif=pic.gif", "--colours=FF0000", "OUT.MRV"}, 2},
        Case{{"--adapter=cga", "--from-gif=pic.gif", "OUT.MRV"}, 2},
        Case{{"--adapter=ega", "OUT.MRV"}, 2}}) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const test::ProgramResult run = test::runProgram(MKMORVA_BINARY, c.args, folder_.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::vector<std::string> entries = test::folderEntries(folder_.path());
    const bool written = std::find(entries.begin(), entries.end(), "OUT.MRV") != entries.end();
    EXPECT_EQ(entries.size(), written ? 3u : 2u);  // pic.gif, not.gif and the file, nothing else
    if (c.exitCode == 0) {
      ASSERT_TRUE(written);
      EXPECT_NE(run.out.find("blurred PSNR"), std::string::npos) << run.out;
      const std::string path = folder_.file("OUT.MRV");
      EXPECT_EQ(palette::loadPaletteFile(path.c_str(), path.c_str()), 0);
      palette::resetPalette();
      std::remove(path.c_str());
    } else {
      EXPECT_FALSE(written);
      EXPECT_NE(run.err, "");
    }
  }
}

TEST_F(Fit, BlurredPsnrOfIdenticalImagesIsTopAndFallsWithTheError) {
  std::vector<uint8_t> a(3 * 20 * 10, 100), b = a;
  EXPECT_EQ(mkmorva::blurredPsnr(a.data(), b.data(), 20, 10, 1.0), 99.0);
  // A uniform error of 1 unit: the blur keeps it, 10 log10(255^2) = 48.13 dB.
  for (uint8_t& v : b) v = 101;
  EXPECT_NEAR(mkmorva::blurredPsnr(a.data(), b.data(), 20, 10, 1.0), 48.13, 0.01);
  EXPECT_NEAR(mkmorva::blurredPsnr(a.data(), b.data(), 20, 10, 2.0), 48.13, 0.01);
  // Alternating +-8 columns, as dithering makes them: the blur removes most of
  // it (without a blur it would be 30.0 dB; what is left comes from the edges).
  std::vector<uint8_t> c(3 * 400 * 4, 100), d = c;
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>((i / 3) % 2 ? 108 : 92);
  const double one = mkmorva::blurredPsnr(c.data(), d.data(), 400, 4, 1.0);
  const double two = mkmorva::blurredPsnr(c.data(), d.data(), 400, 4, 2.0);
  EXPECT_GT(one, 45.0);
  EXPECT_GT(two, 45.0);
}

}  // namespace
}  // namespace ravo

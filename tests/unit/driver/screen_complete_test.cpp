// Decoding ends as soon as no later row can change the screen: for image data
// that go on long after the screen is full, the screen is exactly what decoding
// all of the data gives, and far fewer rows are decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/options.h"
#include "display/mode.h"
#include "driver/options.h"
#include "driver/rows.h"
#include "driver/run.h"
#include "frontend/screens/screens.h"
#include "gif/gif_file.h"
#include "gif/header.h"
#include "gif/lzw.h"
#include "palette/hardware.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "render/diffuse.h"
#include "render/weights.h"
#include "support/gif_writer.h"
#include "support/long_data.h"
#include "support/run_program.h"

namespace ravo::test {
namespace {

// An image whose LZW data carry `pixels` pixels, far more than width x height
// when the data are long, in a 16-colour table; pixel i is a hash of i.
Bytes noisyLongGif(uint16_t width, uint16_t height, bool interlaced, size_t pixels) {
  Bytes colours;
  for (int i = 0; i < 16; ++i) {
    colours.insert(colours.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9),
                                   static_cast<uint8_t>((i * 77) & 0xFF)});
  }
  Bytes data(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    data[i] = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 28);
  }
  GifLayout layout;
  layout.globalColours = colours;
  layout.width = width;
  layout.height = height;
  layout.interlaced = interlaced;
  layout.data = encodeImageData(data, 4);
  return gifFile(layout);
}

int rowsDecoded = 0;
gif::RowSink countedSink = nullptr;
int16_t countRow(const uint8_t* row, uint16_t length) {
  ++rowsDecoded;
  return countedSink(row, length);
}

void noDelay(uint16_t) {}

class ScreenComplete : public testing::Test {
 protected:
  void SetUp() override { platform::setDelayHandler(noDelay); }
  void TearDown() override {
    platform::attachScreen(nullptr);
    platform::captureConsole(nullptr);
    driver::resetViewer();
    platform::setDelayHandler(nullptr);
  }

  // The viewer's options for args, the palette file beside the build's ravo, the
  // machine powered on.
  void prepare(const std::vector<std::string>& args) {
    driver::resetViewer();
    platform::powerOn(platform::AdapterKind::vgaColour);
    std::vector<const char*> argv = {"ravo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    driver::parseOptions(static_cast<int>(argv.size()), argv.data());
    platform::captureConsole(&console_);
    ASSERT_EQ(palette::loadPaletteFile(RAVO_BUILD_DIR "/ravo", viewerOptions().paletteName), 0)
        << console_;
  }

  // The picture's steps of the driver, with sink for the decoder's rows; the
  // screen's palette indices after them.
  std::vector<uint8_t> decodeWith(const Bytes& gif, const std::vector<std::string>& args,
                                  gif::RowSink sink) {
    prepare(args);
    gif::openGifMemory(gif.data(), gif.size());
    EXPECT_EQ(gif::checkGifSignature(), 1);
    gif::readScreenDescriptor();
    const int16_t entries = gif::readGlobalColourTable();
    if (viewerOptions().uniformMode == 1) {
      for (int16_t i = 0; i < entries; ++i) {
        render::computeDitherEntry(i, gif::globalColourTable() + 3 * i);
      }
    }
    EXPECT_EQ(gif::findImageSeparator(), 1);
    gif::readImageDescriptor();
    gif::readLocalColourTable();
    EXPECT_GE(
        palette::setModeAndPalette(viewerOptions().requestedMode, viewerOptions().screenGamma), 0);
    render::resetRenderer();
    const gif::GifImageDescriptor& image = gif::imageDescriptor();
    if (image.interlaced == 1) {
      EXPECT_EQ(driver::allocInterlaceRows(), 0);
    }
    rowsDecoded = 0;
    countedSink = sink;
    gif::decodeImage(image.width, countRow);
    if (image.interlaced == 1) driver::freeInterlaceRows();
    return screen();
  }

  // The whole viewer in this process, as the program runs it.
  std::vector<uint8_t> runViewer(const Bytes& gif, std::vector<std::string> args) {
    prepare(args);
    test::TempFolder folder;
    folder.write("long.gif", gif);
    // Run in the build folder, where the palette files are; the picture by a
    // relative path, since one beginning with '/' is the palette option.
    args.insert(args.begin(), "ravo");
    args.push_back(std::filesystem::relative(folder.file("long.gif"), RAVO_BUILD_DIR).string());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(RAVO_BUILD_DIR);
    const std::unique_ptr<platform::Screen> none = frontend::makeNoneScreen();
    // The viewer restores the text mode after its key: the screen is taken at the wait.
    SavingScreen saving(none.get());
    platform::attachScreen(&saving);
    EXPECT_EQ(driver::runViewer(static_cast<int>(argv.size()), argv.data()), 0) << console_;
    platform::attachScreen(nullptr);
    std::filesystem::current_path(here);
    return saving.saved;
  }

  static std::vector<uint8_t> screen() {
    std::vector<uint8_t> pixels;
    for (uint16_t y = 0; y < platform::modeHeight(); ++y) {
      for (uint16_t x = 0; x < platform::modeWidth(); ++x)
        pixels.push_back(platform::pixelIndex(x, y));
    }
    return pixels;
  }

  // Passes everything on, and keeps the screen at the first key poll in graphics.
  class SavingScreen : public platform::Screen {
   public:
    explicit SavingScreen(platform::Screen* inner) : inner_(inner) {}
    void modeChanged(uint8_t m, bool g, uint16_t w, uint16_t h) override {
      inner_->modeChanged(m, g, w, h);
    }
    void paletteChanged() override { inner_->paletteChanged(); }
    void rowsWritten(uint16_t first, uint16_t last) override { inner_->rowsWritten(first, last); }
    bool keyAvailable() override {
      if (saved.empty() && platform::graphicsModeActive()) saved = screen();
      return inner_->keyAvailable();
    }
    uint16_t readKey() override { return inner_->readKey(); }
    void toneOn(uint16_t hertz) override { inner_->toneOn(hertz); }
    void toneOff() override { inner_->toneOff(); }
    std::vector<uint8_t> saved;

   private:
    platform::Screen* inner_;
  };

  std::string console_;
};

struct Case {
  const char* what;
  uint16_t width, height;
  bool interlaced;
  size_t pixels;
  std::vector<std::string> args;
  int rows;  // the rows decoded before the screen is complete
};

const Case kCases[] = {
    // The first 480 one-pixel rows go down the first column, past the image's height.
    {"1 x 1, data for 100000 pixels", 1, 1, false, 100000, {}, 480},
    {"8 x 2 on the EGA screen", 8, 2, false, 8 * 2000, {"-e"}, 350},
    {"taller than the 800 x 600 screen", 40, 700, false, 40 * 700, {"-m20"}, 600},
    {"uniform mode", 3, 3, false, 3 * 3000, {"-u"}, 480},
    // Pass 4 draws row 0 from the store and row 1, then every row lies past the image.
    {"interlaced 1 x 1", 1, 1, true, 50000, {}, 2},
    {"interlaced, odd height", 16, 5, true, 16 * 3000, {}, 3 + 3},
    {"interlaced, height 3", 16, 3, true, 16 * 3000, {}, 2 + 2},
    {"interlaced 480 rows on the EGA screen", 8, 480, true, 8 * 1500, {"-e"}, 240 + 175},
    {"interlaced, taller than the store", 4, 700, true, 4 * 2000, {"-m20"}, 350 + 300},
};

TEST_F(ScreenComplete, TheScreenIsWhatDecodingAllTheDataGives) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes gif = noisyLongGif(c.width, c.height, c.interlaced, c.pixels);
    const std::vector<uint8_t> whole = decodeWith(gif, c.args, driver::emitRow);
    const int allRows = rowsDecoded;
    const std::vector<uint8_t> stopped = decodeWith(gif, c.args, driver::emitRowUntilComplete);
    EXPECT_TRUE(stopped == whole) << "the screens differ";
    EXPECT_EQ(rowsDecoded, c.rows) << "of " << allRows;
    EXPECT_GT(allRows, c.rows);
  }
}

TEST_F(ScreenComplete, FewBytesForMillionsOfPixels) {
  // 2 KB of image data that decode to about 3 M pixels of one string repeated:
  // the kind of file that took seconds when every pixel was decoded.
  const LongData data = longImageData(2000, 2154);
  ASSERT_GT(data.pixels, 2000000u);
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const Bytes gif = longDataGif(1, 1, interlaced, data.data);
    const std::vector<uint8_t> whole = decodeWith(gif, {}, driver::emitRow);
    EXPECT_EQ(static_cast<uint64_t>(rowsDecoded), data.pixels);
    const std::vector<uint8_t> stopped = decodeWith(gif, {}, driver::emitRowUntilComplete);
    EXPECT_TRUE(stopped == whole) << "the screens differ";
    EXPECT_EQ(rowsDecoded, interlaced ? 2 : 480);
  }
}

TEST_F(ScreenComplete, TheProgramShowsWhatDecodingAllTheDataGives) {
  for (const Case& c : {kCases[0], kCases[5]}) {
    SCOPED_TRACE(c.what);
    const Bytes gif = noisyLongGif(c.width, c.height, c.interlaced, c.pixels);
    const std::vector<uint8_t> whole = decodeWith(gif, c.args, driver::emitRow);
    EXPECT_TRUE(runViewer(gif, c.args) == whole) << "the program's screen differs";
  }
}

TEST_F(ScreenComplete, NoPassBeforeTheLastEndsTheDecoding) {
  // Rows of passes 1 to 3 are stored for later, however far down they lie.
  prepare({"-e"});
  palette::setModeAndPalette(viewerOptions().requestedMode, viewerOptions().screenGamma);
  render::resetRenderer();
  ASSERT_EQ(driver::allocInterlaceRowsFor(4, 700, 640), 0);
  const Bytes row(4, 1);
  int rows = 0;
  while (driver::interlacePass() < 4) {
    ASSERT_GE(driver::emitRowUntilComplete(row.data(), 4), 0) << "row " << rows;
    ++rows;
  }
  EXPECT_EQ(rows, 350);  // the even rows of 700
  EXPECT_FALSE(driver::screenComplete());
  driver::freeInterlaceRows();
}

}  // namespace
}  // namespace ravo::test

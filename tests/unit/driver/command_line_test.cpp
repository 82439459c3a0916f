// The ravo program end to end: command lines with their exact standard output and
// exit code, run in a scratch folder that holds the files the cases name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gif_bytes.h"
#include "support/run_program.h"
#include "support/tiny_morva.h"

namespace ravo::test {
namespace {

const std::string kBanner =
    "RAVO v2.01  16-colour GIF viewer for EGA/VGA screens\n"
    "Free software; report problems through the project's issue tracker\n\n";

const std::string kUsage =
    " Syntax is: ravo [options] source\n\n"
    "  -r###    RGB color cube test, Red = ###.\n"
    "  -g###    RGB color cube test, Green = ###.\n"
    "  -b###    RGB color cube test, Blue = ###.\n"
    "  -a##     Adjust screen gamma, gamma = ##/10, Default is 1.7.\n"
    "  -v##     Input gamma correction, gamma = ##/10.\n"
    "  -u#      Uniform dither mode, # = optional quantization level (1 to 4).\n"
    "  -m###    Set SVGA 800 X 600 X 16 mode,  ### = graphics mode (decimal).\n"
    "  -e       Force EGA 640 X 350.\n"
    "  /NAME    Use Morva palette file NAME.\n";

const std::string kBadSwitch = " Incorrect Switch -? ";
const std::string kNoDescriptor = "\nCan't Find Image Descriptor";
const std::string kModeError = "\n Graphics Mode Error";

struct Case {
  std::vector<std::string> args;  // after "--display=none"
  std::string out;                // after the banner
  int exitCode;
};

// One scratch folder for all cases: the palette files and the sources they name.
class CommandLineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempFolder;
    dir->write("RAVO.MRV", tinyDiffusionPalette());
    dir->write("URAVO.MRV", tinyUniformPalette());
    dir->makeDir("DIR.MRV");  // a palette "file" that is a directory

    dir->write("notgif.gif", std::string("This is plain text, not a picture.\n"));
    dir->write("sub/notgif.gif", std::string("plain text in a folder\n"));
    dir->write("lower.gif", std::string("gif89a"));  // the signature is upper case
    dir->write("odd.", std::string("PNG"));          // a name ending in a dot
    dir->write("data.x", std::string("GI"));         // shorter than the signature
    dir->write("notgif.x.gif", std::string("x"));
    dir->makeDir("dir.gif");  // a source that is a directory
    dir->makeDir("folder");

    // A header, a global table of two colours and the trailer: no image.
    dir->write("noimg.gif", gifWithTwoColours().u8(0x3B).data());
    // An extension cut short by the end of the file, a comma among its bytes.
    dir->write("cutext.gif", gifWithTwoColours().bytes({0x21, 0xFE, 0x05, ',', ','}).data());
    // A one-pixel picture.
    dir->write("pic.gif", gifWithTwoColours()
                              .imageDescriptor(0, 0, 1, 1, 0x00)
                              .bytes(kOnePixelImageData)
                              .u8(0x3B)
                              .data());
    // The same picture behind a graphic control extension whose delay is 44 (2Ch).
    dir->write("comma.gif", gifWithTwoColours()
                                .bytes({0x21, 0xF9, 0x04, 0x00, 0x2C, 0x00, 0x00, 0x00})
                                .imageDescriptor(0, 0, 1, 1, 0x00)
                                .bytes(kOnePixelImageData)
                                .u8(0x3B)
                                .data());
    // An interlaced picture of 1 x 3 with a local colour table.
    dir->write("inter.gif", gifWithTwoColours()
                                .imageDescriptor(0, 0, 1, 3, 0xC0)  // local table of 2, interlaced
                                .rgb(255, 0, 0)
                                .rgb(0, 0, 255)
                                .bytes(kOnePixelImageData)
                                .u8(0x3B)
                                .data());
    // Image data cut off after the code size byte.
    dir->write("cut.gif", gifWithTwoColours().imageDescriptor(0, 0, 4, 4, 0x00).u8(0x02).data());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  static void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args));
      const ProgramResult r = runRavo(c.args, dir->path());
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.out, kBanner + c.out);
      EXPECT_EQ(r.exitCode, c.exitCode);
    }
  }

  static TempFolder* dir;
};

TempFolder* CommandLineTest::dir = nullptr;

TEST_F(CommandLineTest, UsageAndIncorrectSwitches) {
  check({
      {{}, kUsage, 0},
      {{"-a25", "-v20", "-u2", "-e"}, kUsage, 0},  // options alone ask for no work
      {{"/NOPE.MRV"}, kUsage, 0},                  // no palette file is looked for
      {{"-x"}, kBadSwitch, 1},
      {{"-"}, kBadSwitch, 1},
      {{"-X", "pic"}, kBadSwitch, 1},
      {{"-r5", "-Q"}, kBadSwitch, 1},  // nothing is drawn after a bad switch
      {{"-u", "-", "pic"}, kBadSwitch, 1},
  });
}

TEST_F(CommandLineTest, PaletteFileMissingOrUnusableEndsWithOne) {
  check({
      {{"/NOPE.MRV", "pic"}, "\n Morva File NOPE.MRV not found", 1},
      {{"/NOPE.MRV", "-r200"}, "\n Morva File NOPE.MRV not found", 1},
      // A 20-character name is cut to its first 15.
      {{"/ABCDEFGHIJKLMNOPQRST", "pic"}, "\n Morva File ABCDEFGHIJKLMNO not found", 1},
      // A directory is no palette file.
      {{"/DIR.MRV", "pic"}, "\n Morva File DIR.MRV not found", 1},
      // The later of -u and /NAME wins: here the error-diffusion file in uniform mode.
      {{"-u", "/RAVO.MRV", "pic"}, "\n Wrong Dither Mode", 1},
      {{"-u", "/NOPE.MRV", "pic"}, "\n Morva File NOPE.MRV not found", 1},
  });
}

TEST_F(CommandLineTest, SourceNamesAndFilesThatAreNoGif) {
  check({
      {{"missing"}, " Source File missing.gif Not Found\n", 1},
      {{"missing.x"}, " Source File missing.x Not Found\n", 1},
      {{"missing."}, " Source File missing. Not Found\n", 1},        // no default after a dot
      {{"sub/missing"}, " Source File missing.gif Not Found\n", 1},  // no folder shown
      {{"nofolder/pic"}, " Source File pic.gif Not Found\n", 1},
      {{"dir"}, " Source File dir.gif Not Found\n", 1},  // a directory cannot be opened
      {{"dir.gif"}, " Source File dir.gif Not Found\n", 1},
      {{"folder"}, " Source File folder.gif Not Found\n", 1},
      {{"notgif"}, "File notgif.gif not a GIF file\n", 1},
      {{"notgif.gif"}, "File notgif.gif not a GIF file\n", 1},
      {{"sub/notgif"}, "File notgif.gif not a GIF file\n", 1},
      {{"./sub/notgif.gif"}, "File notgif.gif not a GIF file\n", 1},
      // An extension is kept: notgif.x.gif exists, notgif.x does not.
      {{"notgif.x"}, " Source File notgif.x Not Found\n", 1},
      {{"lower"}, "File lower.gif not a GIF file\n", 1},
      {{"odd."}, "File odd. not a GIF file\n", 1},
      {{"data.x"}, "File data.x not a GIF file\n", 1},
      {{"notgif", "-x"},
       "File notgif.gif not a GIF file\n",
       1},  // options after the source are ignored
      {{"notgif", "/NOPE.MRV"}, "File notgif.gif not a GIF file\n", 1},
      {{"-u", "notgif"}, "File notgif.gif not a GIF file\n", 1},
      {{"/X.MRV", "-u", "notgif"}, "File notgif.gif not a GIF file\n", 1},  // -u restores URAVO.MRV
      {{"noimg"}, kNoDescriptor, 1},
      {{"cutext"}, kNoDescriptor, 1},
  });
}

TEST_F(CommandLineTest, DrawnPicturesAndTestPatternsEndWithZero) {
  check({
      {{"pic"}, "", 0},
      {{"pic.gif", "-x"}, "", 0},
      {{"comma"}, "", 0},  // the 2Ch inside the extension is not the separator
      {{"inter"}, "", 0},
      {{"cut"}, "", 0},  // whatever the decoder reports
      {{"-e", "pic"}, "", 0},
      {{"-v20", "-a30", "pic"}, "", 0},
      {{"-u", "pic"}, "", 0},
      {{"-u4", "inter"}, "", 0},
      {{"-r200"}, "", 0},
      {{"-r200", "notgif"}, "", 0},  // a source beside a test pattern is ignored
      {{"-g"}, "", 0},
      {{"-B0", "-e"}, "", 0},
      {{"-u", "-b255"}, "", 0},
      {{"-m20", "-r"}, "", 0},
  });
}

TEST_F(CommandLineTest, GraphicsModeErrorsEndWithOne) {
  check({
      {{"-m14", "pic"}, kModeError, 1},  // a VGA gives the 640 x 480 mode, not 14
      {{"-m19", "-r200"}, kModeError, 1},
      {{"--adapter=none", "pic"}, kModeError, 1},
      {{"--adapter=none", "-r200"}, kModeError, 1},
      {{"--adapter=vga-mono", "pic"}, kModeError, 1},
      {{"--adapter=vga-mono", "-u", "-g9"}, kModeError, 1},
  });
}

}  // namespace
}  // namespace ravo::test

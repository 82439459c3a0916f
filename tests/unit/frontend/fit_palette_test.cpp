// ravo --fit-palette: the picture shown with a palette made for it in memory,
// never worse than the default palette, no file left behind, and the viewer's
// own behaviour wherever there is nothing to fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/morva_file.h"
#include "support/photo_fixture.h"
#include "support/png_read.h"
#include "support/run_program.h"
#include "tools/mkmorva/fit.h"
#include "tools/mkmorva/picture.h"

namespace ravo {
namespace {

using test::TempFolder;

class FitPalette : public ::testing::Test {
 protected:
  void SetUp() override { folder_.write("pic.gif", test::photoLikeGif(96, 72)); }

  // ravo with args in the folder, its temporary folder a private one.
  test::ProgramResult ravo(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--display=none"};
    all.insert(all.end(), args.begin(), args.end());
    return test::runProgram(RAVO_BINARY, all, folder_.path(), 60, {{"TMPDIR", temp_.path()}});
  }

  // The blurred PSNR (sigma 1) of a saved screen against the picture.
  double psnrOf(const std::string& png) {
    const test::IndexedPng screen = test::readIndexedPng(folder_.file(png));
    EXPECT_TRUE(screen.ok) << screen.error;
    std::string why;
    mkmorva::Picture picture;
    EXPECT_TRUE(mkmorva::readFirstImage(folder_.file("pic.gif"), static_cast<int>(screen.width),
                                        static_cast<int>(screen.height), &picture, &why))
        << why;
    std::vector<uint8_t> original, shown;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* c = picture.colourTable + 3 * picture.indices[y * picture.width + x];
        original.insert(original.end(), c, c + 3);
        const test::IndexedPng::Colour s =
            screen.palette[screen.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y))];
        shown.insert(shown.end(), {s.r, s.g, s.b});
      }
    }
    return mkmorva::blurredPsnr(original.data(), shown.data(), picture.width, picture.height, 1.0);
  }

  TempFolder folder_;
  TempFolder temp_;
};

TEST_F(FitPalette, ShowsThePictureAtLeastAsWellAsTheDefaultAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::vector<std::string> mode;  // the same for both runs
  };
  for (const Case& c : {Case{"vga", {}}, Case{"uniform", {"-u"}}, Case{"ega", {"--adapter=ega"}}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> plain = c.mode, fitted = c.mode;
    plain.insert(plain.end(), {"--save=default.png", "-a10", "pic"});
    fitted.insert(fitted.end(), {"--save=fitted.png", "--fit-palette", "pic"});
    const test::ProgramResult before = ravo(plain);
    const test::ProgramResult after = ravo(fitted);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, before.out);  // the viewer's own output is untouched
    EXPECT_EQ(after.err, "");
    EXPECT_GE(psnrOf("fitted.png"), psnrOf("default.png"));
    EXPECT_EQ(test::folderEntries(folder_.path()),
              (std::vector<std::string>{"default.png", "fitted.png", "pic.gif"}));
    EXPECT_EQ(test::folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

TEST_F(FitPalette, SetsScreenGammaOneUnlessTheCommandLineGivesOne) {
  // The saved screen's colours are the DAC's: the same for no -a and for -a10,
  // others for -a20.
  const auto colours = [this](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--save=s.png", "--fit-palette"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("pic");
    EXPECT_EQ(ravo(all).exitCode, 0);
    const test::IndexedPng png = test::readIndexedPng(folder_.file("s.png"));
    EXPECT_TRUE(png.ok) << png.error;
    std::vector<int> flat;
    for (const auto& c : png.palette) flat.insert(flat.end(), {c.r, c.g, c.b});
    return flat;
  };
  const std::vector<int> none = colours({});
  EXPECT_EQ(colours({"-a10"}), none);
  EXPECT_NE(colours({"-A20"}), none);
}

TEST_F(FitPalette, WithNothingToFitTheViewerRunsAsWithout) {
  folder_.write("bad.gif", std::string("GIF89a but no more"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"missing"}, {"bad"}, {"-x", "pic"}, {"-r200"}, {}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    std::vector<std::string> fitted = {"--fit-palette"};
    fitted.insert(fitted.end(), args.begin(), args.end());
    const test::ProgramResult with = ravo(fitted);
    const test::ProgramResult without = ravo(args);
    EXPECT_EQ(with.exitCode, without.exitCode);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(test::folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ravo

// mkmorva: makes the Morva palette files that the viewer loads.
//
//   mkmorva [--colours=RRGGBB,...] OUT           error-diffusion file
//   mkmorva --uniform [--colours=RRGGBB,...] OUT uniform file
//   mkmorva --from-gif=PICTURE [--adapter=vga|ega] [--uniform] OUT
//                                                a palette made for one picture
//   mkmorva --check FILE                         load a file and report on it
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/shown_name.h"
#include "tools/mkmorva/common.h"
#include "tools/mkmorva/fit.h"
#include "tools/mkmorva/mkmorva.h"

namespace {

// Turns a command line into one of four jobs: checking a palette file, fitting a palette to a GIF
// picture, or writing a uniform or an error-diffusion file from listed or default colours. main
// gathers every option before it acts, so their order does not matter, then rejects combinations
// that make no sense and hands over to one worker. The exit status is 2 for a bad command line;
// otherwise it comes from the worker, with 0 for success.
constexpr const char* kUsage =
    "usage: mkmorva [--colours=RRGGBB,...] OUT\n"
    "       mkmorva --uniform [--colours=RRGGBB,...] OUT\n"
    "       mkmorva --from-gif=PICTURE [--adapter=vga|ega] [--uniform] OUT\n"
    "       mkmorva --check FILE\n"
    "       mkmorva --help\n"
    "\n"
    "Writes a Morva palette file OUT for the viewer: by default the error-diffusion\n"
    "file (16 colours and the colour lookup table), with --uniform the uniform-mode\n"
    "file (16 colours and the colour simplices). --colours replaces the built-in\n"
    "default palette by up to 16 colours, each six hex digits, separated by commas.\n"
    "--check loads FILE with the viewer's loader and reports what it holds.\n"
    "\n"
    "--from-gif=PICTURE chooses the colours for the first image of the GIF file\n"
    "PICTURE (the part a 640 x 480 VGA screen shows, or 640 x 350 with --adapter=ega),\n"
    "by drawing candidate palettes with the viewer's own renderer and keeping the one\n"
    "whose screen, blurred, comes nearest to the picture; the built-in default palette\n"
    "is always among the candidates. The colours are made for screen gamma 1.0: show\n"
    "the picture with ravo -a10. --adapter=vga (the default) takes colours the VGA's\n"
    "DAC shows exactly (6 bits per channel); --adapter=ega takes the EGA's 64 colours,\n"
    "stored so that the EGA palette registers show them. With --uniform the file is a\n"
    "uniform-mode file: the cube's eight corners and the middle grey stay, the other\n"
    "seven colours are chosen for the picture. A report goes to standard output.\n";

// Returns the exit status as well as printing, so that a caller can leave with a single return
// statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "mkmorva: %s\n(mkmorva --help shows the usage)\n",
               ravo::shownName(message).c_str());
  return 2;
}

// Makes the palette file for one picture and reports what was found.
int fitPalette(const std::string& picturePath, ravo::mkmorva::Adapter adapter, bool uniform,
               const std::string& out) {
  // The clock starts before the GIF is read, so both reported times include decoding. A steady
  // clock keeps the differences right even if the system time is changed meanwhile.
  const auto start = std::chrono::steady_clock::now();
  ravo::mkmorva::Picture picture;
  std::string error;
  // The picture is cut to the adapter's screen here, so the palette is fitted only to pixels that
  // screen can show: a 800 x 600 image counts as 640 x 350 for the EGA.
  if (!ravo::mkmorva::readFirstImage(picturePath, ravo::mkmorva::screenWidthFor(adapter),
                                     ravo::mkmorva::screenHeightFor(adapter), &picture, &error)) {
    std::fprintf(stderr, "mkmorva: %s\n", error.c_str());
    return 1;
  }
  ravo::mkmorva::FitReport report;
  std::vector<ravo::palette::PaletteColour> colours;
  if (uniform) {
    // Only the uniform fit can fail, because its colours must also form a hierarchy of simplices;
    // the diffusion fit below has no failure result.
    if (!ravo::mkmorva::fitUniformPalette(picture, adapter, &colours, &report, &error)) {
      std::fprintf(stderr, "mkmorva: cannot make a uniform palette for %s: %s\n",
                   picturePath.c_str(), error.c_str());
      return 1;
    }
  } else {
    colours = ravo::mkmorva::fitDiffusionPalette(picture, adapter, &report);
  }
  const double fitted =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The file is written even when the default palette won. For a uniform file this step refines
  // the corner orders over the whole cube, which can take seconds and explains a total far above
  // the choosing time.
  const int result = uniform ? ravo::mkmorva::writeUniformFile(out, colours)
                             : ravo::mkmorva::writeDiffusionFile(out, colours);
  // The writers print their own message on failure, so only the status is passed on and no report
  // claims a file that was not made.
  if (result != 0) return result;
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%s: %zu colours for %d x %d pixels of %s; blurred PSNR %.2f dB (default palette %.2f "
      "dB); %d palettes drawn (%s); %.3f s to choose, %.3f s in all\n",
      out.c_str(), colours.size(), picture.width, picture.height, picturePath.c_str(),
      report.fittedPsnr, report.defaultPsnr, report.candidates, report.chosen.c_str(), fitted,
      total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool uniform = false;
  bool check = false;
  bool coloursGiven = false;
  std::string fromGif;
  bool adapterGiven = false;
  ravo::mkmorva::Adapter adapter = ravo::mkmorva::Adapter::vga;
  const std::string fromGifOption = "--from-gif=";
  const std::string adapterOption = "--adapter=";
  // Starts as the default palette, so the writers at the end need not know whether --colours was
  // given.
  std::vector<ravo::palette::PaletteColour> colours = ravo::mkmorva::defaultColours();
  std::vector<std::string> files;
  const std::string coloursOption = "--colours=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--uniform") {
      uniform = true;
    } else if (arg == "--check") {
      // Only noted here, since conflicting options may still follow.
      check = true;
    } else if (arg.compare(0, coloursOption.size(), coloursOption) == 0) {
      std::string error;
      if (!ravo::mkmorva::parseColourList(arg.substr(coloursOption.size()), &colours, &error)) {
        return usageError("--colours: " + error);
      }
      coloursGiven = true;
    } else if (arg.compare(0, fromGifOption.size(), fromGifOption) == 0) {
      fromGif = arg.substr(fromGifOption.size());
      // An empty name must be refused at once, because an empty fromGif later means that the
      // option was not given.
      if (fromGif.empty())
        return usageError("--from-gif needs a GIF file, as in --from-gif=pic.gif");
    } else if (arg.compare(0, adapterOption.size(), adapterOption) == 0) {
      const std::string value = arg.substr(adapterOption.size());
      if (value == "vga") {
        adapter = ravo::mkmorva::Adapter::vga;
      } else if (value == "ega") {
        adapter = ravo::mkmorva::Adapter::ega;
      } else {
        return usageError("--adapter takes vga or ega, not '" + value + "'");
      }
      // Remembered separately because an explicit --adapter=vga leaves adapter at its default
      // value and could not be noticed otherwise.
      adapterGiven = true;
    } else if (arg == "--") {
      // Everything after -- is a file name, even with a leading dash. The inner loop steps past
      // the -- itself and uses up the arguments, which ends the outer loop too.
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone - does not come here: it is shorter than two characters and counts as a file name.
      return usageError("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  // Every mode takes exactly one file, the one to write or, with --check, the one to read.
  if (files.size() != 1) {
    return usageError(files.empty() ? "no output file given" : "more than one file given");
  }
  if (check) {
    if (uniform || coloursGiven || !fromGif.empty() || adapterGiven) {
      return usageError("--check takes only the file to check");
    }
    return ravo::mkmorva::checkPaletteFile(files[0]);
  }
  if (!fromGif.empty()) {
    if (coloursGiven) return usageError("give either --colours or --from-gif, not both");
    return fitPalette(fromGif, adapter, uniform, files[0]);
  }
  // Reached only without --from-gif, where the adapter would have no effect; --uniform
  // --adapter=ega OUT therefore ends with status 2 instead of dropping the option silently.
  if (adapterGiven) return usageError("--adapter goes with --from-gif");
  if (uniform) return ravo::mkmorva::writeUniformFile(files[0], colours);
  return ravo::mkmorva::writeDiffusionFile(files[0], colours);
}

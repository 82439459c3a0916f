// mkmorva: makes the Morva palette files that the viewer loads.
//
//   mkmorva [--colours=RRGGBB,...] OUT           error-diffusion file
//   mkmorva --uniform [--colours=RRGGBB,...] OUT uniform file
//   mkmorva --check FILE                         load a file and report on it
#include <cstdio>
#include <string>
#include <vector>

#include "common/shown_name.h"
#include "tools/mkmorva/common.h"
#include "tools/mkmorva/mkmorva.h"

namespace {

constexpr const char* kUsage =
    "usage: mkmorva [--colours=RRGGBB,...] OUT\n"
    "       mkmorva --uniform [--colours=RRGGBB,...] OUT\n"
    "       mkmorva --check FILE\n"
    "       mkmorva --help\n"
    "\n"
    "Writes a Morva palette file OUT for the viewer: by default the error-diffusion\n"
    "file (16 colours and the colour lookup table), with --uniform the uniform-mode\n"
    "file (16 colours and the colour simplices). --colours replaces the built-in\n"
    "default palette by up to 16 colours, each six hex digits, separated by commas.\n"
    "--check loads FILE with the viewer's loader and reports what it holds.\n";

int usageError(const std::string& message) {
  std::fprintf(stderr, "mkmorva: %s\n(mkmorva --help shows the usage)\n",
               ravo::shownName(message).c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool uniform = false;
  bool check = false;
  bool coloursGiven = false;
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
      check = true;
    } else if (arg.compare(0, coloursOption.size(), coloursOption) == 0) {
      std::string error;
      if (!ravo::mkmorva::parseColourList(arg.substr(coloursOption.size()), &colours, &error)) {
        return usageError("--colours: " + error);
      }
      coloursGiven = true;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) {
    return usageError(files.empty() ? "no output file given" : "more than one file given");
  }
  if (check) {
    if (uniform || coloursGiven) return usageError("--check takes only the file to check");
    return ravo::mkmorva::checkPaletteFile(files[0]);
  }
  if (uniform) return ravo::mkmorva::writeUniformFile(files[0], colours);
  return ravo::mkmorva::writeDiffusionFile(files[0], colours);
}

// frontend/frontend.h — the program around the viewer.
//
// The front end's own options begin with "--" and are taken out of the argument
// list wherever they stand; everything else reaches the viewer exactly as typed.
// Its messages go to standard error, so the viewer's standard output stays as the
// viewer wrote it.
#pragma once

#include <string>
#include <vector>

#include "frontend/screens/terminal.h"
#include "platform/video.h"

namespace ravo::frontend {

enum class DisplayChoice { automatic, window, terminal, none };

struct FrontendSettings {
  DisplayChoice display = DisplayChoice::automatic;                  // --display=
  platform::AdapterKind adapter = platform::AdapterKind::vgaColour;  // --adapter=
  std::string savePath;                                              // --save=, empty for none
  TerminalChoice terminal;                                           // --terminal=, --colours=
  bool help = false;                                                 // --help
  bool version = false;                                              // --version
  bool fitPalette = false;                                           // --fit-palette
  std::vector<std::string> viewerArguments;  // argv[0] and every other argument
};

// Splits argv into the front end's settings and the viewer's arguments. false
// when an option is unknown or its value is bad; error then says what went wrong
// and what to do.
bool splitArguments(int argc, const char* const* argv, FrontendSettings& settings,
                    std::string& error);

// "ravo - NAME", NAME being the last path component of the first viewer argument
// that is not an option (one that begins with neither '-' nor '/'), its control
// bytes shown escaped; "ravo" when there is none.
std::string windowTitle(const std::vector<std::string>& viewerArguments);

// Front-end help for --help and the version line for --version.
const char* helpText();
constexpr const char* kVersionLine = "ravo 2.01\n";

// Takes the front end's "--" options out of the argument list, sets up the
// emulated machine and its screen, runs the viewer and returns the exit code:
// the viewer's, or 2 after a front-end error.
int frontendMain(int argc, char** argv);

}  // namespace ravo::frontend

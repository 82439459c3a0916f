// frontend/frontend.cpp — the "--" options, the choice of screen, the PNG
// snapshot, and the run of the viewer on the emulated machine.
#include "frontend/frontend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/options.h"
#include "common/shown_name.h"
#include "driver/options.h"
#include "driver/run.h"
#include "frontend/fit_palette.h"
#include "frontend/picture_path.h"
#include "frontend/screens/screens.h"
#include "frontend/snapshot.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace ravo::frontend {

namespace {

constexpr int kFrontendError = 2;

// The value after "--name=", or nullptr when argument is not that option. A bare
// "--name" gives an empty value.
const char* optionValue(const std::string& argument, const char* name, bool& hasValue) {
  const size_t length = std::strlen(name);
  if (argument.compare(0, length, name) != 0) return nullptr;
  if (argument.size() == length) {
    hasValue = false;
    return argument.c_str() + length;
  }
  if (argument[length] != '=') return nullptr;
  hasValue = true;
  return argument.c_str() + length + 1;
}

// A value of a "--name=value" option looked up among its named choices; false
// (and out untouched) when it is none of them.
template <typename Choice>
struct NamedChoice {
  const char* name;
  Choice value;
};

template <typename Choice, size_t N>
bool parseChoice(const std::string& value, const NamedChoice<Choice> (&choices)[N], Choice& out) {
  for (const NamedChoice<Choice>& choice : choices) {
    if (value == choice.name) return out = choice.value, true;
  }
  return false;
}

constexpr NamedChoice<DisplayChoice> kDisplays[] = {{"auto", DisplayChoice::automatic},
                                                    {"window", DisplayChoice::window},
                                                    {"terminal", DisplayChoice::terminal},
                                                    {"none", DisplayChoice::none}};
constexpr NamedChoice<platform::AdapterKind> kAdapters[] = {
    {"vga", platform::AdapterKind::vgaColour},
    {"vga-mono", platform::AdapterKind::vgaMono},
    {"ega", platform::AdapterKind::ega},
    {"none", platform::AdapterKind::none}};
constexpr NamedChoice<TerminalGraphics> kTerminalGraphics[] = {
    {"auto", TerminalGraphics::automatic},
    {"kitty", TerminalGraphics::kitty},
    {"sixel", TerminalGraphics::sixel},
    {"iterm", TerminalGraphics::iterm},
    {"symbols", TerminalGraphics::symbols}};
constexpr NamedChoice<TerminalColours> kTerminalColours[] = {{"full", TerminalColours::full},
                                                             {"256", TerminalColours::c256},
                                                             {"16", TerminalColours::c16},
                                                             {"8", TerminalColours::c8}};

// One "--" argument into settings; false with error set when it is not one of ours.
bool applyOption(const std::string& argument, FrontendSettings& settings, std::string& error) {
  bool hasValue = false;
  if (const char* value = optionValue(argument, "--display", hasValue)) {
    if (hasValue && parseChoice(value, kDisplays, settings.display)) return true;
    error = "--display takes auto, window, terminal or none (as in --display=none), not '" +
            shownName(argument) + "'";
    return false;
  }
  if (const char* value = optionValue(argument, "--adapter", hasValue)) {
    if (hasValue && parseChoice(value, kAdapters, settings.adapter)) return true;
    error = "--adapter takes vga, vga-mono, ega or none (as in --adapter=ega), not '" +
            shownName(argument) + "'";
    return false;
  }
  if (const char* value = optionValue(argument, "--save", hasValue)) {
    if (hasValue && *value != '\0') {
      settings.savePath = value;
      return true;
    }
    error = "--save needs a file name, as in --save=out.png";
    return false;
  }
  if (const char* value = optionValue(argument, "--terminal", hasValue)) {
    if (hasValue && parseChoice(value, kTerminalGraphics, settings.terminal.graphics)) return true;
    error =
        "--terminal takes auto, kitty, sixel, iterm or symbols (as in --terminal=symbols), "
        "not '" +
        shownName(argument) + "'";
    return false;
  }
  if (const char* value = optionValue(argument, "--colours", hasValue)) {
    if (hasValue && parseChoice(value, kTerminalColours, settings.terminal.colours)) return true;
    error = "--colours takes full, 256, 16 or 8 (as in --colours=256), not '" +
            shownName(argument) + "'";
    return false;
  }
  if (argument == "--help") return settings.help = true, true;
  if (argument == "--version") return settings.version = true, true;
  if (argument == "--fit-palette") return settings.fitPalette = true, true;
  error = "unknown option '" + shownName(argument) +
          "'; the front end's options are --display=, --adapter=, --save=, --terminal=, "
          "--colours=, --fit-palette, --help and --version (see ravo --help)";
  return false;
}

// What --display=auto found when it ended with no screen: why the screens that
// were there could not be used, and whether a graphics mode was then set.
struct NothingShown {
  std::vector<std::string> problems;
  bool graphicsSet = false;
};

// The screen that --display asks for; nullptr with why set when it cannot be made.
std::unique_ptr<platform::Screen> makeScreen(DisplayChoice choice, const TerminalChoice& terminal,
                                             const std::string& title, std::string& why,
                                             NothingShown& nothing) {
  switch (choice) {
    case DisplayChoice::none:
      return makeNoneScreen();
    case DisplayChoice::window:
      return makeWindowScreen(title, why);
    case DisplayChoice::terminal:
      return makeTerminalScreen(terminal, why);
    case DisplayChoice::automatic:
      break;
  }
  // auto: the window where a display server answers, else the terminal where
  // standard output is one, else nothing; a screen that cannot be made gives way
  // to the next, and why is kept for when nothing is shown at all.
  if (displayServerNamed()) {
    const std::string problem = windowModuleProblem();
    std::string failed;
    if (!problem.empty()) {
      nothing.problems.push_back(problem);
    } else if (displayServerAnswers()) {
      if (auto screen = makeWindowScreen(title, failed)) return screen;
      nothing.problems.push_back(failed);
    }
  }
  if (isatty(STDOUT_FILENO)) {
    const std::string problem = terminalModuleProblem();
    std::string failed;
    if (!problem.empty()) {
      nothing.problems.push_back(problem);
    } else {
      if (auto screen = makeTerminalScreen(terminal, failed)) return screen;
      nothing.problems.push_back(failed);
    }
  }
  return makeNoneScreen(&nothing.graphicsSet);
}

// After a run of --display=auto that showed nothing although the viewer drew:
// why, and how to keep the screen (unless --save already does).
void reportNothingShown(const NothingShown& nothing, bool saving) {
  if (!nothing.graphicsSet) return;
  for (const std::string& problem : nothing.problems) {
    std::fprintf(stderr, "ravo: nothing was shown: %s\n", problem.c_str());
  }
  if (saving) return;
  if (nothing.problems.empty()) {
    std::fputs(
        "ravo: nothing was shown (no display server answers and standard output is not a "
        "terminal); add --save=FILE.png to keep the screen as a PNG\n",
        stderr);
  } else {
    std::fputs("ravo: add --save=FILE.png to keep the screen as a PNG\n", stderr);
  }
}

const char* displayName(DisplayChoice choice) {
  return choice == DisplayChoice::window ? "window" : "terminal";
}

// The viewer says only that a file was not found; when it was there but could
// not be read (no permission, a loop of links), one line says why.
void explainRefusedFile() {
  std::string path;
  const int error = platform::lastOpenRefusal(path);
  if (error == 0 || error == ENOENT) return;
  std::fprintf(stderr, "ravo: cannot read %s: %s\n", shownName(path).c_str(), std::strerror(error));
}

// Text that could not be written to standard output (a full disk, a closed
// file) makes the run a failure, said on standard error.
int checkStandardOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return code;
  const int error = platform::consoleFlushError() != 0 ? platform::consoleFlushError() : errno;
  std::fprintf(stderr, "ravo: writing to standard output failed: %s\n",
               error != 0 ? std::strerror(error) : "a write was refused");
  return kFrontendError;
}

// The name under which the palette made by --fit-palette is handed to the
// viewer (a /NAME of at most 15 characters); it lives in memory only.
constexpr const char* kFittedPaletteName = "(fitted).MRV";

// For --fit-palette: reads the viewer's options from its arguments as the viewer
// will, makes a palette for the picture in memory, and adds the arguments that
// make the viewer use it: /NAME of the palette, and -a10 unless an -a is given.
// Changes nothing when there is no picture to fit (a bad switch, no source, a
// test pattern, a picture that cannot be read): the viewer then runs as asked
// and reports what is wrong itself.
void fitPalette(std::vector<std::string>& arguments, platform::AdapterKind adapter) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::string ignored;
  platform::captureConsole(&ignored);  // a bad switch is the viewer's to report
  resetOptions();
  const int source = driver::parseOptions(static_cast<int>(argv.size()), argv.data());
  platform::captureConsole(nullptr);
  const ViewerOptions& options = viewerOptions();
  if (source < 0 || source >= static_cast<int>(arguments.size()) || options.cubeTest == 1) {
    resetOptions();
    return;
  }
  PaletteRequest request;
  platform::PathParts parts = platform::splitPath(arguments[static_cast<size_t>(source)]);
  if (parts.ext.empty()) parts.ext = ".gif";
  request.picturePath = platform::joinPath(parts);
  request.uniform = options.uniformMode == 1;
  request.ega = adapter == platform::AdapterKind::ega || options.requestedMode == 1;
  request.screenWidth = request.ega ? 640 : options.requestedMode >= 14 ? 800 : 640;
  request.screenHeight = request.ega ? 350 : options.requestedMode >= 14 ? 600 : 480;
  std::vector<uint8_t> bytes;
  std::string why;
  const bool made = makePictureFile(request, &bytes, &why);
  driver::resetViewer();
  if (!made) return;
  std::vector<std::string> added;
  const bool gammaGiven =
      std::any_of(arguments.begin() + 1, arguments.begin() + source, [](const std::string& a) {
        return a.size() >= 2 && a[0] == '-' && (a[1] == 'a' || a[1] == 'A');
      });
  if (!gammaGiven) added.push_back("-a10");
  if (!bytes.empty()) {
    platform::setMemoryFile(kFittedPaletteName, bytes);
    added.push_back(std::string("/") + kFittedPaletteName);
  }
  arguments.insert(arguments.begin() + source, added.begin(), added.end());
}

}  // namespace

bool splitArguments(int argc, const char* const* argv, FrontendSettings& settings,
                    std::string& error) {
  settings = FrontendSettings{};
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i] != nullptr ? argv[i] : "";
    if (i > 0 && argument.compare(0, 2, "--") == 0) {
      if (!applyOption(argument, settings, error)) return false;
    } else {
      settings.viewerArguments.push_back(argument);
    }
  }
  return true;
}

std::string windowTitle(const std::vector<std::string>& viewerArguments) {
  for (size_t i = 1; i < viewerArguments.size(); ++i) {
    const std::string& argument = viewerArguments[i];
    if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) continue;
    const size_t slash = argument.find_last_of('/');
    return "ravo - " +
           shownName(slash == std::string::npos ? argument : argument.substr(slash + 1));
  }
  return "ravo";
}

const char* helpText() {
  return "Usage: ravo [front-end options] [viewer options] source\n"
         "\n"
         "Shows the first image of a GIF file in 16 colours on an emulated EGA/VGA adapter,\n"
         "beeps, waits for a key and restores the screen.\n"
         "\n"
         "Front-end options (anywhere on the command line):\n"
         "  --display=auto|window|terminal|none\n"
         "                     where the screen is shown; auto (the default) picks a window\n"
         "                     when a display server answers, else the terminal when standard\n"
         "                     output is one, else nothing\n"
         "  --adapter=vga|vga-mono|ega|none\n"
         "                     the emulated display adapter (default vga: VGA colour)\n"
         "  --save=FILE.png    save the screen at the key wait as an 8-bit indexed PNG\n"
         "  --terminal=auto|kitty|sixel|iterm|symbols\n"
         "                     how the terminal screen draws: kitty, sixel or iTerm2 images,\n"
         "                     or Unicode blocks; auto (the default) asks the terminal\n"
         "  --colours=full|256|16|8\n"
         "                     colours of the Unicode blocks; by default from TERM and\n"
         "                     COLORTERM\n"
         "  --fit-palette      show the picture with 16 colours chosen for it (made in memory,\n"
         "                     no file is written): EGA colours in the EGA mode, uniform-mode\n"
         "                     colours with -u; the screen gamma is 1.0 (-a10) unless -a is\n"
         "                     given, as the colours are chosen for it\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Viewer options: -r### -g### -b### (colour-cube test), -a## (screen gamma),\n"
         "-v## (input gamma), -u# (uniform dither), -m### (800 x 600 mode), -e (EGA),\n"
         "/NAME (palette file). Run ravo without arguments for the viewer's own usage text.\n"
         "An argument that begins with '/' is the picture when it names an existing file or\n"
         "ends in .gif; any other is the palette option /NAME.\n";
}

int frontendMain(int argc, char** argv) {
  FrontendSettings settings;
  std::string error;
  if (!splitArguments(argc, argv, settings, error)) {
    std::fprintf(stderr, "ravo: %s\n", error.c_str());
    return kFrontendError;
  }
  if (settings.help) {
    std::fputs(helpText(), stdout);
    return checkStandardOutput(0);
  }
  if (settings.version) {
    std::fputs(kVersionLine, stdout);
    return checkStandardOutput(0);
  }

  PictureLink link;
  if (!resolveAbsolutePicture(settings.viewerArguments, link, error)) {
    std::fprintf(stderr, "ravo: %s\n", error.c_str());
    return kFrontendError;
  }

  // The palette is made before any screen opens.
  if (settings.fitPalette) fitPalette(settings.viewerArguments, settings.adapter);

  platform::powerOn(settings.adapter);
  std::string why;
  NothingShown nothing;
  std::unique_ptr<platform::Screen> screen = makeScreen(
      settings.display, settings.terminal, windowTitle(settings.viewerArguments), why, nothing);
  if (screen == nullptr) {
    std::fprintf(stderr, "ravo: cannot show the %s screen: %s\n", displayName(settings.display),
                 why.c_str());
    return kFrontendError;
  }
  SnapshotScreen* snapshot = nullptr;
  if (!settings.savePath.empty()) {
    auto wrapped = std::make_unique<SnapshotScreen>(std::move(screen), settings.savePath);
    snapshot = wrapped.get();
    screen = std::move(wrapped);
  }

  // The viewer gets the program's name first, as it was started; it looks up the
  // executable's real path itself, and only when it needs it.
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (settings.viewerArguments.empty()) {
    settings.viewerArguments.push_back(program);
  } else {
    settings.viewerArguments[0] = program;
  }
  std::vector<const char*> viewerArgv;
  for (const std::string& argument : settings.viewerArguments)
    viewerArgv.push_back(argument.c_str());
  viewerArgv.push_back(nullptr);

  platform::attachScreen(screen.get());
  driver::resetViewer();
  platform::forgetOpenRefusal();
  const int code =
      driver::runViewer(static_cast<int>(settings.viewerArguments.size()), viewerArgv.data());
  platform::consoleFlush();
  platform::attachScreen(nullptr);
  platform::setMemoryFile("", {});
  const bool snapshotFailed = snapshot != nullptr && snapshot->failed();
  screen.reset();
  if (code != 0) explainRefusedFile();
  reportNothingShown(nothing, !settings.savePath.empty());
  return checkStandardOutput(snapshotFailed ? kFrontendError : code);
}

}  // namespace ravo::frontend

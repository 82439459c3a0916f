// The front end: "--" options out of the argument list wherever they stand, its
// errors on standard error with exit code 2, and --save end to end.
#include "frontend/frontend.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/options.h"
#include "frontend/screens/screens.h"
#include "palette/loader.h"
#include "platform/devices.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace ravo::frontend {
namespace {

namespace fs = std::filesystem;
using platform::AdapterKind;

// --- The none screen's delays ---------------------------------------------------

// While the none screen serves the machine a delay takes no time: no handler
// that was set before it is called and nothing sleeps; once the screen is gone
// the handler from before it is back.
TEST(NoneScreen, DelaysTakeNoTimeWhileItIsAttachedAndComeBackAfter) {
  static int calls = 0;
  calls = 0;
  const platform::DelayHandler counting = [](uint16_t) { ++calls; };
  const platform::DelayHandler before = platform::setDelayHandler(counting);
  {
    const auto screen = makeNoneScreen();
    platform::attachScreen(screen.get());
    platform::delayMilliseconds(60000);  // a minute, if it were slept
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(platform::keyAvailable());
    platform::attachScreen(nullptr);
  }
  platform::delayMilliseconds(100);
  EXPECT_EQ(calls, 1);
  platform::setDelayHandler(before);
}

// --- Splitting the argument list ---------------------------------------------------

FrontendSettings split(const std::vector<std::string>& arguments, bool& ok, std::string& error) {
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  FrontendSettings settings;
  ok = splitArguments(static_cast<int>(argv.size()), argv.data(), settings, error);
  return settings;
}

TEST(FrontendArguments, OptionsAnywhereAreTakenOutAndTheRestReachTheViewerExactly) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> viewer;
    DisplayChoice display;
    AdapterKind adapter;
    std::string save;
    bool help, version;
  };
  const Case cases[] = {
      {{"ravo"}, {"ravo"}, DisplayChoice::automatic, AdapterKind::vgaColour, "", false, false},
      {{"ravo", "--display=none", "-e", "pic", "--save=out.png", "-x"},
       {"ravo", "-e", "pic", "-x"},
       DisplayChoice::none,
       AdapterKind::vgaColour,
       "out.png",
       false,
       false},
      // The later of two settings wins; '-', '/NAME', empty and spaced arguments pass as typed.
      {{"ravo", "--adapter=ega", "/NAME", "-", "--adapter=vga-mono", "", " a b "},
       {"ravo", "/NAME", "-", "", " a b "},
       DisplayChoice::automatic,
       AdapterKind::vgaMono,
       "",
       false,
       false},
      {{"./ravo", "-m100", "pic.gif", "--display=window", "--display=terminal", "-u3"},
       {"./ravo", "-m100", "pic.gif", "-u3"},
       DisplayChoice::terminal,
       AdapterKind::vgaColour,
       "",
       false,
       false},
      {{"ravo", "-r200", "--adapter=none", "--help", "--version", "--save=a=b.png"},
       {"ravo", "-r200"},
       DisplayChoice::automatic,
       AdapterKind::none,
       "a=b.png",
       true,
       true},
      {{"ravo", "--display=auto", "--adapter=vga"},
       {"ravo"},
       DisplayChoice::automatic,
       AdapterKind::vgaColour,
       "",
       false,
       false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::string error;
    const FrontendSettings settings = split(c.argv, ok, error);
    SCOPED_TRACE(c.argv.size());
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(settings.viewerArguments, c.viewer);
    EXPECT_EQ(settings.display, c.display);
    EXPECT_EQ(settings.adapter, c.adapter);
    EXPECT_EQ(settings.savePath, c.save);
    EXPECT_EQ(settings.help, c.help);
    EXPECT_EQ(settings.version, c.version);
  }
}

// What the terminal screen is asked for; the later setting wins, and neither
// option touches the viewer's arguments.
TEST(FrontendArguments, TerminalAndColoursChooseTheTerminalsPicture) {
  using ravo::frontend::TerminalColours;
  using ravo::frontend::TerminalGraphics;
  struct Case {
    std::vector<std::string> argv;
    TerminalGraphics graphics;
    TerminalColours colours;
  };
  const Case cases[] = {
      {{"ravo", "pic"}, TerminalGraphics::automatic, TerminalColours::automatic},
      {{"ravo", "--terminal=kitty", "pic"}, TerminalGraphics::kitty, TerminalColours::automatic},
      {{"ravo", "--terminal=sixel", "--colours=8", "pic"},
       TerminalGraphics::sixel,
       TerminalColours::c8},
      {{"ravo", "pic", "--terminal=iterm", "--colours=full"},
       TerminalGraphics::iterm,
       TerminalColours::full},
      {{"ravo", "--colours=16", "--terminal=symbols", "pic", "--colours=256"},
       TerminalGraphics::symbols,
       TerminalColours::c256},
      {{"ravo", "--terminal=kitty", "--terminal=auto", "pic"},
       TerminalGraphics::automatic,
       TerminalColours::automatic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1]);
    bool ok = false;
    std::string error;
    const FrontendSettings settings = split(c.argv, ok, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(settings.terminal.graphics, c.graphics);
    EXPECT_EQ(settings.terminal.colours, c.colours);
    EXPECT_EQ(settings.viewerArguments, (std::vector<std::string>{c.argv[0], "pic"}));
  }
}

TEST(FrontendArguments, UnknownOptionsAndBadValuesAreRefusedByName) {
  for (const char* bad :
       {"--",           "--frobnicate",     "--displa=none",    "--Display=none",  "--display",
        "--display=",   "--display=x11",    "--adapter=cga",    "--adapter",       "--save",
        "--save=",      "--help=1",         "--version2",       "--save-as=x.png", "--terminal",
        "--terminal=",  "--terminal=vt340", "--terminal=Kitty", "--colours",       "--colours=",
        "--colours=24", "--colours=true",   "--colors=16"}) {
    SCOPED_TRACE(bad);
    bool ok = true;
    std::string error;
    split({"ravo", "pic", bad}, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    const std::string name = std::string(bad).substr(0, std::string(bad).find('='));
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

TEST(FrontendArguments, WindowTitleNamesTheSourceFile) {
  struct Case {
    std::vector<std::string> viewer;
    std::string title;
  };
  for (const Case& c :
       {Case{{"ravo", "-e", "/X.MRV", "pics/sunset.gif", "-a"}, "ravo - sunset.gif"},
        Case{{"ravo", "pic"}, "ravo - pic"}, Case{{"ravo", "-r200"}, "ravo"},
        Case{{"ravo"}, "ravo"}}) {
    EXPECT_EQ(windowTitle(c.viewer), c.title);
  }
}

// --- The program ---------------------------------------------------------------------

// Runs the ravo binary (the build's own, unless another is named) in folder with
// the arguments after the program name; no display server, standard input from
// /dev/null, both outputs captured, environment as given on top. A run killed by
// a signal, or still waiting for a key after two minutes, gives exit code -1.
test::ProgramResult runRavo(const fs::path& folder, const std::vector<std::string>& arguments,
                            const std::string& binary = RAVO_BINARY,
                            const std::vector<test::EnvironmentChange>& environment = {}) {
  // No display server, and no fallback video driver that would make a window
  // nobody sees.
  std::vector<test::EnvironmentChange> changes = {
      {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}};
  changes.insert(changes.end(), environment.begin(), environment.end());
  return test::runProgram(binary, arguments, folder.string(), 120, changes);
}

class FrontendProgram : public ::testing::Test {
 protected:
  test::ProgramResult run(const std::vector<std::string>& arguments) {
    return runRavo(folder_, arguments);
  }
  // A copy of the build's ravo in folder bin/ with RAVO.MRV beside it and no
  // screen module anywhere it looks.
  fs::path loneBinary() const {
    const fs::path lone = folder_ / "bin" / "ravo";
    fs::create_directories(lone.parent_path());
    fs::copy_file(RAVO_BINARY, lone);
    fs::permissions(lone, fs::perms::owner_all);
    fs::copy_file(fs::path(RAVO_BUILD_DIR) / "RAVO.MRV", lone.parent_path() / "RAVO.MRV");
    return lone;
  }
  test::TempFolder scratch_;
  const fs::path folder_ = scratch_.path();
};

TEST_F(FrontendProgram, FrontEndErrorsGoToStandardErrorWithExitCodeTwo) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-e", "--frobnicate", "pic"},
                                             {"--display=none", "--adapter=cga"},
                                             {"pic", "--save="},
                                             {"--terminal=vt340", "pic"},
                                             {"pic", "--colours=24"},
                                             // Explicit screens that cannot be made here.
                                             {"--display=window", "-r200"},
                                             {"--display=terminal", "-r200"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const test::ProgramResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");  // the viewer never ran
    EXPECT_NE(result.err.find("ravo: "), std::string::npos) << result.err;
  }
}

TEST_F(FrontendProgram, VersionAndHelpPrintAndStop) {
  const test::ProgramResult version = run({"--version", "pic"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ravo 2.01\n");
  EXPECT_EQ(version.err, "");
  const test::ProgramResult help = run({"-e", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--display=auto|window|terminal|none"), std::string::npos);
  EXPECT_NE(help.out.find("--save=FILE.png"), std::string::npos);
  EXPECT_NE(help.out.find("--terminal=auto|kitty|sixel|iterm|symbols"), std::string::npos);
  EXPECT_NE(help.out.find("--colours=full|256|16|8"), std::string::npos);
  EXPECT_EQ(help.out.find("RAVO v2.01"), std::string::npos);  // no viewer banner
  EXPECT_EQ(help.err, "");
}

TEST_F(FrontendProgram, ViewerSeesTheSameArgumentsWhereverTheOptionsStand) {
  // Compared with the options first, the viewer's output and exit code are the same.
  for (const std::vector<std::string>& viewer : std::vector<std::vector<std::string>>{
           {"-x"}, {}, {"-e", "missing"}, {"/NOSUCH.MRV", "pic"}}) {
    std::vector<std::string> first = {"--display=none", "--adapter=vga"};
    first.insert(first.end(), viewer.begin(), viewer.end());
    std::vector<std::string> spread = viewer;
    spread.insert(spread.begin() + static_cast<long>(spread.size() / 2), "--display=none");
    spread.push_back("--adapter=vga");
    const test::ProgramResult a = run(first), b = run(spread);
    EXPECT_EQ(a.exitCode, b.exitCode);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(b.err, "");
  }
  // A bad switch is the viewer's own message on standard output.
  const test::ProgramResult bad = run({"--display=none", "-x"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.out.find(" Incorrect Switch -? "), std::string::npos) << bad.out;
  EXPECT_EQ(bad.err, "");
}

// A GIF of width x height with the given colours (at most 16) and pixels.
void writeGif(const fs::path& path, int width, int height,
              const std::vector<palette::PaletteColour>& colours,
              const std::vector<uint8_t>& pixels) {
  GifColorType map[16] = {};
  for (size_t i = 0; i < colours.size(); ++i) {
    map[i] =
        GifColorType{static_cast<GifByteType>(colours[i].r), static_cast<GifByteType>(colours[i].g),
                     static_cast<GifByteType>(colours[i].b)};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  ColorMapObject* colourMap = GifMakeMapObject(16, map);
  ASSERT_EQ(EGifPutScreenDesc(gif, width, height, 4, 0, colourMap), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = pixels[static_cast<size_t>(y) * width + x];
    ASSERT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
  }
  GifFreeMapObject(colourMap);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// The colour an EGA register shows: per channel twice the high bit (bits 0..2 =
// blue, green, red) plus the low bit (bits 3..5), as 0, 85, 170, 255.
test::IndexedPng::Colour egaColour(uint8_t reg) {
  auto level = [reg](int high, int low) {
    return static_cast<uint8_t>(85 * (2 * ((reg >> high) & 1) + ((reg >> low) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// End to end through the whole viewer: -e on a VGA gives the 640 x 350 screen in
// the EGA colours, the picture of palette colours as exactly their indices.
TEST_F(FrontendProgram, SaveWithEgaGivesTheEgaScreenInItsColours) {
  // The colours and EGA registers of the palette file the run will load.
  resetOptions();
  palette::resetPalette();
  ASSERT_EQ(palette::loadPaletteFile(RAVO_BINARY, "RAVO.MRV"), 0)
      << "the build writes RAVO.MRV beside ravo";
  std::vector<palette::PaletteColour> colours(palette::paletteColours(),
                                              palette::paletteColours() + 16);
  std::vector<uint8_t> registers(palette::egaPaletteRegisters(),
                                 palette::egaPaletteRegisters() + 16);
  // 64 x 8 pixels: four columns per palette colour, the order turned every row.
  const int width = 64, height = 8;
  std::vector<uint8_t> pixels(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<uint8_t>((x / 4 + y) & 15);
  }
  writeGif(folder_ / "pic.gif", width, height, colours, pixels);

  const test::ProgramResult result = run({"--display=none", "--save=out.png", "-e", "pic.gif"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  const test::IndexedPng png = test::readIndexedPng((folder_ / "out.png").string());
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const test::IndexedPng::Colour expected = egaColour(registers[i]);
    EXPECT_EQ(png.palette[i].r, expected.r) << i;
    EXPECT_EQ(png.palette[i].g, expected.g) << i;
    EXPECT_EQ(png.palette[i].b, expected.b) << i;
  }
  int wrong = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t expected = x < width && y < height ? pixels[y * width + x] : 0;
      wrong += png.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  palette::resetPalette();
}

TEST_F(FrontendProgram, AnUnwritablePngIsAFrontEndErrorThatLeavesTheViewerOutputAlone) {
  const test::ProgramResult plain = run({"--display=none", "-r200"});
  const test::ProgramResult failed =
      run({"--display=none", "--save=no/such/folder/out.png", "-r200"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out, plain.out);
  EXPECT_NE(failed.err.find("no/such/folder/out.png"), std::string::npos) << failed.err;
}

TEST_F(FrontendProgram, AutoWithoutDisplayOrTerminalSaysThatNothingWasShown) {
  // Standard output is a file and no display server answers: no screen. One line
  // says so when the viewer drew and nothing keeps the screen; the exit code is
  // the viewer's.
  const std::string line =
      "ravo: nothing was shown (no display server answers and standard output is not a "
      "terminal); add --save=FILE.png to keep the screen as a PNG\n";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  for (const Case& c : {Case{{"-r200"}, 0, line}, Case{{"--display=auto", "-e", "-g9"}, 0, line},
                        Case{{"--save=out.png", "-r200"}, 0, ""},  // the screen is kept
                        Case{{"--display=none", "-r200"}, 0, ""},  // nothing was asked for
                        Case{{}, 0, ""},                           // the usage text
                        Case{{"missing.gif"}, 1, ""}}) {           // nothing drawn
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
    const test::ProgramResult result = run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_TRUE(fs::exists(folder_ / "out.png"));
}

// The window and terminal screens live in modules beside the binary, opened
// only for their own screen: a run that shows neither loads neither, nor SDL2 or
// libchafa. The dynamic loader's trace (LD_DEBUG=files, on standard error) names
// every library it opens.
TEST_F(FrontendProgram, AScreenModuleIsOpenedOnlyForItsOwnScreen) {
  const fs::path binaryFolder = fs::path(RAVO_BINARY).parent_path();
  const bool windowBuilt = fs::exists(binaryFolder / "ravo-window.so");
  const bool terminalBuilt = fs::exists(binaryFolder / "ravo-terminal.so");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    bool window, terminal;  // which module the run opens
  };
  for (const Case& c : {
           Case{{"--display=none", "-r200"}, 0, false, false},
           // auto: no display server, and standard output is a file.
           Case{{"-r200"}, 0, false, false},
           // Opened, and then no display server answers / no terminal to draw on.
           Case{{"--display=window", "-r200"}, 2, windowBuilt, false},
           Case{{"--display=terminal", "-r200"}, 2, false, terminalBuilt},
       }) {
    SCOPED_TRACE(c.arguments[0]);
    const test::ProgramResult result =
        runRavo(folder_, c.arguments, RAVO_BINARY, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const bool window =
        result.err.find("file=" + (binaryFolder / "ravo-window.so").string()) != std::string::npos;
    const bool terminal = result.err.find("file=" + (binaryFolder / "ravo-terminal.so").string()) !=
                          std::string::npos;
    EXPECT_EQ(window, c.window);
    EXPECT_EQ(terminal, c.terminal);
    // An opened module finds every symbol it takes from the binary.
    EXPECT_EQ(result.err.find("does not load"), std::string::npos) << result.err;
    if (!c.window) {
      EXPECT_EQ(result.err.find("file=libSDL2"), std::string::npos);
    }
    if (!c.terminal) {
      EXPECT_EQ(result.err.find("file=libchafa"), std::string::npos);
    }
  }
}

// A screen whose module is not beside the binary, or does not load, is
// unavailable, and the message says which module and what to do.
TEST_F(FrontendProgram, AMissingOrBrokenScreenModuleIsReportedAsAnUnavailableScreen) {
  const fs::path lone = folder_ / "ravo";
  fs::copy_file(RAVO_BINARY, lone);
  fs::permissions(lone, fs::perms::owner_all);
  // Not a shared object at all.
  std::ofstream(folder_ / "ravo-terminal.so") << "not a module\n";
  struct Case {
    const char* display;
    const char* message;
  };
  // Looked for beside the binary and in the installed tree's lib/ravo/.
  const std::string beside = fs::canonical(folder_).string() + "/";
  const std::string installed = fs::canonical(folder_).parent_path().string() + "/lib/ravo/";
  const std::string missing =
      "ravo: cannot show the window screen: the window screen module "
      "ravo-window.so is neither beside ravo in " +
      beside + " nor in " + installed +
      "; build ravo with SDL2 (Debian: libsdl2-dev) and install it "
      "again, or copy ravo-window.so from the build folder into one of "
      "them; or use --display=terminal or none\n";
  for (Case c : {Case{"--display=window", missing.c_str()},
                 Case{"--display=terminal",
                      "ravo: cannot show the terminal screen: the terminal screen module "
                      "ravo-terminal.so does not load ("}}) {
    SCOPED_TRACE(c.display);
    const test::ProgramResult result = runRavo(folder_, {c.display, "-r200"}, lone.string());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.compare(0, std::strlen(c.message), c.message), 0) << result.err;
  }
}

TEST_F(FrontendProgram, AutoSaysWhichScreenModuleIsMissing) {
  // A display server is named, but the binary has no window module beside it nor
  // in an installed tree: auto shows nothing and says what to install or copy.
  const fs::path lone = loneBinary();
  const std::string bin = fs::canonical(lone.parent_path()).string();
  const std::string missing =
      "ravo: nothing was shown: the window screen module ravo-window.so is neither beside ravo "
      "in " +
      bin + "/ nor in " + fs::canonical(folder_).string() +
      "/lib/ravo/; build ravo with SDL2 (Debian: libsdl2-dev) and install it again, or copy "
      "ravo-window.so from the build folder into one of them; or use --display=terminal or "
      "none\n";
  for (const bool saving : {false, true}) {
    SCOPED_TRACE(saving);
    std::vector<std::string> arguments{"-r200"};
    if (saving) arguments.insert(arguments.begin(), "--save=out.png");
    const test::ProgramResult result =
        runRavo(folder_, arguments, lone.string(), {{"DISPLAY", ":97"}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err,
              missing + (saving ? "" : "ravo: add --save=FILE.png to keep the screen as a PNG\n"));
  }
}

// Runs program with standard output on a new pseudo-terminal (read and dropped),
// standard error into errPath and no display server; the exit code, -1 when the
// program did not exit.
int runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                  const fs::path& errPath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const std::string slave = ptsname(master);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(slave.c_str(), O_RDWR | O_NOCTTY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(master);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    alarm(60);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Drain the terminal until the program has closed it.
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  close(master);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(FrontendProgram, AutoSaysThatTheTerminalModuleIsMissing) {
  // Standard output is a terminal, but the binary has no terminal module.
  const fs::path lone = loneBinary();
  const fs::path errPath = folder_ / "err.txt";
  ASSERT_EQ(runOnTerminal(lone.string(), {"-r200"}, errPath), 0);
  std::ifstream in(errPath);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string start =
      "ravo: nothing was shown: the terminal screen module ravo-terminal.so is neither beside "
      "ravo in " +
      fs::canonical(lone.parent_path()).string() + "/ nor in ";
  EXPECT_EQ(err.compare(0, start.size(), start), 0) << err;
  EXPECT_NE(err.find("(Debian: libchafa-dev)"), std::string::npos) << err;
  EXPECT_NE(err.find("\nravo: add --save=FILE.png to keep the screen as a PNG\n"),
            std::string::npos)
      << err;
}

TEST_F(FrontendProgram, NoPngWithoutTheKeyWait) {
  // No graphics mode on an adapter without EGA or VGA: the run never waits for a key.
  const test::ProgramResult result =
      run({"--display=none", "--adapter=none", "--save=out.png", "-r200"});
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ravo::frontend

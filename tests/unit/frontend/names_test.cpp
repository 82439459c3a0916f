// Names are shown, never obeyed: a name with control bytes reaches the terminal
// with them escaped in every message that prints it and in the window title,
// while a name without them prints exactly as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/shown_name.h"
#include "frontend/frontend.h"
#include "support/run_program.h"

namespace ravo {
namespace {

TEST(ShownName, ControlBytesAreEscapedAndEverythingElseStays) {
  struct Case {
    std::string name, shown;
  };
  for (const Case& c : {
           Case{"pic.gif", "pic.gif"},
           Case{"caf\xc3\xa9 \\ 'q' \x80\xff", "caf\xc3\xa9 \\ 'q' \x80\xff"},
           Case{"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
           Case{"a\rb\nc\td", "a\\x0db\\x0ac\\x09d"},
           Case{std::string("\x00\x1f\x20\x7e\x7f", 5), "\\x00\\x1f ~\\x7f"},
       }) {
    EXPECT_EQ(shownName(c.name), c.shown);
  }
}

// Hostile names, each with the form it must be shown in; the last has no
// control byte and must come out unchanged.
struct HostileName {
  std::string name, shown;
};
const std::vector<HostileName> kNames = {
    {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},      // retitles the terminal
    {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},  // clears and recolours it
    {"over\rwrite", "over\\x0dwrite"},
    {"two\nlines", "two\\x0alines"},
    {"del\x7f", "del\\x7f"},
    {"caf\xc3\xa9", "caf\xc3\xa9"},
};

// Only line feeds (the messages' own) may be control bytes of the output.
void expectNoRawControlBytes(const std::string& text) {
  for (const char c : text) {
    if (c == '\n') continue;
    EXPECT_FALSE(isControlByte(static_cast<uint8_t>(c))) << shownName(text);
  }
}

TEST(HostileNames, EveryViewerMessageShowsTheNameEscaped) {
  for (const HostileName& n : kNames) {
    SCOPED_TRACE(shownName(n.name));
    test::TempFolder folder;
    folder.write(n.name + ".gif", std::string("not a picture"));
    folder.write(n.name, std::string("not a palette"));
    struct Message {
      std::vector<std::string> args;
      std::string text;  // what the viewer prints after its banner
    };
    const Message messages[] = {
        {{"missing" + n.name}, " Source File missing" + n.shown + ".gif Not Found\n"},
        {{n.name}, "File " + n.shown + ".gif not a GIF file\n"},
        // (The viewer keeps 15 bytes of a palette name.)
        {{"/N" + n.name, "pic"}, "\n Morva File N" + n.shown + " not found"},
        {{"/" + n.name, "pic"}, "\n " + n.shown + " Not a Morva File"},
    };
    for (const Message& m : messages) {
      const test::ProgramResult run = test::runRavo(m.args, folder.path());
      EXPECT_EQ(run.exitCode, 1);
      const size_t bannerEnd = run.out.find("\n\n");
      ASSERT_NE(bannerEnd, std::string::npos) << shownName(run.out);
      EXPECT_EQ(run.out.substr(bannerEnd + 2), m.text);
      expectNoRawControlBytes(run.out);
      expectNoRawControlBytes(run.err);
    }
  }
}

TEST(HostileNames, FrontEndErrorsAndTheWindowTitleShowTheNameEscaped) {
  for (const HostileName& n : kNames) {
    SCOPED_TRACE(shownName(n.name));
    test::TempFolder folder;
    folder.makeDir("loop");
    std::filesystem::create_symlink(n.name + ".gif", folder.file("loop/" + n.name + ".gif"));
    struct Error {
      std::vector<std::string> args;
      std::string shownPart;  // the part of the message that shows the name
      int exitCode;
    };
    const Error errors[] = {
        {{"--" + n.name}, "'--" + n.shown + "'", 2},
        {{"--display=" + n.name, "pic"}, "'--display=" + n.shown + "'", 2},
        {{"--adapter=" + n.name, "pic"}, "'--adapter=" + n.shown + "'", 2},
        {{"--save=no/" + n.name + ".png", "-r200"}, "no/" + n.shown + ".png", 2},
        // A file that is there but cannot be read: the viewer's message, and the reason.
        {{"loop/" + n.name}, "loop/" + n.shown + ".gif: Too many levels of symbolic links", 1},
    };
    for (const Error& e : errors) {
      const test::ProgramResult run = test::runRavo(e.args, folder.path());
      EXPECT_EQ(run.exitCode, e.exitCode) << shownName(run.err);
      EXPECT_NE(run.err.find(e.shownPart), std::string::npos) << shownName(run.err);
      expectNoRawControlBytes(run.out);
      expectNoRawControlBytes(run.err);
    }
    EXPECT_EQ(frontend::windowTitle({"ravo", "-e", "pics/" + n.name}), "ravo - " + n.shown);
  }
}

}  // namespace
}  // namespace ravo

// The option parser: every letter's values at and beyond its range, the 16-bit
// reduction of numbers, the order of -u and /NAME, and where parsing stops.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"

namespace ravo::driver {
namespace {

struct Parsed {
  int sourceIndex;
  ViewerOptions options;
  std::string console;
};

Parsed parse(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"ravo"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string console;
  resetOptions();
  platform::captureConsole(&console);
  const int index = parseOptions(static_cast<int>(argv.size()), argv.data());
  platform::captureConsole(nullptr);
  return Parsed{index, viewerOptions(), console};
}

// The settings a case expects: the defaults with the fields the case names changed.
struct Expect {
  int16_t uniformMode = 0, quantLevel = 0, inputGamma = -1, cubeTest = 0, cubeValue = 128,
          cubeChannel = 0, requestedMode = 3, screenGamma = 17;
  const char* paletteName = "RAVO.MRV";
};

void expectOptions(const ViewerOptions& o, const Expect& e) {
  EXPECT_EQ(o.uniformMode, e.uniformMode);
  EXPECT_EQ(o.quantLevel, e.quantLevel);
  EXPECT_EQ(o.inputGamma, e.inputGamma);
  EXPECT_EQ(o.cubeTest, e.cubeTest);
  EXPECT_EQ(o.cubeValue, e.cubeValue);
  EXPECT_EQ(o.cubeChannel, e.cubeChannel);
  EXPECT_EQ(o.requestedMode, e.requestedMode);
  EXPECT_EQ(o.screenGamma, e.screenGamma);
  EXPECT_STREQ(o.paletteName, e.paletteName);
}

Expect cube(int16_t channel, int16_t value) {
  Expect e;
  e.cubeTest = 1;
  e.cubeChannel = channel;
  e.cubeValue = value;
  return e;
}
Expect gamma(int16_t screenGamma) {
  Expect e;
  e.screenGamma = screenGamma;
  return e;
}
Expect mode(int16_t requested) {
  Expect e;
  e.requestedMode = requested;
  return e;
}
Expect input(int16_t inputGamma) {
  Expect e;
  e.inputGamma = inputGamma;
  return e;
}
Expect uniform(int16_t quant, const char* name = "URAVO.MRV") {
  Expect e;
  e.uniformMode = 1;
  e.quantLevel = quant;
  e.paletteName = name;
  return e;
}
Expect palette(const char* name) {
  Expect e;
  e.paletteName = name;
  return e;
}

TEST(Options, EveryLetterAtAndBeyondItsRange) {
  struct Case {
    std::vector<const char*> args;
    Expect expect;
  };
  const std::vector<Case> cases = {
      // -r, -g, -b: empty 128, clamped to 0..255; the letter picks the channel.
      {{"-r"}, cube(0, 128)},
      {{"-r200"}, cube(0, 200)},
      {{"-r300"}, cube(0, 255)},
      {{"-r-4"}, cube(0, 0)},
      {{"-r255"}, cube(0, 255)},
      {{"-r0"}, cube(0, 0)},
      {{"-rx"}, cube(0, 0)},     // a value without digits reads as 0, not as empty
      {{"-r 12"}, cube(0, 12)},  // leading white space is skipped
      {{"-r+7z"}, cube(0, 7)},   // a sign, then digits up to the first non-digit
      {{"-g7"}, cube(1, 7)},
      {{"-b9"}, cube(2, 9)},
      {{"-r5", "-b"}, cube(2, 128)},  // a later option overwrites
      // -a: empty 16 (not the default 17), else clamped to 10..30.
      {{"-a"}, gamma(16)},
      {{"-a5"}, gamma(10)},
      {{"-a10"}, gamma(10)},
      {{"-a30"}, gamma(30)},
      {{"-a99"}, gamma(30)},
      {{"-ax"}, gamma(10)},
      {{"-a-20"}, gamma(10)},
      // -m: 14..255 taken, anything else the default request 3; -e is 1.
      {{"-m"}, mode(3)},
      {{"-m13"}, mode(3)},
      {{"-m14"}, mode(14)},
      {{"-m255"}, mode(255)},
      {{"-m256"}, mode(3)},
      {{"-e"}, mode(1)},
      {{"-e640"}, mode(1)},  // a value after -e is ignored
      {{"-e", "-m100"}, mode(100)},
      {{"-m100", "-e"}, mode(1)},
      // -v: 10..30 taken, anything else off.
      {{"-v"}, input(-1)},
      {{"-v9"}, input(-1)},
      {{"-v10"}, input(10)},
      {{"-v22"}, input(22)},
      {{"-v30"}, input(30)},
      {{"-v31"}, input(-1)},
      // -u: uniform file; a level only when something follows the letter.
      {{"-u"}, uniform(0)},
      {{"-u3"}, uniform(3)},
      {{"-u4"}, uniform(4)},
      {{"-u9"}, uniform(0)},
      {{"-u-1"}, uniform(0)},
      {{"-u3", "-u"}, uniform(3)},  // a bare -u leaves the level as it was
      {{"-u3", "-u7"}, uniform(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.sourceIndex, static_cast<int>(c.args.size()) + 1);
    EXPECT_EQ(p.console, "");
    expectOptions(p.options, c.expect);
  }
}

TEST(Options, NumbersAreReducedToSixteenBitsBeforeTheRangeTest) {
  struct Case {
    std::vector<const char*> args;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {{"-r65736"}, cube(0, 200)},  // 65736 - 65536 = 200
      {{"-r65535"}, cube(0, 0)},    // -1
      {{"-r32768"}, cube(0, 0)},    // -32768
      {{"-r32767"}, cube(0, 255)},
      {{"-a65556"}, gamma(20)},               // 20
      {{"-a65535"}, gamma(10)},               // -1
      {{"-m65550"}, mode(14)},                // 14
      {{"-m-65522"}, mode(14)},               // -65522 + 65536 = 14
      {{"-v65558"}, input(22)},               // 22
      {{"-u65539"}, uniform(3)},              // 3
      {{"-r1310920"}, cube(0, 200)},          // 20 x 65536 + 200
      {{"-m99999999999999999999"}, mode(3)},  // wraps as it is read, never overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    expectOptions(parse(c.args).options, c.expect);
  }
}

TEST(Options, UpperAndLowerCaseLettersActAlike) {
  for (const char* letters : {"rR", "gG", "bB", "aA", "vV", "uU", "mM", "eE"}) {
    const std::string lower = std::string("-") + letters[0] + "20";
    const std::string upper = std::string("-") + letters[1] + "20";
    SCOPED_TRACE(upper);
    const Parsed a = parse({lower.c_str()});
    const Parsed b = parse({upper.c_str()});
    EXPECT_EQ(b.sourceIndex, 2);
    EXPECT_EQ(std::memcmp(&a.options, &b.options, sizeof(ViewerOptions)), 0);
  }
}

TEST(Options, PaletteNameAndItsOrderWithUniformMode) {
  struct Case {
    std::vector<const char*> args;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {{"/MY.MRV"}, palette("MY.MRV")},
      {{"/"}, palette("")},
      {{"/ABCDEFGHIJKLMNO"}, palette("ABCDEFGHIJKLMNO")},       // 15 characters: whole
      {{"/ABCDEFGHIJKLMNOPQRST"}, palette("ABCDEFGHIJKLMNO")},  // 20: the first 15
      {{"/X.MRV", "-u"}, uniform(0, "URAVO.MRV")},              // the later one wins
      {{"-u", "/X.MRV"}, uniform(0, "X.MRV")},
      {{"/dir/P.MRV"}, palette("dir/P.MRV")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.sourceIndex, static_cast<int>(c.args.size()) + 1);
    expectOptions(p.options, c.expect);
  }
}

TEST(Options, ParsingStopsAtTheFirstNonOption) {
  const Parsed p = parse({"-r10", "pic", "-b20", "/X"});
  EXPECT_EQ(p.sourceIndex, 2);
  expectOptions(p.options, cube(0, 10));

  const Parsed none = parse({});
  EXPECT_EQ(none.sourceIndex, 1);
  expectOptions(none.options, Expect{});

  // An empty argument is no option: it is the source.
  EXPECT_EQ(parse({"-e", ""}).sourceIndex, 2);
}

TEST(Options, AnUnknownLetterOrABareMinusEndsParsingWithTheMessage) {
  struct Case {
    std::vector<const char*> args;
    Expect applied;  // what the options before the bad one set
  };
  const std::vector<Case> cases = {
      {{"-x"}, Expect{}},
      {{"-"}, Expect{}},
      {{"-?"}, Expect{}},
      {{"-r100", "-q", "-b5"}, cube(0, 100)},
      {{"-e", "-", "pic"}, mode(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.sourceIndex, -1);
    EXPECT_EQ(p.console, " Incorrect Switch -? ");
    expectOptions(p.options, c.applied);
  }
}

TEST(Options, ResetRestoresTheDefaults) {
  parse({"-u2", "-v20", "-a25", "-m100", "-g3", "/Q"});
  resetOptions();
  expectOptions(viewerOptions(), Expect{});
}

TEST(CubeValue, EmptyIsTheMiddleElseClampedToAByte) {
  struct Case {
    const char* text;
    int16_t value;
  };
  for (Case c : {Case{"", 128}, Case{"0", 0}, Case{"255", 255}, Case{"256", 255}, Case{"-1", 0},
                 Case{"abc", 0}, Case{"  42x", 42}, Case{"65791", 255}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseCubeValue(c.text), c.value);
  }
}

}  // namespace
}  // namespace ravo::driver

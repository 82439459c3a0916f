// driver/options.cpp — the option parser.
#include "driver/options.h"

#include <cstring>

#include "common/width.h"
#include "platform/console.h"

namespace ravo::driver {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal conversion of the value text: leading white space, an optional
// sign, digits up to the first non-digit; no digits give 0. The value is kept
// modulo 65536 as it is read and handed on as a signed 16-bit number, so the
// range tests see the reduced value.
int16_t readNumber(const char* text) {
  while (isBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  uint16_t value = 0;
  for (; isDigit(*text); ++text) value = u16(value * 10 + (*text - '0'));
  return s16(negative ? -int32_t{value} : int32_t{value});
}

void setPaletteName(ViewerOptions& options, const char* name) {
  std::strncpy(options.paletteName, name, sizeof options.paletteName - 1);
  options.paletteName[sizeof options.paletteName - 1] = '\0';
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Applies one '-' option; false for a letter not in the table (or none at all).
bool applySwitch(ViewerOptions& options, const char* letterAndValue) {
  const char letter = lowerCase(letterAndValue[0]);
  if (letter == '\0') return false;
  const char* value = letterAndValue + 1;
  switch (letter) {
    case 'a':
      if (*value == '\0') {
        options.screenGamma = 16;
      } else {
        const int16_t n = readNumber(value);
        options.screenGamma = n < 10 ? int16_t{10} : n > 30 ? int16_t{30} : n;
      }
      return true;
    case 'r':
    case 'g':
    case 'b':
      options.cubeTest = 1;
      options.cubeChannel = letter == 'r' ? 0 : letter == 'g' ? 1 : 2;
      options.cubeValue = parseCubeValue(value);
      return true;
    case 'e':
      options.requestedMode = 1;
      return true;
    case 'm': {
      const int16_t n = readNumber(value);
      options.requestedMode = n >= 14 && n <= 255 ? n : int16_t{3};
      return true;
    }
    case 'u':
      options.uniformMode = 1;
      setPaletteName(options, "URAVO.MRV");
      if (*value != '\0') {
        const int16_t n = readNumber(value);
        options.quantLevel = n >= 0 && n <= 4 ? n : int16_t{0};
      }
      return true;
    case 'v': {
      const int16_t n = readNumber(value);
      options.inputGamma = n >= 10 && n <= 30 ? n : int16_t{-1};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

int16_t parseCubeValue(const char* valueText) {
  if (*valueText == '\0') return 128;
  const int16_t n = readNumber(valueText);
  return n < 0 ? int16_t{0} : n > 255 ? int16_t{255} : n;
}

int parseOptions(int argc, const char* const* argv) {
  ViewerOptions options = viewerOptions();
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '/') {
      setPaletteName(options, arg + 1);
    } else if (arg[0] == '-') {
      if (!applySwitch(options, arg + 1)) {
        setViewerOptions(options);
        platform::consolePrintf(" Incorrect Switch -? ");
        return -1;
      }
    } else {
      break;
    }
  }
  setViewerOptions(options);
  return i;
}

}  // namespace ravo::driver

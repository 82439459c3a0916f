// support/viewer_run.h — runs the ravo program in a folder and reads the
// screen it saved, for the end-to-end and the corpus tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::test {

struct RavoRun {
  int exitCode = -1;  // -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if any
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

// Runs program with args in folder dir (standard input from /dev/null), and
// kills it after timeoutSeconds.
RavoRun runRavo(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, int timeoutSeconds = 60);

// The viewer's standard output with the banner's free parts cut away: line 1
// becomes "RAVO v2.01" and line 2 is emptied; the rest stays byte for byte.
std::string normaliseBanner(const std::string& text);

struct ScreenPng {
  bool ok = false;
  std::string error;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> indices;  // one byte per pixel, row-major
  std::vector<uint8_t> palette;  // R, G, B per PLTE entry
};

// Reads an 8-bit indexed PNG as --save writes it.
ScreenPng readScreenPng(const std::string& path);

// "" when the two screens agree; otherwise what differs, with the first
// differing pixel.
std::string compareScreens(const ScreenPng& expected, const ScreenPng& actual);

// A fresh empty folder under the system's temporary folder.
std::string makeScratchFolder(const std::string& stem);

}  // namespace ravo::test

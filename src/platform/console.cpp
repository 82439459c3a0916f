// platform/console.cpp — formatted text to standard output, or to a test's capture.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ravo::platform {
namespace {

// Sends console text to standard output or, while captureConsole has set a string, appends it
// there; the caller owns that string and must keep it alive until the capture ends.
std::string* captured = nullptr;
int flushError = 0;  // errno of the first flush of standard output that failed

}  // namespace

void consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (captured == nullptr) {
    std::vprintf(format, args);
    va_end(args);
    return;
  }
  va_list again;
  // The measuring pass uses up args, so the second pass needs a copy taken before it.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    captured->append(text.data(), static_cast<size_t>(length));
  }
  va_end(again);
  va_end(args);
}

void consoleWrite(const char* text) {
  if (captured == nullptr) {
    std::fputs(text, stdout);
  } else {
    captured->append(text);
  }
}

void consoleFlush() {
  // The flush comes before the flushError test, so later flushes still run while the first errno
  // is kept.
  if (captured == nullptr && std::fflush(stdout) != 0 && flushError == 0) flushError = errno;
}

int consoleFlushError() {
  return flushError;
}

void prepareStandardOutput() {
  // Static, because stdout goes on using the buffer after this returns.
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof buffer);
}

void captureConsole(std::string* capture) {
  if (capture != nullptr) std::fflush(stdout);
  captured = capture;
}

}  // namespace ravo::platform

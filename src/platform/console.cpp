#include "platform/console.h"
#include <cstdarg>
#include <cstdio>
namespace ravo::platform {
namespace { std::string* captured = nullptr; }
void consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (captured) {
    char buffer[1024];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n > 0) captured->append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
  } else {
    std::vprintf(format, args);
  }
  va_end(args);
}
void consoleFlush() { std::fflush(stdout); }
void captureConsole(std::string* capture) { captured = capture; }
}  // namespace ravo::platform

// platform/console.h — formatted text to standard output.
//
// The viewer's every message goes through here. Tests may capture the text.
#pragma once

#include <string>

namespace ravo::platform {

// printf-style text to standard output (or to the capture, when one is set).
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleFlush();
// The errno of the first consoleFlush that could not write everything; 0 when
// none failed.
int consoleFlushError();

// Sends all later console text to *capture instead of standard output; nullptr
// restores standard output.
void captureConsole(std::string* capture);

}  // namespace ravo::platform

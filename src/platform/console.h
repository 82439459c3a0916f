// platform/console.h — formatted text to standard output.
//
// The viewer's every message goes through here. Tests may capture the text.
#pragma once

#include <string>

namespace ravo::platform {

// printf-style text to standard output (or to the capture, when one is set).
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// text as it stands, where consolePrintf would put it.
void consoleWrite(const char* text);
void consoleFlush();
// The errno of the first consoleFlush that could not write everything; 0 when
// none failed.
int consoleFlushError();

// Sends all later console text to *capture instead of standard output; nullptr
// restores standard output.
void captureConsole(std::string* capture);

// Gives standard output a buffer of the program's own, line by line to a
// terminal and in blocks to anything else, as the C library would choose: the
// library's own would be allocated, and the output looked at, at the first
// write. Call before anything is written to standard output.
void prepareStandardOutput();

}  // namespace ravo::platform

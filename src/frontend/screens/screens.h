// frontend/screens/screens.h — the screens that can serve the emulated machine.
#pragma once

#include <memory>
#include <string>

#include "frontend/screens/terminal.h"
#include "platform/screen.h"

namespace ravo::frontend {

// No output; keys always available; no tone; while it is alive the platform's
// delays take no time (the beep's pauses need no speaker). When graphicsSet is
// given, it is set once a graphics mode is set (there was something to show).
std::unique_ptr<platform::Screen> makeNoneScreen(bool* graphicsSet = nullptr);

// A window (SDL2). nullptr when the window screen was not built or no display
// server answers; why then says what went wrong and what to do.
std::unique_ptr<platform::Screen> makeWindowScreen(const std::string& title, std::string& why);

// The terminal (libchafa) on standard output, drawn as choice asks. nullptr when
// the terminal screen was not built or standard output is no terminal; why says so.
std::unique_ptr<platform::Screen> makeTerminalScreen(const TerminalChoice& choice,
                                                     std::string& why);

bool terminalScreenBuilt();
// Why the module of that screen cannot be used (missing, does not load, from
// another build), with what to install or copy; empty when it can.
std::string windowModuleProblem();
std::string terminalModuleProblem();
// Whether DISPLAY or WAYLAND_DISPLAY names a display server (nothing is loaded).
bool displayServerNamed();
// True when a display server accepts a connection (what --display=auto asks).
bool displayServerAnswers();

}  // namespace ravo::frontend

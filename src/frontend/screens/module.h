// frontend/screens/module.h — what a screen module hands the program.
//
// The window screen (SDL2) and the terminal screen (libchafa) are built as
// loadable modules, ravo-window.so and ravo-terminal.so, that live beside the
// ravo binary; the program opens one only when that screen is asked for, so a
// run without a window or a terminal never loads SDL2, libchafa or what they
// pull in. Each module exports one C entry that returns its factory functions.
//
// The module and the program are built from the same sources by the same
// compiler in the same build, so the entry hands C++ values across (a
// std::unique_ptr to a platform::Screen, std::string): both sides agree on
// their layout. kScreenModuleVersion guards against a module left over from an
// older build. The module takes the emulated adapter (platform::pixelIndex,
// displayedColour, consoleFlush) from the program itself, which exports those
// symbols and no others (module_exports.list: a module that calls one more
// needs it added there); a module carries no platform code or state of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/screens/terminal.h"
#include "platform/screen.h"

namespace ravo::frontend {

// Raised whenever the entries below change shape.
constexpr uint32_t kScreenModuleVersion = 2;

constexpr char kWindowModuleName[] = "ravo-window.so";
constexpr char kWindowModuleEntry[] = "ravoWindowModule";
constexpr char kTerminalModuleName[] = "ravo-terminal.so";
constexpr char kTerminalModuleEntry[] = "ravoTerminalModule";

struct WindowModule {
  uint32_t version;  // kScreenModuleVersion
  // As makeWindowScreen and displayServerAnswers in screens.h.
  std::unique_ptr<platform::Screen> (*makeScreen)(const std::string& title, std::string& why);
  bool (*displayServerAnswers)();
};

struct TerminalModule {
  uint32_t version;  // kScreenModuleVersion
  // As makeTerminalScreen in screens.h.
  std::unique_ptr<platform::Screen> (*makeScreen)(const TerminalChoice& choice, std::string& why);
};

}  // namespace ravo::frontend

// The modules' entries, named by kWindowModuleEntry and kTerminalModuleEntry.
#define RAVO_SCREEN_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
using RavoWindowModuleEntry = const ravo::frontend::WindowModule* (*)();
using RavoTerminalModuleEntry = const ravo::frontend::TerminalModule* (*)();

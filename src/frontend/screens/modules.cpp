// frontend/screens/modules.cpp — the window and terminal screens, opened from
// their modules (beside the ravo binary in a build folder, in lib/ravo/ of an
// installed tree) only when one of them is asked for.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/shown_name.h"
#include "frontend/screens/module.h"
#include "frontend/screens/screens.h"
#include "platform/files.h"

namespace ravo::frontend {

namespace {

// What became of opening one module. A module is opened at most once and then
// kept open for the rest of the run, since the screens it makes run its code.
struct ModuleState {
  bool tried = false;
  std::string why;  // why the screen is unavailable, when it is
};

// Opens the module fileName, beside the binary (a build folder) or in the
// installed module folder, and finds its entry; nullptr with state.why set when
// that fails. what names the screen, needs the library it is built with and
// package its Debian package, instead the other choices of --display.
void* findEntry(ModuleState& state, const char* fileName, const char* entryName, const char* what,
                const char* needs, const char* package, const char* instead) {
  state.tried = true;
  const std::string program = platform::programPath(nullptr);
  const platform::PathParts parts = platform::splitPath(program);
  const std::string beside = parts.drive + parts.dir;
  const std::string installed = platform::installedModuleFolder(program);
  std::string path;
  for (const std::string& folder : {beside, installed}) {
    if (!folder.empty() && access((folder + fileName).c_str(), F_OK) == 0) {
      path = folder + fileName;
      break;
    }
  }
  if (path.empty()) {
    state.why = std::string("the ") + what + " module " + fileName + " is neither beside ravo in " +
                shownName(beside) + " nor in " + shownName(installed) + "; build ravo with " +
                needs + " (Debian: " + package + ") and install it again, or copy " + fileName +
                " from the build folder into one of them; or use " + instead;
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    state.why = std::string("the ") + what + " module " + fileName + " does not load (" +
                shownName(dlerror()) + "); install " + needs + " (Debian: " + package +
                "), or use " + instead;
    return nullptr;
  }
  void* entry = dlsym(handle, entryName);
  if (entry == nullptr) {
    state.why = std::string("the ") + what + " module " + fileName + " has no entry " + entryName +
                "; rebuild ravo and its modules together, or use " + instead;
    dlclose(handle);
  }
  return entry;
}

// A module from another build may hand over entries of another shape.
bool sameBuild(ModuleState& state, uint32_t version, const char* fileName, const char* instead) {
  if (version == kScreenModuleVersion) return true;
  state.why = std::string("the module ") + fileName +
              " belongs to another build of ravo; rebuild ravo and its modules together, or use " +
              instead;
  return false;
}

ModuleState windowState;
ModuleState terminalState;
const WindowModule* windowModule = nullptr;
const TerminalModule* terminalModule = nullptr;

const WindowModule* openWindowModule() {
  if (windowState.tried) return windowModule;
  static constexpr char kInstead[] = "--display=terminal or none";
  void* entry = findEntry(windowState, kWindowModuleName, kWindowModuleEntry, "window screen",
                          "SDL2", "libsdl2-dev", kInstead);
  if (entry == nullptr) return nullptr;
  const WindowModule* module = reinterpret_cast<RavoWindowModuleEntry>(entry)();
  if (sameBuild(windowState, module->version, kWindowModuleName, kInstead)) windowModule = module;
  return windowModule;
}

const TerminalModule* openTerminalModule() {
  if (terminalState.tried) return terminalModule;
  static constexpr char kInstead[] = "--display=window or none";
  void* entry = findEntry(terminalState, kTerminalModuleName, kTerminalModuleEntry,
                          "terminal screen", "libchafa", "libchafa-dev", kInstead);
  if (entry == nullptr) return nullptr;
  const TerminalModule* module = reinterpret_cast<RavoTerminalModuleEntry>(entry)();
  if (sameBuild(terminalState, module->version, kTerminalModuleName, kInstead))
    terminalModule = module;
  return terminalModule;
}

bool hasDisplayVariable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

std::unique_ptr<platform::Screen> makeWindowScreen(const std::string& title, std::string& why) {
  const WindowModule* module = openWindowModule();
  if (module == nullptr) {
    why = windowState.why;
    return nullptr;
  }
  return module->makeScreen(title, why);
}

std::unique_ptr<platform::Screen> makeTerminalScreen(const TerminalChoice& choice,
                                                     std::string& why) {
  const TerminalModule* module = openTerminalModule();
  if (module == nullptr) {
    why = terminalState.why;
    return nullptr;
  }
  return module->makeScreen(choice, why);
}

bool terminalScreenBuilt() {
  return openTerminalModule() != nullptr;
}

std::string windowModuleProblem() {
  return openWindowModule() != nullptr ? std::string() : windowState.why;
}

std::string terminalModuleProblem() {
  return openTerminalModule() != nullptr ? std::string() : terminalState.why;
}

bool displayServerNamed() {
  return hasDisplayVariable();
}

bool displayServerAnswers() {
  // No server to ask: SDL stays unloaded.
  if (!hasDisplayVariable()) return false;
  const WindowModule* module = openWindowModule();
  return module != nullptr && module->displayServerAnswers();
}

}  // namespace ravo::frontend

#include "frontend/screens/screens.h"

namespace ravo::frontend {
namespace {
class NoneScreen : public platform::Screen {
 public:
  void modeChanged(uint8_t, bool, uint16_t, uint16_t) override {}
  void paletteChanged() override {}
  void rowsWritten(uint16_t, uint16_t) override {}
  bool keyAvailable() override { return true; }
  uint16_t readKey() override { return 0x1C0D; }
  void toneOn(uint16_t) override {}
  void toneOff() override {}
};
}  // namespace

std::unique_ptr<platform::Screen> makeNoneScreen() {
  return std::make_unique<NoneScreen>();
}

#ifndef RAVO_HAVE_WINDOW
std::unique_ptr<platform::Screen> makeWindowScreen(const std::string&, std::string& why) {
  why = "this ravo was built without the window screen (SDL2); use --display=terminal or none";
  return nullptr;
}
bool windowScreenBuilt() {
  return false;
}
bool displayServerAnswers() {
  return false;
}
#endif
#ifndef RAVO_HAVE_TERMINAL
std::unique_ptr<platform::Screen> makeTerminalScreen(std::string& why) {
  why = "this ravo was built without the terminal screen (libchafa); use --display=window or none";
  return nullptr;
}
bool terminalScreenBuilt() {
  return false;
}
#endif

}  // namespace ravo::frontend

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

}  // namespace ravo::frontend

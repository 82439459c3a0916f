#include "frontend/screens/screens.h"

namespace ravo::frontend {
namespace {
class NoneScreen : public platform::Screen {
 public:
  explicit NoneScreen(bool* graphicsSet) : graphicsSet_(graphicsSet) {}
  void modeChanged(uint8_t, bool graphics, uint16_t, uint16_t) override {
    if (graphics && graphicsSet_ != nullptr) *graphicsSet_ = true;
  }
  void paletteChanged() override {}
  void rowsWritten(uint16_t, uint16_t) override {}
  bool keyAvailable() override { return true; }
  uint16_t readKey() override { return 0x1C0D; }
  void toneOn(uint16_t) override {}
  void toneOff() override {}

 private:
  bool* graphicsSet_;
};
}  // namespace

std::unique_ptr<platform::Screen> makeNoneScreen(bool* graphicsSet) {
  return std::make_unique<NoneScreen>(graphicsSet);
}

}  // namespace ravo::frontend

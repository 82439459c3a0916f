#include "frontend/screens/screens.h"
#include "platform/devices.h"

namespace ravo::frontend {
namespace {

// With nothing shown and no speaker, the beep's pauses and the key wait's polls
// would only make the run slower: the delays take no time while this screen
// serves the machine.
void noDelay(uint16_t) {}

class NoneScreen : public platform::Screen {
 public:
  explicit NoneScreen(bool* graphicsSet)
      : graphicsSet_(graphicsSet), previousDelay_(platform::setDelayHandler(noDelay)) {}
  ~NoneScreen() override { platform::setDelayHandler(previousDelay_); }
  NoneScreen(const NoneScreen&) = delete;
  NoneScreen& operator=(const NoneScreen&) = delete;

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
  platform::DelayHandler previousDelay_;
};
}  // namespace

std::unique_ptr<platform::Screen> makeNoneScreen(bool* graphicsSet) {
  return std::make_unique<NoneScreen>(graphicsSet);
}

}  // namespace ravo::frontend

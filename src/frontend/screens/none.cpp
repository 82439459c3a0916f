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
  NoneScreen() : previousDelay_(platform::setDelayHandler(noDelay)) {}
  ~NoneScreen() override { platform::setDelayHandler(previousDelay_); }
  NoneScreen(const NoneScreen&) = delete;
  NoneScreen& operator=(const NoneScreen&) = delete;

  void modeChanged(uint8_t, bool, uint16_t, uint16_t) override {}
  void paletteChanged() override {}
  void rowsWritten(uint16_t, uint16_t) override {}
  bool keyAvailable() override { return true; }
  uint16_t readKey() override { return 0x1C0D; }
  void toneOn(uint16_t) override {}
  void toneOff() override {}

 private:
  platform::DelayHandler previousDelay_;
};
}  // namespace

std::unique_ptr<platform::Screen> makeNoneScreen() {
  return std::make_unique<NoneScreen>();
}

}  // namespace ravo::frontend

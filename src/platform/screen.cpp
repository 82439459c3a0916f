// platform/screen.cpp — the screen attached to the emulated machine.
#include "platform/screen.h"

namespace ravo::platform {

namespace {
Screen* current = nullptr;
}  // namespace

void attachScreen(Screen* screen) {
  current = screen;
}
Screen* attachedScreen() {
  return current;
}

}  // namespace ravo::platform

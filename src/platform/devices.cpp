// platform/devices.cpp — keyboard, speaker and delay, served by the attached screen.
#include "platform/devices.h"

#include <chrono>
#include <thread>

#include "platform/screen.h"
#include "platform/video.h"

namespace ravo::platform {
namespace {
DelayHandler delayHandler = nullptr;
}  // namespace

bool keyAvailable() {
  // Whatever was drawn before the poll is on the screen when the wait begins.
  detail::flushWrittenRows();
  Screen* screen = attachedScreen();
  return screen == nullptr || screen->keyAvailable();
}

uint16_t readKey() {
  Screen* screen = attachedScreen();
  return screen == nullptr ? uint16_t{0x1C0D} : screen->readKey();  // Enter without a screen
}

void speakerOn(uint16_t hertz) {
  if (Screen* screen = attachedScreen()) screen->toneOn(hertz);
}

void speakerOff() {
  if (Screen* screen = attachedScreen()) screen->toneOff();
}

void delayMilliseconds(uint16_t ms) {
  if (delayHandler != nullptr) {
    delayHandler(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DelayHandler setDelayHandler(DelayHandler handler) {
  const DelayHandler previous = delayHandler;
  delayHandler = handler;
  return previous;
}

}  // namespace ravo::platform

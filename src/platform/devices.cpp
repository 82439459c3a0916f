#include "platform/devices.h"
namespace ravo::platform {
bool keyAvailable() { return true; }
uint16_t readKey() { return 0x1C0D; }
void speakerOn(uint16_t) {}
void speakerOff() {}
void delayMilliseconds(uint16_t) {}
}  // namespace ravo::platform

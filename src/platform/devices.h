// platform/devices.h — the BIOS keyboard, the PC speaker and the millisecond delay.
//
// Each is served by the screen attached to the machine (platform/screen.h); with
// no screen attached, keys are always available and the speaker is silent.
#pragma once

#include <cstdint>

namespace ravo::platform {

bool keyAvailable();  // BIOS key-available test (int 16h, AH=01h)
uint16_t readKey();   // BIOS key read (int 16h, AH=00h): removes the key
void speakerOn(uint16_t hertz);
void speakerOff();
void delayMilliseconds(uint16_t ms);  // blocking

// Replaces the sleep of delayMilliseconds (nullptr: sleep again), so that a
// screen with no speaker, fuzz targets and tests run the whole program without
// waiting. Returns the handler it replaces.
using DelayHandler = void (*)(uint16_t ms);
DelayHandler setDelayHandler(DelayHandler handler);

}  // namespace ravo::platform

// platform/screen.h — what a screen is told about the emulated adapter, and what it supplies.
//
// A screen observes the machine: it hears when the mode changes, when the palette
// or the DAC changes, and which rows were written; it supplies key presses and
// plays the speaker tone. The viewer never sees a screen.
#pragma once

#include <cstdint>

namespace ravo::platform {

class Screen {
 public:
  virtual ~Screen() = default;
  // The BIOS mode was set; graphics is false for text modes.
  virtual void modeChanged(uint8_t biosMode, bool graphics, uint16_t width, uint16_t height) = 0;
  // Palette registers or DAC entries changed.
  virtual void paletteChanged() = 0;
  // Rows [first, last] were written. A row is reported once its writes are done:
  // when writes move on to another row, when drawing ends (Bit Mask back to FFh,
  // Enable Set/Reset written), at a key poll, and before a mode or palette change;
  // never per pixel.
  virtual void rowsWritten(uint16_t first, uint16_t last) = 0;
  // The keyboard is polled. The first poll after drawing is where the viewer
  // starts to wait for a key.
  virtual bool keyAvailable() = 0;
  virtual uint16_t readKey() = 0;
  virtual void toneOn(uint16_t hertz) = 0;
  virtual void toneOff() = 0;
};

// The screen that serves the machine from now on; nullptr for none.
void attachScreen(Screen* screen);
Screen* attachedScreen();

}  // namespace ravo::platform

// display/mode.cpp — finds the adapter, sets the 16-colour graphics mode through
// the video BIOS and puts the old mode back at the end.
#include "display/mode.h"

#include "common/width.h"
#include "platform/video.h"

namespace ravo::display {

namespace {

VideoMode mode;

// Interrupt 10h with the given AX and BX; the registers as the BIOS left them.
platform::BiosRegisters callVideoBios(uint16_t ax, uint16_t bx) {
  platform::BiosRegisters regs;
  regs.ax = ax;
  regs.bx = bx;
  platform::videoBios(regs);
  return regs;
}

void setGeometry(int16_t modeCode, int16_t width, int16_t height, uint16_t bytesPerLine) {
  mode.modeCode = modeCode;
  mode.screenWidth = width;
  mode.screenHeight = height;
  mode.bytesPerLine = bytesPerLine;
}

}  // namespace

const VideoMode& videoMode() {
  return mode;
}
void resetVideoMode() {
  mode = VideoMode{};
}

int16_t detectAdapter() {
  // Read display combination code: AL comes back as 1Ah where the service exists.
  const platform::BiosRegisters combination = callVideoBios(0x1A00, 0);
  if (lowByte(combination.ax) == 0x1A) {
    switch (lowByte(combination.bx)) {
      case 4:
        return 1;  // EGA with a colour display
      case 8:
        return 3;  // VGA with an analog colour display
      case 7:
        return 2;  // VGA with an analog monochrome display
      default:
        return 0;
    }
  }
  // Return EGA information: BL stays 10h without an EGA.
  const platform::BiosRegisters ega = callVideoBios(0x1200, 0x0010);
  return lowByte(ega.bx) == 0x10 ? 0 : 1;
}

uint16_t getBiosMode() {
  // AH comes back as the number of columns and BH as the page; only AL counts.
  return callVideoBios(0x0F00, 0).ax & 0x00FF;
}

void setBiosMode(uint16_t biosMode) {
  callVideoBios(lowByte(biosMode), 0);
}

int16_t selectMode(int16_t requested) {
  mode.savedBiosMode = getBiosMode();
  const int16_t adapter = detectAdapter();
  const int16_t m = adapter <= requested ? adapter : requested;
  if (m == 1) {
    setGeometry(1, 640, 350, 80);
    setBiosMode(0x10);
  } else if ((m == 2 || m == 3) && requested < 20) {
    setGeometry(m, 640, 480, 80);
    setBiosMode(0x12);
  } else if (m == 2 || m == 3) {
    setGeometry(requested, 800, 600, 100);
    setBiosMode(asUnsigned(requested));
  } else {
    return 0;
  }
  return mode.modeCode;
}

int16_t restoreMode() {
  setBiosMode(mode.savedBiosMode);
  return 0;
}

}  // namespace ravo::display

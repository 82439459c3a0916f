// display/mode.h — adapter detection, mode selection and restoration.
#pragma once

#include <cstdint>

namespace ravo::display {

struct VideoMode {
  int16_t modeCode;
  int16_t screenWidth;
  int16_t screenHeight;
  uint16_t bytesPerLine;
  uint16_t savedBiosMode;
};

const VideoMode& videoMode();
void resetVideoMode();  // all fields 0 (the state at program start)

int16_t detectAdapter();  // 0 none, 1 EGA, 2 VGA mono, 3 VGA colour
uint16_t getBiosMode();
void setBiosMode(uint16_t mode);
int16_t selectMode(int16_t requested);  // modeCode, or 0 without EGA or VGA
int16_t restoreMode();

}  // namespace ravo::display

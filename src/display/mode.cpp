#include "display/mode.h"
namespace ravo::display {
namespace { VideoMode mode; }
const VideoMode& videoMode() { return mode; }
void resetVideoMode() { mode = VideoMode{}; }
int16_t detectAdapter() { return 0; }
uint16_t getBiosMode() { return 3; }
void setBiosMode(uint16_t) {}
int16_t selectMode(int16_t) { return 0; }
int16_t restoreMode() { return 0; }
}  // namespace ravo::display

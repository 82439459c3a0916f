// palette/hardware.h — switching to graphics with the 16 colours made visible.
#pragma once

#include <cstdint>

namespace ravo::palette {

// Sets the mode through selectMode and loads the EGA registers, or the identity
// registers and DAC entries 0..15 at the screen gamma. 0, or -1 when the mode set
// differs from the one requested.
int16_t setModeAndPalette(int16_t requestedMode, int16_t screenGamma);

}  // namespace ravo::palette

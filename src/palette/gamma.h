// palette/gamma.h — the two gamma curves.
#pragma once

#include <cstdint>

namespace ravo::palette {

// A colour component 0..255 as a 6-bit DAC level 0..63 through the gamma.
int16_t dacLevel(float gamma, int16_t value);

// A colour component 0..255 raised to the gamma, 0..255.
int16_t gammaAdjust(float gamma, int16_t value);

// A gamma given in tenths as the curves take it: tenths x 0.1 in double
// precision, handed over in single precision.
float gammaFromTenths(int16_t tenths);

}  // namespace ravo::palette

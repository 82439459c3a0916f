#include "palette/gamma.h"
namespace ravo::palette {
int16_t dacLevel(float, int16_t) { return 0; }
int16_t gammaAdjust(float, int16_t value) { return value; }
float gammaFromTenths(int16_t tenths) { return static_cast<float>(tenths * 0.1); }
}  // namespace ravo::palette

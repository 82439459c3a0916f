// palette/gamma.cpp — the two gamma curves.
//
// Each step is rounded to the precision the curves have always used: the ratios
// and the scaled results are kept in single precision, only the power is taken in
// double precision. Levels on the boundary of a rounding step depend on this.
#include "palette/gamma.h"

#include <cmath>

namespace ravo::palette {

namespace {
constexpr float kFullScale = 255.0f;
constexpr float kDacScale = 63.0f;
constexpr float kHalf = 0.5f;
constexpr double kTenth = 0.1;

// x raised to the power e in double precision; 0 stays 0.
double power(float x, float e) {
  if (x == 0.0f) return 0.0;
  return std::pow(static_cast<double>(x), static_cast<double>(e));
}

// q + 0.5 truncated toward zero: q rounded half up for the q >= 0 that arrive.
int16_t roundHalfUp(float q) {
  return static_cast<int16_t>(q + kHalf);
}
}  // namespace

int16_t dacLevel(float gamma, int16_t value) {
  const float e = 1.0f / gamma;
  const float x = static_cast<float>(value) / kFullScale;
  const float q = static_cast<float>(power(x, e) * kDacScale);
  return roundHalfUp(q);
}

int16_t gammaAdjust(float gamma, int16_t value) {
  const float x = static_cast<float>(value) / kFullScale;
  const float q = static_cast<float>(power(x, gamma) * kFullScale);
  return roundHalfUp(q);
}

float gammaFromTenths(int16_t tenths) {
  return static_cast<float>(tenths * kTenth);
}

}  // namespace ravo::palette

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

// x raised to the power e in double precision; 0 stays 0, and the power 1
// leaves x as it is, as the library's power does.
double power(float x, float e) {
  if (x == 0.0f) return 0.0;
  if (e == 1.0f) return static_cast<double>(x);
  return std::pow(static_cast<double>(x), static_cast<double>(e));
}

// dacLevel at gamma 1.7, the loader's gamma and the default screen gamma, for
// every component: worked out by the curve below (the tests hold the two equal),
// so that a run at the default gammas takes no power at all.
constexpr float kTabledGamma = 1.7f;
constexpr uint8_t kLevelsAtTabledGamma[256] = {
    0,  2,  4,  5,  5,  6,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15,
    16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 20, 21, 21, 21, 21, 22, 22, 22, 23, 23, 23,
    24, 24, 24, 24, 25, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27, 28, 28, 28, 28, 29, 29, 29, 29, 30,
    30, 30, 30, 31, 31, 31, 31, 32, 32, 32, 32, 33, 33, 33, 33, 33, 34, 34, 34, 34, 35, 35, 35, 35,
    35, 36, 36, 36, 36, 37, 37, 37, 37, 37, 38, 38, 38, 38, 38, 39, 39, 39, 39, 39, 40, 40, 40, 40,
    40, 41, 41, 41, 41, 41, 42, 42, 42, 42, 42, 43, 43, 43, 43, 43, 44, 44, 44, 44, 44, 44, 45, 45,
    45, 45, 45, 46, 46, 46, 46, 46, 46, 47, 47, 47, 47, 47, 48, 48, 48, 48, 48, 48, 49, 49, 49, 49,
    49, 49, 50, 50, 50, 50, 50, 50, 51, 51, 51, 51, 51, 51, 52, 52, 52, 52, 52, 52, 53, 53, 53, 53,
    53, 53, 54, 54, 54, 54, 54, 54, 55, 55, 55, 55, 55, 55, 56, 56, 56, 56, 56, 56, 57, 57, 57, 57,
    57, 57, 57, 58, 58, 58, 58, 58, 58, 59, 59, 59, 59, 59, 59, 59, 60, 60, 60, 60, 60, 60, 60, 61,
    61, 61, 61, 61, 61, 62, 62, 62, 62, 62, 62, 62, 63, 63, 63, 63};

// q + 0.5 truncated toward zero: q rounded half up for the q >= 0 that arrive.
int16_t roundHalfUp(float q) {
  return static_cast<int16_t>(q + kHalf);
}
}  // namespace

int16_t dacLevel(float gamma, int16_t value) {
  if (gamma == kTabledGamma && value >= 0 && value <= 255) return kLevelsAtTabledGamma[value];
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

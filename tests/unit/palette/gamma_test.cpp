// The gamma curves at the values worked out by hand for the loader, the screen
// gamma and the input gamma.
#include "palette/gamma.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ravo::palette {
namespace {

TEST(DacLevel, LoadGammaAndUnitGammaTables) {
  struct Case {
    int16_t value, atLoadGamma, atUnitGamma;
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 4, 0}, Case{3, 5, 1}, Case{10, 9, 2},
                 Case{64, 28, 16}, Case{128, 42, 32}, Case{192, 53, 47}, Case{254, 63, 63},
                 Case{255, 63, 63}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dacLevel(1.7f, c.value), c.atLoadGamma);
    EXPECT_EQ(dacLevel(1.0f, c.value), c.atUnitGamma);
  }
}

// The curves as single-precision steps around one double-precision power,
// written out with the library's power for every gamma a run can use (the
// default 1.7 comes from a table, 1.0 leaves the power out).
int16_t dacLevelByPower(float gamma, int16_t value) {
  const float x = static_cast<float>(value) / 255.0f;
  const double p = x == 0.0f ? 0.0 : std::pow(static_cast<double>(x), double{1.0f / gamma});
  return static_cast<int16_t>(static_cast<float>(p * 63.0f) + 0.5f);
}
int16_t gammaAdjustByPower(float gamma, int16_t value) {
  const float x = static_cast<float>(value) / 255.0f;
  const double p = x == 0.0f ? 0.0 : std::pow(static_cast<double>(x), double{gamma});
  return static_cast<int16_t>(static_cast<float>(p * 255.0f) + 0.5f);
}

TEST(GammaCurves, EqualTheLibraryPowerForEveryGammaAndComponent) {
  for (int16_t tenths = 10; tenths <= 30; ++tenths) {
    const float gamma = gammaFromTenths(tenths);
    for (int16_t v = 0; v <= 255; ++v) {
      ASSERT_EQ(dacLevel(gamma, v), dacLevelByPower(gamma, v)) << tenths << " " << v;
      ASSERT_EQ(gammaAdjust(gamma, v), gammaAdjustByPower(gamma, v)) << tenths << " " << v;
    }
  }
  for (int16_t v = 0; v <= 255; ++v) {
    ASSERT_EQ(dacLevel(1.7f, v), dacLevelByPower(1.7f, v)) << v;
    ASSERT_EQ(dacLevel(1.0f, v), dacLevelByPower(1.0f, v)) << v;
  }
  // Beside the tabled gamma the power is taken.
  const float nextToTabled = std::nextafter(1.7f, 2.0f);
  for (int16_t v = 0; v <= 255; ++v)
    ASSERT_EQ(dacLevel(nextToTabled, v), dacLevelByPower(nextToTabled, v));
}

TEST(DacLevel, EndsOfTheRangeWhateverTheGamma) {
  for (int16_t tenths = 10; tenths <= 30; ++tenths) {
    SCOPED_TRACE(tenths);
    const float gamma = gammaFromTenths(tenths);
    EXPECT_EQ(dacLevel(gamma, 0), 0);
    EXPECT_EQ(dacLevel(gamma, 255), 63);
    for (int16_t v = 1; v <= 255; ++v) ASSERT_GE(dacLevel(gamma, v), dacLevel(gamma, v - 1)) << v;
  }
}

TEST(DacLevel, ScreenGammaInTenths) {
  // A component of 128 at screen gamma 1.0 and 1.7, the gammas coming in tenths.
  EXPECT_EQ(dacLevel(gammaFromTenths(10), 128), 32);
  EXPECT_EQ(dacLevel(gammaFromTenths(17), 128), 42);
}

TEST(GammaAdjust, SquareAndIdentity) {
  struct Case {
    int16_t value, squared;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{16, 1}, Case{64, 16}, Case{128, 64}, Case{192, 145},
                 Case{255, 255}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(gammaAdjust(2.0f, c.value), c.squared);
  }
  for (int16_t v = 0; v <= 255; ++v) ASSERT_EQ(gammaAdjust(1.0f, v), v);
}

TEST(GammaAdjust, InputGammaTwoOnAColour) {
  // -v20 on (128, 64, 255).
  const float gamma = gammaFromTenths(20);
  EXPECT_EQ(gammaAdjust(gamma, 128), 64);
  EXPECT_EQ(gammaAdjust(gamma, 64), 16);
  EXPECT_EQ(gammaAdjust(gamma, 255), 255);
}

TEST(GammaFromTenths, TenthsTimesADoubleTenthInSinglePrecision) {
  EXPECT_EQ(gammaFromTenths(10), 1.0f);
  EXPECT_EQ(gammaFromTenths(17), static_cast<float>(17 * 0.1));
  EXPECT_EQ(gammaFromTenths(17), 1.7f);
  EXPECT_EQ(gammaFromTenths(30), static_cast<float>(30 * 0.1));
}

}  // namespace
}  // namespace ravo::palette

// The width-exact helpers: 16-bit wrapping, floor shifts and saturation.
#include "common/width.h"

#include <gtest/gtest.h>

TEST(Width, SixteenBitStorageWraps) {
  EXPECT_EQ(ravo::s16(65535), -1);
  EXPECT_EQ(ravo::s16(32768), -32768);
  EXPECT_EQ(ravo::u16(-1), 65535);
  // Division would give 0 here; the floor shift rounds toward minus infinity.
  EXPECT_EQ(ravo::shiftRightFloor(-1, 4), -1);
  EXPECT_EQ(ravo::saturate16(40000), 32767);
}

TEST(Width, MuldivTruncatesTowardZeroAndSaturates) {
  struct Muldiv {
    int16_t a, b, c, out;
  };
  // 255 * -7 / 2 is -892.5 and must give -892, where a floor would give -893. -32768 * -32768 / -1
  // is far below the range and stops at -32768; a zero divisor is expected to give 0.
  for (Muldiv m : {Muldiv{255, 639, 640, 254}, Muldiv{255, -7, 2, -892}, Muldiv{-255, 7, 2, -892},
                   Muldiv{-7, -7, 2, 24}, Muldiv{32767, 32767, 1, 32767},  // saturates
                   Muldiv{-32768, 32767, 1, -32768}, Muldiv{-32768, -32768, -1, -32768},
                   Muldiv{1000, 1000, 1000, 1000}, Muldiv{5, 5, 0, 0}}) {
    EXPECT_EQ(ravo::muldiv(m.a, m.b, m.c), m.out) << m.a << " * " << m.b << " / " << m.c;
  }
}

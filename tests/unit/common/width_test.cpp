// The width-exact helpers: 16-bit wrapping, floor shifts and saturation.
#include "common/width.h"

#include <gtest/gtest.h>

TEST(Width, SixteenBitStorageWraps) {
  EXPECT_EQ(ravo::s16(65535), -1);
  EXPECT_EQ(ravo::s16(32768), -32768);
  EXPECT_EQ(ravo::u16(-1), 65535);
  EXPECT_EQ(ravo::shiftRightFloor(-1, 4), -1);
  EXPECT_EQ(ravo::saturate16(40000), 32767);
}

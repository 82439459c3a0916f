// frontend/screens/window.h — the window screen's geometry.
//
// The window shows the adapter's screen at 4:3 without blur: 640 x 480 and
// 800 x 600 pixel for pixel, and the EGA's 640 x 350 stretched to 640 x 480 by
// repeating rows (each window row shows the screen row under its centre).
#pragma once

#include <cstdint>

namespace ravo::frontend {

// The window's height for a screen of height rows and width columns.
constexpr uint16_t windowHeightFor(uint16_t width, uint16_t height) {
  // 4:3 from the width; a screen that is already 4:3 (or taller) is kept as it is.
  const uint32_t fourByThree = static_cast<uint32_t>(width) * 3 / 4;
  return fourByThree > height ? static_cast<uint16_t>(fourByThree) : height;
}

// The screen row that window row windowRow shows: the one under the window row's
// centre, (windowRow + 1/2) x height / windowHeight, rounded down.
constexpr uint16_t screenRowForWindowRow(uint16_t windowRow, uint16_t height,
                                         uint16_t windowHeight) {
  return static_cast<uint16_t>((2u * windowRow + 1u) * height / (2u * windowHeight));
}

}  // namespace ravo::frontend

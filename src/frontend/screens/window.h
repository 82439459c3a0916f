// frontend/screens/window.h — the window screen's geometry.
//
// The window shows the adapter's screen at 4:3 without blur, scaled by nearest
// neighbour: 640 x 480 and 800 x 600 as they are or at a whole multiple, the EGA's
// 640 x 350 as 640 x 480 (each window row shows the screen row under its centre),
// and smaller than the mode only when the window is. What the picture leaves of
// the window is black.
#pragma once

#include <cstdint>

namespace ravo::frontend {

// The picture's height at 4:3 for a screen of height rows and width columns.
constexpr uint16_t windowHeightFor(uint16_t width, uint16_t height) {
  // 4:3 from the width; a screen that is already 4:3 (or taller) is kept as it is.
  const uint32_t fourByThree = static_cast<uint32_t>(width) * 3 / 4;
  return fourByThree > height ? static_cast<uint16_t>(fourByThree) : height;
}

// The screen row (or column) that window row windowRow of a picture windowHeight
// rows high shows: the one under the window row's centre, (windowRow + 1/2) x
// height / windowHeight, rounded down.
constexpr uint16_t screenRowForWindowRow(uint16_t windowRow, uint16_t height,
                                         uint16_t windowHeight) {
  return static_cast<uint16_t>((2u * windowRow + 1u) * height / (2u * windowHeight));
}

struct WindowRect {
  uint16_t left, top, width, height;
};

// Where a width x height screen goes in a window of clientWidth x clientHeight
// pixels: the largest whole multiple of its 4:3 size that fits, else (a window
// smaller than the mode) the largest 4:3 size that fits; centred, at least 1 x 1.
constexpr WindowRect placeInWindow(uint16_t width, uint16_t height, uint16_t clientWidth,
                                   uint16_t clientHeight) {
  const uint32_t pictureWidth = width > 0 ? width : 1;
  const uint32_t pictureHeight =
      windowHeightFor(width, height) > 0 ? windowHeightFor(width, height) : 1;
  const uint32_t across = clientWidth / pictureWidth;
  const uint32_t down = clientHeight / pictureHeight;
  const uint32_t times = across < down ? across : down;
  uint32_t w = 0, h = 0;
  if (times >= 1) {
    w = times * pictureWidth;
    h = times * pictureHeight;
  } else {
    // As wide as the window, unless that is too tall for it.
    w = clientWidth;
    h = w * pictureHeight / pictureWidth;
    if (h > clientHeight) {
      h = clientHeight;
      w = h * pictureWidth / pictureHeight;
    }
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  const uint32_t left = clientWidth > w ? (clientWidth - w) / 2 : 0;
  const uint32_t top = clientHeight > h ? (clientHeight - h) / 2 : 0;
  return WindowRect{static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
}

// The size of the first window on a display of displayWidth x displayHeight: the
// largest whole multiple of the screen's 4:3 size within nine tenths of the
// display, or, where even one times does not fit the display, the largest 4:3
// size that does.
constexpr WindowRect firstWindowSize(uint16_t width, uint16_t height, uint16_t displayWidth,
                                     uint16_t displayHeight) {
  const WindowRect comfortable =
      placeInWindow(width, height, static_cast<uint16_t>(displayWidth * 9u / 10u),
                    static_cast<uint16_t>(displayHeight * 9u / 10u));
  const WindowRect whole = comfortable.width >= width
                               ? comfortable
                               : placeInWindow(width, height, displayWidth, displayHeight);
  return WindowRect{0, 0, whole.width, whole.height};
}

}  // namespace ravo::frontend

// render/cubetest.cpp — the colour-cube test patterns, drawn through the same
// machinery as a picture.
#include "render/cubetest.h"

#include "common/width.h"
#include "display/mode.h"
#include "display/planar.h"
#include "palette/loader.h"
#include "render/diffuse.h"
#include "render/ordered.h"
#include "render/weights.h"

namespace ravo::render {
namespace {

// The widest row the error rows and indexRow hold.
constexpr int16_t kMaxColumns = 800;

// Which component runs across and which down, by held channel.
struct Axes {
  int across, down;
};
constexpr Axes kDiffusedAxes[3] = {{1, 2}, {0, 2}, {0, 1}};
constexpr Axes kOrderedAxes[3] = {{2, 1}, {2, 0}, {1, 0}};

}  // namespace

void cubeRampColour(const Rect& area, int16_t channel, int16_t value, int16_t x, int16_t y,
                    int16_t colour[3]) {
  const Axes axes = kDiffusedAxes[channel];
  colour[channel] = value;
  colour[axes.across] = muldiv(255, s16(x - area.left), s16(area.right - area.left));
  colour[axes.down] = muldiv(255, s16(y - area.top), s16(area.bottom - area.top));
}

CubeGrid cubeGridFor(int16_t screenWidth, int16_t screenHeight) {
  CubeGrid grid{s16(screenWidth == 800 ? 25 : 20), 32, 15};
  if (screenHeight == 350) {
    grid.bands = 35;
    grid.bandHeight = 10;
  } else if (screenHeight == 600) {
    grid.bands = 30;
    grid.bandHeight = 20;
  }
  return grid;
}

void cubeTestDiffused(Rect area, int16_t channel, int16_t value) {
  const int16_t w = s16(area.right - area.left);
  const int16_t h = s16(area.bottom - area.top);
  if (w <= 0 || w > kMaxColumns || h <= 0 || channel < 0 || channel > 2) return;

  // The error rows start clear: the first row aims at the ramp alone, and each
  // later row at the ramp plus the error pushed down to it.
  clearErrorRow(errorRow(area.top & 1), w);
  clearErrorRow(errorRow((area.top + 1) & 1), w);
  // The ramp across is the same on every row; the one down, the same along a row.
  uint8_t rgb[3 * kMaxColumns];
  for (int16_t x = 0; x < w; ++x) {
    int16_t colour[3];
    cubeRampColour(area, channel, value, s16(area.left + x), area.top, colour);
    for (int k = 0; k < 3; ++k) rgb[3 * x + k] = lowByte(colour[k]);
  }
  const int down = kDiffusedAxes[channel].down;
  display::beginPlanarWrite();
  for (int16_t y = area.top; y < area.bottom; ++y) {
    int16_t colour[3];
    cubeRampColour(area, channel, value, area.left, y, colour);
    for (int16_t x = 0; x < w; ++x) rgb[3 * x + down] = lowByte(colour[down]);
    diffuseColumnColours(rgb, w, y);
    display::writeScanline(asUnsigned(area.left), asUnsigned(y), indexRow(), asUnsigned(w));
  }
  display::endPlanarWrite();
}

void cubeTestOrdered(int16_t channel, int16_t value) {
  if (channel < 0 || channel > 2) return;
  const display::VideoMode& mode = display::videoMode();
  const int16_t width = mode.screenWidth < kMaxColumns ? mode.screenWidth : kMaxColumns;
  const CubeGrid grid = cubeGridFor(mode.screenWidth, mode.screenHeight);
  const Axes axes = kOrderedAxes[channel];

  uint8_t colour[3];
  colour[channel] = lowByte(value);
  display::beginPlanarWrite();
  int16_t y = 0;
  for (int16_t band = 0; band < grid.bands; ++band) {
    colour[axes.down] = lowByte(muldiv(255, band, s16(grid.bands - 1)));
    for (int16_t step = 0; step < 32; ++step) {
      colour[axes.across] = lowByte(muldiv(255, step, 31));
      computeDitherEntry(step, colour);
    }
    for (int16_t row = 0; row < grid.bandHeight; ++row) {
      uint8_t* indices = indexRow();
      for (int16_t x = 0; x < width; ++x) indices[x] = orderedPick(x, y, s16(x / grid.stepWidth));
      if (width > 0) display::writeScanline(0, asUnsigned(y), indices, asUnsigned(width));
      y = s16(y + 1);
    }
  }
  display::endPlanarWrite();
}

}  // namespace ravo::render

// render/cubetest.h — the colour-cube test patterns.
//
// One face-parallel slice through the RGB cube: the channel 0..2 (R, G, B) is held
// at value, the other two run across and down the screen.
#pragma once

#include <cstdint>

namespace ravo::render {

struct Rect {
  int16_t left, top, right, bottom;  // right and bottom exclusive
};

// A smooth ramp over the area by serpentine error diffusion: across
// muldiv(255, x - left, w), down muldiv(255, y - top, h). R held: G across, B
// down; G held: R across, B down; B held: R across, G down. Drawn at the area's
// own position.
void cubeTestDiffused(Rect area, int16_t channel, int16_t value);
// The whole screen as 32 steps across by a number of bands down, each patch one
// colour under the ordered dither; both ramps run from 0 to 255. R held: B across,
// G down; G held: B across, R down; B held: G across, R down. Leaves dither
// entries 0..31 holding the last band's colours.
void cubeTestOrdered(int16_t channel, int16_t value);

// The colour cubeTestDiffused aims at in screen pixel (x, y) of the area, which
// must have a width and a height; channel 0..2.
void cubeRampColour(const Rect& area, int16_t channel, int16_t value, int16_t x, int16_t y,
                    int16_t colour[3]);

// The layout of the ordered pattern on a screen of the given size.
struct CubeGrid {
  int16_t stepWidth;   // columns per step (32 steps across)
  int16_t bands;       // bands down
  int16_t bandHeight;  // rows per band
};
CubeGrid cubeGridFor(int16_t screenWidth, int16_t screenHeight);

}  // namespace ravo::render

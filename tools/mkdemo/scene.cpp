// tools/mkdemo/scene.cpp — the demo picture.
#include "tools/mkdemo/scene.h"

#include <algorithm>
#include <cmath>

namespace mkdemo {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

// Palette runs: first entry and number of steps of each gradient.
constexpr int kSky = 0, kSkySteps = 96;
// The runs lie end to end: each start is the start before it plus that run's steps, from 0 + 96 =
// 96 up to 232 + 24 = 256, which fills the palette exactly. Lengthening one run means moving every
// later start, and the total must stay at 256, because palette indices are stored as single bytes.
constexpr int kSun = 96, kSunSteps = 24;
constexpr int kRays = 120, kRaySteps = 8;
constexpr int kFarHills = 128, kFarSteps = 32;
constexpr int kNearHills = 160, kNearSteps = 32;
constexpr int kBallRed = 192, kBallWhite = 208, kBallSteps = 16;
constexpr int kFence = 224, kFenceSteps = 8;
constexpr int kGrey = 232, kGreySteps = 24;

struct Colour {
  double r, g, b;
};

// Linear blend: t = 0 gives a and t = 1 gives b. t is not limited here, so callers keep it in
// range.
Colour mix(Colour a, Colour b, double t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Fills entries first to first + steps - 1; the caller must keep these below 256, as nothing here
// checks it.
void setRun(Picture& picture, int first, int steps, Colour from, Colour to) {
  for (int i = 0; i < steps; ++i) {
    // Dividing by steps - 1 makes the last entry exactly the end colour: with 8 steps, i = 7 gives
    // 7 / 7 = 1. A run of one step would divide zero by zero, so it takes the start colour.
    const Colour c = mix(from, to, steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0);
    picture.palette[first + i][0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
    picture.palette[first + i][1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
    picture.palette[first + i][2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
  }
}

// Step of a gradient run for t in [0, 1].
int step(double t, int steps) {
  // Cuts [0, 1] into equal bands. t = 1 would give steps itself, one past the run, and the clamp
  // brings it back to the last entry; the sky at y = 400 gives floor(116.4) = 116, which becomes
  // 95.
  return std::clamp(static_cast<int>(std::floor(t * steps)), 0, steps - 1);
}

// Row of the hill's upper edge in column x. Rows count downwards, so a smaller result is a higher
// hill; the two waves keep it within 300 ± 42.
double farHillTop(int x) {
  return 300 + 28 * std::sin(x / 70.0) + 14 * std::sin(x / 23.0 + 1.0);
}
double nearHillTop(int x) {
  return 370 + 36 * std::sin(x / 110.0 + 2.0) + 9 * std::sin(x / 37.0);
}

constexpr double kSunX = 470, kSunY = 170, kSunRadius = 44;
constexpr double kBallX = 150, kBallY = 360, kBallRadius = 72;

}  // namespace

// Each pixel is painted back to front: sky, sun or ray, far hills, near hills, fence, ball. A
// later part simply overwrites index, so the order of the tests decides what hides what.
Picture renderScene() {
  Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  setRun(picture, kSky, kSkySteps, {18, 32, 110}, {255, 168, 92});
  setRun(picture, kSun, kSunSteps, {255, 252, 220}, {255, 186, 70});
  setRun(picture, kRays, kRaySteps, {255, 230, 170}, {250, 180, 110});
  setRun(picture, kFarHills, kFarSteps, {118, 132, 150}, {52, 96, 86});
  setRun(picture, kNearHills, kNearSteps, {150, 196, 70}, {22, 70, 26});
  setRun(picture, kBallRed, kBallSteps, {40, 4, 8}, {236, 40, 44});
  setRun(picture, kBallWhite, kBallSteps, {52, 52, 60}, {250, 250, 246});
  setRun(picture, kFence, kFenceSteps, {40, 24, 12}, {150, 100, 60});
  setRun(picture, kGrey, kGreySteps, {0, 0, 0}, {255, 255, 255});

  picture.indices.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  // The light comes from the sun, a little in front of the scene.
  const double lightLength = std::sqrt(1.0 + 0.49 + 0.64);
  // Scaled to length 1 so that its dot product with a unit surface normal is the cosine of the
  // angle between them. ly is negative because y grows downwards and the light comes from above.
  const double lx = 0.8 / lightLength, ly = -0.7 / lightLength, lz = 1.0 / lightLength;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int index = kSky + step(y / 330.0, kSkySteps);
      const double sx = x - kSunX, sy = y - kSunY;
      const double sunDistance = std::sqrt(sx * sx + sy * sy);
      if (sunDistance < kSunRadius) {
        index = kSun + step(sunDistance / kSunRadius, kSunSteps);
      } else if (sunDistance < 4 * kSunRadius) {
        // Thin rays: 48 spokes, each about one pixel wide, fading outwards.
        const double angle = std::atan2(sy, sx);
        // atan2 gives -pi to pi, so the scaled angle runs from -24 to 24. Adding 48 keeps it
        // positive, since fmod keeps the sign of its argument and would otherwise return negative
        // fractions.
        const double spoke = std::fmod(angle / (2 * kPi) * 48 + 48.0, 1.0);
        // The distance from the middle of the sector, turned from a fraction into pixels of arc.
        // At distance 96 a sector is about 12.6 pixels long, so only spokes within about 0.04 of
        // 0.5 are drawn; the ray therefore keeps its width as it moves outwards.
        if (std::fabs(spoke - 0.5) * 2 * kPi * sunDistance / 48 < 0.5)
          index = kRays + step((sunDistance - kSunRadius) / (3 * kSunRadius), kRaySteps);
      }
      const double far = farHillTop(x);
      if (y >= far) index = kFarHills + step((y - far) / 90.0, kFarSteps);
      const double near = nearHillTop(x);
      if (y >= near) {
        index = kNearHills + step((y - near) / 110.0, kNearSteps);
      }
      // A fence along the near hill, right of the ball: a post every 9 pixels and
      // two rails, all one pixel wide.
      const double fenceBase = near + 16;
      // Measured upwards from a base 16 pixels below the hill's edge, so the fence follows the
      // slope and its 34 pixels stand about 18 above the edge.
      const double height = fenceBase - y;
      if (x >= 300 && height >= 0 && height < 34) {
        const bool post = x % 9 == 0;
        const bool rail = std::fabs(height - 12) < 0.5 || std::fabs(height - 26) < 0.5;
        if (post || rail) index = kFence + step((x - 300) / 340.0, kFenceSteps);
      }
      // Offsets in units of the radius: inside the ball r2 is below 1, and (bx, by, bz) is then
      // the unit normal of the surface point facing the viewer.
      const double bx = (x - kBallX) / kBallRadius, by = (y - kBallY) / kBallRadius;
      const double r2 = bx * bx + by * by;
      if (r2 < 1.0) {
        const double bz = std::sqrt(1.0 - r2);
        const double light = std::max(0.0, bx * lx + by * ly + bz * lz);
        // The constant part keeps the unlit side from going black; shade stays between 0.12 and 1,
        // as the two factors add up to 1.
        const double shade = 0.12 + 0.88 * light;
        // Checks in longitude and latitude, turned so that they run round the ball.
        const double longitude = std::atan2(bx, bz) + 0.4;
        const double latitude = std::asin(std::clamp(by, -1.0, 1.0));
        // Each check spans pi / 12, or 15 degrees. Adding 100 to both terms keeps the sum positive
        // without changing its parity. At the ball's centre the longitude is 0.4, giving
        // floor(1.53) = 1 and latitude 0, so the sum is 201, which is odd: white.
        const int check = (static_cast<int>(std::floor(longitude * 12 / kPi) + 100) +
                           static_cast<int>(std::floor(latitude * 12 / kPi) + 100)) &
                          1;
        index = (check != 0 ? kBallWhite : kBallRed) + step(shade, kBallSteps);
      }
      picture.indices[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(index);
    }
  }
  return picture;
}

}  // namespace mkdemo

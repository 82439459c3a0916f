// tools/mkdemo/scene.h — the demo picture: a landscape at sunset.
#pragma once

#include "tools/mkdemo/gif_writer.h"

namespace mkdemo {

// A 640 x 480 scene with smooth gradients (sky, sun, two ranges of hills, a
// shaded ball) and fine detail (the ball's checks, a fence of one-pixel posts and
// rails, thin sun rays). Each part has its own run of the 256 palette entries, so
// every gradient has many steps.
Picture renderScene();

}  // namespace mkdemo

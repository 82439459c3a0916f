// support/photo_fixture.h — a small photo-like GIF for tests of palettes.
#pragma once

#include <cstdint>

#include "support/gif_writer.h"

namespace ravo::test {

// A picture of soft gradients with a little noise over them, through a colour
// table of 256 colours along smooth ramps that reach far into one corner of the
// cube and thinly into others: what a palette made for the picture has to cover.
Bytes photoLikeGif(uint16_t width, uint16_t height);

}  // namespace ravo::test

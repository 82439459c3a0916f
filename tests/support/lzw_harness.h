// support/lzw_harness.h — runs the viewer's LZW decoder on bytes in memory and
// collects the rows it hands on.
#pragma once

#include <cstdint>
#include <vector>

#include "support/plain_lzw.h"

namespace ravo::test {

// Decodes data (starting at the minimum code size byte) with the viewer's
// decoder, from an empty string table. The row with index refuseRow is refused.
PlainDecodeResult viewerDecode(const std::vector<uint8_t>& data, uint16_t width,
                               int refuseRow = -1);

}  // namespace ravo::test

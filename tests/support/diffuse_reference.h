// support/diffuse_reference.h — the error-diffusion renderer's row written pixel
// by pixel through the accumulators, as the viewer drew it before its row loop
// was made faster: the reference its tests and benchmark hold that loop to.
#pragma once

#include <cstdint>

#include "palette/loader.h"

namespace ravo::test {

// renderRowDiffused over the renderer's own error rows, current row and index
// row, with the given lookup table, palette, colour table and screen size.
int16_t referenceRenderRowDiffused(const uint8_t* row, uint16_t length, const uint8_t* table,
                                   const palette::PaletteColour* pal, const uint8_t* colourTable,
                                   int16_t screenWidth, int16_t screenHeight);

}  // namespace ravo::test

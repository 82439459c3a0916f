// palette/hardware.cpp — switches to graphics and makes the 16 palette colours
// visible: the EGA registers in the EGA mode, the DAC at the screen gamma otherwise.
#include "palette/hardware.h"

#include "common/width.h"
#include "display/mode.h"
#include "display/planar.h"
#include "palette/gamma.h"
#include "palette/loader.h"

namespace ravo::palette {

namespace {

// Pixel value i selects DAC register i; the border is 0.
constexpr uint8_t vgaPaletteRegisters[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                             0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00};

// R, G, B levels 0..63 for DAC registers 0..15.
uint8_t dacPalette[16][3];

}  // namespace

int16_t setModeAndPalette(int16_t mode, int16_t screenGamma) {
  const int16_t r = display::selectMode(mode);
  if (r == 1) mode = 1;  // the EGA mode is accepted whatever was requested
  if (r != mode) return -1;
  if (mode == 1) {
    display::setPaletteRegisters(egaPaletteRegisters());
    return 0;
  }
  display::setPaletteRegisters(vgaPaletteRegisters);
  const float g = gammaFromTenths(screenGamma);
  const PaletteColour* colours = paletteColours();
  for (int i = 0; i < 16; ++i) {
    dacPalette[i][0] = lowByte(dacLevel(g, colours[i].r));
    dacPalette[i][1] = lowByte(dacLevel(g, colours[i].g));
    dacPalette[i][2] = lowByte(dacLevel(g, colours[i].b));
  }
  display::setDacBlock(0, 16, &dacPalette[0][0]);
  return 0;
}

}  // namespace ravo::palette

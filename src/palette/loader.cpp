#include "palette/loader.h"
namespace ravo::palette {
const PaletteColour kDefaultPalette[16] = {};
namespace {
PaletteColour colours[16];
int16_t luminance[16];
uint8_t egaRegisters[17];
int16_t startTable[12];
}  // namespace
int16_t loadPaletteFile(const char*, const char*) { return -1; }
void freeLookupTable() {}
int16_t readLutBlock() { return -1; }
uint8_t egaRegisterFor(int16_t, int16_t, int16_t) { return 0; }
void resetPalette() {}
const PaletteColour* paletteColours() { return colours; }
const int16_t* paletteLuminance() { return luminance; }
const uint8_t* egaPaletteRegisters() { return egaRegisters; }
const uint8_t* colourLookupTable() { return nullptr; }
const SimplexRecord* simplexRecord(int16_t) { return nullptr; }
int16_t simplexRecordCount() { return 0; }
const int16_t* simplexStartTable() { return startTable; }
}  // namespace ravo::palette

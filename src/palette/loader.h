// palette/loader.h — the Morva palette file and the tables built from it.
#pragma once

#include <cstdint>

#include "palette/simplex_record.h"

namespace ravo::palette {

struct PaletteColour {
  int16_t r, g, b;
};

// What loadPaletteFile returns. Every failure has printed its message.
constexpr int16_t kPaletteLoaded = 0;
constexpr int16_t kPaletteNotFound = -1;       // neither name opens
constexpr int16_t kPaletteOutOfMemory = -2;    // no room for the table or a record
constexpr int16_t kPaletteRefused = -3;        // not a Morva file, or not one this run can use
constexpr int16_t kPaletteTableTooShort = -4;  // the lookup table ended early

// Loads the palette file: paletteName, else the same file name in the program's
// own directory. The file's dither mode must be the one of the settings (-u:
// uniform, else error diffusion).
int16_t loadPaletteFile(const char* programPath, const char* paletteName);
// The same for the running program, started as argv0: its real path
// (platform::programPath) is looked up only when paletteName does not open, as
// the lookup costs a start more than reading the palette file.
int16_t loadRunningProgramsPaletteFile(const char* argv0, const char* paletteName);
// The same for a given dither mode (1 uniform, 0 error diffusion), whatever the
// settings say.
int16_t loadPaletteFileForMode(const char* programPath, const char* paletteName,
                               int16_t uniformMode);
void freeLookupTable();
uint8_t egaRegisterFor(int16_t levelR, int16_t levelG, int16_t levelB);

// Back to the state at program start (default palette, no table, no records).
void resetPalette();

// A copy of what a load built: the colour tables, and the lookup table or the
// simplex records. A host that runs the viewer many times with the same palette
// files (the fuzz targets) loads each file once, keeps a copy, and puts it back
// for every run instead of reading the file again.
struct PaletteCopy {
  PaletteColour colours[16];
  int16_t luminance[16];
  uint8_t egaRegisters[17];
  int16_t hasLookupTable;  // 1 when lookupTable holds the table of error diffusion
  uint8_t lookupTable[65536];
  int16_t recordCount;  // records 1..recordCount, in records[0..recordCount-1]
  SimplexRecord records[kMaxSimplexRecords];
  int16_t startTable[12];
};
void copyLoadedPalette(PaletteCopy& copy);
// Replaces the palette tables with the copy's, in blocks of memory of their own
// as a load allocates them. kPaletteLoaded, or kPaletteOutOfMemory with the
// load's message when a block cannot be allocated.
int16_t restorePaletteCopy(const PaletteCopy& copy);

const PaletteColour* paletteColours();  // 16 entries
const int16_t* paletteLuminance();      // 16 entries, 0..63
const uint8_t* egaPaletteRegisters();   // 17 bytes, the last the border (0)
const uint8_t* colourLookupTable();     // 65536 bytes, nullptr when none is loaded
// Byte offset of the lookup table (0 when none is loaded), without building the
// whole table when it is not built yet: for a few bytes, far cheaper.
uint8_t colourLookupTableByte(uint16_t offset);

// Record n (1..199) or nullptr when number n names no loaded record.
const SimplexRecord* simplexRecord(int16_t n);
int16_t simplexRecordCount();
const int16_t* simplexStartTable();  // 12 record numbers

// The colours a palette has when the file gives fewer than 16.
extern const PaletteColour kDefaultPalette[16];

}  // namespace ravo::palette

// support/morva_file.h — palette files built in the tests, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::test {

// A Morva palette file. The header fields are stored as given, so a test can
// write any value the loader has to refuse; the colours are written as listed,
// whatever colourCountMinusOne says.
struct MorvaFile {
  std::string magic = "MORVA";       // offset 0, five bytes in a valid file
  uint8_t ignored[2] = {0, 0};       // offsets 5..6, not interpreted
  uint8_t colourCountMinusOne = 15;  // offset 7
  uint8_t compression = 1;           // offset 8
  uint8_t ditherMode = 0;            // offset 9
  uint8_t reserved[6] = {};          // offsets 10..15, not interpreted
  std::vector<uint8_t> colours;      // R, G, B per colour, from offset 16
  std::vector<uint8_t> body;         // run pairs or simplex records

  // Appends one colour.
  MorvaFile& colour(uint8_t r, uint8_t g, uint8_t b);
  // Appends a run pair: count copies of the delta value (count 0 gives one copy).
  MorvaFile& runPair(uint8_t count, uint8_t value);
  // Appends run pairs of the delta value that decode to exactly count bytes.
  MorvaFile& run(int count, uint8_t value);
  // Appends raw bytes to the body.
  MorvaFile& raw(const std::vector<uint8_t>& bytes);

  // The file's bytes, header, colours and body in order.
  std::vector<uint8_t> bytes() const;
};

// One simplex record as the file stores it (54 bytes, little-endian), the split
// weights at the file's scale of 1/65536.
struct StoredSimplexRecord {
  int16_t kind = 0;
  uint8_t cornerIndex[4] = {};
  int16_t origin[3] = {};
  int16_t corner1[3] = {};
  int16_t corner2[3] = {};
  int16_t corner3[3] = {};
  int16_t turn1Sine = 0, turn1Cosine = 32767;
  int16_t turn2Sine = 0, turn2Cosine = 32767;
  uint16_t splitWeights[4] = {};
  int16_t children[4] = {};

  std::vector<uint8_t> bytes() const;
};

// A uniform-mode file (ditherMode 1) with the 16 default colours and no records.
MorvaFile uniformFile();
// An error-diffusion file with the 16 default colours and no table.
MorvaFile diffusionFile();

// The 16 colours of the built-in default palette, R, G, B each.
extern const uint8_t kDefaultPaletteBytes[16][3];

// The whole contents of a file; empty when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);

// The names of a folder's entries, sorted.
std::vector<std::string> folderEntries(const std::string& path);

}  // namespace ravo::test

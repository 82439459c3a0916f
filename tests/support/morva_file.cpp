// support/morva_file.cpp — palette files built in the tests.
#include "support/morva_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ravo::test {

// Assembles palette files as byte vectors. The builder methods append to colours or body and
// return the object for chaining, and MorvaFile::bytes() then joins header, colours and body
// without checking that they agree. StoredSimplexRecord::bytes() makes one record, which raw() can
// append to a body. uniformFile and diffusionFile differ only in the dither mode.
const uint8_t kDefaultPaletteBytes[16][3] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    {0, 128, 128}, {255, 128, 128}, {128, 0, 128},   {128, 255, 128},
    {128, 128, 0}, {128, 128, 255}, {128, 128, 128}, {39, 39, 39},
};

namespace {
// Low byte first. The int32_t parameter takes int16_t and uint16_t fields alike without loss, and
// the masks keep the low 16 bits: -2 becomes FE FF, 32767 becomes FF 7F.
void put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

MorvaFile withDefaultColours(uint8_t ditherMode) {
  MorvaFile f;
  f.ditherMode = ditherMode;
  for (const auto& c : kDefaultPaletteBytes) f.colour(c[0], c[1], c[2]);
  return f;
}
}  // namespace

MorvaFile& MorvaFile::colour(uint8_t r, uint8_t g, uint8_t b) {
  colours.insert(colours.end(), {r, g, b});
  return *this;
}

MorvaFile& MorvaFile::runPair(uint8_t count, uint8_t value) {
  body.insert(body.end(), {count, value});
  return *this;
}

MorvaFile& MorvaFile::run(int count, uint8_t value) {
  // A pair holds at most 255, so 600 becomes 255, 255 and 90. A count of 0 or less appends
  // nothing; a pair with count 0 would still decode to one byte.
  for (; count > 0; count -= 255) runPair(static_cast<uint8_t>(std::min(count, 255)), value);
  return *this;
}

MorvaFile& MorvaFile::raw(const std::vector<uint8_t>& bytes) {
  body.insert(body.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> MorvaFile::bytes() const {
  // The magic goes out at its own length, so one that is not five bytes long shifts all later
  // offsets.
  std::vector<uint8_t> out(magic.begin(), magic.end());
  out.insert(out.end(), std::begin(ignored), std::end(ignored));
  out.push_back(colourCountMinusOne);
  out.push_back(compression);
  out.push_back(ditherMode);
  out.insert(out.end(), std::begin(reserved), std::end(reserved));
  out.insert(out.end(), colours.begin(), colours.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> StoredSimplexRecord::bytes() const {
  std::vector<uint8_t> out;
  put16(out, kind);                                                       // offset 0
  out.insert(out.end(), std::begin(cornerIndex), std::end(cornerIndex));  // 2
  for (int16_t v : origin) put16(out, v);                                 // 6
  for (int16_t v : corner1) put16(out, v);                                // 12
  for (int16_t v : corner2) put16(out, v);                                // 18
  for (int16_t v : corner3) put16(out, v);                                // 24
  put16(out, turn1Sine);                                                  // 30
  put16(out, turn1Cosine);                                                // 32
  put16(out, turn2Sine);                                                  // 34
  put16(out, turn2Cosine);                                                // 36
  for (uint16_t v : splitWeights) put16(out, v);                          // 38
  for (int16_t v : children) put16(out, v);                               // 46
  return out;                                                             // 54 bytes
}

MorvaFile uniformFile() {
  return withDefaultColours(1);
}
MorvaFile diffusionFile() {
  return withDefaultColours(0);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  // Throws when path is not a readable folder. Subfolders are named but not entered.
  for (const auto& e : std::filesystem::directory_iterator(path)) {
    names.push_back(e.path().filename().string());
  }
  // The iterator's order is unspecified; sorting makes the list comparable with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ravo::test

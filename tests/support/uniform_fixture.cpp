/*
 * Builds palette files in memory and passes them through a real file to the viewer's own loader,
 * so a test starts from the state that loading leaves behind. The two byte builders share the
 * header and colour step and part after it: uniform files go on with simplex records,
 * error-diffusion files with run pairs. The two load functions give those bytes to loadFile along
 * with an argv that selects the matching mode. Options and palette outlive a call, so each load
 * replaces what the load before it set.
 */
#include "support/uniform_fixture.h"

#include <string>

#include "driver/options.h"
#include "support/morva_file.h"
#include "support/run_program.h"

namespace ravo::fixture {
namespace {

// Low byte first. The int32_t parameter takes signed and unsigned 16-bit fields alike: -2 is
// written as FEh FFh.
void put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The 16 header bytes and the colours.
std::vector<uint8_t> headerAndColours(const std::vector<palette::PaletteColour>& colours,
                                      uint8_t ditherMode) {
  test::MorvaFile file;
  // Needs 1 to 256 colours: 16 are stored as 15, while an empty list would wrap to 255.
  file.colourCountMinusOne = static_cast<uint8_t>(colours.size() - 1);
  file.ditherMode = ditherMode;  // 0 error diffusion, 1 uniform
  for (const palette::PaletteColour& c : colours) {
    file.colour(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
  }
  return file.bytes();
}

// Writes the bytes to a file of a fresh scratch folder and loads it with the
// viewer's loader under the options given; the folder goes afterwards.
bool loadFile(const std::vector<uint8_t>& bytes, int argc, const char* const* argv) {
  const test::TempFolder folder;
  folder.write("FIXTURE.MRV", bytes);
  // Both resets are needed because an earlier test may have left options or colours behind. The
  // options must be parsed before the load, since a file whose dither mode does not match them is
  // refused.
  resetOptions();
  driver::parseOptions(argc, argv);
  palette::resetPalette();
  return palette::loadPaletteFile("ravo", folder.file("FIXTURE.MRV").c_str()) == 0;
}

}  // namespace

std::vector<uint8_t> uniformPaletteBytes(const std::vector<palette::PaletteColour>& colours,
                                         const std::vector<palette::SimplexRecord>& records) {
  std::vector<uint8_t> out = headerAndColours(colours, 1);
  for (const palette::SimplexRecord& r : records) {
    put16(out, r.kind);                                // offset 0
    for (uint8_t i : r.cornerIndex) out.push_back(i);  // 2
    for (int16_t v : r.origin) put16(out, v);          // 6
    for (int16_t v : r.corner1) put16(out, v);         // 12
    for (int16_t v : r.corner2) put16(out, v);         // 18
    for (int16_t v : r.corner3) put16(out, v);         // 24
    put16(out, r.turn1Sine);                           // 30
    put16(out, r.turn1Cosine);                         // 32
    put16(out, r.turn2Sine);                           // 34
    put16(out, r.turn2Cosine);                         // 36
    for (uint16_t w : r.splitWeights) {                // 38, at 64 times the scale
      // 512 becomes 32768. 1024 gives 65536, which put16 would cut to 0, hence the cap.
      const int32_t stored = w * 64;
      put16(out, stored > 65535 ? 65535 : stored);
    }
    for (int16_t c : r.children) put16(out, c);  // 46
  }
  return out;
}

bool loadUniformPalette(const std::vector<palette::PaletteColour>& colours,
                        const std::vector<palette::SimplexRecord>& records, int level) {
  // A named string, because argv keeps only a pointer into it until loadFile returns.
  const std::string option = level == 0 ? "-u" : "-u" + std::to_string(level);
  const char* argv[] = {"ravo", option.c_str()};
  return loadFile(uniformPaletteBytes(colours, records), 2, argv);
}

std::vector<uint8_t> diffusionPaletteBytes(const std::vector<palette::PaletteColour>& colours,
                                           const std::vector<uint8_t>& table) {
  std::vector<uint8_t> out = headerAndColours(colours, 0);
  // Deltas against the block 32 bytes before, then runs of up to 255 equal deltas.
  std::vector<uint8_t> deltas(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    // The difference is taken modulo 256: 3 after 250 is stored as 9. The first 32 bytes have no
    // block before them and are stored as they are.
    deltas[i] = static_cast<uint8_t>(table[i] - (i >= 32 ? table[i - 32] : 0));
  }
  for (size_t i = 0; i < deltas.size();) {
    // A run counts its own first byte, so it is at least 1 and i always advances. The count must
    // fit one byte: 600 equal deltas become runs of 255, 255 and 90.
    size_t run = 1;
    while (i + run < deltas.size() && run < 255 && deltas[i + run] == deltas[i]) ++run;
    out.push_back(static_cast<uint8_t>(run));  // count
    out.push_back(deltas[i]);                  // value
    i += run;
  }
  return out;
}

bool loadDiffusionPalette(const std::vector<palette::PaletteColour>& colours,
                          const std::vector<uint8_t>& table) {
  const char* argv[] = {"ravo"};
  return loadFile(diffusionPaletteBytes(colours, table), 1, argv);
}

palette::SimplexRecord cubeTetrahedron(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  // The braces supply the zeros of the origin and of both sines; below, mainly the values other
  // than 0 are set.
  palette::SimplexRecord r{};
  r.kind = 0;
  r.cornerIndex[0] = c0;
  r.cornerIndex[1] = c1;
  r.cornerIndex[2] = c2;
  r.cornerIndex[3] = c3;
  r.corner1[0] = 16320;  // 255 * 64: the edge black-red lies on the first axis
  r.corner2[0] = 16320;
  r.corner2[1] = 16320;
  r.corner3[0] = 16320;
  r.corner3[1] = 16320;
  r.corner3[2] = 16320;
  r.turn1Cosine = 32767;
  r.turn2Cosine = 32767;
  return r;
}

std::vector<palette::PaletteColour> greyRamp() {
  std::vector<palette::PaletteColour> colours;
  // Steps of 17 take the 16 colours exactly from 0 to 255 (15 * 17).
  for (int16_t i = 0; i < 16; ++i) {
    colours.push_back(
        {static_cast<int16_t>(17 * i), static_cast<int16_t>(17 * i), static_cast<int16_t>(17 * i)});
  }
  return colours;
}

}  // namespace ravo::fixture

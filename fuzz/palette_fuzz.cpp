// fuzz/palette_fuzz.cpp — arbitrary bytes as a Morva palette file.
//
// Each input is handed to the loader as a file that lives in memory
// (platform::setMemoryFile), so nothing touches the disk, and loaded with the
// viewer's loader twice: for error diffusion and for uniform mode (the
// file's dither-mode byte decides which of the two it passes). What a load
// builds is then put to use the way a picture would use it:
//
//   error diffusion: the graphics mode and the 16 colours are set, and rows of
//   a colour table that runs through the cube are diffused through the lookup
//   table;
//   uniform mode: every colour of a grid over the cube, and colours taken from
//   the input's last bytes, is located in the simplices (locateSimplex,
//   simplexCoordinates) and given its dither entry at each quantisation level;
//   then a row of those entries is drawn with the ordered dither.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/mode.h"
#include "driver/run.h"
#include "palette/hardware.h"
#include "palette/loader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/video.h"
#include "render/diffuse.h"
#include "render/ordered.h"
#include "render/simplex.h"
#include "render/weights.h"

namespace {

using namespace ravo;

constexpr const char* kPaletteName = "FUZZ.MRV";
std::string console;  // the loader's messages, dropped

// Back to program start, but for the palette tables just loaded, with the
// graphics mode set on a VGA and the loaded palette's colours made visible.
void enterGraphics() {
  display::resetVideoMode();
  render::clearDiffuseSourcesForTests();
  render::clearDitherEntries();
  platform::powerOn(platform::AdapterKind::vgaColour);
  palette::setModeAndPalette(3, 17);
  render::resetRenderer();
}

// A colour table that runs through the cube: entry i is a point on a path
// through all eight corners.
std::vector<uint8_t> cubeWalk() {
  std::vector<uint8_t> table(768);
  for (int i = 0; i < 256; ++i) {
    table[3 * i] = static_cast<uint8_t>(i);
    table[3 * i + 1] = static_cast<uint8_t>((i * 7) & 0xFF);
    table[3 * i + 2] = static_cast<uint8_t>((i * 13 + 128) & 0xFF);
  }
  return table;
}

void useLookupTable() {
  enterGraphics();
  static const std::vector<uint8_t> table = cubeWalk();
  render::setDiffuseSourcesForTests(render::DiffuseSources{nullptr, nullptr, table.data(), 0, 0});
  uint8_t row[256];
  for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
  // A picture's first pixels read their table bytes straight from the file's
  // run pairs; the rows after them build the table.
  render::renderRowDiffused(row + 200, 2);
  for (int y = 0; y < 3; ++y) render::renderRowDiffused(row, sizeof row);
  render::clearDiffuseSourcesForTests();
}

void useSimplices(const uint8_t* data, size_t size) {
  enterGraphics();
  std::vector<uint8_t> colours;
  for (int r = 0; r < 256; r += 51) {
    for (int g = 0; g < 256; g += 51) {
      for (int b = 0; b < 256; b += 51) {
        colours.insert(colours.end(),
                       {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
      }
    }
  }
  colours.insert(colours.end(), {127, 127, 127, 128, 128, 128});
  // Up to 16 colours from the end of the file, where a fuzzed record's
  // neighbourhood is likely to be.
  const size_t tail = size < 48 ? size - size % 3 : 48;
  colours.insert(colours.end(), data + size - tail, data + size);

  const size_t count = colours.size() / 3 < 256 ? colours.size() / 3 : 256;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* rgb = &colours[3 * i];
    const int16_t colour[3] = {rgb[0], rgb[1], rgb[2]};
    const int16_t record = render::locateSimplex(colour);
    render::SimplexCoordinates coordinates{};
    if (render::simplexCoordinates(record, colour, coordinates)) {
      int16_t weights[4];
      render::simplexWeights(coordinates, weights);
    }
    for (int16_t level = 0; level <= 4; ++level) {
      render::computeDitherEntryAtLevel(static_cast<int16_t>(i), rgb, level);
    }
  }
  uint8_t row[256];
  for (size_t i = 0; i < sizeof row; ++i) row[i] = static_cast<uint8_t>(i % count);
  for (int y = 0; y < 3; ++y) render::renderRowOrdered(row, sizeof row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::setMemoryFile(kPaletteName, std::vector<uint8_t>(data, data + size));

  console.clear();
  platform::captureConsole(&console);
  for (bool uniform : {false, true}) {
    driver::resetViewer();
    if (palette::loadPaletteFileForMode("ravo", kPaletteName, uniform ? 1 : 0) !=
        palette::kPaletteLoaded)
      continue;
    if (uniform) {
      useSimplices(data, size);
    } else {
      useLookupTable();
    }
  }
  platform::captureConsole(nullptr);
  driver::resetViewer();
  return 0;
}

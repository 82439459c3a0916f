// tools/mkmorva/diffusion.cpp — the error-diffusion palette file.
//
// The file holds the palette colours and the viewer's colour lookup table: for
// each of the 64 x 64 x 32 colour cells the index of the palette colour nearest
// to it, two cells a byte. The table is stored as the loader reads it: every
// 32-byte block as its differences from the block before, the differences as run
// pairs (count, value).
//
// Nearness is the plain squared RGB distance from the centre of the cell. The
// renderer measures the error it diffuses in plain RGB against the palette
// colours, so the colour nearest in that measure leaves the least error to
// spread; and over all colours of a cell the mean squared distance to a palette
// colour is the distance from the cell's centre plus a part that is the same for
// every palette colour, so the centre picks the colour that is best for the cell
// as a whole. Equal distances go to the lower palette index.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "platform/console.h"
#include "tools/mkmorva/common.h"
#include "tools/mkmorva/mkmorva.h"

namespace ravo::mkmorva {

namespace {
constexpr int kTableBytes = 65536;
constexpr int kBlockBytes = 32;

// The palette colours at twice the scale, for the distances below.
struct DoubledColours {
  int32_t r[16], g[16], b[16];
  int count;
};

// Palette index nearest to cell number cell = (B >> 3) * 4096 + (G >> 2) * 64 + (R >> 2).
// The cell spans R and G over 4 values and B over 8, so its centre at twice the
// scale is (8 r + 3, 8 g + 3, 16 b + 7), which keeps the distances integral.
uint8_t nearestColour(int cell, const DoubledColours& colours) {
  const int32_t r2 = 8 * (cell & 63) + 3;
  const int32_t g2 = 8 * ((cell >> 6) & 63) + 3;
  const int32_t b2 = 16 * (cell >> 12) + 7;
  int32_t distance[16];
  for (int i = 0; i < 16; ++i) {
    const int32_t dr = r2 - colours.r[i];
    const int32_t dg = g2 - colours.g[i];
    const int32_t db = b2 - colours.b[i];
    distance[i] = dr * dr + dg * dg + db * db;
  }
  uint8_t best = 0;
  for (int i = 1; i < colours.count; ++i) {
    if (distance[i] < distance[best]) best = static_cast<uint8_t>(i);  // ties keep the lower index
  }
  return best;
}

// The table's bytes as the differences from the byte 32 positions before (the
// first block as it stands), then as run pairs of at most 255 equal differences.
std::vector<uint8_t> encodeTable(const std::vector<uint8_t>& table) {
  std::vector<uint8_t> deltas(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const uint8_t before = i < kBlockBytes ? 0 : table[i - kBlockBytes];
    deltas[i] = static_cast<uint8_t>(table[i] - before);
  }
  std::vector<uint8_t> pairs;
  for (size_t i = 0; i < deltas.size();) {
    size_t run = 1;
    while (run < 255 && i + run < deltas.size() && deltas[i + run] == deltas[i]) ++run;
    pairs.push_back(static_cast<uint8_t>(run));
    pairs.push_back(deltas[i]);
    i += run;
  }
  return pairs;
}

// Loads the file with the viewer's own loader and compares its table with the
// one that was meant; the loader's messages go to standard error.
bool loadsAsTable(const std::string& writtenPath, const std::vector<uint8_t>& table) {
  std::string messages;
  platform::captureConsole(&messages);
  palette::resetPalette();
  const int16_t result =
      palette::loadPaletteFileForMode(writtenPath.c_str(), writtenPath.c_str(), /*uniformMode=*/0);
  platform::captureConsole(nullptr);
  bool same = false;
  if (result != 0) {
    std::fprintf(stderr, "mkmorva: the viewer's loader refused the file (result %d):%s\n", result,
                 messages.c_str());
  } else {
    const uint8_t* loaded = palette::colourLookupTable();
    same = loaded != nullptr;
    for (int i = 0; same && i < kTableBytes; ++i) {
      if (loaded[i] != table[static_cast<size_t>(i)]) {
        std::fprintf(stderr, "mkmorva: table byte %d loads as %02Xh, not %02Xh\n", i, loaded[i],
                     table[static_cast<size_t>(i)]);
        same = false;
      }
    }
  }
  palette::resetPalette();
  return same;
}
}  // namespace

// The table as the renderer reads it: byte N >> 1 holds cell N, the even cell in
// the low nibble, the odd one in the high nibble.
std::vector<uint8_t> nearestColourTable(const std::vector<palette::PaletteColour>& colours) {
  DoubledColours doubled{};
  doubled.count = static_cast<int>(std::min<size_t>(colours.size(), 16));
  for (int i = 0; i < doubled.count; ++i) {
    doubled.r[i] = 2 * colours[static_cast<size_t>(i)].r;
    doubled.g[i] = 2 * colours[static_cast<size_t>(i)].g;
    doubled.b[i] = 2 * colours[static_cast<size_t>(i)].b;
  }
  std::vector<uint8_t> table(kTableBytes);
  for (int offset = 0; offset < kTableBytes; ++offset) {
    const uint8_t even = nearestColour(2 * offset, doubled);
    const uint8_t odd = nearestColour(2 * offset + 1, doubled);
    table[static_cast<size_t>(offset)] = static_cast<uint8_t>(odd << 4 | even);
  }
  return table;
}

std::vector<uint8_t> diffusionFileBytes(const std::vector<palette::PaletteColour>& colours,
                                        const std::vector<uint8_t>& table) {
  std::vector<uint8_t> bytes = morvaHeader(colours, /*compression=*/1, /*ditherMode=*/0);
  const std::vector<uint8_t> pairs = encodeTable(table);
  bytes.insert(bytes.end(), pairs.begin(), pairs.end());
  return bytes;
}

int writeDiffusionFile(const std::string& path,
                       const std::vector<palette::PaletteColour>& colours) {
  if (colours.empty() || colours.size() > 16) {
    std::fprintf(stderr, "mkmorva: a palette needs 1 to 16 colours, not %zu\n", colours.size());
    return 1;
  }
  const std::vector<uint8_t> table = nearestColourTable(colours);
  const std::vector<uint8_t> bytes = diffusionFileBytes(colours, table);
  const bool written = writeFileAtomically(path, bytes, [&table](const std::string& writtenPath) {
    return loadsAsTable(writtenPath, table);
  });
  return written ? 0 : 1;
}

}  // namespace ravo::mkmorva

// fuzz/make_seeds.cpp — writes the seed inputs of the fuzz targets, made with the
// tests' own GIF and palette-file writers.
//
//   make_seeds GIF_FOLDER PALETTE_FOLDER
//
// GIF seeds: small pictures of the shapes the viewer meets (a colour table of
// 2..256 entries, interlaced and not, odd heights, rows wider than the screen, a
// local colour table, an extension holding the byte 2Ch, codes beyond the
// table, data cut short, data that go on long after the image). gif_fuzz picks its options from the
// sum of an input's bytes, so each picture is written several times with one byte after its trailer
// that makes the sum select another setting.
//
// Palette seeds: files for both modes, with few colours and with 16, with the
// lookup table whole and cut short, with simplex records that are leaves and
// one that splits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "support/gif_writer.h"
#include "support/long_data.h"
#include "support/morva_file.h"
#include "support/tiny_morva.h"
#include "support/uniform_fixture.h"

namespace {

using ravo::test::Bytes;

// Settings of gif_fuzz (see its header): error diffusion and uniform mode on each
// screen, every quantisation level, the input and the screen gamma.
constexpr uint8_t kSelectors[] = {
    0x00,  // VGA 640 x 480, error diffusion
    0x01,  // VGA 640 x 480, -u0
    0x02,  // -e
    0x1B,  // -e -u3
    0x04,  // -m20
    0x25,  // -m20 -u4
    0x46,  // EGA adapter, -v20
    0xB7,  // EGA adapter, -u, -a25
    0x30,  // VGA with a monochrome display
    0x3A,  // no EGA or VGA (with -e)
};

void write(const std::string& path, const Bytes& bytes) {
  ravo::test::writeBytes(path, bytes);
}

// The picture once per setting: a byte after the trailer makes the sum of all
// bytes equal the selector modulo 256.
void writeGifSeed(const std::string& folder, const std::string& name, const Bytes& gif) {
  unsigned sum = 0;
  for (uint8_t b : gif) sum += b;
  for (uint8_t selector : kSelectors) {
    Bytes seed = gif;
    seed.push_back(static_cast<uint8_t>(selector - sum));
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "-%02x", selector);
    write(folder + "/" + name + suffix + ".gif", seed);
  }
}

// n colours spread over the cube.
Bytes colours(int n) {
  Bytes table;
  for (int i = 0; i < n; ++i) {
    table.push_back(static_cast<uint8_t>(i * 255 / (n > 1 ? n - 1 : 1)));
    table.push_back(static_cast<uint8_t>((i * 97) & 0xFF));
    table.push_back(static_cast<uint8_t>(255 - i * 255 / (n > 1 ? n - 1 : 1)));
  }
  return table;
}

// width x height pixels: diagonal bands over n colours.
Bytes bands(uint16_t width, uint16_t height, int n) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(((x + 2 * y) / 3) % n));
  }
  return pixels;
}

void writeGifSeeds(const std::string& folder) {
  using ravo::test::GifLayout;
  writeGifSeed(folder, "bands-16x8", ravo::test::simpleGif(16, 8, bands(16, 8, 16), colours(16)));
  writeGifSeed(folder, "two-colours-3x2",
               ravo::test::simpleGif(3, 2, bands(3, 2, 2), colours(2), false, 2));
  writeGifSeed(folder, "interlaced-13x11",
               ravo::test::simpleGif(13, 11, bands(13, 11, 8), colours(8), true, 3));
  writeGifSeed(folder, "interlaced-wide-700x9",
               ravo::test::simpleGif(700, 9, bands(700, 9, 4), colours(4), true, 2));
  writeGifSeed(folder, "full-table-64x4",
               ravo::test::simpleGif(64, 4, bands(64, 4, 256), colours(256)));

  // A local colour table and a comment extension whose text holds 2Ch (','),
  // which ends the scan for the image separator early on purpose.
  GifLayout local;
  local.globalColours = colours(4);
  local.extensions = {0x21, 0xFE, 0x03, 'a', ',', 'b', 0x00};
  local.width = 8;
  local.height = 4;
  local.localColours = colours(8);
  local.data = ravo::test::encodeImageData(bands(8, 4, 8), 3);
  writeGifSeed(folder, "local-table-8x4", ravo::test::gifFile(local));

  // Hand-chosen codes at minimum code size 2 (clear 4, end 5): a code beyond the
  // next free slot, a code equal to it, two clears in a row, then the end.
  GifLayout odd;
  odd.globalColours = colours(4);
  odd.width = 5;
  odd.height = 3;
  odd.data =
      ravo::test::imageData(2, ravo::test::packCodes({4, 1, 9, 6, 2, 4, 4, 3, 3, 7, 0, 5}, 2), 2);
  writeGifSeed(folder, "odd-codes-5x3", ravo::test::gifFile(odd));

  // The data cut short in the middle of the second row.
  GifLayout cut;
  cut.globalColours = colours(16);
  cut.width = 24;
  cut.height = 6;
  Bytes data = ravo::test::encodeImageData(bands(24, 6, 16), 4, true);
  data.resize(data.size() / 2);
  cut.data = data;
  cut.trailer = false;
  writeGifSeed(folder, "cut-short-24x6", ravo::test::gifFile(cut));

  // A 1 x 1 image whose 2000 bytes of data decode to about 2.3 M pixels, each
  // handed on as a row of its own: the data go on long after the screen is full.
  const ravo::test::LongData longData = ravo::test::longImageData(2000, 2154);
  writeGifSeed(folder, "long-data-1x1", ravo::test::longDataGif(1, 1, false, longData.data));
  writeGifSeed(folder, "long-data-interlaced-1x1",
               ravo::test::longDataGif(1, 1, true, longData.data));
}

void writePaletteSeeds(const std::string& folder) {
  write(folder + "/tiny-diffusion.mrv", ravo::test::tinyDiffusionPalette());
  write(folder + "/tiny-uniform.mrv", ravo::test::tinyUniformPalette());

  // Four colours and a table whose cells name colours 0..3 in turn.
  std::vector<ravo::palette::PaletteColour> four = {
      {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {255, 255, 255}};
  Bytes table(65536);
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint8_t>(((i / 7) % 4) | ((((i / 11) % 4)) << 4));
  }
  const Bytes fourColours = ravo::fixture::diffusionPaletteBytes(four, table);
  write(folder + "/four-colours-diffusion.mrv", fourColours);
  // The same with its run pairs ending early.
  write(folder + "/four-colours-cut.mrv",
        Bytes(fourColours.begin(), fourColours.begin() + fourColours.size() / 2));

  // Uniform: two leaves over the cube, then a split record whose children are
  // those two leaves.
  ravo::palette::SimplexRecord split = ravo::fixture::cubeTetrahedron(0, 1, 2, 3);
  split.kind = 2;
  split.splitWeights[0] = 256;
  split.splitWeights[1] = 256;
  split.splitWeights[2] = 256;
  split.splitWeights[3] = 256;
  split.children[0] = 2;
  split.children[1] = 3;
  write(folder + "/uniform-split.mrv",
        ravo::fixture::uniformPaletteBytes(four, {split, ravo::fixture::cubeTetrahedron(0, 1, 2, 3),
                                                  ravo::fixture::cubeTetrahedron(3, 2, 1, 0)}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds GIF_FOLDER PALETTE_FOLDER\n");
    return 2;
  }
  writeGifSeeds(argv[1]);
  writePaletteSeeds(argv[2]);
  return 0;
}

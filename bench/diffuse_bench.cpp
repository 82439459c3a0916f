// The error-diffusion renderer's time per pixel: whole 640 x 480 pictures
// through renderRowDiffused, including the planar writes of the emulated
// adapter in VGA mode 12h, against the pixel-by-pixel row it replaces
// (tests/support/diffuse_reference.cpp) in the same run: the corpus photo with
// the shipped palette file, a synthetic photo-like picture and random colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "display/mode.h"
#include "display/planar.h"
#include "inputs.h"
#include "palette/loader.h"
#include "render/diffuse.h"
#include "support/diffuse_reference.h"

namespace {

enum class Kind {
  photoLike,  // a smooth picture through a smooth colour table, with a table of random cells
  random,     // random colours, which send every pixel to a far cell of the table
  photo,      // the corpus photo through the shipped palette file's palette and table
};

// The corpus photo's top left 640 x 480 and the palette and lookup table of the
// build's RAVO.MRV; false when either is missing.
bool loadPhoto(std::array<ravo::palette::PaletteColour, 16>& palette, std::vector<uint8_t>& table,
               std::vector<uint8_t>& colours, std::vector<std::vector<uint8_t>>& rows) {
  const std::string corpus = RAVO_SHARED_DIR "/corpus";
  if (std::string(RAVO_SHARED_DIR).empty() ||
      !std::filesystem::exists(corpus + "/wuffs/test/data/harvesters.gif")) {
    return false;
  }
  const ravo::bench::Picture photo = ravo::bench::photo800x600(corpus);
  if (ravo::palette::loadPaletteFileForMode("", RAVO_BUILD_DIR "/RAVO.MRV", 0) !=
          ravo::palette::kPaletteLoaded ||
      ravo::palette::colourLookupTable() == nullptr) {
    ravo::palette::resetPalette();
    return false;
  }
  table.assign(ravo::palette::colourLookupTable(), ravo::palette::colourLookupTable() + 65536);
  std::copy_n(ravo::palette::paletteColours(), 16, palette.begin());
  ravo::palette::resetPalette();
  for (int i = 0; i < 256; ++i) {
    colours[3 * i] = photo.colours[i].r;
    colours[3 * i + 1] = photo.colours[i].g;
    colours[3 * i + 2] = photo.colours[i].b;
  }
  for (size_t y = 0; y < rows.size(); ++y) {
    std::copy_n(photo.pixels.begin() + static_cast<std::ptrdiff_t>(y * 800), rows[y].size(),
                rows[y].begin());
  }
  return true;
}

void diffusePicture(benchmark::State& state, Kind kind) {
  // A palette of the cube corners at two intensities and a table of random
  // cells: the cost does not depend on what the cells hold.
  std::array<ravo::palette::PaletteColour, 16> palette{};
  for (int i = 0; i < 16; ++i) {
    const int16_t level = i < 8 ? 255 : 128;
    palette[i] = {static_cast<int16_t>(i & 1 ? level : 0), static_cast<int16_t>(i & 2 ? level : 0),
                  static_cast<int16_t>(i & 4 ? level : 0)};
  }
  std::mt19937 rng(4);
  std::vector<uint8_t> table(65536), colours(768);
  for (uint8_t& b : table) b = static_cast<uint8_t>(rng());
  const int16_t width = 640, height = 480;
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(width));
  if (kind == Kind::photo) {
    if (!loadPhoto(palette, table, colours, rows)) {
      state.SkipWithError("no photo: needs RAVO_SHARED_DIR with the corpus and the built RAVO.MRV");
      return;
    }
  } else if (kind == Kind::photoLike) {
    for (int i = 0; i < 256; ++i) {
      colours[3 * i] = static_cast<uint8_t>(i);
      colours[3 * i + 1] = static_cast<uint8_t>(128 + (i - 128) / 2);
      colours[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        rows[y][x] = static_cast<uint8_t>((x + y) * 255 / 1120 + rng() % 3);
    }
  } else {
    for (uint8_t& b : colours) b = static_cast<uint8_t>(rng());
    for (auto& row : rows) {
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(rng());
    }
  }
  const bool modeSet = ravo::display::selectMode(3) > 0;  // VGA 640 x 480 on the emulated adapter
  ravo::render::setDiffuseSourcesForTests(
      {table.data(), palette.data(), colours.data(), width, height});
  // Each iteration draws the picture with the pixel-by-pixel reference and with
  // the renderer, so that both see the same load on the machine.
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ravo::render::resetRenderer();
    for (const auto& row : rows) {
      ravo::test::referenceRenderRowDiffused(row.data(), width, table.data(), palette.data(),
                                             colours.data(), width, height);
    }
    auto middle = std::chrono::steady_clock::now();
    ravo::render::resetRenderer();
    for (const auto& row : rows) ravo::render::renderRowDiffused(row.data(), width);
    auto stop = std::chrono::steady_clock::now();
    reference += std::chrono::duration<double>(middle - start).count();
    ours += std::chrono::duration<double>(stop - middle).count();
  }
  ravo::render::clearDiffuseSourcesForTests();
  if (modeSet) ravo::display::restoreMode();
  const double pixels = static_cast<double>(state.iterations()) * width * height;
  state.counters["ns_per_pixel"] = ours / pixels * 1e9;
  state.counters["reference_ns_per_pixel"] = reference / pixels * 1e9;
  state.counters["vs_reference"] = ours / reference;
  state.SetLabel(modeSet ? "mode 12h" : "no adapter mode (writes not emulated)");
}
BENCHMARK_CAPTURE(diffusePicture, photo, Kind::photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diffusePicture, photoLike, Kind::photoLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diffusePicture, randomColours, Kind::random)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The planar writes alone (beginPlanarWrite, writeScanline of 640 pixels,
// endPlanarWrite per row), to tell the renderer's own time from the emulated
// adapter's.
void planarWrites(benchmark::State& state) {
  const bool modeSet = ravo::display::selectMode(3) > 0;
  std::vector<uint8_t> row(640);
  for (int x = 0; x < 640; ++x) row[x] = static_cast<uint8_t>(x % 16);
  for (auto _ : state) {
    for (uint16_t y = 0; y < 480; ++y) {
      ravo::display::beginPlanarWrite();
      ravo::display::writeScanline(0, y, row.data(), 640);
      ravo::display::endPlanarWrite();
    }
  }
  if (modeSet) ravo::display::restoreMode();
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 480,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(planarWrites)->Unit(benchmark::kMillisecond);

}  // namespace

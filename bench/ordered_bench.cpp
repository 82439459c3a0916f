// The ordered-dither renderer's time per pixel over 640 x 480 pictures: the
// corner picks of a row (pickRowOrdered) against the comparison chain that they
// replace, run in the same process, and the making of the picks for 256
// entries spread over the picture's pixels; and whole rows with the planar writes of
// the emulated adapter in VGA mode 12h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "display/mode.h"
#include "render/diffuse.h"
#include "render/ordered.h"
#include "render/weights.h"

namespace {

using ravo::render::DitherEntry;

constexpr int kWidth = 640, kHeight = 480;

// Entries with random non-decreasing thresholds, as the weights give them, over
// pictures of smooth shading with noise (a photo's colour indices).
std::vector<std::vector<uint8_t>> setUpPicture() {
  std::mt19937 rng(5);
  for (int c = 0; c < 256; ++c) {
    uint16_t t[3] = {static_cast<uint16_t>(rng() % 257), static_cast<uint16_t>(rng() % 257),
                     static_cast<uint16_t>(rng() % 257)};
    std::sort(t, t + 3);
    DitherEntry e{};
    for (int k = 0; k < 4; ++k) e.index[k] = static_cast<uint8_t>(rng() % 16);
    e.threshold[0] = t[0], e.threshold[1] = t[1], e.threshold[2] = t[2], e.threshold[3] = 256;
    ravo::render::setDitherEntry(static_cast<int16_t>(c), e);
  }
  std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(kWidth));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      rows[y][x] = static_cast<uint8_t>((x + y) * 255 / 1120 + rng() % 7);
    }
  }
  return rows;
}

// Today's pick, kept as the peer: T0, then T1, then T2 compared with the
// matrix value, one entry looked up per pixel.
[[gnu::noinline]] void comparisonRow(const uint8_t* row, uint16_t n, int16_t y, uint8_t* indices) {
  for (uint16_t x = 0; x < n; ++x) {
    const uint16_t t = ravo::render::bayerMatrix[y & 15][x & 15];
    const DitherEntry& entry = ravo::render::ditherEntry(row[x]);
    uint8_t p;
    if (entry.threshold[0] > t) {
      p = entry.index[0];
    } else if (entry.threshold[1] > t) {
      p = entry.index[1];
    } else if (entry.threshold[2] > t) {
      p = entry.index[2];
    } else {
      p = entry.index[3];
    }
    indices[x] = p;
  }
}

double picture(const std::vector<std::vector<uint8_t>>& rows, bool ours) {
  uint8_t* indices = ravo::render::indexRow();
  const auto start = std::chrono::steady_clock::now();
  for (int16_t y = 0; y < kHeight; ++y) {
    if (ours) {
      ravo::render::pickRowOrdered(rows[y].data(), kWidth, y, indices);
    } else {
      comparisonRow(rows[y].data(), kWidth, y, indices);
    }
    benchmark::DoNotOptimize(indices[kWidth - 1]);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration draws the picture with both loops; the ratio is ours over
// today's comparison chain.
void orderedPicks(benchmark::State& state) {
  const auto rows = setUpPicture();
  double ours = 0, today = 0;
  for (auto _ : state) {
    today += picture(rows, false);
    ours += picture(rows, true);
  }
  const double pixels = double(state.iterations()) * kWidth * kHeight;
  state.counters["ns_per_pixel"] = ours / pixels * 1e9;
  state.counters["today_ns_per_pixel"] = today / pixels * 1e9;
  state.counters["vs_today"] = ours / today;
  // What the picks cost to make: all 256 entries set again, as a picture's
  // colour table does, per pixel of this picture.
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < 256; ++c) {
    const DitherEntry e = ravo::render::ditherEntry(static_cast<int16_t>(c));
    ravo::render::setDitherEntry(static_cast<int16_t>(c), e);
  }
  const double making =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["entries_ns_per_pixel"] = making / (double(kWidth) * kHeight) * 1e9;
  ravo::render::clearDitherEntries();
}
BENCHMARK(orderedPicks)->Unit(benchmark::kMillisecond);

// Whole rows through renderRowOrdered, the planar writes included.
void orderedRowsWithWrites(benchmark::State& state) {
  const auto rows = setUpPicture();
  const bool modeSet = ravo::display::selectMode(3) > 0;
  for (auto _ : state) {
    ravo::render::setCurrentRow(0);
    for (const auto& row : rows) ravo::render::renderRowOrdered(row.data(), kWidth);
  }
  if (modeSet) ravo::display::restoreMode();
  ravo::render::clearDitherEntries();
  state.counters["ns_per_pixel"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(orderedRowsWithWrites)->Unit(benchmark::kMillisecond);

}  // namespace

// tools/mkmorva/uniform_cube.cpp — a loaded palette file put to the viewer's own use.
#include "tools/mkmorva/uniform_cube.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "palette/loader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "render/simplex.h"

namespace ravo::mkmorva {

namespace {

// The channel values that a step visits: 0, step, 2 step, ..., and 255.
std::vector<int16_t> channelValues(int step) {
  std::vector<int16_t> values;
  // Stops short of 255 so that the line after adds it exactly once: step 100 gives 0, 100, 200,
  // 255, and step 51 gives 0, 51, ..., 204, 255. step must be positive, or the loop never ends.
  for (int v = 0; v < 255; v += step) values.push_back(static_cast<int16_t>(v));
  values.push_back(255);
  return values;
}

// Locates the colours whose red is values[i] for i = first, first + stride, ...
void locateSlices(const std::vector<int16_t>& values, size_t first, size_t stride,
                  CubeReport* report) {
  const palette::PaletteColour* palette = palette::paletteColours();
  for (size_t i = first; i < values.size(); i += stride) {
    for (int16_t g : values) {
      for (int16_t b : values) {
        const int16_t colour[3] = {values[i], g, b};
        ++report->colours;
        const int16_t leaf = render::locateSimplex(colour);
        render::SimplexCoordinates at{};
        if (leaf == 0 || !render::simplexCoordinates(leaf, colour, at)) {
          // The old count is tested, so only this slice set's first miss is kept. A miss still
          // counts in colours but adds nothing to the differences.
          if (report->withoutSimplex++ == 0) std::copy(colour, colour + 3, report->firstWithout);
          continue;
        }
        int16_t w[4];
        render::simplexWeights(at, w);
        const palette::SimplexRecord* record = palette::simplexRecord(leaf);
        const int32_t sum = w[0] + w[1] + w[2] + w[3];
        for (int c = 0; c < 3; ++c) {
          int32_t mix = 0;
          for (int k = 0; k < 4; ++k) {
            const palette::PaletteColour& corner = palette[record->cornerIndex[k]];
            mix += w[k] * (c == 0 ? corner.r : c == 1 ? corner.g : corner.b);
          }
          // With four corners at 200 and weights summing to 1023, mix is 204600: over the sum that
          // gives 200 exactly, over 1024 about 199.8, so only the unscaled figure shows the
          // truncation.
          const double scaled = std::fabs(double(mix) / sum - colour[c]);
          const double unscaled = std::fabs(double(mix) / 1024.0 - colour[c]);
          if (unscaled > report->largestDifferenceUnscaled) {
            report->largestDifferenceUnscaled = unscaled;
            std::copy(colour, colour + 3, report->worstColour);
          }
          // No colour is kept for this maximum; worstColour belongs to the unscaled one.
          report->largestDifference = std::max(report->largestDifference, scaled);
        }
      }
    }
  }
}

}  // namespace

int16_t loadWithViewer(const std::string& path, bool uniform, std::string* messages) {
  palette::resetPalette();
  platform::captureConsole(messages);
  const int16_t result =
      palette::loadPaletteFileForMode(path.c_str(), path.c_str(), uniform ? 1 : 0);
  platform::captureConsole(nullptr);
  return result;
}

int16_t loadBytesWithViewer(const std::vector<uint8_t>& bytes, bool uniform,
                            std::string* messages) {
  // A name no file is looked up by: the loader's first open finds the bytes.
  const std::string name = "(palette in memory)";
  platform::setMemoryFile(name, bytes);
  const int16_t result = loadWithViewer(name, uniform, messages);
  platform::setMemoryFile("", {});
  return result;
}

CubeReport locateCube(int step, unsigned threads) {
  const std::vector<int16_t> values = channelValues(step);
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Red values are the unit of work, so more threads than values would leave some idle: step 255
  // has two values and gets at most two threads.
  threads = std::min<unsigned>(threads, static_cast<unsigned>(values.size()));
  // Sized before any worker starts, so the &parts[t] pointers stay valid, and each worker writes
  // its own element without a lock.
  std::vector<CubeReport> parts(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back(locateSlices, std::cref(values), t, threads, &parts[t]);
  }
  for (std::thread& worker : workers) worker.join();

  CubeReport report;
  report.threads = threads;
  for (const CubeReport& part : parts) {
    report.colours += part.colours;
    // Must run before the count is added below. The colour comes from the lowest-numbered worker
    // with a miss, not necessarily from the lowest red.
    if (report.withoutSimplex == 0 && part.withoutSimplex != 0) {
      std::copy(part.firstWithout, part.firstWithout + 3, report.firstWithout);
    }
    report.withoutSimplex += part.withoutSimplex;
    // On a tie the earlier worker's colour stays, so worstColour can vary with the thread count
    // while the maximum does not.
    if (part.largestDifferenceUnscaled > report.largestDifferenceUnscaled) {
      report.largestDifferenceUnscaled = part.largestDifferenceUnscaled;
      std::copy(part.worstColour, part.worstColour + 3, report.worstColour);
    }
    report.largestDifference = std::max(report.largestDifference, part.largestDifference);
  }
  return report;
}

}  // namespace ravo::mkmorva

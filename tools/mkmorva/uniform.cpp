// tools/mkmorva/uniform.cpp — the uniform-mode palette file.
//
// The file holds the palette colours and the simplex records of the hierarchy
// that uniform_geometry builds: the twelve start tetrahedra first (records
// 1..12, in start-slot order), then the pieces the further colours split them
// into. A draft of the file is loaded with the viewer's own loader and every
// colour of the cube located in it, so that a leaf which places some of the
// colours it receives more than a unit off can be given a better corner order.
// Before the file takes its name it is loaded again, its records are compared
// with the ones meant, and a grid of colours is located in it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "palette/loader.h"
#include "palette/simplex_record.h"
#include "render/simplex.h"
#include "tools/mkmorva/common.h"
#include "tools/mkmorva/mkmorva.h"
#include "tools/mkmorva/uniform_cube.h"
#include "tools/mkmorva/uniform_geometry.h"

namespace ravo::mkmorva {

namespace {

// Every fifth value of each channel (and 255): 140608 colours.
constexpr int kVerifyStep = 5;

// The record as the loader leaves it in memory: splitWeights back at 1/1024.
palette::SimplexRecord asLoaded(palette::SimplexRecord r) {
  for (uint16_t& w : r.splitWeights) w = static_cast<uint16_t>((uint32_t{w} + 32) >> 6);
  return r;
}

bool sameRecord(const palette::SimplexRecord& a, const palette::SimplexRecord& b) {
  uint8_t x[palette::kSimplexRecordBytes], y[palette::kSimplexRecordBytes];
  palette::encodeSimplexRecord(a, x);
  palette::encodeSimplexRecord(b, y);
  return std::equal(x, x + sizeof x, y);
}

bool loadsAsMeant(const std::string& writtenPath,
                  const std::vector<palette::SimplexRecord>& records) {
  std::string messages;
  const int16_t result = loadWithViewer(writtenPath, /*uniform=*/true, &messages);
  bool good = result == 0;
  if (!good) {
    std::fprintf(stderr, "mkmorva: the viewer's loader refused the file (result %d):%s\n", result,
                 messages.c_str());
  }
  for (size_t n = 0; good && n < records.size(); ++n) {
    const palette::SimplexRecord* loaded = palette::simplexRecord(static_cast<int16_t>(n + 1));
    if (loaded == nullptr || !sameRecord(*loaded, asLoaded(records[n]))) {
      std::fprintf(stderr, "mkmorva: record %zu does not load as it was written\n", n + 1);
      good = false;
    }
  }
  if (good) {
    const CubeReport report = locateCube(kVerifyStep);
    if (report.withoutSimplex != 0) {
      std::fprintf(stderr,
                   "mkmorva: %lld of %lld colours of the check grid have no simplex "
                   "(the first is %d, %d, %d)\n",
                   static_cast<long long>(report.withoutSimplex),
                   static_cast<long long>(report.colours), report.firstWithout[0],
                   report.firstWithout[1], report.firstWithout[2]);
      good = false;
    } else if (report.largestDifferenceUnscaled > 1.0) {
      // Not a fault of the file, but worth knowing: colours inside the cube can
      // cut leaves into slivers that place some colours poorly.
      std::fprintf(stderr,
                   "mkmorva: note: with these colours some colours come out up to %.1f units "
                   "off (one is %d, %d, %d); mkmorva --check reports on the whole cube\n",
                   report.largestDifferenceUnscaled, report.worstColour[0], report.worstColour[1],
                   report.worstColour[2]);
    }
  }
  palette::resetPalette();
  return good;
}

std::vector<uint8_t> fileBytes(const std::vector<palette::PaletteColour>& colours,
                               const std::vector<palette::SimplexRecord>& records) {
  // The body is no lookup table, so the compression byte says "not compressed";
  // the loader does not look at it in uniform mode.
  std::vector<uint8_t> bytes = morvaHeader(colours, /*compression=*/0, /*ditherMode=*/1);
  for (const palette::SimplexRecord& r : records) {
    uint8_t raw[palette::kSimplexRecordBytes];
    palette::encodeSimplexRecord(r, raw);
    bytes.insert(bytes.end(), raw, raw + sizeof raw);
  }
  return bytes;
}

// Loads bytes with the viewer's loader; true when loaded.
bool loadDraft(const std::vector<uint8_t>& bytes) {
  std::string messages;
  return loadBytesWithViewer(bytes, /*uniform=*/true, &messages) == 0;
}

using Colour = std::array<int16_t, 3>;

// The difference, per channel in colour units, between a colour and the mix of
// the record's corner colours by the colour's weights (over 1024, as they stand).
double placementDifference(const palette::SimplexRecord& r, const Colour& colour) {
  render::SimplexCoordinates at{};
  if (!render::recordCoordinates(r, colour.data(), at)) return 1e9;
  int16_t w[4];
  render::simplexWeights(at, w);
  const palette::PaletteColour* palette = palette::paletteColours();
  int32_t mix[3] = {};
  for (int k = 0; k < 4; ++k) {
    const palette::PaletteColour& c = palette[r.cornerIndex[k]];
    mix[0] += w[k] * c.r;
    mix[1] += w[k] * c.g;
    mix[2] += w[k] * c.b;
  }
  double worst = 0;
  for (int c = 0; c < 3; ++c) {
    worst = std::max(worst, std::fabs(mix[c] / 1024.0 - colour[static_cast<size_t>(c)]));
  }
  return worst;
}

// Runs visit(thread, colour, leaf) for every colour of the cube that the
// viewer's search places in a leaf, the slices of red spread over the threads.
template <typename Visit>
void forEachPlacedColour(unsigned threads, const Visit& visit) {
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([t, threads, &visit] {
      for (int r = static_cast<int>(t); r < 256; r += static_cast<int>(threads)) {
        for (int g = 0; g < 256; ++g) {
          for (int b = 0; b < 256; ++b) {
            const Colour c = {static_cast<int16_t>(r), static_cast<int16_t>(g),
                              static_cast<int16_t>(b)};
            const int16_t leaf = render::locateSimplex(c.data());
            if (leaf != 0) visit(t, c, leaf);
          }
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
}

// A leaf's corner order does not change which colours the search brings to it,
// only how it places them (the search reads a leaf's kind alone). So a leaf that
// places one of its colours more than this far off is given another of its 24
// corner orders: the first that places all the colours it receives within this,
// or else the one that places them best. Every colour of the cube takes part,
// because the ones a leaf places badly are few, in thin sheets next to its faces.
constexpr double kRefineAbove = 1.0;

// The largest difference over the colours, or a value above enough as soon as
// one passes it. The colours that came out worst so far go first (they are kept
// in hard), so that a poor order is seen to be poor at once.
double largestDifference(const palette::SimplexRecord& r, const std::vector<Colour>& colours,
                         std::vector<Colour>* hard, double enough) {
  double worst = 0;
  for (const Colour& c : *hard) {
    worst = std::max(worst, placementDifference(r, c));
    if (worst > enough) return worst;
  }
  for (const Colour& c : colours) {
    const double d = placementDifference(r, c);
    if (d > kRefineAbove && hard->size() < 64) hard->push_back(c);
    worst = std::max(worst, d);
    if (worst > enough) return worst;
  }
  return worst;
}

void refineLeaf(const SimplexHierarchy& h, int n, const std::vector<Colour>& colours,
                palette::SimplexRecord* record) {
  std::vector<Colour> hard;
  double best = largestDifference(*record, colours, &hard, 1e9);
  std::array<int, 4> order = {0, 1, 2, 3};
  do {
    const palette::SimplexRecord trial = recordInOrder(h, n, order);
    const double difference = largestDifference(trial, colours, &hard, best);
    if (difference < best) {
      best = difference;
      *record = trial;
    }
  } while (best > kRefineAbove && std::next_permutation(order.begin(), order.end()));
}

void refineLeafOrders(const SimplexHierarchy& h, std::vector<palette::SimplexRecord>* records) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t slots = records->size() + 1;

  // First which leaves place a colour badly, then the colours of those leaves.
  std::vector<std::vector<double>> worst(threads, std::vector<double>(slots, 0.0));
  forEachPlacedColour(threads, [&](unsigned t, const Colour& c, int16_t leaf) {
    double& w = worst[t][static_cast<size_t>(leaf)];
    if (w <= kRefineAbove) w = std::max(w, placementDifference(*palette::simplexRecord(leaf), c));
  });
  std::vector<bool> poor(slots, false);
  bool any = false;
  for (const auto& part : worst) {
    for (size_t n = 0; n < slots; ++n) {
      if (part[n] > kRefineAbove) poor[n] = any = true;
    }
  }
  if (!any) return;
  std::vector<std::vector<std::vector<Colour>>> parts(threads,
                                                      std::vector<std::vector<Colour>>(slots));
  forEachPlacedColour(threads, [&](unsigned t, const Colour& c, int16_t leaf) {
    if (poor[static_cast<size_t>(leaf)]) parts[t][static_cast<size_t>(leaf)].push_back(c);
  });
  std::vector<std::vector<Colour>> received(slots);
  for (auto& part : parts) {
    for (size_t n = 0; n < slots; ++n) {
      received[n].insert(received[n].end(), part[n].begin(), part[n].end());
    }
  }
  std::atomic<size_t> next{1};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t n = next++; n < slots; n = next++) {
        if (poor[n]) refineLeaf(h, static_cast<int>(n - 1), received[n], &(*records)[n - 1]);
      }
    });
  }
  for (std::thread& w : workers) w.join();
}

// The same for a few colours only (those of one picture): each leaf that places
// one of them more than a unit off is given the corner order that places them
// best.
void refineLeafOrdersFor(const SimplexHierarchy& h, const std::vector<Colour>& colours,
                         std::vector<palette::SimplexRecord>* records) {
  std::vector<std::vector<Colour>> received(records->size() + 1);
  std::vector<bool> poor(records->size() + 1, false);
  for (const Colour& c : colours) {
    const int16_t leaf = render::locateSimplex(c.data());
    if (leaf <= 0 || static_cast<size_t>(leaf) > records->size()) continue;
    received[static_cast<size_t>(leaf)].push_back(c);
    if (placementDifference(*palette::simplexRecord(leaf), c) > kRefineAbove) {
      poor[static_cast<size_t>(leaf)] = true;
    }
  }
  for (size_t n = 1; n < received.size(); ++n) {
    if (poor[n]) refineLeaf(h, static_cast<int>(n - 1), received[n], &(*records)[n - 1]);
  }
}

}  // namespace

bool uniformFileBytes(const std::vector<palette::PaletteColour>& colours, bool refineOrders,
                      std::vector<uint8_t>* bytes, std::vector<palette::SimplexRecord>* records,
                      std::string* error, const std::vector<std::array<int16_t, 3>>* only) {
  if (colours.empty() || colours.size() > 16) {
    *error = "a palette needs 1 to 16 colours, not " + std::to_string(colours.size());
    return false;
  }
  SimplexHierarchy hierarchy;
  if (!buildHierarchy(colours, &hierarchy, error)) return false;
  records->clear();
  for (size_t n = 0; n < hierarchy.tetrahedra.size(); ++n) {
    records->push_back(simplexRecordFor(hierarchy, static_cast<int>(n)));
  }
  if (refineOrders && loadDraft(fileBytes(colours, *records))) {
    if (only != nullptr) {
      refineLeafOrdersFor(hierarchy, *only, records);
    } else {
      refineLeafOrders(hierarchy, records);
    }
  }
  palette::resetPalette();
  *bytes = fileBytes(colours, *records);
  return true;
}

int writeUniformFile(const std::string& path, const std::vector<palette::PaletteColour>& colours) {
  std::vector<uint8_t> bytes;
  std::vector<palette::SimplexRecord> records;
  std::string error;
  if (!uniformFileBytes(colours, /*refineOrders=*/true, &bytes, &records, &error)) {
    std::fprintf(stderr, "mkmorva: cannot make a uniform palette: %s\n", error.c_str());
    return 1;
  }
  const bool written = writeFileAtomically(path, bytes, [&records](const std::string& writtenPath) {
    return loadsAsMeant(writtenPath, records);
  });
  return written ? 0 : 1;
}

}  // namespace ravo::mkmorva

// tools/mkmorva/uniform.cpp — the uniform-mode palette file.
//
// The file holds the palette colours and the simplex records of the hierarchy
// that uniform_geometry builds: the twelve start tetrahedra first (records
// 1..12, in start-slot order), then the pieces the further colours split them
// into. Before the file takes its name it is loaded with the viewer's own loader,
// its records are compared with the ones meant, and a grid of colours is located
// in it with the viewer's own search.
#include <cstdio>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "palette/simplex_record.h"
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
    }
  }
  palette::resetPalette();
  return good;
}

}  // namespace

int writeUniformFile(const std::string& path, const std::vector<palette::PaletteColour>& colours) {
  if (colours.empty() || colours.size() > 16) {
    std::fprintf(stderr, "mkmorva: a palette needs 1 to 16 colours, not %zu\n", colours.size());
    return 1;
  }
  SimplexHierarchy hierarchy;
  std::string error;
  if (!buildHierarchy(colours, &hierarchy, &error)) {
    std::fprintf(stderr, "mkmorva: cannot make a uniform palette: %s\n", error.c_str());
    return 1;
  }
  std::vector<palette::SimplexRecord> records;
  for (size_t n = 0; n < hierarchy.tetrahedra.size(); ++n) {
    records.push_back(simplexRecordFor(hierarchy, static_cast<int>(n)));
  }
  // The body is no lookup table, so the compression byte says "not compressed";
  // the loader does not look at it in uniform mode.
  std::vector<uint8_t> bytes = morvaHeader(colours, /*compression=*/0, /*ditherMode=*/1);
  for (const palette::SimplexRecord& r : records) {
    uint8_t raw[palette::kSimplexRecordBytes];
    palette::encodeSimplexRecord(r, raw);
    bytes.insert(bytes.end(), raw, raw + sizeof raw);
  }
  const bool written = writeFileAtomically(path, bytes, [&records](const std::string& writtenPath) {
    return loadsAsMeant(writtenPath, records);
  });
  return written ? 0 : 1;
}

}  // namespace ravo::mkmorva

// tools/mkmorva/check.cpp — what a palette file holds, as the viewer reads it.
//
// The file is loaded with the viewer's own loader (in the mode its header names)
// and its tables are reported on standard output. For a uniform file every colour
// of the RGB cube is then located with the viewer's own search and coordinates,
// on one thread per core: how many colours have no simplex, and how far the mix
// of a colour's four corner colours by its weights lies from the colour.
// The result is 0 when the file loaded and, for a uniform file, every colour has
// a simplex; 1 otherwise (a colour without one would be drawn in colour 0).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/shown_name.h"
#include "palette/loader.h"
#include "palette/simplex_record.h"
#include "tools/mkmorva/mkmorva.h"
#include "tools/mkmorva/uniform_cube.h"

namespace ravo::mkmorva {

namespace {

constexpr int kHeaderBytes = 16;

// The first 16 bytes of the file, or fewer when it is shorter.
std::string fileHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header(kHeaderBytes, '\0');
  in.read(header.data(), kHeaderBytes);
  header.resize(static_cast<size_t>(in.gcount()));
  return header;
}

void reportColours(int count) {
  const palette::PaletteColour* colours = palette::paletteColours();
  const int16_t* luminance = palette::paletteLuminance();
  const uint8_t* registers = palette::egaPaletteRegisters();
  std::printf("colours: %d in the file (of 16; the rest keep the built-in defaults)\n", count);
  for (int i = 0; i < 16; ++i) {
    std::printf("  %2d: %3d %3d %3d  luminance %2d  EGA register %02Xh%s\n", i, colours[i].r,
                colours[i].g, colours[i].b, luminance[i], registers[i],
                i < count ? "" : "  (default)");
  }
}

void reportTable() {
  const uint8_t* table = palette::colourLookupTable();
  long cells[16] = {};
  for (int i = 0; i < 65536; ++i) {
    ++cells[table[i] & 15];
    ++cells[table[i] >> 4];
  }
  std::printf("lookup table: 65536 bytes, 131072 cells; cells per colour:\n");
  for (int i = 0; i < 16; ++i) std::printf("  %2d: %ld\n", i, cells[i]);
}

void reportRecords() {
  const int16_t count = palette::simplexRecordCount();
  std::printf("simplex records: %d (at most %d); start table:", count, palette::kMaxSimplexRecords);
  for (int k = 0; k < 12; ++k) std::printf(" %d", palette::simplexStartTable()[k]);
  std::printf("\n");
  for (int16_t n = 1; n <= count; ++n) {
    const palette::SimplexRecord& r = *palette::simplexRecord(n);
    const char* what = r.kind == 0 ? "leaf " : r.kind >= 2 ? "split" : "empty";
    std::printf("  %3d: %s corners %2d %2d %2d %2d  origin %5d %5d %5d  edge %5d", n, what,
                r.cornerIndex[0], r.cornerIndex[1], r.cornerIndex[2], r.cornerIndex[3], r.origin[0],
                r.origin[1], r.origin[2], r.corner1[0]);
    if (r.kind >= 2) {
      std::printf("  weights %4u %4u %4u %4u  children %3d %3d %3d %3d", r.splitWeights[0],
                  r.splitWeights[1], r.splitWeights[2], r.splitWeights[3], r.children[0],
                  r.children[1], r.children[2], r.children[3]);
    }
    std::printf("\n");
  }
}

// Locates the whole cube; true when every colour has a simplex.
bool reportCube() {
  const auto start = std::chrono::steady_clock::now();
  const CubeReport report = locateCube(1);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("cube: %lld colours located in %.2f s on %u threads\n",
              static_cast<long long>(report.colours), seconds, report.threads);
  std::printf("  without a simplex: %lld", static_cast<long long>(report.withoutSimplex));
  if (report.withoutSimplex != 0) {
    std::printf(" (the first: %d %d %d)", report.firstWithout[0], report.firstWithout[1],
                report.firstWithout[2]);
  }
  std::printf(
      "\n  largest difference between a colour and the mix of its corners by its "
      "weights: %.3f units per channel (at %d %d %d); %.3f with the weights scaled to "
      "add up to 1\n",
      report.largestDifferenceUnscaled, report.worstColour[0], report.worstColour[1],
      report.worstColour[2], report.largestDifference);
  const bool within = std::max(report.largestDifferenceUnscaled, report.largestDifference) <= 1.0;
  std::printf("  every colour rebuilt within 1 unit per channel: %s\n",
              report.withoutSimplex == 0 && within ? "yes" : "no");
  return report.withoutSimplex == 0;
}

}  // namespace

int checkPaletteFile(const std::string& path) {
  const std::string header = fileHeader(path);
  const bool uniform = header.size() == kHeaderBytes && header[9] == 1;
  std::string messages;
  const int16_t result = loadWithViewer(path, uniform, &messages);
  if (result != 0) {
    std::fprintf(stderr, "mkmorva: the viewer's loader refused %s (result %d):%s\n",
                 shownName(path).c_str(), result, messages.c_str());
    return 1;
  }
  std::printf("file: %s\n", shownName(path).c_str());
  std::printf("mode: %s\n", uniform ? "uniform (simplex records, ditherMode 1)"
                                    : "error diffusion (lookup table, ditherMode 0)");
  reportColours(static_cast<uint8_t>(header[7]) + 1);
  bool good = true;
  if (uniform) {
    reportRecords();
    std::fflush(stdout);
    good = reportCube();
  } else {
    reportTable();
  }
  palette::resetPalette();
  return good ? 0 : 1;
}

}  // namespace ravo::mkmorva

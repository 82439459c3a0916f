// tools/mkmorva/fit.cpp — a palette made for one picture.
//
// The picture has at most 256 colours, each with the number of pixels it covers,
// so every clustering below runs over at most 256 weighted points.
//
// Error diffusion can only build colours that lie within the palette's hull:
// a colour outside it leaves an error that the following pixels cannot pay back,
// and it smears across the picture. The centres of the picture's clusters lie
// inside the picture's colours, so a palette of centres alone loses the edges of
// the gamut. The candidates are therefore clusterings of the picture's colours
// whose centres are pushed outward from the picture's mean by several amounts,
// and clusterings into fewer centres plus the picture's extreme colours. Each
// candidate is drawn with the viewer's diffusion through its own lookup table,
// the drawing is compared with the picture after a Gaussian blur of one pixel
// (the eye averages neighbouring pixels; a blur measures that, the way one looks
// at a dithered screen), and the best is refined by moving single colours while
// that keeps improving the measure.
#include "tools/mkmorva/fit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

#include "palette/gamma.h"
#include "render/diffuse.h"
#include "render/ordered.h"
#include "render/weights.h"
#include "tools/mkmorva/mkmorva.h"
#include "tools/mkmorva/uniform_cube.h"

namespace ravo::mkmorva {

namespace {

using palette::PaletteColour;
using Palette = std::vector<PaletteColour>;

// --- Colours the screen can show ---------------------------------------------

// The DAC level of a component at screen gamma 1.0 and the component it shows.
int16_t vgaShown(int16_t c) {
  const int16_t level = palette::dacLevel(1.0f, c);
  return static_cast<int16_t>((level << 2) | (level >> 4));
}

// The EGA level 0..3 of a stored component: its DAC level at the loader's gamma
// 1.7, cut into the four steps of the palette register.
int egaLevel(int16_t c) {
  return (palette::dacLevel(1.7f, c) + 10) / 21;
}

struct ShowableTables {
  int16_t vgaSnap[256];  // the shown component nearest to c, whose level shows it exactly
  int16_t egaStored[4];  // per EGA level, the stored component nearest to 55h x level
};

ShowableTables makeShowableTables() {
  ShowableTables t{};
  std::vector<int16_t> exact;  // components that show as themselves
  for (int16_t c = 0; c < 256; ++c) {
    if (vgaShown(c) == c) exact.push_back(c);
  }
  for (int c = 0; c < 256; ++c) {
    int16_t best = exact[0];
    for (int16_t e : exact) {
      if (std::abs(e - c) < std::abs(best - c)) best = e;
    }
    t.vgaSnap[c] = best;
  }
  for (int q = 0; q < 4; ++q) {
    int best = -1;
    for (int16_t c = 0; c < 256; ++c) {
      if (egaLevel(c) == q && (best < 0 || std::abs(c - 85 * q) < std::abs(best - 85 * q))) {
        best = c;
      }
    }
    t.egaStored[q] = static_cast<int16_t>(best);
  }
  return t;
}

const ShowableTables& showable() {
  static const ShowableTables tables = makeShowableTables();
  return tables;
}

int16_t clampComponent(double v) {
  return static_cast<int16_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// The stored colour nearest to c among those the adapter shows exactly (on the
// EGA: shows as one of its 64 colours, the nearest to c).
PaletteColour snap(const std::array<double, 3>& c, Adapter adapter) {
  int16_t v[3];
  for (int k = 0; k < 3; ++k) {
    const int16_t x = clampComponent(c[static_cast<size_t>(k)]);
    v[k] = adapter == Adapter::vga ? showable().vgaSnap[x]
                                   : showable().egaStored[std::min(3, (x + 42) / 85)];
  }
  return PaletteColour{v[0], v[1], v[2]};
}

// The same colours without repeats, in their first order.
Palette withoutRepeats(const Palette& colours) {
  Palette out;
  for (const PaletteColour& c : colours) {
    const bool seen = std::any_of(out.begin(), out.end(), [&c](const PaletteColour& o) {
      return o.r == c.r && o.g == c.g && o.b == c.b;
    });
    if (!seen) out.push_back(c);
  }
  return out;
}

// --- The picture's colours as weighted points ---------------------------------

struct Point {
  std::array<double, 3> at;
  double weight;
};

std::vector<Point> weightedColours(const Picture& picture) {
  const std::vector<uint32_t> counts = picture.counts();
  std::map<std::array<int, 3>, double> merged;  // the same colour under several indices
  for (int i = 0; i < 256; ++i) {
    if (counts[static_cast<size_t>(i)] == 0) continue;
    const uint8_t* rgb = picture.colourTable + 3 * i;
    merged[{rgb[0], rgb[1], rgb[2]}] += counts[static_cast<size_t>(i)];
  }
  std::vector<Point> points;
  for (const auto& [rgb, weight] : merged) {
    points.push_back(Point{{double(rgb[0]), double(rgb[1]), double(rgb[2])}, weight});
  }
  return points;
}

double distance2(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  double d = 0;
  for (size_t k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

std::array<double, 3> weightedMean(const std::vector<Point>& points) {
  std::array<double, 3> sum{};
  double total = 0;
  for (const Point& p : points) {
    for (size_t k = 0; k < 3; ++k) sum[k] += p.weight * p.at[k];
    total += p.weight;
  }
  for (double& s : sum) s /= total;
  return sum;
}

using Centres = std::vector<std::array<double, 3>>;

// Median cut: the box with the largest weighted spread is split at the weighted
// median of its longest side, until there are count boxes; their means.
Centres medianCut(std::vector<Point> points, size_t count) {
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes = {{0, points.size()}};
  auto spread = [&points](const Box& b, size_t* axis) {
    double best = -1;
    for (size_t k = 0; k < 3; ++k) {
      double lo = 256, hi = -1, weight = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, points[i].at[k]);
        hi = std::max(hi, points[i].at[k]);
        weight += points[i].weight;
      }
      const double s = (hi - lo) * std::sqrt(weight);
      if (s > best) best = s, *axis = k;
    }
    return best;
  };
  while (boxes.size() < count) {
    size_t pick = boxes.size(), axis = 0;
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      size_t a = 0;
      const double s = boxes[i].end - boxes[i].begin > 1 ? spread(boxes[i], &a) : 0;
      if (s > best) best = s, pick = i, axis = a;
    }
    if (pick == boxes.size()) break;  // every box holds one colour
    Box& b = boxes[pick];
    std::sort(points.begin() + static_cast<long>(b.begin),
              points.begin() + static_cast<long>(b.end),
              [axis](const Point& x, const Point& y) { return x.at[axis] < y.at[axis]; });
    double total = 0;
    for (size_t i = b.begin; i < b.end; ++i) total += points[i].weight;
    double run = 0;
    size_t cut = b.begin + 1;
    for (size_t i = b.begin; i + 1 < b.end; ++i) {
      run += points[i].weight;
      cut = i + 1;
      if (run >= total / 2) break;
    }
    const Box upper{cut, b.end};
    b.end = cut;
    boxes.push_back(upper);
  }
  Centres centres;
  for (const Box& b : boxes) {
    std::vector<Point> part(points.begin() + static_cast<long>(b.begin),
                            points.begin() + static_cast<long>(b.end));
    centres.push_back(weightedMean(part));
  }
  return centres;
}

// Weighted k-means from the given centres; the first fixed centres do not move.
Centres kMeans(const std::vector<Point>& points, Centres centres, size_t fixed, int rounds) {
  std::vector<size_t> owner(points.size(), 0);
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < points.size(); ++i) {
      double best = 1e300;
      for (size_t c = 0; c < centres.size(); ++c) {
        const double d = distance2(points[i].at, centres[c]);
        if (d < best) best = d, owner[i] = c;
      }
    }
    bool moved = false;
    for (size_t c = fixed; c < centres.size(); ++c) {
      std::array<double, 3> sum{};
      double weight = 0;
      for (size_t i = 0; i < points.size(); ++i) {
        if (owner[i] != c) continue;
        for (size_t k = 0; k < 3; ++k) sum[k] += points[i].weight * points[i].at[k];
        weight += points[i].weight;
      }
      if (weight == 0) continue;
      for (double& s : sum) s /= weight;
      if (distance2(sum, centres[c]) > 1e-6) moved = true;
      centres[c] = sum;
    }
    if (!moved) break;
  }
  return centres;
}

// Centres pushed away from the mean by factor (clamped to the cube later).
Centres pushedOutward(const Centres& centres, const std::array<double, 3>& mean, double factor) {
  Centres out = centres;
  for (auto& c : out) {
    for (size_t k = 0; k < 3; ++k) c[k] = mean[k] + factor * (c[k] - mean[k]);
  }
  return out;
}

// The picture's colours that lie farthest out along the diagonals and axes of
// the cube seen from the mean, heaviest first among equals: the corners of the
// picture's gamut.
Centres extremeColours(const std::vector<Point>& points, const std::array<double, 3>& mean,
                       size_t count) {
  static const double kDirections[14][3] = {
      {1, 1, 1},  {-1, -1, -1}, {1, 0, 0},  {-1, 0, 0},  {0, 1, 0},  {0, -1, 0},  {0, 0, 1},
      {0, 0, -1}, {1, -1, -1},  {-1, 1, 1}, {-1, 1, -1}, {1, -1, 1}, {-1, -1, 1}, {1, 1, -1}};
  Centres out;
  for (const auto& d : kDirections) {
    if (out.size() == count) break;
    double best = -1e300;
    std::array<double, 3> pick{};
    for (const Point& p : points) {
      double s = 0;
      for (size_t k = 0; k < 3; ++k) s += d[k] * (p.at[k] - mean[k]);
      if (s > best) best = s, pick = p.at;
    }
    if (std::none_of(out.begin(), out.end(),
                     [&pick](const std::array<double, 3>& o) { return distance2(o, pick) < 1; })) {
      out.push_back(pick);
    }
  }
  return out;
}

Palette snapped(const Centres& centres, Adapter adapter) {
  Palette out;
  for (const auto& c : centres) out.push_back(snap(c, adapter));
  return withoutRepeats(out);
}

// --- Blur and error -------------------------------------------------------------

// The squared error of an image after a Gaussian blur, fed one row of
// differences at a time (R, G, B interleaved, in colour units). Edges are
// repeated. Rows blurred across are kept in a ring of 2 radius + 1 rows, so the
// work stays in the cache whatever the image's height.
class BlurredSquares {
 public:
  BlurredSquares(int width, double sigma) : width_(width) {
    radius_ = static_cast<int>(std::ceil(3 * sigma));
    double sum = 0;
    for (int i = -radius_; i <= radius_; ++i) {
      const double v = std::exp(-0.5 * i * i / (sigma * sigma));
      kernel_.push_back(static_cast<float>(v));
      sum += v;
    }
    for (float& v : kernel_) v = static_cast<float>(v / sum);
    line_.assign(3 * (static_cast<size_t>(width) + 2 * static_cast<size_t>(radius_)), 0.0f);
    ring_.assign(kernel_.size(), std::vector<float>(3 * static_cast<size_t>(width)));
    column_.assign(3 * static_cast<size_t>(width), 0.0f);
  }

  // Row y of the differences, 3 x width values. Rows come in order from 0.
  void addRow(const float* row) {
    const size_t n = 3 * static_cast<size_t>(width_);
    const size_t pad = 3 * static_cast<size_t>(radius_);
    std::copy(row, row + n, line_.begin() + static_cast<long>(pad));
    for (size_t i = 0; i < pad; ++i) {
      line_[i] = row[i % 3];
      line_[pad + n + i] = row[n - 3 + i % 3];
    }
    // Separate pointers that never overlap, so that the loops run in vector registers.
    float* __restrict out = ring_[static_cast<size_t>(rows_) % ring_.size()].data();
    const float* __restrict line = line_.data();
    std::fill(out, out + n, 0.0f);
    for (size_t k = 0; k < kernel_.size(); ++k) addScaled(out, line + 3 * k, kernel_[k], n);
    ++rows_;
    if (rows_ > radius_) emitRow(rows_ - 1 - radius_);
  }

  // The sum of the squares once every row has been added.
  double total() {
    for (int y = std::max(0, rows_ - radius_); y < rows_; ++y) emitRow(y);
    rows_ = -1;
    return total_;
  }

 private:
  // out[x] += w * in[x] for x < n, in blocks of four that the compiler keeps in
  // vector registers.
  static void addScaled(float* __restrict out, const float* __restrict in, float w, size_t n) {
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
      for (size_t l = 0; l < 4; ++l) out[x + l] += w * in[x + l];
    }
    for (; x < n; ++x) out[x] += w * in[x];
  }

  // Blurs down the rows around output row y and adds its squares.
  void emitRow(int y) {
    float* __restrict column = column_.data();
    const size_t n = column_.size();
    std::fill(column, column + n, 0.0f);
    for (int i = -radius_; i <= radius_; ++i) {
      const int from = std::clamp(y + i, 0, rows_ - 1);
      const float w = kernel_[static_cast<size_t>(i + radius_)];
      addScaled(column, ring_[static_cast<size_t>(from) % ring_.size()].data(), w, n);
    }
    // Partial sums in four lanes, so that the sum of squares vectorises too.
    float lanes[4] = {0, 0, 0, 0};
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
      for (size_t l = 0; l < 4; ++l) lanes[l] += column[x + l] * column[x + l];
    }
    for (; x < n; ++x) lanes[0] += column[x] * column[x];
    total_ += double{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  }

  int width_;
  int radius_ = 0;
  std::vector<float> kernel_;
  std::vector<float> line_;
  std::vector<std::vector<float>> ring_;
  std::vector<float> column_;
  int rows_ = 0;
  double total_ = 0;
};

double psnrFor(double squares, size_t samples) {
  if (squares <= 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / squares);
}

// The lookup table of a palette, kept from one palette to the next: when a
// single colour changed, only the cells it owned are searched again, and every
// other cell compares the moved colour with its nearest one. The result is
// always the table nearestColourTable makes (nearest colour to the cell's
// centre, ties to the lower index).
class TableBuilder {
 public:
  TableBuilder() : table_(65536), owner_(kCells), distance_(kCells) {}

  const std::vector<uint8_t>& tableFor(const Palette& colours) {
    std::vector<size_t> changed;
    if (colours.size() == colours_.size()) {
      for (size_t i = 0; i < colours.size(); ++i) {
        if (!same(colours[i], colours_[i])) changed.push_back(i);
      }
      if (changed.empty()) return table_;
    }
    if (!changed.empty() && changed.size() <= 3) {
      // One colour at a time: after each move the table is exact for the
      // palette as it stands.
      for (size_t i : changed) {
        colours_[i] = colours[i];
        moveColour(static_cast<int32_t>(i));
      }
    } else {
      colours_ = colours;
      // Colour 0 first, then each further colour takes the cells it is strictly
      // nearer to (so ties stay with the lower index).
      std::fill(distance_.begin(), distance_.end(), INT32_MAX);
      for (size_t i = 0; i < colours.size(); ++i) {
        forEachCell(colours[i], [this, i](size_t cell, int32_t d) {
          if (d < distance_[cell]) distance_[cell] = d, owner_[cell] = static_cast<int32_t>(i);
        });
      }
    }
    for (size_t offset = 0; offset < 65536; ++offset) {
      table_[offset] = static_cast<uint8_t>(owner_[2 * offset + 1] << 4 | owner_[2 * offset]);
    }
    return table_;
  }

 private:
  static constexpr size_t kCells = 131072;

  static bool same(const PaletteColour& a, const PaletteColour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  }

  // visit(cell, distance) for every cell, with the squared distance at twice the
  // scale from the cell's centre (8 r + 3, 8 g + 3, 16 b + 7) to colour c.
  template <typename Visit>
  static void forEachCell(const PaletteColour& c, const Visit& visit) {
    int32_t red[64];
    for (int32_t r = 0; r < 64; ++r) red[r] = (8 * r + 3 - 2 * c.r) * (8 * r + 3 - 2 * c.r);
    size_t cell = 0;
    for (int32_t b = 0; b < 32; ++b) {
      const int32_t db = 16 * b + 7 - 2 * c.b;
      for (int32_t g = 0; g < 64; ++g) {
        const int32_t dg = 8 * g + 3 - 2 * c.g;
        const int32_t rest = dg * dg + db * db;
        for (int32_t r = 0; r < 64; ++r, ++cell) visit(cell, rest + red[r]);
      }
    }
  }

  void moveColour(int32_t moved) {
    orphans_.clear();
    forEachCell(colours_[static_cast<size_t>(moved)], [this, moved](size_t cell, int32_t d) {
      const int32_t owner = owner_[cell];
      if (owner == moved) {
        orphans_.push_back(cell);
      } else if (d < distance_[cell] || (d == distance_[cell] && moved < owner)) {
        owner_[cell] = moved;
        distance_[cell] = d;
      }
    });
    // The cells the colour owned before: searched among all colours again.
    for (size_t cell : orphans_) {
      const int32_t r2 = 8 * static_cast<int32_t>(cell & 63) + 3;
      const int32_t g2 = 8 * static_cast<int32_t>((cell >> 6) & 63) + 3;
      const int32_t b2 = 16 * static_cast<int32_t>(cell >> 12) + 7;
      int32_t best = 0, bestDistance = INT32_MAX;
      for (size_t i = 0; i < colours_.size(); ++i) {
        const int32_t dr = r2 - 2 * colours_[i].r, dg = g2 - 2 * colours_[i].g,
                      db = b2 - 2 * colours_[i].b;
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = static_cast<int32_t>(i);
      }
      owner_[cell] = best;
      distance_[cell] = bestDistance;
    }
  }

  std::vector<uint8_t> table_;
  std::vector<int32_t> owner_;
  std::vector<int32_t> distance_;
  std::vector<size_t> orphans_;
  Palette colours_;
};

// The blurred squared error of a drawing of the picture: drawRow(y, row) draws
// screen row y of the picture's colour indices and returns its palette indices,
// which the screen shows as shown[index].
template <typename DrawRow>
double drawingError(const Picture& picture, const float (&shown)[16][3], double sigma,
                    const DrawRow& drawRow) {
  const int w = picture.width, h = picture.height;
  BlurredSquares blurred(w, sigma);
  std::vector<float> difference(3 * static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = picture.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    const uint8_t* drawn = drawRow(y, row);
    for (int x = 0; x < w; ++x) {
      const float* got = shown[drawn[x] & 15];
      const uint8_t* meant = picture.colourTable + 3 * row[x];
      for (int k = 0; k < 3; ++k) difference[static_cast<size_t>(3 * x + k)] = got[k] - meant[k];
    }
    blurred.addRow(difference.data());
  }
  return blurred.total();
}

// The colours the screen shows for the 16 palette entries.
void shownColours(const PaletteColour* palette, Adapter adapter, float (&shown)[16][3]) {
  for (int i = 0; i < 16; ++i) {
    const PaletteColour c = shownColour(palette[i], adapter);
    shown[i][0] = c.r, shown[i][1] = c.g, shown[i][2] = c.b;
  }
}

// What both judges share: the picture, the adapter, and the count of drawings.
class Judge {
 public:
  Judge(const Picture& picture, Adapter adapter) : picture_(picture), adapter_(adapter) {}
  double psnr(double error) const {
    return psnrFor(error, 3 * static_cast<size_t>(picture_.width) * picture_.height);
  }
  int evaluations() const { return evaluations_; }

 protected:
  const Picture& picture_;
  Adapter adapter_;
  int evaluations_ = 0;
};

// Draws the picture with the viewer's error diffusion through a palette's
// lookup table, and measures the blurred error of what the screen shows.
class DiffusionJudge : public Judge {
 public:
  DiffusionJudge(const Picture& picture, Adapter adapter, double sigma)
      : Judge(picture, adapter), sigma_(sigma) {}

  // The blurred squared error of the picture drawn with this palette.
  double error(const Palette& stored) {
    ++evaluations_;
    const std::vector<uint8_t>& table = tables_.tableFor(stored);
    PaletteColour full[16];
    for (int i = 0; i < 16; ++i) {
      full[i] = static_cast<size_t>(i) < stored.size() ? stored[static_cast<size_t>(i)]
                                                       : palette::kDefaultPalette[i];
    }
    float shown[16][3];
    shownColours(full, adapter_, shown);
    const int w = picture_.width, h = picture_.height;
    render::setDiffuseSourcesForTests({table.data(), full, picture_.colourTable,
                                       static_cast<int16_t>(w), static_cast<int16_t>(h)});
    render::resetRenderer();
    const double total = drawingError(picture_, shown, sigma_, [w](int, const uint8_t* row) {
      render::renderRowDiffused(row, static_cast<uint16_t>(w));
      return render::indexRow();
    });
    render::clearDiffuseSourcesForTests();
    return total;
  }

 private:
  double sigma_;
  TableBuilder tables_;
};

// How much drawing a fit may do: this many drawings of a 640 x 480 picture
// (about 15 ms each), and at most so many refinement steps for small pictures.
constexpr double kDrawingBudget = 25;
constexpr int kMostRefinements = 300;
// Refinement steps of a uniform palette (each builds and loads a hierarchy).
constexpr int kUniformRefinements = 40;

struct Candidate {
  Palette colours;
  double error = 1e300;
  std::string name;
};

// Keeps the better of best and the palette measured now.
void consider(DiffusionJudge& judge, const Palette& colours, const std::string& name,
              Candidate* best) {
  if (colours.empty() || colours.size() > 16) return;
  const double e = judge.error(colours);
  if (e < best->error) *best = Candidate{colours, e, name};
}

// Moves single colours (from first on) by a step along one channel or along the
// grey axis while that lowers the judge's error, with steps halving from 16 down
// to the adapter's resolution, until budget palettes have been tried. With
// greyOnly a colour moves along the grey axis alone, so greys stay grey.
template <typename Judge>
void refine(Judge& judge, Adapter adapter, size_t first, bool greyOnly, int budget,
            Candidate* best) {
  const int smallest = adapter == Adapter::vga ? 4 : 85;
  for (int step = adapter == Adapter::vga ? 16 : 85; step >= smallest; step /= 2) {
    bool improved = true;
    while (improved) {
      improved = false;
      for (size_t i = first; i < best->colours.size(); ++i) {
        for (int move = greyOnly ? 6 : 0; move < 8; ++move) {
          Palette trial = best->colours;
          std::array<double, 3> c = {double(trial[i].r), double(trial[i].g), double(trial[i].b)};
          const int by = move % 2 == 0 ? step : -step;
          for (size_t k = 0; k < 3; ++k) {
            if (move >= 6 || static_cast<size_t>(move / 2) == k) c[k] += by;
          }
          trial[i] = snap(c, adapter);
          if (withoutRepeats(trial).size() != trial.size()) continue;  // no change, or a repeat
          if (budget-- <= 0) return;
          const double e = judge.error(trial);
          if (e < best->error) {
            best->colours = trial;
            best->error = e;
            if (best->name.find("refined") == std::string::npos) best->name += ", refined";
            improved = true;
          }
        }
      }
    }
  }
}

// True when every colour of the picture is a grey.
bool allGrey(const std::vector<Point>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const Point& p) { return p.at[0] == p.at[1] && p.at[1] == p.at[2]; });
}

}  // namespace

std::vector<std::array<int16_t, 3>> pictureColours(const Picture& picture) {
  const std::vector<uint32_t> counts = picture.counts();
  std::vector<std::array<int16_t, 3>> out;
  for (int i = 0; i < 256; ++i) {
    if (counts[static_cast<size_t>(i)] == 0) continue;
    const uint8_t* c = picture.colourTable + 3 * i;
    out.push_back({c[0], c[1], c[2]});
  }
  return out;
}

int screenWidthFor(Adapter) {
  return 640;
}
int screenHeightFor(Adapter adapter) {
  return adapter == Adapter::ega ? 350 : 480;
}

PaletteColour shownColour(const PaletteColour& stored, Adapter adapter) {
  if (adapter == Adapter::vga) {
    return PaletteColour{vgaShown(stored.r), vgaShown(stored.g), vgaShown(stored.b)};
  }
  auto level = [](int16_t c) { return static_cast<int16_t>(85 * std::min(3, egaLevel(c))); };
  return PaletteColour{level(stored.r), level(stored.g), level(stored.b)};
}

Palette fitDiffusionPalette(const Picture& picture, Adapter adapter, FitReport* report) {
  const std::vector<Point> points = weightedColours(picture);
  DiffusionJudge judge(picture, adapter, 1.0);
  Candidate best;
  const Palette defaults(palette::kDefaultPalette, palette::kDefaultPalette + 16);
  const double defaultError = judge.error(defaults);
  // A grey picture gets greys: the default palette (not all grey) only takes
  // part for pictures with colour, and grey colours move along the grey axis.
  const bool grey = allGrey(points);
  if (!grey) best = Candidate{defaults, defaultError, "default palette"};

  if (points.size() <= 16 && adapter == Adapter::vga) {
    // Every colour of the picture fits: the palette is the picture's colours, and
    // the diffusion meets no error at all.
    Palette exact;
    for (const Point& p : points) {
      exact.push_back(PaletteColour{static_cast<int16_t>(p.at[0]), static_cast<int16_t>(p.at[1]),
                                    static_cast<int16_t>(p.at[2])});
    }
    consider(judge, exact, "the picture's own colours", &best);
  } else {
    const std::array<double, 3> mean = weightedMean(points);
    const Centres base = kMeans(points, medianCut(points, 16), 0, 30);
    for (double factor : {1.0, 1.1, 1.2, 1.3, 1.45, 1.6}) {
      consider(judge, snapped(pushedOutward(base, mean, factor), adapter),
               "clusters pushed out x" + std::to_string(factor).substr(0, 4), &best);
    }
    // Fewer clusters, and the picture's extreme colours besides.
    for (size_t extremes : {4u, 6u, 8u}) {
      Centres hull = extremeColours(points, mean, extremes);
      Centres with = hull;
      const Centres inner = kMeans(points, medianCut(points, 16 - hull.size()), 0, 30);
      with.insert(with.end(), inner.begin(), inner.end());
      with = kMeans(points, with, hull.size(), 30);
      for (double factor : {1.0, 1.2}) {
        Centres pushed = pushedOutward(with, mean, factor);
        std::copy(hull.begin(), hull.end(), pushed.begin());
        consider(judge, snapped(pushed, adapter),
                 std::to_string(extremes) + " extremes + clusters x" +
                     std::to_string(factor).substr(0, 3),
                 &best);
      }
    }
    if (adapter == Adapter::ega) {
      // Snapped to the EGA's colours, 16 clusters fall on fewer colours: more
      // clusters fill the palette.
      for (size_t clusters : {24u, 32u, 48u, 64u}) {
        const Centres more = kMeans(points, medianCut(points, clusters), 0, 30);
        for (double factor : {1.0, 1.25}) {
          const Palette p = snapped(pushedOutward(more, mean, factor), adapter);
          if (p.size() <= 16) {
            consider(judge, p,
                     std::to_string(clusters) + " clusters x" + std::to_string(factor).substr(0, 4),
                     &best);
          }
        }
      }
    }
    // The refinement gets what is left of a budget of about 25 drawings of a
    // 640 x 480 picture, so that small pictures are refined much further.
    const double pixels = static_cast<double>(picture.width) * picture.height;
    const int budget = static_cast<int>(kDrawingBudget * 640 * 480 / pixels) - judge.evaluations();
    refine(judge, adapter, 0, grey, std::min(budget, kMostRefinements), &best);
  }
  if (report != nullptr) {
    report->fittedPsnr = judge.psnr(best.error);
    report->defaultPsnr = judge.psnr(defaultError);
    report->candidates = judge.evaluations();
    report->chosen = best.name;
    report->defaultChosen = best.name == "default palette";
  }
  return best.colours;
}

namespace {

// Draws the picture with the viewer's ordered dither over the simplices of a
// uniform palette and measures the blurred error of what the screen shows.
class UniformJudge : public Judge {
 public:
  UniformJudge(const Picture& picture, Adapter adapter) : Judge(picture, adapter) {
    const std::vector<uint32_t> counts = picture.counts();
    for (int i = 0; i < 256; ++i) {
      if (counts[static_cast<size_t>(i)] != 0) used_.push_back(static_cast<int16_t>(i));
    }
    colours_ = pictureColours(picture);
  }

  // The blurred squared error, or infinity when the colours make no uniform file.
  double error(const Palette& colours) {
    ++evaluations_;
    std::vector<uint8_t> bytes;
    std::vector<palette::SimplexRecord> records;
    std::string why, messages;
    if (!uniformFileBytes(colours, /*refineOrders=*/true, &bytes, &records, &why, &colours_) ||
        loadBytesWithViewer(bytes, /*uniform=*/true, &messages) != 0) {
      palette::resetPalette();
      return HUGE_VAL;
    }
    render::clearDitherEntries();
    for (int16_t i : used_) render::computeDitherEntryAtLevel(i, picture_.colourTable + 3 * i, 0);
    float shown[16][3];
    shownColours(palette::paletteColours(), adapter_, shown);
    std::vector<uint8_t> drawn(static_cast<size_t>(picture_.width));
    const double total = drawingError(picture_, shown, 1.0, [&drawn](int y, const uint8_t* row) {
      for (size_t x = 0; x < drawn.size(); ++x) {
        drawn[x] = render::orderedPick(static_cast<int16_t>(x), static_cast<int16_t>(y), row[x]);
      }
      return drawn.data();
    });
    render::clearDitherEntries();
    palette::resetPalette();
    return total;
  }

 private:
  std::vector<int16_t> used_;
  std::vector<std::array<int16_t, 3>> colours_;
};

// The colours a uniform palette keeps whatever the picture: the eight corners of
// the cube and the middle grey.
Palette uniformFixedColours(int16_t grey) {
  Palette fixed;
  for (int corner = 0; corner < 8; ++corner) {
    fixed.push_back(PaletteColour{static_cast<int16_t>(corner & 4 ? 255 : 0),
                                  static_cast<int16_t>(corner & 2 ? 255 : 0),
                                  static_cast<int16_t>(corner & 1 ? 255 : 0)});
  }
  fixed.push_back(PaletteColour{grey, grey, grey});
  return fixed;
}

}  // namespace

bool fitUniformPalette(const Picture& picture, Adapter adapter, Palette* colours, FitReport* report,
                       std::string* error) {
  const std::vector<Point> points = weightedColours(picture);
  UniformJudge judge(picture, adapter);
  const Palette defaults(palette::kDefaultPalette, palette::kDefaultPalette + 16);
  Candidate best{defaults, judge.error(defaults), "default palette"};
  const double defaultError = best.error;

  for (int16_t grey : {int16_t{128}, int16_t{127}}) {
    const Palette fixed = uniformFixedColours(grey);
    Centres start;
    for (const PaletteColour& c : fixed) start.push_back({double(c.r), double(c.g), double(c.b)});
    const size_t free = 16 - fixed.size();
    for (size_t boxes : {free, 2 * free}) {
      // The heaviest boxes of a median cut start the free colours.
      Centres init = start;
      Centres cut = medianCut(points, boxes);
      cut.resize(std::min(cut.size(), free));
      init.insert(init.end(), cut.begin(), cut.end());
      const Centres fitted = kMeans(points, init, fixed.size(), 30);
      Palette trial = fixed;
      for (size_t i = fixed.size(); i < fitted.size(); ++i) {
        const PaletteColour c = snap(fitted[i], adapter);
        const bool known = std::any_of(trial.begin(), trial.end(), [&c](const PaletteColour& o) {
          return o.r == c.r && o.g == c.g && o.b == c.b;
        });
        if (!known) trial.push_back(c);
      }
      const double e = judge.error(trial);
      if (e < best.error) {
        best =
            Candidate{trial, e, "clusters around the fixed colours, grey " + std::to_string(grey)};
      }
    }
  }
  if (best.error == HUGE_VAL) {
    *error = "no palette made a hierarchy of simplices";
    return false;
  }
  // The free colours only are refined.
  refine(judge, adapter, uniformFixedColours(128).size(), allGrey(points), kUniformRefinements,
         &best);
  *colours = best.colours;
  if (report != nullptr) {
    report->defaultChosen = best.name == "default palette";
    report->fittedPsnr = judge.psnr(best.error);
    report->defaultPsnr = judge.psnr(defaultError);
    report->candidates = judge.evaluations();
    report->chosen = best.name;
  }
  return true;
}

double blurredPsnr(const uint8_t* a, const uint8_t* b, int width, int height, double sigma) {
  BlurredSquares blurred(width, sigma);
  std::vector<float> difference(3 * static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    const size_t first = 3 * static_cast<size_t>(y) * static_cast<size_t>(width);
    for (size_t i = 0; i < difference.size(); ++i) {
      difference[i] = static_cast<float>(int{a[first + i]} - int{b[first + i]});
    }
    blurred.addRow(difference.data());
  }
  return psnrFor(blurred.total(), 3 * static_cast<size_t>(width) * static_cast<size_t>(height));
}

}  // namespace ravo::mkmorva

// render/weights.cpp — from a colour's simplex coordinates to its dither entry.
#include "render/weights.h"

#include <cstring>
#include <utility>

#include "common/options.h"
#include "common/width.h"
#include "palette/loader.h"
#include "render/simplex.h"

namespace ravo::render {
namespace {

// ditherEntries: one per GIF colour index; all zero until computed.
DitherEntry entries[256];
// cornerPicks: for each entry, the palette index it shows at each matrix value
// 0..255, kept in step with the entry. picksUsed is set once any entry has been
// made (each goes through setDitherEntry), so that clearing entries never set
// leaves the pages of both tables untouched.
uint8_t picks[256 * 256];
bool picksUsed;

// Corner k shows at the matrix values t from T(k-1) up to T(k) - 1: the corner
// is the number of T0, T1, T2 at or below t. That number only grows with t, so
// the 256 values fall into four runs, ending where the sorted thresholds lie.
void makePicks(uint8_t colour, const DitherEntry& entry) {
  uint16_t bound[3];
  for (int k = 0; k < 3; ++k) bound[k] = entry.threshold[k] < 256 ? entry.threshold[k] : 256;
  if (bound[0] > bound[1]) std::swap(bound[0], bound[1]);
  if (bound[1] > bound[2]) std::swap(bound[1], bound[2]);
  if (bound[0] > bound[1]) std::swap(bound[0], bound[1]);
  uint8_t* row = picks + 256 * uint32_t{colour};
  uint16_t from = 0;
  for (int k = 0; k < 3; ++k) {
    std::memset(row + from, entry.index[k], bound[k] - from);
    from = bound[k];
  }
  std::memset(row + from, entry.index[3], 256u - from);
  picksUsed = true;
}

// Insertion sort of the four corners; any correct sort gives the same pixels.
void sortByLuminance(WeightedCorner items[4], const int16_t* luminance) {
  for (int i = 1; i < 4; ++i) {
    const WeightedCorner item = items[i];
    int j = i;
    while (j > 0 && compareByLuminance(item, items[j - 1], luminance) < 0) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = item;
  }
}

}  // namespace

int compareByLuminance(const WeightedCorner& a, const WeightedCorner& b, const int16_t* luminance) {
  const int16_t la = luminance[a.index & 15];
  const int16_t lb = luminance[b.index & 15];
  if (la < lb) return -1;
  if (la > lb) return 1;
  return a.index < b.index ? -1 : 1;
}

DitherEntry makeDitherEntry(const uint8_t cornerIndex[4], const int16_t weights[4], int16_t level,
                            const int16_t* luminance) {
  // The whole is q units of 2^level / 256; a weight in 1/1024 rounds to units
  // with halves up.
  if (level < 0) level = 0;
  if (level > 4) level = 4;
  const int16_t q = s16(256 >> level);
  WeightedCorner items[4];
  for (int k = 0; k < 4; ++k) {
    items[k] =
        WeightedCorner{cornerIndex[k], s16(shiftRightFloor(weights[k] + (2 << level), level + 2))};
  }
  sortByLuminance(items, luminance);

  int16_t sum = 0;
  for (const WeightedCorner& item : items) sum = s16(sum + item.weight);
  if (sum > q) {
    // The smallest non-zero weight gives up one unit, even when the sum is two
    // over: the last threshold then ends above 256.
    int smallest = -1;
    for (int k = 0; k < 4; ++k) {
      if (items[k].weight != 0 && (smallest < 0 || items[k].weight < items[smallest].weight)) {
        smallest = k;
      }
    }
    if (smallest >= 0) items[smallest].weight = s16(items[smallest].weight - 1);
  } else if (sum < q) {
    int largest = 0;
    for (int k = 1; k < 4; ++k) {
      if (items[k].weight > items[largest].weight) largest = k;
    }
    items[largest].weight = s16(items[largest].weight + (q - sum));
  }

  DitherEntry entry{};
  uint16_t total = 0;
  for (int k = 0; k < 4; ++k) {
    total = u16(total + (items[k].weight << level));
    entry.index[k] = items[k].index;
    entry.threshold[k] = total;
  }
  return entry;
}

namespace {

// The entry of colour rgb at the given level; all zero without a simplex.
DitherEntry ditherEntryOf(const uint8_t* rgb, int16_t level) {
  const int16_t colour[3] = {rgb[0], rgb[1], rgb[2]};
  const int16_t r = locateSimplex(colour);
  if (r == 0) return DitherEntry{};
  SimplexCoordinates coordinates{};
  if (!simplexCoordinates(r, colour, coordinates)) return DitherEntry{};
  int16_t weights[4];
  simplexWeights(coordinates, weights);
  return makeDitherEntry(palette::simplexRecord(r)->cornerIndex, weights, level,
                         palette::paletteLuminance());
}

}  // namespace

void computeDitherEntryAtLevel(int16_t colourIndex, const uint8_t* rgb, int16_t level) {
  setDitherEntry(colourIndex, ditherEntryOf(rgb, level));
}

void computeDitherEntry(int16_t colourIndex, const uint8_t* rgb) {
  computeDitherEntryAtLevel(colourIndex, rgb, viewerOptions().quantLevel);
}

const DitherEntry& ditherEntry(int16_t colourIndex) {
  return entries[lowByte(colourIndex)];
}

const DitherEntry* ditherEntries() {
  return entries;
}

void setDitherEntry(int16_t colourIndex, const DitherEntry& entry) {
  entries[lowByte(colourIndex)] = entry;
  makePicks(lowByte(colourIndex), entry);
}

const uint8_t* cornerPicks(int16_t colourIndex) {
  return picks + 256 * uint32_t{lowByte(colourIndex)};
}

const uint8_t* allCornerPicks() {
  return picks;
}

void clearDitherEntries() {
  if (!picksUsed) return;  // all zero already
  for (DitherEntry& entry : entries) entry = DitherEntry{};
  // The all-zero entry shows palette index 0 everywhere.
  std::memset(picks, 0, sizeof picks);
  picksUsed = false;
}

}  // namespace ravo::render

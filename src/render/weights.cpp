// render/weights.cpp — from a colour's simplex coordinates to its dither entry.
#include "render/weights.h"

#include "common/options.h"
#include "common/width.h"
#include "palette/loader.h"
#include "render/simplex.h"

namespace ravo::render {
namespace {

// ditherEntries: one per GIF colour index; all zero until computed.
DitherEntry entries[256];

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

void computeDitherEntryAtLevel(int16_t colourIndex, const uint8_t* rgb, int16_t level) {
  DitherEntry& entry = entries[lowByte(colourIndex)];
  entry = DitherEntry{};
  const int16_t colour[3] = {rgb[0], rgb[1], rgb[2]};
  const int16_t r = locateSimplex(colour);
  if (r == 0) return;
  SimplexCoordinates coordinates{};
  if (!simplexCoordinates(r, colour, coordinates)) return;
  int16_t weights[4];
  simplexWeights(coordinates, weights);
  entry = makeDitherEntry(palette::simplexRecord(r)->cornerIndex, weights, level,
                          palette::paletteLuminance());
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
}

void clearDitherEntries() {
  for (DitherEntry& entry : entries) entry = DitherEntry{};
}

}  // namespace ravo::render

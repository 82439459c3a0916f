// render/diffuse.cpp — serpentine Floyd–Steinberg error diffusion in RGB.
#include "render/diffuse.h"

#include <cstddef>

#include "common/width.h"
#include "display/mode.h"
#include "display/planar.h"
#include "gif/header.h"
#include "palette/loader.h"
#include "platform/processor.h"

namespace ravo::render {
namespace {

// Two error rows; cell 0 of each array is the edge cell of column -1, so column x
// lives in cell x + 1. Column n (n <= 800) lies well inside the 820 cells.
ErrorCell errorRows[2][kErrorRowCells + 1];
int16_t drawRow;  // currentRow: the screen row the next drawn row goes to
uint8_t indices[kMaxScreenColumns];

DiffuseSources overrides;

const uint8_t* lookupTable() {
  return overrides.lookupTable ? overrides.lookupTable : palette::colourLookupTable();
}
const palette::PaletteColour* colours() {
  return overrides.colours ? overrides.colours : palette::paletteColours();
}
const uint8_t* colourTable() {
  return overrides.colourTable ? overrides.colourTable : gif::globalColourTable();
}
int16_t screenWidth() {
  return overrides.screenWidth > 0 ? overrides.screenWidth : display::videoMode().screenWidth;
}
int16_t screenHeight() {
  return overrides.screenWidth > 0 ? overrides.screenHeight : display::videoMode().screenHeight;
}

// Offset of the byte holding the cell of (r, g, b); the cell is its high nibble
// when bit 2 of R is set (cellIn: a shift by 4 or by 0, without a branch).
inline uint16_t cellOffset(int16_t r, int16_t g, int16_t b) {
  return u16(((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3));
}
inline uint8_t cellIn(uint8_t byte, int16_t r) {
  return lowByte((byte >> (r & 4)) & 0x0F);
}

// The shares of error e (arithmetic shifts: e x weight / 16 rounded to nearest,
// halves up); the share for the pixel drawn next is what the three others leave.
constexpr int32_t shareBelow(int32_t e) {
  return shiftRightFloor(5 * e + 8, 4);
}
constexpr int32_t shareAhead(int32_t e) {
  return shiftRightFloor(e + 8, 4);
}
constexpr int32_t shareBehind(int32_t e) {
  return shiftRightFloor(3 * e + 8, 4);
}
constexpr int32_t shareNext(int32_t e) {
  return e - shareBelow(e) - shareAhead(e) - shareBehind(e);
}

// The four shares of one component's error; d is the scan direction (+1 or -1)
// measured in accumulators (one cell = 3 accumulators).
inline void spreadError(int16_t* current, int16_t* below, int16_t error, int d) {
  below[0] = s16(below[0] + shareBelow(error));
  below[d] = s16(below[d] + shareAhead(error));
  below[-d] = s16(below[-d] + shareBehind(error));
  current[d] = s16(current[d] + shareNext(error));
}

// --- One row ------------------------------------------------------------------
//
// Drawing a row is one long chain: each pixel's remainder is part of the next
// pixel's desired colour, whose table cell gives its palette colour, whose error
// gives the next remainder. Everything else overlaps with that chain, so the
// chain is kept to three table reads with few steps between them:
//
//   remainder -> each component's entry for its sum (offset part, desired
//   value) -> lookup-table byte -> its nibble, the palette colour -> each
//   component's remainder for (desired value, palette colour).
//
// Accumulators and GIF colours are added before the chain reaches them; the
// errors are kept per pixel and spread to the next row once the row is drawn.

// The remainder a pixel passes on lies within -111..111: the 7/16 share of an
// error of at most 255 either way, palette components lying within 0..255. An
// accumulator outside -367..366 gives desired value 0 or 255 whatever the GIF
// colour and the remainder, so the row reads its accumulators held within that
// band, and the sums of accumulator, GIF colour and remainder stay within
// -478..732. (Adding in 16 bits, an accumulator above 32401 or below -32657
// would wrap on the way; the rows never hold such values: a drawn row leaves at
// most 144 either way in each cell of the next.)
constexpr int kMaxRemainder = 111;
constexpr int kHeldLow = -(255 + kMaxRemainder + 1);
constexpr int kHeldHigh = 255 + kMaxRemainder;
constexpr int kSumOffset = kMaxRemainder - kHeldLow;  // sum kHeldLow - 111 is entry 0
constexpr int kSumEntries = kHeldHigh + 255 + kMaxRemainder + kSumOffset + 1;

constexpr int kErrorRowEntries = 3 * (kMaxScreenColumns + 4);
const uint8_t kNoTable[65536] = {};  // every cell palette colour 0, when no table is loaded

// The lookup table's byte offset of a colour is (B >> 3, 5 bits)(G >> 2, 6
// bits)(R >> 3, 5 bits), and bit 2 of R picks the nibble. One 64-byte cache line
// of it holds every R but only 8 G and 4 B values apart, so that error
// diffusion, whose desired colours wander by tens in every component, reads
// many lines of it. Large pictures are drawn through a copy laid out in boxes
// (blocked cells): bit 0 of R >> 3, bits 0-2 of G >> 2 and bits 0-1 of B >> 3
// form the offset's low 6 bits, the rest of R, G and B its high 10 (bits 6-9,
// 10-12 and 13-15), so that a line holds a box 16 R x 32 G x 32 B wide.
enum class CellLayout { linear, blocked };

constexpr int32_t linearPart(int c, int32_t value) {
  return c == 0 ? value >> 3 : c == 1 ? (value & 0xFC) << 3 : (value & 0xF8) << 8;
}
constexpr int32_t blockedPart(int c, int32_t value) {
  if (c == 0) return ((value >> 3) & 1) | ((value >> 4) << 6);          // R >> 3: bit 0, bits 1-4
  if (c == 1) return (((value >> 2) & 7) << 1) | ((value >> 5) << 10);  // G >> 2: bits 0-2, 3-5
  return (((value >> 3) & 3) << 4) | ((value >> 5) << 13);              // B >> 3: bits 0-1, 2-4
}

// One component's sum: its part of the lookup-table offset of the clamped sum
// (linearPart or blockedPart; the parts occupy separate bits, so they add up to
// the offset) and the clamped sum itself, the desired value.
struct SumEntry {
  uint16_t offsetPart;
  uint16_t desired;
};

constexpr int32_t clampComponent(int32_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

// [c][sum + kSumOffset] for component c.
struct SumTables {
  SumEntry entry[3][kSumEntries];
};
constexpr SumTables makeSumTables(CellLayout layout) {
  SumTables t{};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < kSumEntries; ++i) {
      const int32_t value = clampComponent(i - kSumOffset);
      const int32_t part =
          layout == CellLayout::blocked ? blockedPart(c, value) : linearPart(c, value);
      t.entry[c][i] = SumEntry{u16(part), u16(value)};
    }
  }
  return t;
}
constexpr SumTables kLinearSums = makeSumTables(CellLayout::linear);
constexpr SumTables kBlockedSums = makeSumTables(CellLayout::blocked);

// The blocked copy of the lookup table, made once a picture has drawn
// kBlockedAfterPixels pixels (making it costs about as much as diffusing 3,000
// pixels, so small pictures keep the table as it is), for the table it was made
// from; reset with every picture.
constexpr int32_t kBlockedAfterPixels = 32768;
uint8_t blockedCells[65536];
const uint8_t* blockedFrom = nullptr;
int32_t pixelsSinceReset = 0;

// Moves the table's bytes to their blocked offsets two at a time: bit 0 of
// R >> 3 stays bit 0, so each pair of bytes stays together.
void makeBlockedCells(const uint8_t* table) {
  for (int32_t b = 0; b < 32; ++b) {
    for (int32_t g = 0; g < 64; ++g) {
      const int32_t to = ((g & 7) << 1) | ((b & 3) << 4) | ((g >> 3) << 10) | ((b >> 2) << 13);
      const uint8_t* from = table + (b << 11) + (g << 5);
      for (int32_t r = 0; r < 16; ++r) {  // R >> 3 bits 1-4
        blockedCells[to + (r << 6)] = from[2 * r];
        blockedCells[to + (r << 6) + 1] = from[2 * r + 1];
      }
    }
  }
}

// The cells and sum tables that a row of n pixels is drawn with.
struct Cells {
  const uint8_t* table;
  const SumTables* sums;
};
Cells cellsForRow(const uint8_t* table, int32_t n) {
  if (pixelsSinceReset < kBlockedAfterPixels) pixelsSinceReset += n;
  if (blockedFrom != table && pixelsSinceReset >= kBlockedAfterPixels) {
    makeBlockedCells(table);
    blockedFrom = table;
  }
  if (blockedFrom == table) return Cells{blockedCells, &kBlockedSums};
  return Cells{table, &kLinearSums};
}

// Everything else the row loop reads and writes besides the rows, in one place,
// so that one register reaches all of it (the sum tables stay constant, in
// pages that only the colours drawn touch).
struct RowState {
  // What depends on the palette, made again when the palette changes.
  palette::PaletteColour taken[16];  // the palette the tables were made for
  bool made;
  int16_t chosen[16][4];  // palette colour p's R, G, B, held within 0..255
  // The remainder that desired value v of component c passes on when palette
  // colour p is drawn: [c][256 p + v]. By palette colour first: a stretch of
  // a picture draws few palette colours and desired values near each other,
  // which then lie in few cache lines.
  int8_t remainder[3][16 * 256];
  // The row's accumulators held within kHeldLow..kHeldHigh, 3 per column.
  int16_t held[3 * kMaxScreenColumns];
  // The errors of the row being drawn, in the layout of an error row shifted by
  // two cells (entry 3 (x + 2) + c belongs to column x, component c). The two
  // cells at each end stay zero, so that every cell of the next row from -1 to
  // n can take the shares of its three neighbours above.
  int16_t errors[kErrorRowEntries];
};

RowState state;

// shareNext of every error -255..255, by error + 255.
struct NextShares {
  int8_t ofError[511];
};
constexpr NextShares makeNextShares() {
  NextShares t{};
  for (int32_t e = -255; e <= 255; ++e) t.ofError[e + 255] = s8(shareNext(e));
  return t;
}
constexpr NextShares kNextShares = makeNextShares();

bool samePalette(const palette::PaletteColour* a, const palette::PaletteColour* b) {
  for (int p = 0; p < 16; ++p) {
    if (a[p].r != b[p].r || a[p].g != b[p].g || a[p].b != b[p].b) return false;
  }
  return true;
}

// Palette components lie within 0..255 (the palette file holds them as bytes);
// they are held there, so that no error can leave the tables.
void takePalette(const palette::PaletteColour* pal) {
  RowState& st = state;
  if (st.made && samePalette(st.taken, pal)) return;
  for (int p = 0; p < 16; ++p) {
    st.taken[p] = pal[p];
    st.chosen[p][0] = clampByte(pal[p].r);
    st.chosen[p][1] = clampByte(pal[p].g);
    st.chosen[p][2] = clampByte(pal[p].b);
    st.chosen[p][3] = 0;
    for (int c = 0; c < 3; ++c) {
      const int8_t* nextOf = kNextShares.ofError + 255 - st.chosen[p][c];  // by desired value
      for (int v = 0; v < 256; ++v) {
        st.remainder[c][256 * p + v] = nextOf[v];
      }
    }
  }
  st.made = true;
}

// p itself, as a value the compiler takes as it stands: the address is formed
// before the remainder arrives, and the remainder is added by the read itself
// instead of by additions that the compiler would otherwise move onto the chain.
template <typename T>
inline T* settled(T* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
  asm("" : "+r"(p));
#endif
  return p;
}

// The accumulators of the cells from first on as one array of 3 values per
// cell, for the loops that treat every component alike.
static_assert(sizeof(ErrorCell) == 3 * sizeof(int16_t), "cells are three packed accumulators");
int16_t* accumulators(ErrorCell* row, int32_t first) {
  return &row[first].c[0];
}

// The share weight x e / 16 of an error e within -255..255, in 16-bit
// arithmetic: weight x e + 8 stays far inside 16 bits, so the share is that of
// shareBelow, shareAhead or shareBehind, and the row's shares are added 8 or 16
// at a time.
inline int16_t errorShare16(int16_t e, int16_t weight) {
  return s16(s16(weight * e + 8) >> 4);
}

// Where a row's desired colours come from: a row of GIF colour indices through
// the colour table, or one colour per column (the test patterns).
struct GifColours {
  const uint8_t* row;
  const uint8_t* colourTable;
  const uint8_t* at(int32_t x) const { return colourTable + 3 * std::size_t{row[x]}; }
};
struct ColumnColours {
  const uint8_t* rgb;  // R, G, B of column x at 3 x
  const uint8_t* at(int32_t x) const { return rgb + 3 * std::size_t(x); }
};

// The pixels of one row in scan direction D (+1 left to right, -1 right to
// left): their palette indices and errors, and the last remainder into the edge
// cell. The remainder that each pixel passes to the next one in the row is
// carried in registers instead of going through its accumulator. Kept out of
// line, so that the loop has the registers to itself.
template <int D, typename Colours>
[[gnu::noinline]] void diffusePixels(ErrorCell* cur, Colours colours, int32_t n,
                                     const uint8_t* table, const SumTables& kSums) {
  RowState& st = state;
  // The remainders for the pixel drawn next. Sums and remainders index tables:
  // 64 bits wide, so that no widening stands between a remainder read and the
  // next pixel's table reads.
  int64_t carryR = 0, carryG = 0, carryB = 0;
  const int32_t end = D > 0 ? n : -1;
  int32_t x = D > 0 ? 0 : n - 1;
  for (; x != end; x += D) {
    const uint8_t* rgb = colours.at(x);
    const int16_t* held = st.held + 3 * x;
    // Before the chain: the entries of accumulator plus GIF colour, to be read
    // at the remainder.
    const SumEntry* atR = settled(kSums.entry[0] + (int64_t{held[0]} + rgb[0] + kSumOffset));
    const SumEntry* atG = settled(kSums.entry[1] + (int64_t{held[1]} + rgb[1] + kSumOffset));
    const SumEntry* atB = settled(kSums.entry[2] + (int64_t{held[2]} + rgb[2] + kSumOffset));
    const SumEntry r = atR[carryR], g = atG[carryG], b = atB[carryB];
    // The table byte; its high nibble when bit 2 of R is set, taken as 256 x
    // the palette colour, the remainders' row (the shift is known before the
    // byte arrives: 4 for the high nibble, 8 for the low one).
    const uint8_t* cells = settled(table + b.offsetPart);
    const uint32_t cell = cells[uint32_t{r.offsetPart} + g.offsetPart];
    const uint32_t p256 = (cell << (8 - (r.desired & 4u))) & 0xF00;
    carryR = settled(st.remainder[0] + r.desired)[p256];
    carryG = settled(st.remainder[1] + g.desired)[p256];
    carryB = settled(st.remainder[2] + b.desired)[p256];
    const uint32_t p = p256 >> 8;
    indices[x] = lowByte(p);
    // Off the chain: the errors (desired value minus palette colour), for the
    // next row. Worked out here rather than read from a table, so that the
    // tables on the chain keep the first-level cache to themselves.
    int16_t* errors = st.errors + 3 * (x + 2);
    const int16_t* chosen = st.chosen[p];
    errors[0] = s16(r.desired - chosen[0]);
    errors[1] = s16(g.desired - chosen[1]);
    errors[2] = s16(b.desired - chosen[2]);
  }
  // x is now one past the last pixel: the edge cell of this row.
  cur[x].c[0] = s16(cur[x].c[0] + carryR);
  cur[x].c[1] = s16(cur[x].c[1] + carryG);
  cur[x].c[2] = s16(cur[x].c[2] + carryB);
}

// The accumulators held within kHeldLow..kHeldHigh.
[[gnu::always_inline]] inline void holdAccumulatorsIn(const int16_t* accumulator, int16_t* held,
                                                      int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int16_t a = accumulator[i];
    held[i] = a < kHeldLow ? int16_t{kHeldLow} : a > kHeldHigh ? int16_t{kHeldHigh} : a;
  }
}

// Each accumulator below takes the shares of the errors above it, above behind
// it and above ahead of it.
[[gnu::always_inline]] inline void spreadBelowIn(int16_t* below, const int16_t* above,
                                                 const int16_t* aboveBehind,
                                                 const int16_t* aboveAhead, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    below[i] = s16(below[i] + errorShare16(above[i], 5) + errorShare16(aboveBehind[i], 1) +
                   errorShare16(aboveAhead[i], 3));
  }
}

// The two loops over a whole row, built for the default instruction set and,
// where the compiler can target them, for 256-bit vectors, which take 16
// accumulators a step; on a large picture they are about a tenth of the drawing.
// The wider ones are used when the processor has them.
struct RowLoops {
  void (*hold)(const int16_t* accumulator, int16_t* held, int32_t count);
  void (*spread)(int16_t* below, const int16_t* above, const int16_t* aboveBehind,
                 const int16_t* aboveAhead, int32_t count);
};
constexpr RowLoops kDefaultRowLoops{holdAccumulatorsIn, spreadBelowIn};
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void holdAccumulatorsWide(const int16_t* accumulator, int16_t* held,
                                                  int32_t count) {
  holdAccumulatorsIn(accumulator, held, count);
}
[[gnu::target("avx2")]] void spreadBelowWide(int16_t* below, const int16_t* above,
                                             const int16_t* aboveBehind, const int16_t* aboveAhead,
                                             int32_t count) {
  spreadBelowIn(below, above, aboveBehind, aboveAhead, count);
}
constexpr RowLoops kWideRowLoops{holdAccumulatorsWide, spreadBelowWide};
#else
constexpr RowLoops kWideRowLoops = kDefaultRowLoops;
#endif
const RowLoops* chosenRowLoops = nullptr;  // picked when a row loop first runs

const RowLoops& rowLoops() {
  if (chosenRowLoops == nullptr) {
    chosenRowLoops = platform::hasWideIntegerVectors() ? &kWideRowLoops : &kDefaultRowLoops;
  }
  return *chosenRowLoops;
}

// One row in scan direction D. Needs takePalette.
template <int D, typename Colours>
void diffuseRow(ErrorCell* cur, ErrorCell* next, Colours colours, int32_t n, Cells cells) {
  RowState& st = state;
  const RowLoops& loops = rowLoops();
  loops.hold(accumulators(cur, 0), st.held, 3 * n);
  diffusePixels<D>(cur, colours, n, cells.table, *cells.sums);
  // Every cell of the next row from -1 to n takes the share straight below from
  // the pixel above it, below ahead from the pixel one column behind in the
  // scan, and below behind from the pixel one column ahead. 16-bit wrapping
  // addition does not depend on the order, so the sums are those of spreading
  // each error pixel by pixel.
  for (int32_t i = 0; i < 6; ++i) st.errors[i] = st.errors[3 * (n + 2) + i] = 0;
  // Entry 3 + i belongs to accumulator i of the next row from cell -1 on.
  const int16_t* above = st.errors + 3;
  loops.spread(accumulators(next, -1), above, above - 3 * D, above + 3 * D, 3 * (n + 2));
}

// A picture's first kFewPixels pixels are drawn one at a time, each reading its
// lookup-table byte on its own: a picture of a few pixels then needs neither
// the whole table built nor the row loop's tables made for the palette, which
// cost a start about as much as the rest of its drawing.
constexpr int32_t kFewPixels = 4;

uint8_t tableByte(uint16_t offset) {
  return overrides.lookupTable ? overrides.lookupTable[offset]
                               : palette::colourLookupTableByte(offset);
}

// Screen row y's n pixels one at a time: each accumulator takes its GIF colour
// and is held within 0..255 (added in 32 bits, as the row loop adds), its cell
// is looked up, and its error is spread to its neighbours ahead and below.
template <typename Colours>
void diffuseFewPixels(int16_t y, Colours source, int32_t n) {
  ErrorCell* cur = errorRow(y & 1);
  ErrorCell* next = errorRow((y & 1) ^ 1);
  const palette::PaletteColour* pal = colours();
  const int d = (y & 1) == 0 ? 3 : -3;  // the scan direction, in accumulators
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = d > 0 ? k : n - 1 - k;
    const uint8_t* rgb = source.at(x);
    int16_t* acc = cur[x].c;
    for (int c = 0; c < 3; ++c) acc[c] = s16(clampComponent(int32_t{acc[c]} + rgb[c]));
    const uint8_t p = cellIn(tableByte(cellOffset(acc[0], acc[1], acc[2])), acc[0]);
    indices[x] = p;
    const int16_t chosen[3] = {clampByte(pal[p].r), clampByte(pal[p].g), clampByte(pal[p].b)};
    for (int c = 0; c < 3; ++c) {
      spreadError(&acc[c], &next[x].c[c], s16(acc[c] - chosen[c]), d);
    }
  }
}

// Screen row y's n pixels (n within 1..800) into indexRow, with the error rows
// of y, scanned in y's direction.
template <typename Colours>
void diffuseRowOf(int16_t y, Colours source, int32_t n) {
  if (pixelsSinceReset + n <= kFewPixels) {
    pixelsSinceReset += n;
    diffuseFewPixels(y, source, n);
    return;
  }
  ErrorCell* cur = errorRow(y & 1);
  ErrorCell* next = errorRow((y & 1) ^ 1);
  const Cells cells = cellsForRow(lookupTable() ? lookupTable() : kNoTable, n);
  takePalette(colours());
  if ((y & 1) == 0) {
    diffuseRow<1>(cur, next, source, n, cells);
  } else {
    diffuseRow<-1>(cur, next, source, n, cells);
  }
}

}  // namespace

ErrorCell* errorRow(int which) {
  return errorRows[which & 1] + 1;
}
int16_t currentRow() {
  return drawRow;
}
void setCurrentRow(int16_t row) {
  drawRow = row;
}
bool belowScreen() {
  return drawRow >= screenHeight();
}
uint8_t* indexRow() {
  return indices;
}

void resetRenderer() {
  drawRow = 0;
  // A new picture may come with another table in the same memory.
  blockedFrom = nullptr;
  pixelsSinceReset = 0;
  clearErrorRow(errorRow(0), screenWidth());
  clearErrorRow(errorRow(1), screenWidth());
}

int16_t renderRowDiffused(const uint8_t* row, uint16_t length) {
  if (length == 0) return 0;
  const int16_t width = screenWidth();
  if (drawRow >= screenHeight()) return 0;
  // Only the first W pixels of a longer row are drawn; the index row and the
  // error rows never hold more than the widest screen row.
  int32_t n = length;
  if (n >= width) n = width;
  if (n > kMaxScreenColumns) n = kMaxScreenColumns;
  if (n <= 0) return 0;

  display::beginPlanarWrite();
  diffuseRowOf(drawRow, GifColours{row, colourTable()}, n);
  display::writeScanline(0, u16(drawRow), indices, u16(n));
  clearErrorRow(errorRow(drawRow & 1), s16(n));
  display::endPlanarWrite();
  drawRow = s16(drawRow + 1);
  return 1;
}

void diffuseColumnColours(const uint8_t* rgb, int16_t n, int16_t y) {
  if (n <= 0) return;
  const int16_t count = n > kMaxScreenColumns ? int16_t{kMaxScreenColumns} : n;
  diffuseRowOf(y, ColumnColours{rgb}, count);
  clearErrorRow(errorRow(y & 1), count);
}

uint8_t lookupNearest(const int16_t rgb[3]) {
  return cellIn(tableByte(cellOffset(rgb[0], rgb[1], rgb[2])), rgb[0]);
}

void spreadErrorForward(int16_t* current, int16_t* below, int16_t error) {
  spreadError(current, below, error, 3);
}

void spreadErrorBackward(int16_t* current, int16_t* below, int16_t error) {
  spreadError(current, below, error, -3);
}

void clearErrorRow(ErrorCell* row, int16_t count) {
  const int16_t n = count > kErrorRowCells ? int16_t{kErrorRowCells} : count;
  for (int16_t x = 0; x < n; ++x) row[x] = ErrorCell{};
}

int16_t clampByte(int16_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return value;
}

void setDiffuseSourcesForTests(const DiffuseSources& sources) {
  overrides = sources;
  blockedFrom = nullptr;
}
void clearDiffuseSourcesForTests() {
  overrides = DiffuseSources{};
  blockedFrom = nullptr;
}

}  // namespace ravo::render

// palette/loader.cpp — reads the Morva palette file and builds the palette tables.
//
// The file fixes the 16 colours and carries either the compressed colour lookup
// table of error diffusion or the simplex records of uniform mode. The tables are
// filled once, before anything is drawn, and are read-only afterwards.
#include "palette/loader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "common/options.h"
#include "common/shown_name.h"
#include "common/width.h"
#include "palette/gamma.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace ravo::palette {

// The colours that entries beyond the file's own keep.
constexpr PaletteColour kDefaultPalette[16] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    {0, 128, 128}, {255, 128, 128}, {128, 0, 128},   {128, 255, 128},
    {128, 128, 0}, {128, 128, 255}, {128, 128, 128}, {39, 39, 39},
};

namespace {

static_assert(sizeof(SimplexRecord) == kSimplexRecordBytes, "a record is its 54 file bytes");

// The registers egaRegisterFor gives the default colours at the load gamma, and
// the border register (always 0).
constexpr uint8_t kDefaultEgaRegisters[17] = {0x00, 0x09, 0x12, 0x1B, 0x24, 0x2D, 0x36, 0x3F, 0x03,
                                              0x27, 0x05, 0x17, 0x06, 0x0F, 0x07, 0x38, 0x00};

// The gamma at which the loader turns colours into levels; the screen gamma
// option does not change it.
constexpr float kLoadGamma = 1.7f;

constexpr char kMagic[5] = {'M', 'O', 'R', 'V', 'A'};
constexpr int kMaxColours = 16;
constexpr int kTableBytes = 65536;
constexpr int kBlockBytes = 32;
// The zero bytes before the table, and the slack after it: the last run may
// begin at the table's last byte and be 255 bytes long, and a copy of a block
// may begin at its last byte (decodeLookupTable).
constexpr int kTableLeadBytes = kBlockBytes;
constexpr int kTableSlackBytes = 255 + kBlockBytes;
constexpr int kStartSlots = 12;
// Offsets of the four split weights inside a record as the file stores it.
constexpr int kSplitWeightOffsets[4] = {38, 40, 42, 44};

// The colour tables as they stand at program start: the default palette, its
// registers, and luminance 0 (entries the file does not give keep these).
struct ColourTables {
  PaletteColour colours[16];
  int16_t luminance[16];
  uint8_t egaRegisters[17];
};
constexpr ColourTables startingColourTables() {
  ColourTables t{};
  for (int i = 0; i < kMaxColours; ++i) t.colours[i] = kDefaultPalette[i];
  for (int i = 0; i < 17; ++i) t.egaRegisters[i] = kDefaultEgaRegisters[i];
  return t;
}
constexpr ColourTables kStartingColourTables = startingColourTables();

ColourTables tables = kStartingColourTables;

// The lookup table, inside the block allocateTable lays out. A table whose run
// pairs were found complete is built from them when it is first asked for
// (buildPendingTable): a picture of a few pixels reads a few of its bytes
// (colourLookupTableByte) and never has the 64 KB written. Until then the
// pairs stay where the load read them, in fileBytes.
uint8_t* tableBlock = nullptr;
uint8_t* lookupTable = nullptr;
bool tablePending = false;
const uint8_t* pendingPairs = nullptr;  // the first run pair, inside fileBytes

// Records 1..199; entry 0 stays empty.
SimplexRecord* records[kMaxSimplexRecords + 1];
int16_t recordCount = 0;
int16_t startTable[kStartSlots];

// The palette file as one read brings it in: at most the header, 16 colours and
// a run pair for every table byte (the longest file any part of which is read;
// simplex records take less), so that the loader reads from memory.
constexpr size_t kMaxFileBytes = 16 + 3 * kMaxColours + 2 * kTableBytes;
struct FileBytes {
  size_t size;                  // bytes read
  size_t at;                    // the next byte to take
  uint8_t data[kMaxFileBytes];  // after the counts, which then share a page with its first bytes
};
FileBytes fileBytes;

// The next count bytes of the file; true when all of them are there.
bool readBytes(FileBytes& in, void* into, size_t count) {
  if (in.size - in.at < count) return false;
  std::memcpy(into, in.data + in.at, count);
  in.at += count;
  return true;
}

// Prints the message for a file that is not a palette file.
int16_t refuseAsNotMorva(const char* paletteName) {
  platform::consolePrintf("\n %s Not a Morva File", shownName(paletteName).c_str());
  return kPaletteRefused;
}

// Where the program is: a path given as it stands, or the running program's real
// path, looked up from the name it was started by.
struct ProgramPlace {
  const char* path;
  bool running;
};

// Reads paletteName, else the file name and extension of paletteName in the
// program's own drive and directory, else the same in the folder of an
// installed program's palette files, into in. False when none of them opens.
bool readPaletteFileBytes(ProgramPlace place, const char* paletteName, FileBytes& in) {
  in.at = 0;
  if (platform::readWholeFile(paletteName, in.data, sizeof in.data, &in.size)) return true;
  const std::string programPath =
      place.running ? platform::programPath(place.path) : std::string(place.path ? place.path : "");
  const platform::PathParts program = platform::splitPath(programPath);
  const platform::PathParts palette = platform::splitPath(paletteName);
  const std::string second = platform::joinPath(
      platform::PathParts{program.drive, program.dir, palette.name, palette.ext});
  if (platform::readWholeFile(second.c_str(), in.data, sizeof in.data, &in.size)) return true;
  const std::string installed = platform::installedDataFolder(programPath);
  if (installed.empty()) return false;
  const std::string third =
      platform::joinPath(platform::PathParts{"", installed, palette.name, palette.ext});
  return platform::readWholeFile(third.c_str(), in.data, sizeof in.data, &in.size);
}

// A split weight stored at 1/65536, brought to the 1/1024 that simplex location
// reads, rounded half up; the sum needs 17 bits (65535 becomes 1024).
uint16_t rescaleSplitWeight(uint16_t stored) {
  return u16(shiftRightFloor(int32_t{stored} + 32, 6));
}

// Only records 1..recordCount are ever set (each load counts the records it
// has made), so that a run in error-diffusion mode never touches the pages of
// the record pointers.
void releaseRecords() {
  for (int16_t k = 1; k <= recordCount; ++k) {
    platform::heapFree(records[k]);
    records[k] = nullptr;
  }
  recordCount = 0;
}

// A second load replaces what the first built.
void releaseTable() {
  platform::heapFree(tableBlock);
  tableBlock = nullptr;
  lookupTable = nullptr;
  tablePending = false;
  pendingPairs = nullptr;
}

// The number of table bytes the run pair at pair stands for: its count, or one
// for a count of 0.
inline uint32_t runLength(const uint8_t* pair) {
  return pair[0] == 0 ? 1u : pair[0];
}

// The 65536 table bytes from the run pairs (count, delta) that follow the
// colours: a pair stands for count copies of its delta (a count of 0 for one),
// and each table byte is its delta plus the table byte 32 positions earlier (0
// for the first 32). Runs go on across the 32-byte blocks; what follows the pair
// that gives the last byte is not read. False when the pairs end first; the
// bytes not reached are then 0.
//
// Each byte is made in one pass, in order, from the finished byte above it (the
// 32 zero bytes before the table stand above the first block). Most runs are of
// delta 0, where each byte repeats the one above: 32 bytes at a time, as a copy
// of the 32 just before, which may write past the run's end. Most of the others
// are one byte long. The last run may go past the table's end. Bytes written
// beyond a run are made again by the runs that follow, or fall in the slack
// after the table (allocateTable).
bool decodeLookupTable(const uint8_t* pair, size_t pairsLeft) {
  uint8_t* const table = lookupTable;
  const uint8_t* const above = lookupTable - kBlockBytes;  // above[p] is the byte above table[p]
  uint32_t position = 0;
  while (position < kTableBytes) {
    if (pairsLeft == 0) {
      std::memset(table + position, 0, kTableBytes - position);
      return false;
    }
    --pairsLeft;
    const uint32_t count = runLength(pair);
    const uint8_t delta = pair[1];
    pair += 2;
    if (delta == 0) {
      const uint32_t end = position + count;
      do {
        std::memcpy(table + position, above + position, kBlockBytes);
        position += kBlockBytes;
      } while (position < end);
      position = end;
    } else if (count == 1) {
      table[position] = lowByte(above[position] + delta);
      ++position;
    } else {
      const uint32_t end = position + count;
      do {
        table[position] = lowByte(above[position] + delta);
      } while (++position < end);
    }
  }
  return true;
}

// Whether pairsLeft run pairs from pair give all the table's bytes.
bool runsFillTable(const uint8_t* pair, size_t pairsLeft) {
  uint32_t position = 0;
  for (; pairsLeft > 0 && position < kTableBytes; --pairsLeft, pair += 2) {
    position += runLength(pair);
  }
  return position >= kTableBytes;
}

void buildPendingTable() {
  if (!tablePending) return;
  tablePending = false;
  decodeLookupTable(pendingPairs, kTableBytes);  // the pairs were found to fill the table
}

// Table byte offset straight from the run pairs: its delta and the deltas of the
// bytes 32, 64, ... positions before it, added modulo 256. The runs are walked up
// to the one that holds the byte; each adds its delta once for every byte it
// covers in the byte's column up to the byte itself.
uint8_t pendingTableByte(uint16_t offset) {
  const uint32_t column = offset & (kBlockBytes - 1);
  const uint8_t* pair = pendingPairs;
  uint32_t position = 0;
  uint32_t sum = 0;
  while (position <= offset) {
    const uint32_t count = runLength(pair);
    const uint32_t delta = pair[1];
    pair += 2;
    if (delta != 0) {
      const uint32_t end = position + count < offset + 1u ? position + count : offset + 1u;
      const uint32_t first = position + ((column - position) & (kBlockBytes - 1));
      if (first < end) sum += delta * (1 + (end - 1 - first) / kBlockBytes);
    }
    position += count;
  }
  return lowByte(sum);
}

int16_t loadSimplexRecords(FileBytes& file) {
  releaseTable();
  releaseRecords();
  for (int16_t k = 1; k <= kMaxSimplexRecords; ++k) {
    uint8_t bytes[kSimplexRecordBytes];
    if (!readBytes(file, bytes, sizeof bytes)) break;  // the end of the records
    auto* record = static_cast<SimplexRecord*>(platform::heapAllocate(sizeof(SimplexRecord)));
    if (!record) {
      platform::consolePrintf("\n Out of Memory");
      return kPaletteOutOfMemory;
    }
    for (int offset : kSplitWeightOffsets) {
      const uint16_t w = rescaleSplitWeight(littleEndian16(bytes + offset));
      bytes[offset] = lowByte(w);
      bytes[offset + 1] = lowByte(w >> 8);
    }
    *record = decodeSimplexRecord(bytes);
    records[k] = record;
    recordCount = k;
  }
  for (int16_t k = 0; k < kStartSlots; ++k) startTable[k] = s16(k + 1);
  return kPaletteLoaded;
}

// The block of the lookup table, with its message when there is no memory for it:
// 32 zero bytes, the table beginning at the 16-byte boundary after the one they
// end in (so that its 65536 bytes are reached from one base with an unsigned
// 16-bit offset), and the slack that decodeLookupTable may write past its end.
// The table itself is left as it comes: every byte of it is written.
bool allocateTable() {
  tableBlock = static_cast<uint8_t*>(
      platform::heapAllocate(kTableLeadBytes + 16 + kTableBytes + kTableSlackBytes));
  if (!tableBlock) {
    platform::consolePrintf("\n Not Enough Memory for Color LookUp Table");
    return false;
  }
  const uintptr_t leadEnd = reinterpret_cast<uintptr_t>(tableBlock) + kTableLeadBytes;
  lookupTable = tableBlock + kTableLeadBytes + (16 - (leadEnd & 15));
  std::memset(lookupTable - kBlockBytes, 0, kBlockBytes);
  return true;
}

int16_t loadLookupTable(FileBytes& file) {
  releaseTable();
  releaseRecords();
  if (!allocateTable()) return kPaletteOutOfMemory;
  const uint8_t* const pairs = file.data + file.at;
  const size_t pairCount = (file.size - file.at) / 2;
  if (!runsFillTable(pairs, pairCount)) {
    decodeLookupTable(pairs, pairCount);
    platform::consolePrintf("\n LookUp Table Load Error");
    return kPaletteTableTooShort;
  }
  tablePending = true;
  pendingPairs = pairs;
  return kPaletteLoaded;
}

// Everything in the file's bytes: header, colours, then the table or the records.
int16_t readPaletteFile(FileBytes& file, const char* paletteName, int16_t uniformMode) {
  // The header, 16 bytes. A file that ends anywhere inside it, or inside its
  // colours, is no palette file: its values would be undefined.
  char magic[5];
  if (!readBytes(file, magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    return refuseAsNotMorva(paletteName);
  }
  uint8_t ignored[2];
  uint8_t colourCountMinusOne;
  if (!readBytes(file, ignored, sizeof ignored) || !readBytes(file, &colourCountMinusOne, 1)) {
    return refuseAsNotMorva(paletteName);
  }
  const int16_t n = s16(colourCountMinusOne + 1);
  if (n > kMaxColours) {
    platform::consolePrintf("\n 16 Colors max, found %d", n);
    return kPaletteRefused;
  }
  uint8_t compression;
  uint8_t modeBlock[7];  // ditherMode, then six bytes not interpreted
  if (!readBytes(file, &compression, 1) || !readBytes(file, modeBlock, sizeof modeBlock)) {
    return refuseAsNotMorva(paletteName);
  }
  const uint8_t ditherMode = modeBlock[0];
  if (ditherMode == 0 && compression != 1) {
    platform::consolePrintf("\n Only Compressed Morva files supported");
    return kPaletteRefused;
  }
  if (int16_t{s8(ditherMode)} != uniformMode) {
    platform::consolePrintf("\n Wrong Dither Mode");
    return kPaletteRefused;
  }

  // The colours, read whole before any table changes.
  uint8_t rgb[kMaxColours][3];
  if (!readBytes(file, rgb, static_cast<size_t>(3 * n))) return refuseAsNotMorva(paletteName);
  for (int16_t i = 0; i < n; ++i) {
    tables.colours[i] = PaletteColour{rgb[i][0], rgb[i][1], rgb[i][2]};
    const int16_t levelR = lowByte(dacLevel(kLoadGamma, tables.colours[i].r));
    const int16_t levelG = lowByte(dacLevel(kLoadGamma, tables.colours[i].g));
    const int16_t levelB = lowByte(dacLevel(kLoadGamma, tables.colours[i].b));
    tables.luminance[i] = s16((3 * levelR + 6 * levelG + levelB) / 10);
    tables.egaRegisters[i] = egaRegisterFor(levelR, levelG, levelB);
  }

  return ditherMode == 1 ? loadSimplexRecords(file) : loadLookupTable(file);
}

// Reads the palette file whole, then builds the tables from its bytes.
int16_t loadFrom(ProgramPlace place, const char* paletteName, int16_t uniformMode) {
  // The read below replaces the bytes a table still to be built would come from.
  buildPendingTable();
  if (!readPaletteFileBytes(place, paletteName, fileBytes)) {
    platform::consolePrintf("\n Morva File %s not found", shownName(paletteName).c_str());
    return kPaletteNotFound;
  }
  return readPaletteFile(fileBytes, paletteName, uniformMode);
}

}  // namespace

int16_t loadPaletteFile(const char* programPath, const char* paletteName) {
  return loadPaletteFileForMode(programPath, paletteName, viewerOptions().uniformMode);
}

int16_t loadPaletteFileForMode(const char* programPath, const char* paletteName,
                               int16_t uniformMode) {
  return loadFrom(ProgramPlace{programPath, false}, paletteName, uniformMode);
}

int16_t loadRunningProgramsPaletteFile(const char* argv0, const char* paletteName) {
  return loadFrom(ProgramPlace{argv0, true}, paletteName, viewerOptions().uniformMode);
}

void freeLookupTable() {
  releaseTable();
}

uint8_t egaRegisterFor(int16_t levelR, int16_t levelG, int16_t levelB) {
  // Per component: its high-intensity bit, then its low-intensity bit.
  struct Bits {
    int16_t level;
    uint8_t high, low;
  };
  const Bits components[3] = {{levelR, 0x04, 0x20}, {levelG, 0x02, 0x10}, {levelB, 0x01, 0x08}};
  uint8_t value = 0;
  for (const Bits& c : components) {
    switch ((c.level + 10) / 21) {  // 0..10 -> 0, 11..31 -> 1, 32..52 -> 2, 53..63 -> 3
      case 1:
        value |= c.low;
        break;
      case 2:
        value |= c.high;
        break;
      case 3:
        value |= c.high | c.low;
        break;
      default:
        break;
    }
  }
  return value;
}

void resetPalette() {
  tables = kStartingColourTables;
  releaseTable();
  releaseRecords();
  std::memset(startTable, 0, sizeof startTable);
}

void copyLoadedPalette(PaletteCopy& copy) {
  std::memcpy(copy.colours, tables.colours, sizeof copy.colours);
  std::memcpy(copy.luminance, tables.luminance, sizeof copy.luminance);
  std::memcpy(copy.egaRegisters, tables.egaRegisters, sizeof copy.egaRegisters);
  buildPendingTable();
  copy.hasLookupTable = lookupTable != nullptr ? 1 : 0;
  if (lookupTable != nullptr) std::memcpy(copy.lookupTable, lookupTable, kTableBytes);
  copy.recordCount = recordCount;
  for (int16_t k = 1; k <= recordCount; ++k) copy.records[k - 1] = *records[k];
  std::memcpy(copy.startTable, startTable, sizeof copy.startTable);
}

int16_t restorePaletteCopy(const PaletteCopy& copy) {
  resetPalette();
  std::memcpy(tables.colours, copy.colours, sizeof tables.colours);
  std::memcpy(tables.luminance, copy.luminance, sizeof tables.luminance);
  std::memcpy(tables.egaRegisters, copy.egaRegisters, sizeof tables.egaRegisters);
  if (copy.hasLookupTable == 1) {
    if (!allocateTable()) return kPaletteOutOfMemory;
    std::memcpy(lookupTable, copy.lookupTable, kTableBytes);
  }
  const int16_t count =
      copy.recordCount < kMaxSimplexRecords ? copy.recordCount : int16_t{kMaxSimplexRecords};
  for (int16_t k = 1; k <= count; ++k) {
    auto* record = static_cast<SimplexRecord*>(platform::heapAllocate(sizeof(SimplexRecord)));
    if (!record) {
      platform::consolePrintf("\n Out of Memory");
      return kPaletteOutOfMemory;
    }
    *record = copy.records[k - 1];
    records[k] = record;
    recordCount = k;
  }
  std::memcpy(startTable, copy.startTable, sizeof startTable);
  return kPaletteLoaded;
}

const PaletteColour* paletteColours() {
  return tables.colours;
}
const int16_t* paletteLuminance() {
  return tables.luminance;
}
const uint8_t* egaPaletteRegisters() {
  return tables.egaRegisters;
}
const uint8_t* colourLookupTable() {
  buildPendingTable();
  return lookupTable;
}
uint8_t colourLookupTableByte(uint16_t offset) {
  if (lookupTable == nullptr) return 0;
  return tablePending ? pendingTableByte(offset) : lookupTable[offset];
}

const SimplexRecord* simplexRecord(int16_t n) {
  if (n < 1 || n > recordCount) return nullptr;
  return records[n];
}
int16_t simplexRecordCount() {
  return recordCount;
}
const int16_t* simplexStartTable() {
  return startTable;
}

}  // namespace ravo::palette

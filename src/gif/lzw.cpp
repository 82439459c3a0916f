// gif/lzw.cpp — the code reader and the LZW decoder of the GIF image data.
//
// The decoder keeps the classic string table (a prefix code and a last
// character per code) and, beside it, each string's length, where in the
// output it was last written, and its first eight characters. A string whose
// whole prefix chain was built since the last clear code never changes, so
// decoding its code is one eight-byte store for short strings and a copy of
// bytes already written for longer ones. Strings whose chain runs through
// slots of an earlier fill (only corrupt data make such chains: codes beyond
// the next free slot) can change as slots are reused; those are expanded
// through the prefix chain, as the table defines them, on every use. Either
// way the pixels are exactly those of the one-pixel-at-a-time algorithm.
#include "gif/lzw.h"

#include <cstring>

#include "common/width.h"
#include "gif/gif_file.h"
#include "platform/memory.h"

namespace ravo::gif {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;

// ---- Input: gifFile. ----
int16_t readByte() {
  return s16(gifGetByte());
}

// Up to count bytes into dest; how many arrived.
int32_t readBytes(uint8_t* dest, int32_t count) {
  return static_cast<int32_t>(gifRead(dest, static_cast<size_t>(count)));
}

// ---- CodeReader: the data bytes of the sub-blocks, joined. ----
constexpr int32_t kInputCapacity = 255 + 8;
uint8_t dataBytes[kInputCapacity + 8];
int32_t dataPosition;  // next unread byte
int32_t dataEnd;       // end of the bytes read so far
bool dataEnded;        // a zero-length sub-block, the end of the file or an error was met

// Reads the next sub-block behind the bytes not used yet. A length of 0 (the
// terminator, reached before an end code) ends the image data; a sub-block cut
// short by the end of the file delivers the bytes that arrived, and the data
// end after them. Sub-blocks are read only when a code needs their bytes, so
// nothing after the end code is read. It is called only once every byte read
// so far has been taken into the bit buffer, so the sub-block starts the array.
void readSubBlock() {
  dataPosition = 0;
  dataEnd = 0;
  if (dataEnded) return;
  const int16_t length = readByte();
  if (length <= 0) {
    dataEnded = true;
    return;
  }
  const int32_t got = readBytes(dataBytes + dataEnd, length);
  dataEnd += got;
  if (got < length) dataEnded = true;
}

// ---- LzwDecoder ----
uint16_t prefixTable[kMaxCodes];
uint8_t suffixTable[kMaxCodes];
uint8_t decodeStack[kMaxCodes];
// Per code of the current fill: the string's length when it is stable (0 when
// it must be expanded through the chain; also 0 for the clear and end codes),
// the output position of a copy of it, and its first eight characters.
uint16_t lengthTable[kMaxCodes];
uint64_t positionTable[kMaxCodes];
uint64_t shortString[kMaxCodes];
// Whether a decode has written the tables since they were last cleared: a reset
// of tables no decode touched leaves their pages untouched too.
bool tablesWritten = false;

inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void store8(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Expands the string of the prefix chain that starts at current (after first,
// when pushFirst is set) through decodeStack, as the table defines it now.
// Returns the string's length, or -1 when it does not fit the stack (a chain
// that loops in corrupt data).
int32_t expandChain(int32_t current, int32_t firstFreeCode, bool pushFirst, uint8_t first,
                    uint8_t* dest) {
  int32_t depth = 0;
  if (pushFirst) decodeStack[depth++] = first;
  while (current >= firstFreeCode) {
    if (depth >= kMaxCodes) return -1;
    decodeStack[depth++] = suffixTable[current];
    current = prefixTable[current];
  }
  if (depth >= kMaxCodes) return -1;
  decodeStack[depth++] = lowByte(current);
  for (int32_t i = 0; i < depth; ++i) dest[i] = decodeStack[depth - 1 - i];
  return depth;
}

// Writes the stable string of code (length bytes) backwards through its chain.
void writeChainBackwards(int32_t code, int32_t firstFreeCode, int32_t length, uint8_t* dest) {
  int32_t i = length - 1;
  while (code >= firstFreeCode && i > 0) {
    dest[i--] = suffixTable[code];
    code = prefixTable[code];
  }
  dest[i] = lowByte(code);
}

// Copies length bytes that lie wholly before dest (src + length <= dest), eight
// at a time; up to seven bytes past dest + length are overwritten.
inline void copyForward(const uint8_t* src, uint8_t* dest, int32_t length) {
  for (int32_t i = 0; i < length; i += 8) store8(dest + i, load8(src + i));
}

constexpr uint64_t kHistory = 32 * 1024;  // output kept for copies of earlier strings
constexpr uint64_t kSlack = kMaxCodes + 16;

// ---- Bit input: codes from the joined sub-blocks ----

// What nextCode gives once the data have ended.
constexpr int32_t kEndOfData = -1;

// The unused bits of the code stream, least significant first, and how many
// of them are valid.
struct BitInput {
  uint64_t bits;
  int32_t count;
};

// Tops in.bits up to at least codeSize valid bits; false when the data end first.
inline bool fillBits(BitInput& in, int32_t codeSize) {
  if (dataEnd - dataPosition >= 8) {
    // Eight bytes at once, shifted above the bits held. Of those, the whole
    // bytes that fit below bit 64 count as taken: (63 - count) / 8 of them,
    // which brings count to 56..63. The bits above count are the next byte's
    // own bits, so when that byte is read again they are ORed in unchanged.
    const int32_t taken = (63 - in.count) >> 3;
    in.bits |= load8(dataBytes + dataPosition) << in.count;
    dataPosition += taken;
    in.count += 8 * taken;
    return true;
  }
  // The last bytes of a sub-block, one at a time, then the next sub-block if
  // need be.
  for (;;) {
    while (in.count <= 56 && dataPosition < dataEnd) {
      in.bits |= uint64_t{dataBytes[dataPosition++]} << in.count;
      in.count += 8;
    }
    if (in.count >= codeSize) return true;
    readSubBlock();
    if (dataPosition == dataEnd) return false;
  }
}

// The next code of codeSize bits, or kEndOfData.
inline int32_t nextCode(BitInput& in, int32_t codeSize) {
  if (in.count < codeSize && !fillBits(in, codeSize)) return kEndOfData;
  const int32_t code = static_cast<int32_t>(in.bits & ((uint64_t{1} << codeSize) - 1));
  in.bits >>= codeSize;
  in.count -= codeSize;
  return code;
}

// ---- The decoder's state for one image ----

// What changes with every code: the code size and the fill of the table, the
// string decoded last and the output's end. The hot loop keeps a copy of it in
// registers (decodeStableStrings).
struct Fill {
  int32_t codeSize;
  int32_t codeLimit;
  int32_t nextFreeCode;
  // The string decoded last: its code, its first character, where it was
  // written, its length (0 when it is not stable) and its first eight
  // characters (zero beyond its end).
  int32_t previousCode;
  uint8_t firstChar;
  uint64_t previousPosition;
  int32_t previousLength;
  uint64_t previousHead;
  // The next pixel's output position.
  uint64_t end;
};

struct Decoder {
  BitInput in;
  int32_t minCodeSize;
  int32_t clearCode;
  int32_t endCode;
  int32_t firstFreeCode;
  Fill f;
  // The output: every pixel decoded so far, of which the current row and the
  // latest kHistory bytes are kept in buffer (buffer[0] is output position
  // base); rowStart is the current row's position.
  uint8_t* buffer;
  uint64_t capacity;
  uint64_t base;
  uint64_t rowStart;
  // The first output position at which emitRows has work: a row complete, or
  // the buffer too full for the next string.
  uint64_t nextEvent;
  uint16_t width;
  RowSink sink;
};

// The tables for a new image: each root is a stable one-character string; the
// slots from the clear code on hold length 0, so that one test of the length
// finds the common case (a clear code zeroes again the slots a fill used).
// Tables no decode has written since they were cleared are zero already, and
// their pages stay untouched.
void startTable(int32_t clearCode, bool tablesClear) {
  for (int32_t root = 0; root < clearCode; ++root) {
    lengthTable[root] = 1;
    shortString[root] = lowByte(root);
  }
  if (!tablesClear) {
    std::memset(lengthTable + clearCode, 0,
                sizeof(uint16_t) * static_cast<size_t>(kMaxCodes - clearCode));
  }
  dataPosition = dataEnd = 0;
  dataEnded = false;
}

// ---- Table reset: a clear code ----

// Empties the fill and goes back to the first code size; then reads the first
// code that is not a clear code (further clear codes change nothing) and
// returns it, or kEndOfData.
inline int32_t resetTable(Decoder& d) {
  std::memset(lengthTable + d.firstFreeCode, 0,
              sizeof(uint16_t) * static_cast<size_t>(d.f.nextFreeCode - d.firstFreeCode));
  d.f.codeSize = d.minCodeSize + 1;
  d.f.nextFreeCode = d.firstFreeCode;
  d.f.codeLimit = 1 << d.f.codeSize;
  int32_t code;
  do {
    code = nextCode(d.in, d.f.codeSize);
  } while (code == d.clearCode);
  return code;
}

// The first code after a clear code: a code that names no entry yet becomes 0.
// It is output as one character and adds no entry.
inline void writeFirstString(Decoder& d, int32_t code, uint8_t* dest) {
  d.f.previousCode = code >= d.f.nextFreeCode ? 0 : code;
  d.f.firstChar = lowByte(d.f.previousCode);
  dest[0] = d.f.firstChar;
  d.f.previousPosition = d.f.end;
  d.f.previousLength = 1;
  d.f.previousHead = d.f.firstChar;
  d.f.end += 1;
}

// ---- String output ----

// The string of a code decoded to dest: its length (-1 for corrupt data: a
// chain longer than the stack), whether it is stable, and its first eight
// characters, zero beyond its end.
struct DecodedString {
  int32_t length;
  bool stable;
  uint64_t head;
};

// The first eight characters of a string of length bytes written at dest, zero
// beyond its end.
inline uint64_t headOf(const uint8_t* dest, int32_t length) {
  const uint64_t head = load8(dest);
  return length < 8 ? head & ((uint64_t{1} << (8 * length)) - 1) : head;
}

// Writes the string of a code that is not a short stable string, nor the clear
// or end code.
inline DecodedString writeString(const Decoder& d, int32_t code, uint8_t* dest) {
  DecodedString out;
  if (code < d.f.nextFreeCode) {
    out.length = lengthTable[code];
    out.stable = out.length != 0;
    if (!out.stable) {
      out.length = expandChain(code, d.firstFreeCode, false, 0, dest);
    } else if (positionTable[code] >= d.base) {
      copyForward(d.buffer + (positionTable[code] - d.base), dest, out.length);
    } else {
      writeChainBackwards(code, d.firstFreeCode, out.length, dest);
    }
  } else {
    // A code not yet in the table: the previous string and its own first
    // character (the string the encoder defines in this very step). A code
    // beyond nextFreeCode is decoded the same way.
    out.stable = d.f.previousLength != 0 && code == d.f.nextFreeCode;
    if (d.f.previousLength != 0) {
      out.length = d.f.previousLength + 1;
      if (d.f.previousPosition >= d.base) {
        copyForward(d.buffer + (d.f.previousPosition - d.base), dest, d.f.previousLength);
      } else {
        writeChainBackwards(d.f.previousCode, d.firstFreeCode, d.f.previousLength, dest);
      }
      dest[d.f.previousLength] = d.f.firstChar;
    } else {
      out.length = expandChain(d.f.previousCode, d.firstFreeCode, true, d.f.firstChar, dest);
    }
  }
  if (out.length < 0) return out;
  out.head = headOf(dest, out.length);
  return out;
}

// After a string was written at d.f.end: adds the table entry it defines (the
// previous string and this string's first character) while there is room,
// widens the codes when the table reaches the limit of the code size, and
// moves the output on.
inline void addEntry(Fill& f, int32_t code, const DecodedString& s) {
  if (f.nextFreeCode < f.codeLimit) {
    const uint8_t current = lowByte(static_cast<int32_t>(s.head & 0xFF));
    suffixTable[f.nextFreeCode] = current;
    prefixTable[f.nextFreeCode] = u16(f.previousCode);
    lengthTable[f.nextFreeCode] = u16(f.previousLength == 0 ? 0 : f.previousLength + 1);
    positionTable[f.nextFreeCode] = f.previousPosition;
    // Its first eight characters, built from the previous string's. Only
    // strings of up to 8 characters are read from here, so for longer ones
    // (and unstable ones, of length 0) what is stored does not matter; the
    // shift is kept below 64.
    shortString[f.nextFreeCode] =
        f.previousHead | (uint64_t{current} << (8 * (f.previousLength & 7)));
    ++f.nextFreeCode;
    // The table reaching the limit of the code size widens the codes.
    if (f.nextFreeCode == f.codeLimit && f.codeSize < kMaxCodeSize) {
      f.codeLimit *= 2;
      ++f.codeSize;
    }
    f.previousCode = code;
    f.firstChar = current;
    f.previousPosition = f.end;
    f.previousLength = s.stable ? s.length : 0;
    f.previousHead = s.head;
  }
  f.end += static_cast<uint64_t>(s.length);
}

// ---- Rows ----

// Where emitRows next has work: the end of the current row, or the first
// position at which the next string might not fit.
inline void findNextEvent(Decoder& d) {
  const uint64_t rowEnd = d.rowStart + d.width;
  const uint64_t full = d.base + (d.capacity - kSlack) + 1;
  d.nextEvent = rowEnd < full ? rowEnd : full;
}

// Hands every complete row to the sink, then makes room for the next string,
// keeping the current row and the latest history. The sink's result when it
// refused a row, else 0.
inline int16_t emitRows(Decoder& d) {
  if (d.f.end < d.nextEvent) return 0;
  while (d.f.end - d.rowStart >= d.width) {
    const int16_t r = d.sink(d.buffer + (d.rowStart - d.base), d.width);
    if (r < 0) return r;
    d.rowStart += d.width;
  }
  if ((d.f.end - d.base) + kSlack > d.capacity) {
    uint64_t keep = d.f.end - kHistory;
    if (d.rowStart < keep) keep = d.rowStart;
    std::memmove(d.buffer, d.buffer + (keep - d.base), static_cast<size_t>(d.f.end - keep));
    d.base = keep;
  }
  findNextEvent(d);
  return 0;
}

// ---- End of data ----

// At the end code: the sink's result for the partial row pending, else 0.
inline int16_t finishAtEndCode(const Decoder& d) {
  if (d.f.end == d.rowStart) return kDecodeDone;
  return d.sink(d.buffer + (d.rowStart - d.base), u16(static_cast<int32_t>(d.f.end - d.rowStart)));
}

// What decodeStableStrings returns when emitRows has work.
constexpr int32_t kRowsDue = -2;

// Decodes the codes of stable strings whose characters are at hand (up to
// eight kept in the table, or a copy in the buffer's history), the bulk of
// almost every image, with the fill in registers. Stops after a string that
// gives emitRows work (kRowsDue), at the end of the data (kEndOfData), or
// before any other code, which it returns with the fill as that code finds it.
inline int32_t decodeStableStrings(Decoder& d) {
  BitInput in = d.in;
  Fill f = d.f;
  uint8_t* const buffer = d.buffer;
  const uint64_t base = d.base;
  const uint64_t nextEvent = d.nextEvent;
  uint8_t* dest = buffer + (f.end - base);
  int32_t result = kRowsDue;
  for (;;) {
    const int32_t code = nextCode(in, f.codeSize);
    if (code == kEndOfData) {
      result = code;
      break;
    }
    DecodedString s{lengthTable[code], true, 0};
    if (s.length - 1u < 8u) {
      s.head = shortString[code];
      store8(dest, s.head);
    } else {
      if (s.length != 0 && positionTable[code] >= base) {
        copyForward(buffer + (positionTable[code] - base), dest, s.length);
      } else if (s.length == 0 && code == f.nextFreeCode && f.previousLength != 0 &&
                 f.previousPosition >= base) {
        // A code not yet in the table: the previous string and its own first
        // character.
        copyForward(buffer + (f.previousPosition - base), dest, f.previousLength);
        dest[f.previousLength] = f.firstChar;
        s.length = f.previousLength + 1;
      } else {
        result = code;
        break;
      }
      s.head = headOf(dest, s.length);
    }
    addEntry(f, code, s);
    dest += s.length;
    if (f.end >= nextEvent) break;
  }
  d.in = in;
  d.f = f;
  return result;
}

// Decodes codes into buffer until the end code, the end of the data, corrupt
// data or a refused row; decodeImage's result.
int16_t decodeCodes(int16_t minCodeSize, uint8_t* buffer, uint64_t capacity, uint16_t width,
                    RowSink sink) {
  Decoder d{};
  d.minCodeSize = minCodeSize;
  d.clearCode = 1 << minCodeSize;
  d.endCode = d.clearCode + 1;
  d.firstFreeCode = d.clearCode + 2;
  d.f.codeSize = minCodeSize + 1;
  d.f.codeLimit = 1 << d.f.codeSize;
  d.f.nextFreeCode = d.firstFreeCode;
  d.buffer = buffer;
  d.capacity = capacity;
  d.width = width;
  d.sink = sink;
  findNextEvent(d);
  // The data start as after a clear code, whatever their first code is: a
  // clear code is put in front of them.
  d.in = BitInput{static_cast<uint64_t>(d.clearCode), d.f.codeSize};

  for (;;) {
    int32_t code = decodeStableStrings(d);
    if (code == kEndOfData) return kDecodeDone;  // the partial row is dropped
    uint8_t* const dest = d.buffer + (d.f.end - d.base);
    if (code == kRowsDue) {
      // emitRows below has work.
    } else if (code == d.endCode) {
      return finishAtEndCode(d);
    } else if (code == d.clearCode) {
      code = resetTable(d);
      if (code == kEndOfData) return kDecodeDone;
      if (code == d.endCode) return finishAtEndCode(d);
      writeFirstString(d, code, dest);
    } else {
      const DecodedString s = writeString(d, code, dest);
      if (s.length < 0) return kDecodeDone;  // corrupt data: the partial row is dropped
      addEntry(d.f, code, s);
    }
    const int16_t refused = emitRows(d);
    if (refused < 0) return refused;
  }
}

}  // namespace

int16_t decodeImage(uint16_t width, RowSink sink) {
  if (width == 0) return kDecodeDone;
  const int16_t minCodeSize = readByte();
  if (minCodeSize < 0) return kDecodeNoCodeSize;
  if (minCodeSize < 2 || minCodeSize > 9) return kDecodeBadCodeSize;
  const bool tablesClear = !tablesWritten;
  tablesWritten = true;
  startTable(int32_t{1} << minCodeSize, tablesClear);

  const uint64_t capacity = width + 2 * kHistory + 2 * kSlack;
  uint8_t* const buffer =
      static_cast<uint8_t*>(platform::heapAllocate(static_cast<size_t>(capacity)));
  if (!buffer) return kDecodeNoMemory;
  const int16_t result = decodeCodes(minCodeSize, buffer, capacity, width, sink);
  platform::heapFree(buffer);
  return result;
}

void resetLzwDecoder() {
  if (tablesWritten) {
    std::memset(prefixTable, 0, sizeof prefixTable);
    std::memset(suffixTable, 0, sizeof suffixTable);
    std::memset(decodeStack, 0, sizeof decodeStack);
    std::memset(lengthTable, 0, sizeof lengthTable);
    std::memset(positionTable, 0, sizeof positionTable);
    std::memset(shortString, 0, sizeof shortString);
    tablesWritten = false;
  }
  dataPosition = dataEnd = 0;
  dataEnded = false;
}

}  // namespace ravo::gif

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

}  // namespace

int16_t decodeImage(uint16_t width, RowSink sink) {
  if (width == 0) return 0;
  const int16_t minCodeSize = readByte();
  if (minCodeSize < 0) return minCodeSize;
  if (minCodeSize < 2 || minCodeSize > 9) return -20;

  const int32_t clearCode = 1 << minCodeSize;
  const int32_t endCode = clearCode + 1;
  const int32_t firstFreeCode = clearCode + 2;
  int32_t codeSize = minCodeSize + 1;
  int32_t codeLimit = 1 << codeSize;
  int32_t nextFreeCode = firstFreeCode;
  for (int32_t root = 0; root < clearCode; ++root) {
    lengthTable[root] = 1;
    shortString[root] = lowByte(root);
  }
  // Slots from nextFreeCode on hold length 0, so one test of the length finds
  // the common case; a clear code zeroes again the slots the fill used.
  std::memset(lengthTable + clearCode, 0,
              sizeof(uint16_t) * static_cast<size_t>(kMaxCodes - clearCode));
  dataPosition = dataEnd = 0;
  dataEnded = false;

  // The output: every pixel decoded so far, of which the current row and the
  // latest kHistory bytes are kept in buffer (buffer[0] is output position base).
  const uint64_t capacity = width + 2 * kHistory + 2 * kSlack;
  uint8_t* const buffer =
      static_cast<uint8_t*>(platform::heapAllocate(static_cast<size_t>(capacity)));
  if (!buffer) return -10;
  uint64_t base = 0, end = 0, rowStart = 0;

  // Unused bits of the code stream, least significant first. The data start as
  // after a clear code, whatever their first code is: a clear code is put in
  // front of them.
  uint64_t bits = static_cast<uint64_t>(clearCode);
  int32_t bitCount = codeSize;
  int32_t previousCode = 0;
  uint8_t firstChar = 0;
  uint64_t previousPosition = 0;  // where the string of previousCode was written
  int32_t previousLength = 0;     // its length; 0 when it is not stable
  uint64_t previousHead = 0;      // its first eight characters (zero beyond its end)
  int16_t result = 0;

  // The next code, or -1 at the end of the data.
  auto nextCode = [&]() -> int32_t {
    if (bitCount < codeSize) {
      if (dataEnd - dataPosition >= 8) {
        bits |= load8(dataBytes + dataPosition) << bitCount;
        dataPosition += (63 - bitCount) >> 3;
        bitCount |= 56;
      } else {
        // The last bytes of a sub-block, then the next sub-block if need be.
        for (;;) {
          while (bitCount <= 56 && dataPosition < dataEnd) {
            bits |= uint64_t{dataBytes[dataPosition++]} << bitCount;
            bitCount += 8;
          }
          if (bitCount >= codeSize) break;
          readSubBlock();
          if (dataPosition == dataEnd) return -1;
        }
      }
    }
    const int32_t code = static_cast<int32_t>(bits & ((uint64_t{1} << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= codeSize;
    return code;
  };

  for (;;) {
    int32_t code = nextCode();
    if (code < 0) {
      platform::heapFree(buffer);
      return 0;  // the end of the data: the partial row is dropped
    }
    uint8_t* const dest = buffer + (end - base);
    int32_t length;
    bool stable;
    uint64_t head;  // the string's first eight characters, zero beyond its end
    if (lengthTable[code] - 1u < 8u) {
      // The common case: a stable string of 1 to 8 characters.
      length = lengthTable[code];
      head = shortString[code];
      store8(dest, head);
      stable = true;
    } else if (code == endCode) {
      break;
    } else if (code == clearCode) {
      std::memset(lengthTable + firstFreeCode, 0,
                  sizeof(uint16_t) * static_cast<size_t>(nextFreeCode - firstFreeCode));
      codeSize = minCodeSize + 1;
      nextFreeCode = firstFreeCode;
      codeLimit = 1 << codeSize;
      // Further clear codes change nothing. The first other code: a code that
      // names no entry yet becomes 0; it is output and adds no entry.
      do {
        code = nextCode();
      } while (code == clearCode);
      if (code < 0) {
        platform::heapFree(buffer);
        return 0;
      }
      if (code == endCode) break;
      previousCode = code >= nextFreeCode ? 0 : code;
      firstChar = lowByte(previousCode);
      dest[0] = firstChar;
      previousPosition = end;
      previousLength = 1;
      previousHead = firstChar;
      end += 1;
      goto emitRows;
    } else {
      if (code < nextFreeCode) {
        length = lengthTable[code];
        stable = length != 0;
        if (!stable) {
          length = expandChain(code, firstFreeCode, false, 0, dest);
        } else if (positionTable[code] >= base) {
          copyForward(buffer + (positionTable[code] - base), dest, length);
        } else {
          writeChainBackwards(code, firstFreeCode, length, dest);
        }
      } else {
        // A code not yet in the table: the previous string and its own first
        // character (the string the encoder defines in this very step). A code
        // beyond nextFreeCode is decoded the same way.
        stable = previousLength != 0 && code == nextFreeCode;
        if (previousLength != 0) {
          length = previousLength + 1;
          if (previousPosition >= base) {
            copyForward(buffer + (previousPosition - base), dest, previousLength);
          } else {
            writeChainBackwards(previousCode, firstFreeCode, previousLength, dest);
          }
          dest[previousLength] = firstChar;
        } else {
          length = expandChain(previousCode, firstFreeCode, true, firstChar, dest);
        }
      }
      if (length < 0) {
        platform::heapFree(buffer);
        return 0;  // a string longer than the stack: corrupt data
      }
      head = load8(dest);
      if (length < 8) head &= (uint64_t{1} << (8 * length)) - 1;
    }

    if (nextFreeCode < codeLimit) {
      // The new entry: the previous string and this string's first character.
      const uint8_t current = lowByte(static_cast<int32_t>(head & 0xFF));
      suffixTable[nextFreeCode] = current;
      prefixTable[nextFreeCode] = u16(previousCode);
      lengthTable[nextFreeCode] = u16(previousLength == 0 ? 0 : previousLength + 1);
      positionTable[nextFreeCode] = previousPosition;
      // Its first eight characters, built from the previous string's (only
      // strings of up to 8 characters are read from here).
      shortString[nextFreeCode] =
          previousLength < 8 ? previousHead | (uint64_t{current} << (8 * previousLength)) : 0;
      ++nextFreeCode;
      previousCode = code;
      firstChar = current;
      previousPosition = end;
      previousLength = stable ? length : 0;
      previousHead = head;
    }
    if (nextFreeCode >= codeLimit && codeSize < kMaxCodeSize) {
      codeLimit *= 2;
      ++codeSize;
    }
    end += static_cast<uint64_t>(length);

  emitRows:
    while (end - rowStart >= width) {
      const int16_t r = sink(buffer + (rowStart - base), width);
      if (r < 0) {
        platform::heapFree(buffer);
        return r;
      }
      rowStart += width;
    }
    // Room for the next string, keeping the current row and the latest history.
    if ((end - base) + kSlack > capacity) {
      uint64_t keep = end - kHistory;
      if (rowStart < keep) keep = rowStart;
      std::memmove(buffer, buffer + (keep - base), static_cast<size_t>(end - keep));
      base = keep;
    }
  }

  if (end != rowStart)
    result = sink(buffer + (rowStart - base), u16(static_cast<int32_t>(end - rowStart)));
  platform::heapFree(buffer);
  return result;
}

void resetLzwDecoder() {
  std::memset(prefixTable, 0, sizeof prefixTable);
  std::memset(suffixTable, 0, sizeof suffixTable);
  std::memset(decodeStack, 0, sizeof decodeStack);
  std::memset(lengthTable, 0, sizeof lengthTable);
  std::memset(positionTable, 0, sizeof positionTable);
  std::memset(shortString, 0, sizeof shortString);
  dataPosition = dataEnd = 0;
  dataEnded = false;
}

}  // namespace ravo::gif

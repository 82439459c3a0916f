// gif/lzw.cpp — the code reader and the LZW decoder of the GIF image data.
//
// The decoder keeps the classic string table (a prefix code and a last
// character per code) and, beside it, where in the output each string was last
// written and how long it is. A string whose whole prefix chain was built since
// the last clear code never changes, so decoding its code is a copy of bytes
// already written. Strings whose chain runs through slots of an earlier fill
// (only corrupt data make such chains: codes beyond the next free slot) can
// change as slots are reused; those are expanded through the prefix chain, as
// the table defines them, on every use.
#include "gif/lzw.h"

#include <cstring>
#include <new>

#include "common/width.h"
#include "driver/gif_file.h"

namespace ravo::gif {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;

// ---- Input: gifFile, or a block of memory under test. ----
const uint8_t* testSource;
size_t testSourceSize;
size_t testSourcePosition;
RowSink testSink;

int16_t readByte() {
  if (testSource) {
    if (testSourcePosition >= testSourceSize) return -1;
    return testSource[testSourcePosition++];
  }
  return s16(driver::gifGetByte());
}

// Up to count bytes into dest; how many arrived.
int16_t readBytes(uint8_t* dest, int16_t count) {
  if (testSource) {
    size_t n = testSourceSize - testSourcePosition;
    if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
    std::memcpy(dest, testSource + testSourcePosition, n);
    testSourcePosition += n;
    return s16(static_cast<int32_t>(n));
  }
  return s16(static_cast<int32_t>(driver::gifRead(dest, static_cast<size_t>(count))));
}

// ---- CodeReader ----
uint8_t blockBuffer[255];
int16_t blockPosition;
int16_t bytesLeft;     // bytes of the current sub-block not yet taken
uint64_t bitBuffer;    // unused bits, least significant first
int16_t bitsLeft;      // how many bits bitBuffer holds

// ---- LzwDecoder ----
int16_t clearCode;
int16_t endCode;
int16_t firstFreeCode;
int16_t nextFreeCode;
int16_t codeSize;
int16_t codeLimit;
uint16_t prefixTable[kMaxCodes];
uint8_t suffixTable[kMaxCodes];
uint8_t decodeStack[kMaxCodes];
// For each slot of the current fill: the length of its string when the string
// is stable (0 when it must be expanded through the chain), and the output
// position of a copy of it.
uint16_t lengthTable[kMaxCodes];
uint64_t positionTable[kMaxCodes];

void initCodeSizes(int16_t minCodeSize) {
  codeSize = s16(minCodeSize + 1);
  codeLimit = s16(1 << codeSize);
  clearCode = s16(1 << minCodeSize);
  endCode = s16(clearCode + 1);
  firstFreeCode = s16(clearCode + 2);
  nextFreeCode = firstFreeCode;
  bitsLeft = 0;
  bytesLeft = 0;
  bitBuffer = 0;
}

// Starts a new sub-block: its length byte, then its bytes. A length of 0 (the
// terminator, met before an end code) ends the image data; a sub-block cut
// short by the end of the file delivers the bytes that arrived.
int16_t startSubBlock() {
  blockPosition = 0;
  const int16_t length = readByte();
  if (length < 0) return length;
  if (length == 0) return -1;
  bytesLeft = readBytes(blockBuffer, length);
  if (bytesLeft <= 0) return -1;
  return 0;
}

// The next code, least significant bit first, or a negative value at the end
// of the data.
inline int32_t nextCode() {
  while (bitsLeft < codeSize) {
    if (bytesLeft <= 0) {
      const int16_t r = startSubBlock();
      if (r < 0) return r;
    }
    // Take every byte the buffer has room for from the current sub-block.
    do {
      bitBuffer |= uint64_t{blockBuffer[blockPosition++]} << bitsLeft;
      bitsLeft = s16(bitsLeft + 8);
      --bytesLeft;
    } while (bytesLeft > 0 && bitsLeft <= 56);
  }
  const int32_t code = static_cast<int32_t>(bitBuffer & ((uint64_t{1} << codeSize) - 1));
  bitBuffer >>= codeSize;
  bitsLeft = s16(bitsLeft - codeSize);
  return code;
}

// Expands the string of the prefix chain that starts at current (after first,
// when pushFirst is set) through decodeStack, as the table defines it now.
// Returns the string's length, or -1 when it does not fit the stack (a chain
// that loops in corrupt data).
int32_t expandChain(int32_t current, bool pushFirst, uint8_t first, uint8_t* dest) {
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
void writeChainBackwards(int32_t code, int32_t length, uint8_t* dest) {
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
  for (int32_t i = 0; i < length; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, src + i, 8);
    std::memcpy(dest + i, &chunk, 8);
  }
}

// The decoded pixels of the image so far, the latest of them in a window.
struct Output {
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  uint64_t base = 0;      // output position of buffer[0]
  uint64_t end = 0;       // output position of the next pixel
  uint64_t rowStart = 0;  // output position of the current row's first pixel
};

constexpr size_t kHistory = 64 * 1024;  // output kept for copies of earlier strings
constexpr size_t kSlack = kMaxCodes + 16;

// Makes room for one more string, keeping the current row and the latest
// history in place.
void makeRoom(Output& out) {
  if ((out.end - out.base) + kSlack <= out.capacity) return;
  uint64_t keep = out.end - kHistory;
  if (out.rowStart < keep) keep = out.rowStart;
  std::memmove(out.buffer, out.buffer + (keep - out.base), static_cast<size_t>(out.end - keep));
  out.base = keep;
}

}  // namespace

int16_t nextGifByte() { return readByte(); }

int16_t decodeImage(uint16_t width) {
  if (width == 0) return 0;
  const int16_t minCodeSize = readByte();
  if (minCodeSize < 0) return minCodeSize;
  if (minCodeSize < 2 || minCodeSize > 9) return -20;
  initCodeSizes(minCodeSize);

  Output out;
  out.capacity = width + 2 * kHistory + 2 * kSlack;
  out.buffer = new (std::nothrow) uint8_t[out.capacity]();
  if (!out.buffer) return -10;
  const RowSink sink = testSink ? testSink : emitRow;

  // The image data start as after a clear code, whatever their first code is.
  bool afterClear = true;
  int32_t previousCode = 0;
  uint8_t firstChar = 0;
  uint64_t previousPosition = 0;  // where the string of previousCode was written
  int32_t previousLength = 0;     // its length; 0 when it is not stable
  int16_t result = 0;

  for (;;) {
    const int32_t code = nextCode();
    if (code == endCode) break;
    if (code < 0) {
      delete[] out.buffer;
      return 0;  // the end of the data: the partial row is dropped
    }
    if (code == clearCode) {
      codeSize = s16(minCodeSize + 1);
      nextFreeCode = firstFreeCode;
      codeLimit = s16(1 << codeSize);
      afterClear = true;
      continue;
    }

    makeRoom(out);
    uint8_t* dest = out.buffer + (out.end - out.base);
    int32_t length;
    if (afterClear) {
      // A code that names no entry yet becomes 0; no entry is added.
      afterClear = false;
      previousCode = code >= nextFreeCode ? 0 : code;
      firstChar = lowByte(previousCode);
      dest[0] = firstChar;
      length = 1;
      previousPosition = out.end;
      previousLength = 1;
    } else {
      bool stable;
      if (code < clearCode) {
        dest[0] = lowByte(code);
        length = 1;
        stable = true;
      } else if (code < nextFreeCode) {
        length = lengthTable[code];
        stable = length != 0;
        if (!stable) {
          length = expandChain(code, false, 0, dest);
        } else if (positionTable[code] >= out.base) {
          copyForward(out.buffer + (positionTable[code] - out.base), dest, length);
        } else {
          writeChainBackwards(code, length, dest);
        }
      } else {
        // A code not yet in the table: the previous string and its own first
        // character (the string the encoder defines in this very step).
        stable = previousLength != 0 && code == nextFreeCode;
        if (previousLength != 0) {
          length = previousLength + 1;
          if (previousPosition >= out.base) {
            copyForward(out.buffer + (previousPosition - out.base), dest, previousLength);
          } else {
            writeChainBackwards(previousCode, previousLength, dest);
          }
          dest[previousLength] = firstChar;
        } else {
          length = expandChain(previousCode, true, firstChar, dest);
        }
      }
      if (length < 0) {
        delete[] out.buffer;
        return 0;  // a string longer than the stack: corrupt data
      }
      if (nextFreeCode < codeLimit) {
        const uint8_t current = dest[0];
        suffixTable[nextFreeCode] = current;
        prefixTable[nextFreeCode] = u16(previousCode);
        lengthTable[nextFreeCode] = u16(previousLength == 0 ? 0 : previousLength + 1);
        positionTable[nextFreeCode] = previousPosition;
        nextFreeCode = s16(nextFreeCode + 1);
        previousCode = code;
        firstChar = current;
        previousPosition = out.end;
        previousLength = stable ? length : 0;
      }
      if (nextFreeCode >= codeLimit && codeSize < kMaxCodeSize) {
        codeLimit = s16(codeLimit * 2);
        codeSize = s16(codeSize + 1);
      }
    }

    out.end += static_cast<uint64_t>(length);
    while (out.end - out.rowStart >= width) {
      const int16_t r = sink(out.buffer + (out.rowStart - out.base), width);
      if (r < 0) {
        delete[] out.buffer;
        return r;
      }
      out.rowStart += width;
    }
  }

  if (out.end != out.rowStart) {
    result = sink(out.buffer + (out.rowStart - out.base), u16(static_cast<int32_t>(out.end - out.rowStart)));
  }
  delete[] out.buffer;
  return result;
}

void resetLzwDecoder() {
  std::memset(prefixTable, 0, sizeof prefixTable);
  std::memset(suffixTable, 0, sizeof suffixTable);
  std::memset(decodeStack, 0, sizeof decodeStack);
  std::memset(lengthTable, 0, sizeof lengthTable);
  std::memset(positionTable, 0, sizeof positionTable);
  blockPosition = 0;
  bytesLeft = 0;
  bitBuffer = 0;
  bitsLeft = 0;
}

void setGifByteSourceForTests(const uint8_t* data, size_t size) {
  testSource = data;
  testSourceSize = data ? size : 0;
  testSourcePosition = 0;
}

void setRowSinkForTests(RowSink sink) { testSink = sink; }

}  // namespace ravo::gif

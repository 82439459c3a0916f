// support/plain_lzw.cpp — the reference LZW decoder: a code reader that takes
// one byte at a time, and a decoder that pushes every string on a stack and
// pops it pixel by pixel into a row buffer.
#include "support/plain_lzw.h"

#include <cstring>

namespace ravo::test {
namespace {

// Decodes LZW image data through state shared at file level, so one decode runs at a time.
// plainDecode sets the input and code widths, nextCode takes bits from the sub-blocks that
// startSubBlock buffers, and each code's string is unwound from the prefix and suffix tables onto
// decodeStack, then popped into rows.
const uint8_t* data;
size_t size;
size_t position;

uint8_t blockBuffer[255];
int blockPosition;
int bytesLeft;
int bitsLeft;
uint8_t currentByte;
const uint32_t codeMask[13] = {0, 1, 3, 7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

int clearCode, endCode, firstFreeCode, nextFreeCode, codeSize, codeLimit;
uint16_t prefixTable[4096];
uint8_t suffixTable[4096];
uint8_t decodeStack[4096];

int nextByte() {
  return position < size ? data[position++] : -1;
}

// A new sub-block: a zero length ends the data, a short one delivers what came.
int startSubBlock() {
  blockPosition = 0;
  bytesLeft = nextByte();
  if (bytesLeft < 0) return bytesLeft;
  if (bytesLeft == 0) return -1;
  for (int i = 0; i < bytesLeft; ++i) {
    const int b = nextByte();
    if (b < 0) {
      // Three bytes of a declared ten leave bytesLeft at 3; the call after those are used meets
      // the end and returns -1.
      bytesLeft = i;
      return i == 0 ? -1 : 0;
    }
    blockBuffer[i] = static_cast<uint8_t>(b);
  }
  return 0;
}

int nextCode() {
  if (bitsLeft == 0) {
    if (bytesLeft <= 0) {
      const int r = startSubBlock();
      if (r < 0) return r;
    }
    currentByte = blockBuffer[blockPosition++];
    bitsLeft = 8;
    --bytesLeft;
  }
  // Codes are packed from the lowest bit up, so the unused bits are the high ones. With a code of
  // 9 bits and 3 left, the shift by 5 yields those 3, the next byte is added from bit 3 on, and 2
  // bits remain.
  uint32_t value = currentByte >> (8 - bitsLeft);
  while (codeSize > bitsLeft) {
    if (bytesLeft <= 0) {
      const int r = startSubBlock();
      if (r < 0) return r;
    }
    currentByte = blockBuffer[blockPosition++];
    value |= uint32_t{currentByte} << bitsLeft;
    bitsLeft += 8;
    --bytesLeft;
  }
  bitsLeft -= codeSize;
  return static_cast<int>(value & codeMask[codeSize]);
}

}  // namespace

// plainDecode does not clear the tables. A broken stream can reach entries not defined since the
// last clear code and then reads what earlier decodes left, so repeatable results need this call
// first.
void resetPlainDecoder() {
  std::memset(prefixTable, 0, sizeof prefixTable);
  std::memset(suffixTable, 0, sizeof suffixTable);
}

PlainDecodeResult plainDecode(const std::vector<uint8_t>& input, uint16_t width, int refuseRow) {
  PlainDecodeResult out;
  data = input.data();
  size = input.size();
  position = 0;
  if (width == 0) return out;
  const int minCodeSize = nextByte();
  if (minCodeSize < 0) {
    out.result = static_cast<int16_t>(minCodeSize);
    return out;
  }
  if (minCodeSize < 2 || minCodeSize > 9) {
    out.result = -20;
    return out;
  }
  codeSize = minCodeSize + 1;
  codeLimit = 1 << codeSize;
  clearCode = 1 << minCodeSize;
  endCode = clearCode + 1;
  firstFreeCode = nextFreeCode = clearCode + 2;
  bitsLeft = bytesLeft = 0;

  std::vector<uint8_t> rowBuffer(width + 1u);
  int writePosition = 0;
  int rowRemaining = width;
  int previousCode = 0, firstChar = 0;
  int rowsOut = 0;

  // One pixel into the row buffer; false when the sink refused a row.
  auto output = [&](int pixel) {
    rowBuffer[writePosition++] = static_cast<uint8_t>(pixel);
    if (--rowRemaining == 0) {
      out.rows.emplace_back(rowBuffer.begin(), rowBuffer.begin() + width);
      if (rowsOut++ == refuseRow) {
        out.result = -1;
        return false;
      }
      writePosition = 0;
      rowRemaining = width;
    }
    return true;
  };

  bool afterClear = true;  // the data start as after a clear code
  for (;;) {
    int code = nextCode();
    if (code == endCode) break;
    // Data that stop without an end code give 0 and the complete rows so far; the pixels of an
    // unfinished row are dropped.
    if (code < 0) {
      out.result = 0;
      return out;
    }
    if (code == clearCode) {
      codeSize = minCodeSize + 1;
      nextFreeCode = firstFreeCode;
      codeLimit = 1 << codeSize;
      afterClear = true;
      continue;
    }
    // The first code after a clear has no string before it, so it defines no table entry.
    if (afterClear) {
      afterClear = false;
      if (code >= nextFreeCode) code = 0;
      previousCode = firstChar = code;
      if (!output(code & 0xFF)) return out;
      continue;
    }
    int depth = 0;
    int current = code;
    // A code not defined yet means the previous string plus its own first pixel. That pixel is
    // pushed first because the stack pops in reverse.
    if (current >= nextFreeCode) {
      decodeStack[depth++] = static_cast<uint8_t>(firstChar);
      current = previousCode;
    }
    bool overflow = false;
    while (current >= firstFreeCode) {
      // Broken data can make an entry its own prefix: with minimum code size 2 and empty tables,
      // the codes 0, 7, 7 give entry 7 the prefix 7, and the next 7 would loop forever.
      if (depth >= 4096) {
        overflow = true;
        break;
      }
      decodeStack[depth++] = suffixTable[current];
      current = prefixTable[current];
    }
    if (overflow || depth >= 4096) {
      out.result = 0;
      return out;
    }
    decodeStack[depth++] = static_cast<uint8_t>(current);
    // At 12 bits the limit stays 4096, so a full table is kept unchanged until a clear code.
    if (nextFreeCode < codeLimit) {
      firstChar = current;
      suffixTable[nextFreeCode] = static_cast<uint8_t>(current);
      prefixTable[nextFreeCode] = static_cast<uint16_t>(previousCode);
      ++nextFreeCode;
      previousCode = code;
    }
    // The width grows once its last code is defined: after entry 7, the next code is read with 4
    // bits.
    if (nextFreeCode >= codeLimit && codeSize < 12) {
      codeLimit *= 2;
      ++codeSize;
    }
    while (depth > 0) {
      if (!output(decodeStack[--depth])) return out;
    }
  }
  if (rowRemaining != width) {
    out.rows.emplace_back(rowBuffer.begin(), rowBuffer.begin() + (width - rowRemaining));
    out.result = rowsOut == refuseRow ? -1 : 1;
  }
  return out;
}

}  // namespace ravo::test

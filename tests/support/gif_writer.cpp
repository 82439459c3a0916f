// support/gif_writer.cpp — the tests' GIF encoder.
#include "support/gif_writer.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace ravo::test {

// Builds a GIF from the inside out: pixels become LZW codes, codes become bits, bits become
// sub-blocks, and gifFile wraps them in headers and tables. simpleGif runs the whole chain, while
// a test can enter at any stage with bytes or codes of its own. packCodes therefore works out code
// widths from the codes alone, without the encoder's table. Apart from the sub-block size, the
// layout and codes are not validated, so malformed streams pass through as given.
std::vector<uint16_t> lzwEncode(const Bytes& pixels, int minCodeSize, bool clearWhenFull) {
  const uint16_t clear = static_cast<uint16_t>(1 << minCodeSize);
  const uint16_t end = clear + 1;
  std::vector<uint16_t> codes{clear};
  std::map<std::pair<uint16_t, uint8_t>, uint16_t> table;
  uint16_t nextCode = clear + 2;
  if (pixels.empty()) {
    codes.push_back(end);
    return codes;
  }
  uint16_t prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint8_t c = pixels[i];
    auto found = table.find({prefix, c});
    if (found != table.end()) {
      // A known string only grows the prefix and sends nothing. With minimum code size 2, pixels
      // 1, 1, 1 give 4, 1, 6, 5: the pair (1, 1) becomes code 6 and is used at once.
      prefix = found->second;
      continue;
    }
    codes.push_back(prefix);
    if (nextCode < 4096) {
      table[{prefix, c}] = nextCode++;
    } else if (clearWhenFull) {
      // The pair just met is not added; c alone starts the first string after the clear, as the
      // decoder's empty table requires.
      codes.push_back(clear);
      table.clear();
      nextCode = clear + 2;
    }
    prefix = c;
  }
  codes.push_back(prefix);
  codes.push_back(end);
  return codes;
}

Bytes packCodes(const std::vector<uint16_t>& codes, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  int codeSize = minCodeSize + 1;
  int codeLimit = 1 << codeSize;
  int nextFree = clear + 2;
  bool afterClear = true;
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  for (uint16_t code : codes) {
    // A code wider than the current width loses its high bits here. Codes 4, 0, 5 at 3 bits each
    // make 144h, written as 44h, 01h.
    bits |= static_cast<uint32_t>(code & ((1 << codeSize) - 1)) << count;
    count += codeSize;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
    // The clear code itself has already gone out at the old width; only the codes after it start
    // again at minCodeSize + 1.
    if (code == clear) {
      codeSize = minCodeSize + 1;
      codeLimit = 1 << codeSize;
      nextFree = clear + 2;
      afterClear = true;
    } else if (code == end) {
    } else if (afterClear) {
      afterClear = false;
    } else {
      // Follows the decoder's table size. With minimum code size 2, nextFree starts at 6; the
      // second and third codes after a clear raise it to 8, so the fourth is written with 4 bits.
      // At 12 bits the width stays and nextFree stops at 4096.
      if (nextFree < codeLimit) ++nextFree;
      if (nextFree >= codeLimit && codeSize < 12) {
        codeLimit *= 2;
        ++codeSize;
      }
    }
  }
  // Leftover bits are flushed as a last byte whose unused high bits are zero.
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

Bytes imageData(int minCodeSize, const Bytes& packed, size_t blockSize, bool terminator) {
  // The length must fit one byte, and a 0 would both read as the terminator and keep the loop
  // below from advancing.
  if (blockSize < 1 || blockSize > 255) throw std::invalid_argument("sub-block size");
  Bytes out{static_cast<uint8_t>(minCodeSize)};
  for (size_t at = 0; at < packed.size(); at += blockSize) {
    const size_t n = std::min(blockSize, packed.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<long>(at),
               packed.begin() + static_cast<long>(at + n));
  }
  if (terminator) out.push_back(0);
  return out;
}

Bytes encodeImageData(const Bytes& pixels, int minCodeSize, bool clearWhenFull) {
  return imageData(minCodeSize,
                   packCodes(lzwEncode(pixels, minCodeSize, clearWhenFull), minCodeSize));
}

Bytes interlaceRows(const Bytes& pixels, uint16_t width, uint16_t height) {
  Bytes out;
  out.reserve(pixels.size());
  const int starts[4] = {0, 4, 2, 1};
  const int steps[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // For height 10 the passes give rows 0, 8; 4; 2, 6; 1, 3, 5, 7, 9. pixels must hold at least
    // width x height bytes.
    for (int y = starts[pass]; y < height; y += steps[pass]) {
      out.insert(out.end(), pixels.begin() + static_cast<long>(y) * width,
                 pixels.begin() + static_cast<long>(y + 1) * width);
    }
  }
  return out;
}

namespace {
void put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// The size field of a colour table of n entries: 2^(field + 1) = n.
uint8_t tableSizeField(size_t entries) {
  // 2 entries give 0, 4 give 1, 256 give 7. Other counts round up, yet the table bytes are written
  // as given, so callers need a power of two.
  uint8_t field = 0;
  while ((size_t{2} << field) < entries) ++field;
  return field;
}
}  // namespace

Bytes gifFile(const GifLayout& layout) {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  put16(out, layout.screenWidth ? layout.screenWidth : layout.width);
  put16(out, layout.screenHeight ? layout.screenHeight : layout.height);
  const size_t globalEntries = layout.globalColours.size() / 3;
  // Packed fields: table flag, colour resolution 8 (bits 6..4 = 7), table size.
  out.push_back(static_cast<uint8_t>(globalEntries ? 0xF0 | tableSizeField(globalEntries) : 0x70));
  out.push_back(0);  // background colour index
  out.push_back(0);  // pixel aspect ratio
  out.insert(out.end(), layout.globalColours.begin(), layout.globalColours.end());
  out.insert(out.end(), layout.extensions.begin(), layout.extensions.end());
  out.push_back(0x2C);  // image separator
  put16(out, layout.left);
  put16(out, layout.top);
  put16(out, layout.width);
  put16(out, layout.height);
  const size_t localEntries = layout.localColours.size() / 3;
  // An interlaced image with a local table of 4 entries gets 40h + 80h + 1 = C1h.
  uint8_t packed = layout.interlaced ? 0x40 : 0x00;
  if (localEntries) packed |= static_cast<uint8_t>(0x80 | tableSizeField(localEntries));
  out.push_back(packed);
  out.insert(out.end(), layout.localColours.begin(), layout.localColours.end());
  out.insert(out.end(), layout.data.begin(), layout.data.end());
  if (layout.trailer) out.push_back(0x3B);
  return out;
}

Bytes simpleGif(uint16_t width, uint16_t height, const Bytes& pixels, const Bytes& colours,
                bool interlaced, int minCodeSize) {
  GifLayout layout;
  layout.width = width;
  layout.height = height;
  layout.globalColours = colours;
  layout.interlaced = interlaced;
  // The row order and the descriptor's interlace flag both follow the same argument, since a
  // decoder reorders rows by the flag alone.
  layout.data =
      encodeImageData(interlaced ? interlaceRows(pixels, width, height) : pixels, minCodeSize);
  return gifFile(layout);
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes readBytes(const std::string& path) {
  // A file that cannot be opened gives empty Bytes, not an exception as in writeBytes.
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace ravo::test

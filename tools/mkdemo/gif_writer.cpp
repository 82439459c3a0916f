// tools/mkdemo/gif_writer.cpp — GIF file layout and the LZW encoder.
#include "tools/mkdemo/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mkdemo {

namespace {

constexpr int kMinimumCodeSize = 8;
constexpr uint16_t kClearCode = 1 << kMinimumCodeSize;  // 256
constexpr uint16_t kEndCode = kClearCode + 1;           // 257
constexpr uint16_t kFirstFreeCode = kClearCode + 2;     // 258
// The table is started again before code 4095 is given out: some decoders treat
// a full table differently, and a clear code is always valid.
constexpr uint16_t kLastUsableCode = 4094;
constexpr int kMaximumCodeWidth = 12;

// Packs codes of any width into bytes, least significant bit first.
class BitPacker {
 public:
  void put(uint16_t code, int width) {
    buffer_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<uint8_t> finish() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(buffer_));
    bits_ = 0;
    buffer_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

void putWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& indices) {
  // next[code][byte]: the code of string(code) + byte, 0 when not in the table
  // (0 is never a code of a longer string: codes 0..255 are the single bytes).
  std::vector<uint16_t> next(4096u * 256u, 0);
  BitPacker packer;
  int width = kMinimumCodeSize + 1;
  uint16_t nextFree = kFirstFreeCode;
  packer.put(kClearCode, width);
  if (indices.empty()) {
    packer.put(kEndCode, width);
    return packer.finish();
  }
  uint16_t current = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint8_t byte = indices[i];
    const uint16_t longer = next[static_cast<size_t>(current) * 256 + byte];
    if (longer != 0) {
      current = longer;
      continue;
    }
    packer.put(current, width);
    if (nextFree <= kLastUsableCode) {
      next[static_cast<size_t>(current) * 256 + byte] = nextFree;
      // The decoder adds this entry one code later; both widen when the code just
      // added needs one more bit.
      if (nextFree == (1u << width) && width < kMaximumCodeWidth) ++width;
      ++nextFree;
    } else {
      packer.put(kClearCode, width);
      std::fill(next.begin(), next.end(), 0);
      width = kMinimumCodeSize + 1;
      nextFree = kFirstFreeCode;
    }
    current = byte;
  }
  packer.put(current, width);
  packer.put(kEndCode, width);
  return packer.finish();
}

std::vector<uint8_t> encodeGif(const Picture& picture) {
  std::vector<uint8_t> out;
  for (const char c : {'G', 'I', 'F', '8', '9', 'a'}) out.push_back(static_cast<uint8_t>(c));
  // Logical screen descriptor: size, packed field F7h (a global colour table of
  // 2^(7+1) = 256 entries, 8 bits per primary), background colour 0, no aspect.
  putWord(out, picture.width);
  putWord(out, picture.height);
  out.push_back(0xF7);
  out.push_back(0);
  out.push_back(0);
  for (const auto& colour : picture.palette)
    for (const uint8_t level : colour) out.push_back(level);
  // Image descriptor: at 0, 0, the screen's size, no local table, not interlaced.
  out.push_back(0x2C);
  putWord(out, 0);
  putWord(out, 0);
  putWord(out, picture.width);
  putWord(out, picture.height);
  out.push_back(0);
  // Image data: the minimum code size, then the code stream in sub-blocks of at
  // most 255 bytes, then a zero-length block.
  out.push_back(kMinimumCodeSize);
  const std::vector<uint8_t> codes = lzwEncode(picture.indices);
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t length = std::min<size_t>(255, codes.size() - at);
    out.push_back(static_cast<uint8_t>(length));
    for (size_t k = 0; k < length; ++k) out.push_back(codes[at + k]);
  }
  out.push_back(0);
  out.push_back(0x3B);  // trailer
  return out;
}

bool writeGifFile(const Picture& picture, const std::string& path, std::string& why) {
  const std::vector<uint8_t> bytes = encodeGif(picture);
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    why = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    why = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdemo

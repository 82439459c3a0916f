// support/long_data.cpp — image data that decode to far more pixels than they hold.
#include "support/long_data.h"

#include <vector>

namespace ravo::test {

LongData longImageData(size_t dataBytes, uint16_t longestCode) {
  constexpr int kMinCodeSize = 2;
  constexpr uint16_t kClear = 4, kEnd = 5, kFirstFree = 6;
  LongData out;
  std::vector<uint16_t> codes = {kClear, 0};
  out.pixels = 1;
  for (uint16_t code = kFirstFree; code <= longestCode; ++code) {
    codes.push_back(code);  // the code about to be defined: the string before it, one pixel longer
    out.pixels += code - 4u;
  }
  // Repeats at 12 bits each (the width reaches 12 while the table fills).
  const size_t chainBytes = codes.size() * 12 / 8;
  const size_t repeats = dataBytes > chainBytes ? (dataBytes - chainBytes) * 8 / 12 : 0;
  codes.insert(codes.end(), repeats, longestCode);
  out.pixels += static_cast<uint64_t>(repeats) * (longestCode - 4u);
  codes.push_back(kEnd);
  out.data = imageData(kMinCodeSize, packCodes(codes, kMinCodeSize));
  return out;
}

Bytes longDataGif(uint16_t width, uint16_t height, bool interlaced, const Bytes& data) {
  GifLayout layout;
  layout.globalColours = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
  layout.width = width;
  layout.height = height;
  layout.interlaced = interlaced;
  layout.data = data;
  return gifFile(layout);
}

}  // namespace ravo::test

// support/lzw_harness.cpp — the viewer's decoder with a memory source and a
// collecting sink.
#include "support/lzw_harness.h"

#include "gif/gif_file.h"
#include "gif/lzw.h"

namespace ravo::test {
namespace {
// Runs one decode at a time, since the decoder calls back a plain function: viewerDecode points
// collected at its own result, collectRow appends to it during decodeImage, and the pointer is
// cleared again before the return.
PlainDecodeResult* collected;
int refuseAt;

int16_t collectRow(const uint8_t* row, uint16_t length) {
  const int index = static_cast<int>(collected->rows.size());
  collected->rows.emplace_back(row, row + length);
  // The row is stored before this test, so a refused row is collected too; -1 refuses none.
  return index == refuseAt ? int16_t{-1} : int16_t{1};
}
}  // namespace

PlainDecodeResult viewerDecode(const std::vector<uint8_t>& data, uint16_t width, int refuseRow) {
  PlainDecodeResult out;
  collected = &out;
  refuseAt = refuseRow;
  gif::resetLzwDecoder();
  gif::openGifMemory(data.data(), data.size());
  out.result = gif::decodeImage(width, collectRow);
  gif::closeGifFile();
  collected = nullptr;
  return out;
}

}  // namespace ravo::test

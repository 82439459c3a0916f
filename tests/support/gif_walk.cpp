// support/gif_walk.cpp — block-structure walk and giflib's first image.
#include "support/gif_walk.h"

#include <gif_lib.h>

#include <cstring>

namespace ravo::test {

// Reaches a GIF's first image by two separate routes, so that one can check the other.
// findFirstImage steps over header, colour tables and extensions by their lengths alone and
// decodes no pixels. giflibFirstImageRows lets giflib decode the same bytes, which readMemory
// feeds it through the cursor in GiflibMemory; that struct must stay alive until the handle is
// closed.
std::optional<FirstImage> findFirstImage(const std::vector<uint8_t>& f) {
  size_t at = 13;
  if (f.size() < at || std::memcmp(f.data(), "GIF", 3) != 0) return std::nullopt;
  // A size field of 0 means 2 entries (6 bytes), 7 means 256 entries (768 bytes).
  if (f[10] & 0x80) at += 3u * (2u << (f[10] & 7));
  while (at < f.size()) {
    const uint8_t label = f[at];
    if (label == 0x2C) {
      if (at + 10 > f.size()) return std::nullopt;
      FirstImage image;
      image.width = static_cast<uint16_t>(f[at + 5] | (f[at + 6] << 8));
      image.height = static_cast<uint16_t>(f[at + 7] | (f[at + 8] << 8));
      const uint8_t packed = f[at + 9];
      image.interlaced = (packed & 0x40) != 0;
      at += 10;
      if (packed & 0x80) at += 3u * (2u << (packed & 7));
      // dataOffset is handed out only when it points at a byte inside the file.
      if (at >= f.size()) return std::nullopt;
      image.dataOffset = at;
      return image;
    }
    if (label != 0x21 || at + 2 > f.size()) return std::nullopt;
    at += 2;  // extension introducer and label, then sub-blocks up to a zero length
    while (at < f.size() && f[at] != 0) at += 1u + f[at];
    // Steps over the zero length; if the file ended first, this only moves further past the end
    // and the outer loop stops.
    at += 1;
  }
  return std::nullopt;
}

namespace {
int readMemory(GifFileType* gif, GifByteType* dest, int n) {
  auto* source = static_cast<GiflibMemory*>(gif->UserData);
  // The cursor never passes the end, so the subtraction cannot wrap; near the end giflib gets a
  // short count, then 0.
  const size_t count = std::min(static_cast<size_t>(n), source->bytes->size() - source->at);
  std::memcpy(dest, source->bytes->data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}
}  // namespace

GifFileType* openGiflibFromMemory(GiflibMemory& source, int* error) {
  return DGifOpen(&source, readMemory, error);
}

std::optional<std::vector<std::vector<uint8_t>>> giflibFirstImageRows(
    const std::vector<uint8_t>& file) {
  GiflibMemory source{&file};
  int error = 0;
  GifFileType* gif = openGiflibFromMemory(source, &error);
  if (!gif) return std::nullopt;
  std::optional<std::vector<std::vector<uint8_t>>> result;
  GifRecordType type;
  for (;;) {
    if (DGifGetRecordType(gif, &type) != GIF_OK) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      const int w = gif->Image.Width, h = gif->Image.Height;
      if (w <= 0 || h <= 0) break;
      std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h),
                                             std::vector<uint8_t>(static_cast<size_t>(w)));
      bool ok = true;
      // The first failing line stops the loop, and result then stays empty rather than holding
      // partial rows.
      for (int y = 0; y < h && ok; ++y) ok = DGifGetLine(gif, rows[y].data(), w) == GIF_OK;
      if (ok) result = std::move(rows);
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      // ext turns null at the extension's terminator; the sub-blocks must be drained before the
      // next record type is read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) {
          DGifCloseFile(gif, &error);
          return std::nullopt;
        }
      }
      continue;
    }
    break;  // the trailer or anything else before an image
  }
  DGifCloseFile(gif, &error);
  return result;
}

}  // namespace ravo::test

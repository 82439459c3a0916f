// fuzz/decode_fuzz.cpp — arbitrary bytes as a GIF, straight from memory into the
// header reader and the LZW decoder: signature, screen descriptor, colour table,
// extension blocks up to the first image, image descriptor, local colour table,
// then the image data, whose rows go to a sink that folds every byte it is given
// into a checksum. Nothing is drawn, no file is opened, no palette is loaded: the
// decoder at the rate of its own work.
//
// The sink refuses the rows after 2^18 pixels (more than enough to fill the
// string table many times over), so that a few bytes of data that expand to
// millions of pixels do not make one input take a second; the refusal is a path
// of the decoder too.
#include <cstddef>
#include <cstdint>

#include "gif/gif_file.h"
#include "gif/header.h"
#include "gif/lzw.h"

namespace {

using namespace ravo;

constexpr uint32_t kPixelLimit = 1u << 18;

uint32_t checksum = 0;
uint32_t pixelsSeen = 0;
// Where the checksum goes, so that reading the rows' bytes is never optimised away.
volatile uint32_t keptChecksum = 0;

int16_t checksumRow(const uint8_t* row, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) checksum = checksum * 31 + row[i];
  pixelsSeen += length;
  return pixelsSeen > kPixelLimit ? int16_t{-1} : int16_t{1};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gif::resetGifHeader();
  gif::resetLzwDecoder();
  gif::openGifMemory(data, size);
  pixelsSeen = 0;
  if (gif::checkGifSignature() == 1) {
    gif::readScreenDescriptor();
    gif::readGlobalColourTable();
    if (gif::findImageSeparator() == 1) {
      gif::readImageDescriptor();
      gif::readLocalColourTable();
      gif::decodeImage(gif::imageDescriptor().width, checksumRow);
    }
  }
  gif::closeGifFile();
  keptChecksum = checksum;
  return 0;
}

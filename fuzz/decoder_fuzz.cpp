// fuzz/decoder_fuzz.cpp — arbitrary bytes as a GIF, through the header reader
// and the LZW decoder only, from memory.
//
// The input is opened as the GIF stream in memory (no file), read the way the
// viewer reads it (signature, screen descriptor, global colour table, the bytes
// up to the image separator, image descriptor, local colour table), and the
// first image's data are decoded with rows going to a sink that only folds them
// into a checksum. No screen, no palette file, no renderer: the decoder alone,
// at many thousands of inputs a second.
//
// The sink takes at most kMaxRows rows and then refuses the next one, as the
// viewer's row dispatch does once no row can reach the screen; that bounds the
// work of an input whose data go on long after the image, and it tries the
// decoder's stop on a refused row. Each row is copied whole (one range check of
// the sanitizer over the bytes the decoder says are there) and a few of its
// bytes go into a checksum kept in a volatile, so no read can be dropped. A row
// longer than the image width would be a fault of the decoder: the sink aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gif/gif_file.h"
#include "gif/header.h"
#include "gif/lzw.h"

namespace {

using namespace ravo;

// More rows than any screen has (600 at most) and than a pass-4 row of the
// interlace store can reach, so every row the viewer could use is decoded.
constexpr uint32_t kMaxRows = 1024;

uint32_t rowsSeen;
uint16_t imageWidth;
uint32_t checksum;
volatile uint32_t checksumSink;
uint8_t rowCopy[65536];

int16_t checksumRow(const uint8_t* row, uint16_t length) {
  if (length > imageWidth) std::abort();  // the decoder never hands on more than a row
  if (rowsSeen >= kMaxRows) return -1;
  ++rowsSeen;
  std::memcpy(rowCopy, row, length);
  uint32_t sum = (checksum ^ length) * 16777619u;
  if (length > 0) sum = ((sum ^ rowCopy[0]) * 16777619u ^ rowCopy[length - 1]) * 16777619u;
  checksum = sum;
  return 1;
}

void resetDecoderState() {
  gif::closeGifFile();
  gif::resetGifHeader();
  gif::resetLzwDecoder();
  rowsSeen = 0;
  checksum = 2166136261u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetDecoderState();
  gif::openGifMemory(data, size);
  if (gif::checkGifSignature() != 0) {
    gif::readScreenDescriptor();
    gif::readGlobalColourTable();
    if (gif::findImageSeparator() != 0) {
      gif::readImageDescriptor();
      gif::readLocalColourTable();
      imageWidth = gif::imageDescriptor().width;
      gif::decodeImage(imageWidth, checksumRow);
    }
  }
  checksumSink = checksum;
  resetDecoderState();
  return 0;
}

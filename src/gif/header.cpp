// gif/header.cpp — signature, screen descriptor, colour tables and image descriptor.
#include "gif/header.h"

#include <cstring>

#include "common/options.h"
#include "common/width.h"
#include "gif/gif_file.h"
#include "palette/gamma.h"

namespace ravo::gif {
namespace {

constexpr int kImageSeparator = 0x2C;       // ','
constexpr int kExtensionIntroducer = 0x21;  // '!'

GifScreenDescriptor screen;
GifImageDescriptor image;
uint8_t colourTable[768];

// A byte of the stream; a byte the file cannot supply counts as 0.
uint8_t byteOrZero() {
  const int c = gifGetByte();
  return c < 0 ? uint8_t{0} : static_cast<uint8_t>(c);
}

uint16_t wordOrZero() {
  const uint8_t bytes[2] = {byteOrZero(), byteOrZero()};
  return littleEndian16(bytes);
}

// Reads 2^bits entries into the colour table, the rest of it black, and applies
// the input gamma of -v when one was given. Returns the number of entries.
int16_t readColourTable(int16_t bits) {
  const int16_t entries = static_cast<int16_t>(1 << bits);
  std::memset(colourTable, 0, sizeof colourTable);
  gifRead(colourTable, static_cast<size_t>(3 * entries));
  const int16_t inputGamma = viewerOptions().inputGamma;
  if (inputGamma != -1) {
    const float gamma = palette::gammaFromTenths(inputGamma);
    for (int i = 0; i < 3 * entries; ++i) {
      colourTable[i] = lowByte(palette::gammaAdjust(gamma, colourTable[i]));
    }
  }
  return entries;
}

// Reads past the rest of an extension block: its label and its sub-blocks through
// the zero-length terminator. False when the file ends first.
bool skipExtension() {
  if (gifGetByte() < 0) return false;  // the label
  for (;;) {
    const int size = gifGetByte();
    if (size < 0) return false;
    if (size == 0) return true;
    for (int i = 0; i < size; ++i) {
      if (gifGetByte() < 0) return false;
    }
  }
}

}  // namespace

const GifScreenDescriptor& screenDescriptor() {
  return screen;
}
const GifImageDescriptor& imageDescriptor() {
  return image;
}
const uint8_t* globalColourTable() {
  return colourTable;
}

void resetGifHeader() {
  screen = GifScreenDescriptor{};
  image = GifImageDescriptor{};
  std::memset(colourTable, 0, sizeof colourTable);
}

int16_t checkGifSignature() {
  static constexpr uint8_t kSignature[3] = {'G', 'I', 'F'};
  uint8_t signature[3] = {};
  if (gifRead(signature, 3) != 3 || std::memcmp(signature, kSignature, 3) != 0) return 0;
  uint8_t version[3];
  gifRead(version, 3);  // any version is accepted
  return 1;
}

void readScreenDescriptor() {
  screen.width = wordOrZero();
  screen.height = wordOrZero();
  const uint8_t packed = byteOrZero();
  screen.backgroundIndex = byteOrZero();
  byteOrZero();  // pixel aspect ratio, not used
  screen.hasGlobalColourTable = (packed & 0x80) != 0 ? 1 : 0;
  screen.colourResolution = static_cast<int16_t>(((packed >> 4) & 0x07) + 1);
  screen.globalColourTableBits = static_cast<int16_t>((packed & 0x07) + 1);
}

int16_t readGlobalColourTable() {
  if (screen.hasGlobalColourTable == 0) return 0;
  return readColourTable(screen.globalColourTableBits);
}

int16_t findImageSeparator() {
  for (;;) {
    const int c = gifGetByte();
    if (c < 0) return 0;
    if (c == kImageSeparator) return 1;
    // An extension is skipped whole, so that a 2Ch among its bytes (a delay, a
    // transparent index, comment text) is not taken for the separator.
    if (c == kExtensionIntroducer && !skipExtension()) return 0;
  }
}

void readImageDescriptor() {
  image.left = wordOrZero();
  image.top = wordOrZero();
  image.width = wordOrZero();
  image.height = wordOrZero();
  const uint8_t packed = byteOrZero();
  image.hasLocalColourTable = (packed & 0x80) != 0 ? 1 : 0;
  image.interlaced = (packed & 0x40) != 0 ? 1 : 0;
  image.localColourTableBits = static_cast<int16_t>((packed & 0x07) + 1);
}

int16_t readLocalColourTable() {
  if (image.hasLocalColourTable == 0) return 0;
  return readColourTable(image.localColourTableBits);
}

}  // namespace ravo::gif

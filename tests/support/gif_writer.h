// support/gif_writer.h — a GIF encoder of the tests' own, for fixtures built in
// code. Besides encoding pixels it writes hand-chosen code sequences (wrong
// first codes, codes beyond the table, repeated clears, any minimum code size)
// and cuts data short, so tests can show the decoder any stream they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::test {

using Bytes = std::vector<uint8_t>;

// LZW codes for pixels (a clear code first, an end code last). With
// clearWhenFull false the encoder keeps going with a full table instead of
// sending a clear code when all 4096 codes are taken.
std::vector<uint16_t> lzwEncode(const Bytes& pixels, int minCodeSize, bool clearWhenFull = true);

// Packs codes least significant bit first, each at the width the decoder reads
// it with (the width grows once the last code of the current width has been
// assigned; a clear code starts over; the first code after a clear adds no
// entry).
Bytes packCodes(const std::vector<uint16_t>& codes, int minCodeSize);

// The image data: the minimum code size byte, then packed in sub-blocks of
// blockSize bytes (1..255), then the zero-length terminator when asked for.
Bytes imageData(int minCodeSize, const Bytes& packed, size_t blockSize = 255,
                bool terminator = true);

// Image data for pixels: lzwEncode + packCodes + imageData.
Bytes encodeImageData(const Bytes& pixels, int minCodeSize, bool clearWhenFull = true);

// The rows of a height-row image (row-major pixels) in the order an interlaced
// file carries them: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
Bytes interlaceRows(const Bytes& pixels, uint16_t width, uint16_t height);

struct GifLayout {
  uint16_t screenWidth = 0;   // 0: the image width
  uint16_t screenHeight = 0;  // 0: the image height
  Bytes globalColours;        // R, G, B triples; 2, 4, ..., 256 entries; empty: no table
  Bytes extensions;           // bytes written between the colour table and the image
  uint16_t left = 0, top = 0;
  uint16_t width = 0, height = 0;
  bool interlaced = false;
  Bytes localColours;   // a local colour table, or empty
  Bytes data;           // the image data (see imageData)
  bool trailer = true;  // the 3Bh byte after the data
};

// A whole GIF file: "GIF89a", screen descriptor, colour table, extensions,
// image descriptor, local table, data, trailer.
Bytes gifFile(const GifLayout& layout);

// A complete GIF of pixels (row-major, width x height) with the given colour
// table, interlaced when asked for; minimum code size 8 unless given.
Bytes simpleGif(uint16_t width, uint16_t height, const Bytes& pixels, const Bytes& colours,
                bool interlaced = false, int minCodeSize = 8);

void writeBytes(const std::string& path, const Bytes& bytes);
Bytes readBytes(const std::string& path);

}  // namespace ravo::test

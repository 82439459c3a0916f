// gif/header.h — everything of a GIF before the first image's data.
//
// Reads gifFile from its start: signature, logical screen descriptor, global
// colour table (with the input gamma), the bytes up to the image separator, the
// image descriptor and the local colour table. Leaves the stream on the image
// data's first byte. Prints nothing.
#pragma once

#include <cstdint>

namespace ravo::gif {

struct GifScreenDescriptor {
  uint16_t width;
  uint16_t height;
  int16_t hasGlobalColourTable;
  int16_t colourResolution;       // 1..8
  int16_t globalColourTableBits;  // 1..8: the table has 2^bits entries
  int16_t backgroundIndex;
};

struct GifImageDescriptor {
  uint16_t left;
  uint16_t top;
  uint16_t width;   // unsigned: 0..65535
  uint16_t height;  // unsigned: 0..65535
  int16_t hasLocalColourTable;
  int16_t interlaced;
  int16_t localColourTableBits;  // 1..8
};

const GifScreenDescriptor& screenDescriptor();
const GifImageDescriptor& imageDescriptor();

// 256 entries of R, G, B (768 bytes); entries the file did not supply are black.
const uint8_t* globalColourTable();

// Zeroes the descriptors and the colour table (the state at program start).
void resetGifHeader();

int16_t checkGifSignature();  // 1 when the file begins with "GIF", else 0
void readScreenDescriptor();
int16_t readGlobalColourTable();  // entries read: 2^bits, or 0 without a table
int16_t findImageSeparator();     // 1 when an image separator was read, else 0
void readImageDescriptor();
// Reads a local colour table, when the image has one, into globalColourTable
// (input gamma applied; every entry beyond it black). Returns the number of
// entries read, 0 when there is no local table.
int16_t readLocalColourTable();

}  // namespace ravo::gif

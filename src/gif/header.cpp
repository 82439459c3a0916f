#include "gif/header.h"
namespace ravo::gif {
namespace {
GifScreenDescriptor screen;
GifImageDescriptor image;
uint8_t colourTable[768];
}  // namespace
const GifScreenDescriptor& screenDescriptor() { return screen; }
const GifImageDescriptor& imageDescriptor() { return image; }
const uint8_t* globalColourTable() { return colourTable; }
void resetGifHeader() {}
int16_t checkGifSignature() { return 0; }
void readScreenDescriptor() {}
int16_t readGlobalColourTable() { return 0; }
int16_t findImageSeparator() { return 0; }
void readImageDescriptor() {}
int16_t readLocalColourTable() { return 0; }
}  // namespace ravo::gif

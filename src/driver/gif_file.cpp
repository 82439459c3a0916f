/*
 * Keeps no stream: opening and buffering report failure, and reads report the end at once.
 */
#include "driver/gif_file.h"
namespace ravo::driver {
bool openGifFile(const char*) { return false; }
bool bufferGifFile() { return false; }
void closeGifFile() {}
int gifGetByte() { return -1; }
size_t gifRead(uint8_t*, size_t) { return 0; }
bool gifEndOrError() { return true; }
}  // namespace ravo::driver

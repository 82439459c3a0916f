// driver/gif_file.h — gifFile, the buffered GIF input stream.
//
// The driver opens it; the header reader and the LZW decoder read from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ravo::driver {

// Opens path read-only in byte mode; false when it cannot be opened (a
// directory counts as a file that cannot be opened).
bool openGifFile(const char* path);

// Gives the open stream a 10000-byte full buffer; false when there is no memory.
bool bufferGifFile();

void closeGifFile();

// The next byte, 0..255, or -1 at the end of the file or on a read error.
int gifGetByte();

// Reads up to count bytes into dest; returns how many arrived.
size_t gifRead(uint8_t* dest, size_t count);

// True once the stream has met its end or a read error.
bool gifEndOrError();

}  // namespace ravo::driver

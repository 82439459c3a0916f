// gif/gif_file.h — gifFile, the buffered GIF input stream.
//
// The driver opens it on a file; tests, benchmarks and other hosts may open it on
// bytes in memory instead. The header reader and the LZW decoder read from it.
// The decoder takes the image data one byte at a time, so a file is read through
// a 10000-byte buffer and the byte read is inline: a pointer comparison and an
// increment while the buffer holds bytes, a refill call otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ravo::gif {

// The size of the stream's full buffer.
constexpr size_t kGifBufferSize = 10000;

// Opens path read-only in byte mode; false when it cannot be opened (a
// directory counts as a file that cannot be opened). A stream still open is
// closed first.
bool openGifFile(const char* path);

// Opens the stream on size bytes at data, which must stay valid until the stream
// is closed; they are read as a file holding them would be, without a buffer.
// A stream still open is closed first.
void openGifMemory(const uint8_t* data, size_t size);

// Gives a stream opened on a file a 10000-byte full buffer; false when there is
// no memory (or no file).
bool bufferGifFile();

// Closes the stream and releases its buffer; harmless when nothing is open.
void closeGifFile();

// The next byte, 0..255, or -1 at the end of the file or on a read error.
inline int gifGetByte();

// Reads up to count bytes into dest; returns how many arrived.
size_t gifRead(uint8_t* dest, size_t count);

// True once a read has met the end of the file or a read error (as the end-of-file
// and error indicators of a stream: not before a read has been refused).
bool gifEndOrError();

namespace detail {

// The unread part of the buffer: [next, end). Only gif_file.cpp writes it.
struct GifBufferWindow {
  const uint8_t* next;
  const uint8_t* end;
};
extern GifBufferWindow gifWindow;

// Refills the buffer and returns its first byte, or -1 at the end or on an error.
int gifRefillAndGet();

}  // namespace detail

inline int gifGetByte() {
  if (detail::gifWindow.next != detail::gifWindow.end) return *detail::gifWindow.next++;
  return detail::gifRefillAndGet();
}

}  // namespace ravo::gif

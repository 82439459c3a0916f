// gif/gif_file.cpp — the buffered GIF input stream over the platform's file or
// over bytes in memory.
#include "gif/gif_file.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"

namespace ravo::gif {

namespace detail {
GifBufferWindow gifWindow = {nullptr, nullptr};
}  // namespace detail

namespace {

std::FILE* file = nullptr;
uint8_t* buffer = nullptr;  // kGifBufferSize bytes once bufferGifFile succeeded
bool endOrError = false;

void emptyWindow() {
  detail::gifWindow = {nullptr, nullptr};
}

// Fills the buffer from the file; false when nothing arrived (end or error).
bool refill() {
  emptyWindow();
  if (file == nullptr || endOrError) {
    endOrError = true;
    return false;
  }
  size_t got = 0;
  if (buffer != nullptr) {
    got = std::fread(buffer, 1, kGifBufferSize, file);
  }
  if (got == 0) {
    endOrError = true;
    return false;
  }
  detail::gifWindow = {buffer, buffer + got};
  return true;
}

}  // namespace

namespace detail {

int gifRefillAndGet() {
  if (buffer == nullptr && file != nullptr && !endOrError) {
    // Not yet buffered: read straight from the file.
    const int c = std::fgetc(file);
    if (c == EOF) endOrError = true;
    return c == EOF ? -1 : c;
  }
  if (!refill()) return -1;
  return *gifWindow.next++;
}

}  // namespace detail

bool openGifFile(const char* path) {
  closeGifFile();
  file = platform::openReadOnly(path);
  return file != nullptr;
}

void openGifMemory(const uint8_t* data, size_t size) {
  closeGifFile();
  // The bytes are the window, with no file behind it: once they are read, the
  // next read meets the end.
  if (data != nullptr) detail::gifWindow = {data, data + size};
}

bool bufferGifFile() {
  if (file == nullptr) return false;
  if (buffer == nullptr) {
    buffer = static_cast<uint8_t*>(platform::heapAllocate(kGifBufferSize));
    if (buffer == nullptr) return false;
  }
  // The stream's own buffering is switched off: every read fills our buffer whole.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return true;
}

void closeGifFile() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  platform::heapFree(buffer);
  buffer = nullptr;
  endOrError = false;
  emptyWindow();
}

size_t gifRead(uint8_t* dest, size_t count) {
  size_t done = 0;
  while (done < count) {
    size_t available = static_cast<size_t>(detail::gifWindow.end - detail::gifWindow.next);
    if (available == 0) {
      if (buffer == nullptr) {
        const int c = detail::gifRefillAndGet();
        if (c < 0) break;
        dest[done++] = static_cast<uint8_t>(c);
        continue;
      }
      if (!refill()) break;
      available = static_cast<size_t>(detail::gifWindow.end - detail::gifWindow.next);
    }
    const size_t take = available < count - done ? available : count - done;
    std::memcpy(dest + done, detail::gifWindow.next, take);
    detail::gifWindow.next += take;
    done += take;
  }
  return done;
}

bool gifEndOrError() {
  return endOrError;
}

}  // namespace ravo::gif

// frontend/snapshot.cpp — writes the adapter's screen as an 8-bit indexed PNG.
#include "frontend/snapshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/video.h"

namespace ravo::frontend {

namespace {

// The libpng part, kept free of C++ objects because libpng reports errors by
// longjmp. rows[y] points at width indices.
bool encodePng(std::FILE* file, uint32_t width, uint32_t height, png_bytep* rows,
               const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  // Every mode fills a 4:3 screen. Where its pixels are not square (the EGA's 640 x
  // 350), pHYs gives their aspect, so that other viewers show the screen at 4:3:
  // width / across = (4/3) height / down, i.e. across : down = 3 width : 4 height.
  const uint32_t across = 3 * width, down = 4 * height;
  if (across != down) {
    const uint32_t common = std::gcd(across, down);
    png_set_pHYs(png, info, across / common, down / common, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writeScreenPng(const std::string& path, std::string& why) {
  if (!platform::graphicsModeActive()) {
    why = "no graphics mode is set, so there is no screen to save";
    return false;
  }
  const uint16_t width = platform::modeWidth();
  const uint16_t height = platform::modeHeight();
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  std::vector<png_bytep> rows(height);
  for (uint16_t y = 0; y < height; ++y) {
    rows[y] = &pixels[static_cast<size_t>(y) * width];
    for (uint16_t x = 0; x < width; ++x) rows[y][x] = platform::pixelIndex(x, y);
  }
  png_color palette[16];
  for (uint8_t i = 0; i < 16; ++i) {
    const platform::Rgb colour = platform::displayedColour(i);
    palette[i] = png_color{colour.r, colour.g, colour.b};
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    why = "cannot write " + path + ": " + std::strerror(errno) +
          "; give --save a file in a folder you can write to";
    return false;
  }
  const bool encoded = encodePng(file, width, height, rows.data(), palette);
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    std::remove(path.c_str());
    why = "writing " + path + " failed (disk full?); no PNG was saved";
    return false;
  }
  return true;
}

SnapshotScreen::SnapshotScreen(std::unique_ptr<platform::Screen> inner, std::string path)
    : inner_(std::move(inner)), path_(std::move(path)) {}

void SnapshotScreen::modeChanged(uint8_t biosMode, bool graphics, uint16_t width, uint16_t height) {
  armed_ = graphics;
  inner_->modeChanged(biosMode, graphics, width, height);
}

void SnapshotScreen::paletteChanged() {
  inner_->paletteChanged();
}

void SnapshotScreen::rowsWritten(uint16_t first, uint16_t last) {
  inner_->rowsWritten(first, last);
}

bool SnapshotScreen::keyAvailable() {
  if (armed_ && platform::graphicsModeActive()) {
    armed_ = false;
    std::string why;
    if (writeScreenPng(path_, why)) {
      written_ = true;
    } else {
      failed_ = true;
      error_ = why;
      // Said at once on standard error, while the viewer waits for its key.
      std::fprintf(stderr, "ravo: %s\n", why.c_str());
    }
  }
  return inner_->keyAvailable();
}

uint16_t SnapshotScreen::readKey() {
  return inner_->readKey();
}
void SnapshotScreen::toneOn(uint16_t hertz) {
  inner_->toneOn(hertz);
}
void SnapshotScreen::toneOff() {
  inner_->toneOff();
}

}  // namespace ravo::frontend

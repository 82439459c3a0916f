// support/png_read.cpp — libpng reader for 8-bit palette images, and the
// comparison of two screens.
#include "support/png_read.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <sstream>

namespace ravo::test {

namespace {

// Reads palette PNGs into index arrays and describes how two of them differ. readIndexedPng runs
// decode twice on one open file: the first pass takes only the header data, so that the format can
// be checked and the index buffer sized, and the second fills that buffer. compareScreens then
// checks readability, size, palette and indices in that order, and reports only the first of these
// that fails.
struct RawPng {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int colourType;
  png_colorp palette;
  int paletteCount;
  png_uint_32 physX, physY;  // pHYs pixels per unit; 0 without the chunk
  int physUnit;
};

// The libpng part, free of C++ objects because libpng reports errors by longjmp.
// Reads the header; then, when rows is not null, the pixel rows of an 8-bit image.
bool decode(std::FILE* file, RawPng& raw, unsigned char* pixels, png_color* paletteCopy) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // An error in a later libpng call jumps back to here, so this must stand before the first read.
  // Both structs are freed on this path; the file stays open for the caller to close.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &raw.width, &raw.height, &raw.bitDepth, &raw.colourType, &interlace,
               nullptr, nullptr);
  raw.paletteCount = 0;
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &raw.paletteCount) == 0) raw.paletteCount = 0;
  // The palette pointer leads into memory owned by info, which is destroyed below, so the entries
  // are copied out.
  for (int i = 0; i < raw.paletteCount && i < 256; ++i) paletteCopy[i] = palette[i];
  raw.physX = raw.physY = 0;
  raw.physUnit = 0;
  if (png_get_pHYs(png, info, &raw.physX, &raw.physY, &raw.physUnit) == 0) {
    raw.physX = raw.physY = 0;
  }
  if (pixels != nullptr) {
    for (png_uint_32 y = 0; y < raw.height; ++y) {
      // One byte per pixel, which holds because the caller passes a buffer only after checking for
      // 8-bit palette format. The cast makes the offset a size_t product that does not wrap at 32
      // bits.
      png_read_row(png, pixels + static_cast<size_t>(y) * raw.width, nullptr);
    }
    // Reads on to the end of the file's chunks, so a file cut off after its pixels fails as well.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

IndexedPng readIndexedPng(const std::string& path) {
  IndexedPng result;
  RawPng raw{};
  png_color palette[256];
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = "cannot open " + path;
    return result;
  }
  bool ok = decode(file, raw, nullptr, palette);
  // Checked before the second pass: rows of 16-bit or RGB pixels would need more than the width
  // bytes set aside for each.
  if (ok && (raw.bitDepth != 8 || raw.colourType != PNG_COLOR_TYPE_PALETTE)) {
    result.error = path + ": bit depth " + std::to_string(raw.bitDepth) + ", colour type " +
                   std::to_string(raw.colourType) + ", not an 8-bit palette image";
    std::fclose(file);
    return result;
  }
  if (ok) {
    result.indices.resize(static_cast<size_t>(raw.width) * raw.height);
    // The second pass uses a new read struct, which expects the file from its signature on.
    std::rewind(file);
    ok = decode(file, raw, result.indices.data(), palette);
  }
  std::fclose(file);
  if (!ok) {
    // Rows decoded before the error may already be in the buffer; a failed read hands on none of
    // them.
    result.indices.clear();
    result.error = path + ": not a readable PNG";
    return result;
  }
  result.ok = true;
  result.width = raw.width;
  result.height = raw.height;
  result.bitDepth = raw.bitDepth;
  result.colourType = raw.colourType;
  result.pixelsPerUnitX = raw.physX;
  result.pixelsPerUnitY = raw.physY;
  result.physUnit = raw.physUnit;
  for (int i = 0; i < raw.paletteCount; ++i) {
    result.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  }
  return result;
}

std::string compareScreens(const IndexedPng& expected, const IndexedPng& actual) {
  std::ostringstream why;
  if (!expected.ok) return "expected screen unreadable: " + expected.error;
  if (!actual.ok) return "screen unreadable: " + actual.error;
  if (expected.width != actual.width || expected.height != actual.height) {
    why << "size " << actual.width << " x " << actual.height << ", expected " << expected.width
        << " x " << expected.height;
    return why.str();
  }
  if (expected.palette != actual.palette) {
    why << "PLTE differs:";
    auto entry = [](const std::vector<IndexedPng::Colour>& p, size_t i) {
      // Palettes of different lengths are compared up to the longer one, a missing entry showing
      // as "none".
      if (i >= p.size()) return std::string("none");
      return std::to_string(p[i].r) + "," + std::to_string(p[i].g) + "," + std::to_string(p[i].b);
    };
    for (size_t i = 0; i < std::max(expected.palette.size(), actual.palette.size()); ++i) {
      if (entry(expected.palette, i) != entry(actual.palette, i)) {
        why << " [" << i << "] " << entry(actual.palette, i) << " expected "
            << entry(expected.palette, i);
      }
    }
    return why.str();
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < expected.indices.size(); ++i) {
    // Counts all differing pixels but keeps the position of the first. In a screen 10 wide,
    // position 23 is reported as x 3, y 2.
    if (expected.indices[i] != actual.indices[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  why << differing << " pixels differ; first at x " << first % expected.width << ", y "
      << first / expected.width << ": index " << int(actual.indices[first]) << ", expected "
      << int(expected.indices[first]);
  return why.str();
}

}  // namespace ravo::test

// bench/inputs.cpp — the pictures the benchmarks run on, made here or cut from the corpus.
#include "inputs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace ravo::bench {

// Expects 256 colours, since the map is built from 256 entries of the list, and width * height
// pixels. Any step that fails makes the result false, yet the map and the file handle are still
// released.
bool writeGif(const std::string& path, const Picture& picture) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  std::vector<GifColorType> colours;
  for (const Rgb& c : picture.colours) colours.push_back(GifColorType{c.r, c.g, c.b});
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // The null local map in the image descriptor makes the image use the screen's map.
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < picture.height; ++y) {
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(&picture.pixels[size_t(y) * picture.width]),
                     picture.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  // The close comes first in the condition so that it also runs when ok is already false. It
  // writes the end of the file, so its failure counts too.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// Diamond-square plasma over a (2^k + 1)-square grid, cut to width x height.
Picture plasma(int width, int height) {
  // The halving below needs a power of two: 3000 x 2000 gives size 4096 and a grid 4097 points
  // wide.
  int size = 1;
  while (size < std::max(width, height)) size *= 2;
  const int n = size + 1;
  std::vector<float> h(size_t(n) * n);
  // The fixed seed repeats the same picture on each run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  auto at = [&](int x, int y) -> float& { return h[size_t(y) * n + x]; };
  at(0, 0) = at(size, 0) = at(0, size) = at(size, size) = 0.5f;
  float amplitude = 0.5f;
  // Each pass fills in the points halfway between those already set, with noise at 0.55 of the
  // pass before: 0.5, 0.275, 0.15125 and so on.
  for (int step = size; step > 1; step /= 2, amplitude *= 0.55f) {
    const int half = step / 2;
    // Square centres first: the edge midpoints below average these values as well as the corners.
    for (int y = half; y < n; y += step) {
      for (int x = half; x < n; x += step) {
        at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                    at(x + half, y + half)) /
                       4 +
                   amplitude * noise(rng);
      }
    }
    // Rows at even multiples of half already hold corners at x = 0, so their midpoints start at
    // half; the odd rows hold centres at half and start at 0.
    for (int y = 0; y < n; y += half) {
      for (int x = (y / half) % 2 == 0 ? half : 0; x < n; x += step) {
        float sum = 0;
        int count = 0;
        // A midpoint on the border has three neighbours inside the grid, others have four, so the
        // sum is divided by the number found.
        if (x >= half) sum += at(x - half, y), ++count;
        if (x + half < n) sum += at(x + half, y), ++count;
        if (y >= half) sum += at(x, y - half), ++count;
        if (y + half < n) sum += at(x, y + half), ++count;
        at(x, y) = sum / count + amplitude * noise(rng);
      }
    }
  }
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The noise can carry a height outside 0 to 1, which would not fit the byte below.
      const float v = std::clamp(at(x, y), 0.0f, 1.0f);
      p.pixels[size_t(y) * width + x] = static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
  }
  for (int i = 0; i < 256; ++i) {
    // The 256 entries span one full turn, so entry 255 runs on smoothly into entry 0. The channels
    // lie about a third of a turn apart; entry 0 comes to 127, 237, 16.
    const double a = i / 256.0 * 6.283185307179586;
    p.colours.push_back(Rgb{static_cast<GifByteType>(127.5 + 127.5 * std::sin(a)),
                            static_cast<GifByteType>(127.5 + 127.5 * std::sin(a + 2.1)),
                            static_cast<GifByteType>(127.5 + 127.5 * std::sin(a + 4.2))});
  }
  return p;
}

// The middle width x height of the first image of a GIF, through giflib.
bool cropOf(const std::string& path, int width, int height, Picture& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  const bool read = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  bool ok = false;
  if (read) {
    const SavedImage& image = gif->SavedImages[0];
    // An image's own colour map takes precedence over the file's global one.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    // Interlaced or too small images are refused, and out is then left untouched.
    if (map != nullptr && w >= width && h >= height && !image.ImageDesc.Interlace) {
      out.width = width;
      out.height = height;
      // Maps with fewer than 256 colours are padded with black, because writeGif reads 256.
      out.colours.assign(256, Rgb{0, 0, 0});
      for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        out.colours[i] = Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
      }
      // A 1000 x 700 image cut to 800 x 600 starts at left 100, top 50.
      const int left = (w - width) / 2, top = (h - height) / 2;
      out.pixels.resize(size_t(width) * height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          out.pixels[size_t(y) * width + x] = image.RasterBits[size_t(top + y) * w + left + x];
        }
      }
      ok = true;
    }
  }
  // The pixels and colours have been copied into out by now, as closing frees giflib's own.
  DGifCloseFile(gif, &error);
  return ok;
}

// Smooth shading with a quantiser's dither, for when the corpus is not there.
Picture photoLike(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  std::mt19937 rng(1);
  p.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x * 0.013 + std::sin(y * 0.007) * 3) +
                       0.2 * std::cos(y * 0.021 - x * 0.004);
      // The shading gives about 10 to 190 and the noise adds 0 to 23, so levels stay below 214.
      const int level = static_cast<int>(v * 200) + static_cast<int>(rng() % 24);
      p.pixels[size_t(y) * width + x] = static_cast<uint8_t>(std::clamp(level, 0, 255));
    }
  }
  for (int i = 0; i < 256; ++i) {
    p.colours.push_back(Rgb{static_cast<GifByteType>(i),
                            static_cast<GifByteType>(std::min(255, i * 3 / 4 + 40)),
                            static_cast<GifByteType>(255 - i)});
  }
  return p;
}

// The fallback is silent, also when the corpus file is interlaced or too small, so figures from
// two machines may come from different pictures.
Picture photo800x600(const std::string& corpusDir) {
  Picture photo;
  if (!corpusDir.empty() &&
      cropOf((std::filesystem::path(corpusDir) / "wuffs/test/data/harvesters.gif").string(), 800,
             600, photo)) {
    return photo;
  }
  return photoLike(800, 600);
}

Picture onePixel() {
  Picture one;
  one.width = one.height = 1;
  one.pixels = {1};
  one.colours.assign(256, Rgb{0, 0, 0});
  one.colours[1] = Rgb{200, 120, 40};
  return one;
}

}  // namespace ravo::bench

// screenpsnr: the blurred PSNR between the first image of a GIF and a PNG.
//
//   screenpsnr PICTURE.gif SCREEN.png
//
// Both are blurred by a Gaussian (sigma 1 and 2 pixels) and compared over the
// part they share from the top-left corner: for a saved screen, the part of the
// picture that the screen shows. Prints "sigma1 sigma2" in dB on one line.
// The GIF is read with the viewer's own reader; the PNG may be of any kind
// (indexed, grey, RGB, with or without alpha, which is dropped).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkmorva/fit.h"
#include "tools/mkmorva/picture.h"

namespace {

bool readPng(const char* path, int* width, int* height, std::vector<uint8_t>* rgb,
             std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    *error = std::string("cannot read the PNG ") + path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    *error = std::string("cannot read the PNG ") + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: screenpsnr PICTURE.gif SCREEN.png\n"
                 "prints the blurred PSNR (sigma 1 and 2 pixels, dB) of the PNG against the\n"
                 "GIF's first image over the part both cover from the top-left corner\n");
    return 2;
  }
  int width = 0, height = 0;
  std::vector<uint8_t> screen;
  std::string error;
  if (!readPng(argv[2], &width, &height, &screen, &error)) {
    std::fprintf(stderr, "screenpsnr: %s\n", error.c_str());
    return 1;
  }
  ravo::mkmorva::Picture picture;
  if (!ravo::mkmorva::readFirstImage(argv[1], width, height, &picture, &error)) {
    std::fprintf(stderr, "screenpsnr: %s\n", error.c_str());
    return 1;
  }
  const int w = picture.width, h = picture.height;
  std::vector<uint8_t> original(3 * static_cast<size_t>(w) * h), shown(original.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      const uint8_t* c = picture.colourTable + 3 * picture.indices[at];
      std::copy(c, c + 3, &original[3 * at]);
      const uint8_t* s = &screen[3 * (static_cast<size_t>(y) * width + x)];
      std::copy(s, s + 3, &shown[3 * at]);
    }
  }
  std::printf("%.2f %.2f\n", ravo::mkmorva::blurredPsnr(original.data(), shown.data(), w, h, 1.0),
              ravo::mkmorva::blurredPsnr(original.data(), shown.data(), w, h, 2.0));
  return 0;
}

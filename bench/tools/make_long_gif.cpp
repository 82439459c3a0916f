// make_long_gif: writes a GIF of a small image whose image data go on far beyond
// it, for timing how soon the viewer stops decoding.
//
//   make_long_gif OUT.gif [BYTES [LONGEST_CODE [WIDTH HEIGHT [interlaced]]]]
//
// The defaults make a 1 x 1 image with about 1 MB of data that decode to about
// 1.5 G pixels (a string of 2150 pixels, repeated).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/long_data.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: make_long_gif OUT.gif [BYTES [LONGEST_CODE [WIDTH HEIGHT [interlaced]]]]\n");
    return 2;
  }
  const size_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  const auto longest = static_cast<uint16_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 2154);
  const auto width = static_cast<uint16_t>(argc > 5 ? std::strtoul(argv[4], nullptr, 10) : 1);
  const auto height = static_cast<uint16_t>(argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1);
  const bool interlaced = argc > 6 && std::string(argv[6]) == "interlaced";
  if (longest < 6 || longest > 4095) {
    std::fprintf(stderr, "make_long_gif: LONGEST_CODE is 6..4095\n");
    return 2;
  }
  const ravo::test::LongData data = ravo::test::longImageData(bytes, longest);
  const ravo::test::Bytes gif = ravo::test::longDataGif(width, height, interlaced, data.data);
  ravo::test::writeBytes(argv[1], gif);
  std::printf("%s: %zu bytes, %llu pixels of data for a %u x %u image\n", argv[1], gif.size(),
              static_cast<unsigned long long>(data.pixels), width, height);
  return 0;
}

// make_inputs.cpp — writes the GIFs that the whole-process benchmarks run on:
//
//   ravo_bench_inputs OUT_DIR [CORPUS_DIR]
//
// plasma-3000x2000.gif  a plasma fractal through a 256-colour ramp (large, smooth)
// photo-800x600.gif     the middle 800 x 600 of the corpus photo harvesters.gif,
//                       or a photo-like picture of that size without the corpus
// one-pixel.gif         a 1 x 1 picture (start-up cost)
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "inputs.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: ravo_bench_inputs OUT_DIR [CORPUS_DIR]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  using namespace ravo::bench;
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  const std::pair<const char*, Picture> files[] = {
      {"plasma-3000x2000.gif", plasma(3000, 2000)},
      {"photo-800x600.gif", photo800x600(argc == 3 ? argv[2] : "")},
      {"one-pixel.gif", onePixel()},
  };
  for (const auto& [name, picture] : files) {
    const std::string path = (out / name).string();
    if (!writeGif(path, picture)) {
      std::fprintf(stderr, "ravo_bench_inputs: cannot write %s; check that %s is writable\n",
                   path.c_str(), out.string().c_str());
      return 1;
    }
  }
  return 0;
}

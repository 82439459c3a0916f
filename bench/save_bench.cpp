// --save: the CPU time and size of the PNG of one screen at zlib settings chosen
// through libpng, each as a ratio to libpng's defaults (the peer) in the same
// run. The screen is the 800 x 600 photo as ravo draws it (-m20, error diffusion,
// the palette file of the build).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "inputs.h"
#include "support/png_read.h"

namespace {

struct Setting {
  const char* name;
  int level;     // -1: libpng's default
  int strategy;  // -1: libpng's default
};

struct Screen {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<png_color> palette;
};

void appendData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

// The encoder of --save with the zlib setting in front; the PNG goes to out.
bool encode(const Screen& screen, const Setting& setting, std::vector<uint8_t>& out,
            std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendData, noFlush);
  if (setting.level >= 0) png_set_compression_level(png, setting.level);
  if (setting.strategy >= 0) png_set_compression_strategy(png, setting.strategy);
  png_set_IHDR(png, info, screen.width, screen.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, screen.palette.data(), static_cast<int>(screen.palette.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The screen ravo saves for the photo, read back from its PNG: error diffusion,
// or with uniform the ordered dither of -u.
Screen drawPhoto(bool uniform) {
  {
    namespace fs = std::filesystem;
    Screen s;
    const fs::path scratch =
        fs::temp_directory_path() / ("ravo_save_bench_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string gif = (scratch / "photo.gif").string();
    const std::string png = (scratch / "screen.png").string();
    if (!ravo::bench::writeGif(gif, ravo::bench::photo800x600(RAVO_SHARED_DIR "/corpus"))) return s;
    // The viewer takes an argument that starts with '/' for a palette file, so it
    // runs in the scratch folder on relative names, with the build's palette file.
    std::error_code ec;
    fs::copy_file(fs::path(RAVO_BUILD_DIR) / "RAVO.MRV", scratch / "RAVO.MRV", ec);
    fs::copy_file(fs::path(RAVO_BUILD_DIR) / "URAVO.MRV", scratch / "URAVO.MRV", ec);
    const fs::path before = fs::current_path();
    fs::current_path(scratch);
    const char* argv[] = {"ravo", "--display=none",        "--save=screen.png",
                          "-m20", uniform ? "-u" : "-a17", "photo.gif",
                          nullptr};
    // The viewer's banner would land among the benchmark's lines.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    ravo::frontend::frontendMain(6, const_cast<char**>(argv));
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(devNull);
    close(savedOut);
    fs::current_path(before);
    const ravo::test::IndexedPng read = ravo::test::readIndexedPng(png);
    if (read.ok) {
      s.width = read.width;
      s.height = read.height;
      s.indices = read.indices;
      for (const auto& c : read.palette) s.palette.push_back(png_color{c.r, c.g, c.b});
    }
    fs::remove_all(scratch);
    return s;
  }
}

const Screen& photoScreen(bool uniform) {
  static const Screen diffused = drawPhoto(false);
  static const Screen ordered = drawPhoto(true);
  return uniform ? ordered : diffused;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Each iteration encodes with the peer (libpng's defaults) and with the setting,
// so both see the same machine load; the counters are the setting's CPU time
// and size over the peer's.
void savePng(benchmark::State& state, Setting setting, bool uniform) {
  const Screen& screen = photoScreen(uniform);
  if (screen.indices.empty()) {
    state.SkipWithError("no screen: the photo could not be drawn (is RAVO.MRV built?)");
    return;
  }
  std::vector<png_bytep> rows(screen.height);
  std::vector<uint8_t> copy = screen.indices;
  for (uint32_t y = 0; y < screen.height; ++y) rows[y] = &copy[size_t(y) * screen.width];
  const Setting peer{"libpng default", -1, -1};
  double peerTime = 0, ourTime = 0;
  size_t peerSize = 0, ourSize = 0;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    double t0 = cpuSeconds();
    encode(screen, peer, out, rows);
    double t1 = cpuSeconds();
    peerTime += t1 - t0;
    peerSize = out.size();
    out.clear();
    t0 = cpuSeconds();
    encode(screen, setting, out, rows);
    t1 = cpuSeconds();
    ourTime += t1 - t0;
    ourSize = out.size();
  }
  const double n = double(state.iterations());
  state.counters["cpu_vs_default"] = ourTime / peerTime;
  state.counters["size_vs_default"] = double(ourSize) / double(peerSize);
  state.counters["ms"] = ourTime / n * 1e3;
  state.counters["default_ms"] = peerTime / n * 1e3;
  state.counters["bytes"] = double(ourSize);
}

const bool registered = [] {
  const Setting settings[] = {
      {"level6-default", 6, Z_DEFAULT_STRATEGY},  // what libpng's default comes to
      {"level1", 1, Z_DEFAULT_STRATEGY},
      {"level2", 2, Z_DEFAULT_STRATEGY},
      {"level3", 3, Z_DEFAULT_STRATEGY},
      {"level4", 4, Z_DEFAULT_STRATEGY},  // the setting of --save
      {"level1-filtered", 1, Z_FILTERED},
      {"level6-rle", 6, Z_RLE},
      {"level9-rle", 9, Z_RLE},
      {"level1-huffman", 1, Z_HUFFMAN_ONLY},
  };
  for (bool uniform : {false, true}) {
    for (const Setting& s : settings) {
      const std::string name =
          std::string("savePng/") + (uniform ? "ordered/" : "diffused/") + s.name;
      benchmark::RegisterBenchmark(name.c_str(), [s, uniform](benchmark::State& st) {
        savePng(st, s, uniform);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

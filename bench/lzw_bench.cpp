// LZW decoding throughput: the viewer's decoder against giflib's DGifGetLine on
// the same files, in the same run. Pixels per second are reported as bytes/s.
//
// Files: synthetic photo-like and screen-capture-like GIFs made here, and every
// corpus GIF that giflib decodes cleanly (when RAVO_SHARED_DIR names the folder
// holding corpus/).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "gif/gif_file.h"
#include "gif/lzw.h"
#include "support/gif_walk.h"
#include "support/gif_writer.h"

namespace {

using ravo::test::Bytes;

// The row callback handed to decodeImage. Passing the last pixel to DoNotOptimize keeps the read
// of the row alive at almost no cost. The length must be at least 1, since 0 would read row[-1].
int16_t discardRow(const uint8_t* row, uint16_t length) {
  benchmark::DoNotOptimize(row[length - 1]);
  return 1;
}

// A photo as a 256-colour GIF holds it: smooth shading broken up by the
// quantiser's dither, so strings stay short (2 to 4 pixels).
Bytes photoLike(uint16_t w, uint16_t h) {
  std::mt19937 rng(1);
  // Widening w first keeps the product out of int, which 65535 x 65535 would overflow.
  Bytes pixels(size_t{w} * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x * 0.013 + std::sin(y * 0.007) * 3) +
                       0.2 * std::cos(y * 0.021 - x * 0.004) + 0.05 * std::sin(x * y * 1e-4);
      const int level = static_cast<int>(v * 200) + static_cast<int>(rng() % 24);
      pixels[size_t{w} * y + x] = static_cast<uint8_t>(std::clamp(level, 0, 255));
    }
  }
  Bytes colours(768);
  // A grey ramp: bytes 15, 16 and 17 all become 5, so entry 5 is 5, 5, 5.
  for (int i = 0; i < 768; ++i) colours[i] = static_cast<uint8_t>(i / 3);
  return ravo::test::simpleGif(w, h, pixels, colours);
}

// A screen capture: flat windows and bars with lines of small glyphs.
Bytes screenLike(uint16_t w, uint16_t h) {
  std::mt19937 rng(2);
  // Pixels that no test below claims keep the background index 7.
  Bytes pixels(size_t{w} * h, 7);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t& p = pixels[size_t{w} * y + x];
      // The order matters: the title bar wins over the side panel, and both win over the text.
      // Glyphs are 6 of 9 columns wide and 11 of 16 rows high, in every second band of 16 rows.
      if (y < 24)
        p = 1;  // title bar
      else if (x < 160)
        p = 2;  // side panel
      else if ((y / 16) % 2 == 0 && (x % 9) < 6 && (y % 16) < 11)
        p = ((x * 7 + y * 3) % 13 < 5) ? 0 : 15;  // text lines
      // Drawn last, over the text: a window of vertical stripes 50 pixels wide. Columns 401 to 449
      // get 30, those from 450 get 31, and from 600 the stripes begin again at 30.
      if (x > 400 && x < 700 && y > 300 && y < 500) p = static_cast<uint8_t>(30 + (x / 50) % 4);
    }
  }
  (void)rng;
  Bytes colours(768);
  // The product wraps at 256, which scatters the colours: byte 7 is 259 and becomes 3.
  for (int i = 0; i < 768; ++i) colours[i] = static_cast<uint8_t>(i * 37);
  return ravo::test::simpleGif(w, h, pixels, colours);
}

// Times opening, header parsing and decoding of the first image, row by row into one reused line.
// The giflib results are not checked, so the file must be one that giflib decodes.
void giflibDecode(benchmark::State& state, const Bytes& file) {
  std::vector<uint8_t> line;
  int64_t pixels = 0;
  for (auto _ : state) {
    ravo::test::GiflibMemory source{&file};
    int error = 0;
    GifFileType* gif = ravo::test::openGiflibFromMemory(source, &error);
    GifRecordType type;
    // Extensions ahead of the image are read to their last block, because giflib must be past them
    // before it can return the next record type.
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      DGifGetExtension(gif, &code, &ext);
      while (ext) DGifGetExtensionNext(gif, &ext);
    }
    DGifGetImageDesc(gif);
    // After the first iteration the line already has its size, so only that one allocates.
    line.resize(static_cast<size_t>(gif->Image.Width));
    for (int y = 0; y < gif->Image.Height; ++y) DGifGetLine(gif, line.data(), gif->Image.Width);
    pixels += int64_t{gif->Image.Width} * gif->Image.Height;
    benchmark::DoNotOptimize(line.data());
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(pixels);
}

// Finds the image once, outside the timed loop, and decodes from its data offset. The giflib peer
// parses the headers in each iteration, so its time includes work that this one leaves out.
void ourDecode(benchmark::State& state, const Bytes& file) {
  const auto image = ravo::test::findFirstImage(file);
  if (!image) {
    state.SkipWithError("no image");
    return;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    // Opening the memory again puts the decoder back at the start of the image data for each
    // iteration.
    ravo::gif::openGifMemory(file.data() + image->dataOffset, file.size() - image->dataOffset);
    benchmark::DoNotOptimize(ravo::gif::decodeImage(image->width, discardRow));
    pixels += int64_t{image->width} * image->height;
  }
  ravo::gif::closeGifFile();
  state.SetBytesProcessed(pixels);
}

// The production path: the decoder reading gifFile (a 10000-byte buffered
// stream) from a file on disk.
void ourDecodeThroughGifFile(benchmark::State& state, const std::string& path, const Bytes& file) {
  const auto image = ravo::test::findFirstImage(file);
  if (!image) {
    state.SkipWithError("no image");
    return;
  }
  // Holds the bytes ahead of the image data. Reading them in each iteration brings the stream to
  // the offset where ourDecode starts.
  std::vector<uint8_t> skip(image->dataOffset);
  int64_t pixels = 0;
  for (auto _ : state) {
    // Opening, buffering and closing are inside the loop, so the figure includes the file
    // handling.
    if (!ravo::gif::openGifFile(path.c_str()) || !ravo::gif::bufferGifFile()) {
      state.SkipWithError("gifFile cannot open the file");
      // The benchmark library expects the loop to be left after SkipWithError.
      break;
    }
    ravo::gif::gifRead(skip.data(), skip.size());
    benchmark::DoNotOptimize(ravo::gif::decodeImage(image->width, discardRow));
    ravo::gif::closeGifFile();
    pixels += int64_t{image->width} * image->height;
  }
  state.SetBytesProcessed(pixels);
}

// Registers a giflib and a ravo benchmark for the file, and a third one reading from disk when
// path is not empty.
void registerFile(const std::string& name, const std::string& path, const Bytes& file) {
  // The benchmarks run long after this function returns, so the bytes are kept for the life of the
  // process. Each sits behind its own pointer, so its address holds when the vector grows and the
  // captured references stay valid.
  static std::vector<std::unique_ptr<Bytes>> keep;
  keep.push_back(std::make_unique<Bytes>(file));
  const Bytes& bytes = *keep.back();
  benchmark::RegisterBenchmark(("giflib/" + name).c_str(),
                               [&bytes](benchmark::State& s) { giflibDecode(s, bytes); });
  benchmark::RegisterBenchmark(("ravo/" + name).c_str(),
                               [&bytes](benchmark::State& s) { ourDecode(s, bytes); });
  if (!path.empty()) {
    // The path is captured by value, since the parameter is gone when the benchmark runs.
    benchmark::RegisterBenchmark(
        ("ravo-gifFile/" + name).c_str(),
        [&bytes, path](benchmark::State& s) { ourDecodeThroughGifFile(s, path, bytes); });
  }
}

// Initialising this constant registers the benchmarks before main starts, as the list of files is
// known only at run time.
const bool registered = [] {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / "ravo_bench";
  fs::create_directories(scratch);
  const std::pair<std::string, Bytes> synthetic[] = {
      {"synthetic-photo-1024x768", photoLike(1024, 768)},
      {"synthetic-screen-1024x768", screenLike(1024, 768)},
  };
  for (const auto& [name, bytes] : synthetic) {
    const std::string path = (scratch / (name + ".gif")).string();
    // The file stays in the scratch folder because the disk benchmark opens it later, after this
    // initialiser has finished.
    ravo::test::writeBytes(path, bytes);
    registerFile(name, path, bytes);
  }
  const std::string shared = RAVO_SHARED_DIR;
  if (shared.empty() || !fs::is_directory(fs::path(shared) / "corpus")) return true;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(shared) / "corpus")) {
    std::string ext = e.path().extension().string();
    // Lower case lets names ending in .GIF match as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && ext == ".gif") files.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting keeps the benchmarks in the same order between
  // runs.
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    const Bytes bytes = ravo::test::readBytes(p.string());
    const auto rows = ravo::test::giflibFirstImageRows(bytes);
    // Only files giflib decodes cleanly and that are big enough to time.
    if (!rows || rows->size() * rows->front().size() < 20000) continue;
    // The path relative to the corpus keeps files of the same name in different folders apart.
    registerFile(fs::relative(p, fs::path(shared) / "corpus").string(), p.string(), bytes);
  }
  return true;
}();

}  // namespace

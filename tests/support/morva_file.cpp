// support/morva_file.cpp — palette files built in the tests.
#include "support/morva_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ravo::test {

const uint8_t kDefaultColours[16][3] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    {0, 128, 128}, {255, 128, 128}, {128, 0, 128},   {128, 255, 128},
    {128, 128, 0}, {128, 128, 255}, {128, 128, 128}, {39, 39, 39},
};

namespace {
void put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

MorvaFile withDefaultColours(uint8_t ditherMode) {
  MorvaFile f;
  f.ditherMode = ditherMode;
  for (const auto& c : kDefaultColours) f.colour(c[0], c[1], c[2]);
  return f;
}
}  // namespace

MorvaFile& MorvaFile::colour(uint8_t r, uint8_t g, uint8_t b) {
  colours.insert(colours.end(), {r, g, b});
  return *this;
}

MorvaFile& MorvaFile::runPair(uint8_t count, uint8_t value) {
  body.insert(body.end(), {count, value});
  return *this;
}

MorvaFile& MorvaFile::run(int count, uint8_t value) {
  for (; count > 0; count -= 255) runPair(static_cast<uint8_t>(std::min(count, 255)), value);
  return *this;
}

MorvaFile& MorvaFile::raw(const std::vector<uint8_t>& bytes) {
  body.insert(body.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> MorvaFile::bytes() const {
  std::vector<uint8_t> out(magic.begin(), magic.end());
  out.insert(out.end(), std::begin(ignored), std::end(ignored));
  out.push_back(colourCountMinusOne);
  out.push_back(compression);
  out.push_back(ditherMode);
  out.insert(out.end(), std::begin(reserved), std::end(reserved));
  out.insert(out.end(), colours.begin(), colours.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> StoredSimplexRecord::bytes() const {
  std::vector<uint8_t> out;
  put16(out, kind);                                                       // offset 0
  out.insert(out.end(), std::begin(cornerIndex), std::end(cornerIndex));  // 2
  for (int16_t v : origin) put16(out, v);                                 // 6
  for (int16_t v : corner1) put16(out, v);                                // 12
  for (int16_t v : corner2) put16(out, v);                                // 18
  for (int16_t v : corner3) put16(out, v);                                // 24
  put16(out, turn1Sine);                                                  // 30
  put16(out, turn1Cosine);                                                // 32
  put16(out, turn2Sine);                                                  // 34
  put16(out, turn2Cosine);                                                // 36
  for (uint16_t v : splitWeights) put16(out, v);                          // 38
  for (int16_t v : children) put16(out, v);                               // 46
  return out;                                                             // 54 bytes
}

MorvaFile uniformFile() {
  return withDefaultColours(1);
}
MorvaFile diffusionFile() {
  return withDefaultColours(0);
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravo-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ScratchDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string p = file(name);
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string ScratchDir::makeDir(const std::string& name) const {
  const std::string p = file(name);
  std::filesystem::create_directories(p);
  return p;
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ravo::test

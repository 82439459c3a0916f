// tools/mkmorva/picture.cpp — the first image of a GIF, decoded by the viewer's own reader.
//
// The viewer's header reader and decoder read gifFile and hand rows to a sink;
// the sink here keeps the rows that the screen shows, in screen order, and stops
// the decoder once all of them have arrived, so that the work is bounded by the
// screen and not by what the file claims.
#include "tools/mkmorva/picture.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_file.h"
#include "gif/header.h"
#include "gif/lzw.h"

namespace ravo::mkmorva {

namespace {

// The image being collected by keepRow.
struct Collecting {
  Picture* picture = nullptr;
  int imageHeight = 0;
  bool interlaced = false;
  int pass = 0;     // interlace pass 0..3
  int nextRow = 0;  // the image row the next decoded row belongs to
  int missing = 0;  // shown rows not yet arrived
  std::vector<bool> arrived;
};
Collecting collecting;

// The first row and the step of each interlace pass.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// Moves nextRow on to the image row that follows it in the file.
void advanceRow() {
  Collecting& c = collecting;
  if (!c.interlaced) {
    ++c.nextRow;
    return;
  }
  c.nextRow += kPassStep[c.pass];
  while (c.nextRow >= c.imageHeight && c.pass < 3) {
    ++c.pass;
    c.nextRow = kPassStart[c.pass];
  }
}

int16_t keepRow(const uint8_t* row, uint16_t length) {
  Collecting& c = collecting;
  Picture& p = *c.picture;
  const int y = c.nextRow;
  advanceRow();
  if (y < p.height && y >= 0 && !c.arrived[static_cast<size_t>(y)]) {
    const int n = std::min<int>(length, p.width);
    std::memcpy(&p.indices[static_cast<size_t>(y) * static_cast<size_t>(p.width)], row,
                static_cast<size_t>(n));
    c.arrived[static_cast<size_t>(y)] = true;
    --c.missing;
  }
  // Refusing the row stops the decoder: everything shown has arrived.
  return c.missing == 0 ? int16_t{-1} : int16_t{1};
}

}  // namespace

std::vector<uint32_t> Picture::counts() const {
  std::vector<uint32_t> n(256, 0);
  for (uint8_t i : indices) ++n[i];
  return n;
}

bool readFirstImage(const std::string& path, int maxWidth, int maxHeight, Picture* picture,
                    std::string* error) {
  *picture = Picture{};
  if (!gif::openGifFile(path.c_str())) {
    *error = "cannot open " + path;
    return false;
  }
  if (!gif::bufferGifFile()) {
    gif::closeGifFile();
    *error = "out of memory";
    return false;
  }
  gif::resetGifHeader();
  gif::resetLzwDecoder();
  bool good = false;
  if (gif::checkGifSignature() == 0) {
    *error = path + " is not a GIF file";
  } else {
    gif::readScreenDescriptor();
    gif::readGlobalColourTable();
    if (gif::findImageSeparator() == 0) {
      *error = path + " holds no image";
    } else {
      gif::readImageDescriptor();
      gif::readLocalColourTable();
      const gif::GifImageDescriptor& image = gif::imageDescriptor();
      Picture& p = *picture;
      p.width = std::min<int>(image.width, maxWidth);
      p.height = std::min<int>(image.height, maxHeight);
      std::memcpy(p.colourTable, gif::globalColourTable(), sizeof p.colourTable);
      if (p.width <= 0 || p.height <= 0) {
        *error = path + ": the first image has no pixels";
      } else {
        p.indices.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0);
        collecting = Collecting{};
        collecting.picture = &p;
        collecting.imageHeight = image.height;
        collecting.interlaced = image.interlaced == 1;
        collecting.missing = p.height;
        collecting.arrived.assign(static_cast<size_t>(p.height), false);
        gif::decodeImage(image.width, keepRow);
        // A damaged image keeps the rows that arrived; the viewer shows no more.
        // Rows of a non-interlaced image stop at the first one missing.
        if (!collecting.interlaced) {
          p.height -= collecting.missing;
          p.indices.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        }
        good = p.height > 0;
        if (!good) *error = path + ": no row of the first image could be decoded";
        collecting = Collecting{};
      }
    }
  }
  gif::closeGifFile();
  gif::resetLzwDecoder();
  return good;
}

}  // namespace ravo::mkmorva

// tools/mkmorva/picture.h — the first image of a GIF, decoded by the viewer's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::mkmorva {

// The part of a GIF's first image that a screen of a given size shows: its rows
// in screen order (interlaced images put back in order), cut to the screen, and
// the colour table the viewer draws them with (the local table when the image
// has one, else the global one; entries the file did not fill are black).
struct Picture {
  int width = 0;                 // columns shown: the image's width, at most the screen's
  int height = 0;                // rows shown: the rows decoded, at most the screen's
  std::vector<uint8_t> indices;  // width x height colour indices, row by row
  uint8_t colourTable[768] = {};
  // How many shown pixels have each colour index.
  std::vector<uint32_t> counts() const;
};

// Reads the first image of the GIF file at path with the viewer's GIF header
// reader and LZW decoder, keeping at most maxWidth x maxHeight pixels (the
// decoding stops once every row shown has arrived). False with the reason in
// *error when the file cannot be read, is no GIF, has no image or no pixels.
bool readFirstImage(const std::string& path, int maxWidth, int maxHeight, Picture* picture,
                    std::string* error);

}  // namespace ravo::mkmorva

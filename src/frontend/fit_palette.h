// frontend/fit_palette.h — what the front end asks of the palette maker for
// --fit-palette: a palette file made for one picture, in memory.
//
// The palette maker (tools/mkmorva) supplies makePictureFile; the front end
// names here what it needs, so that nothing of src/ includes the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravo::frontend {

struct PaletteRequest {
  std::string picturePath;  // the GIF as the viewer will open it
  bool uniform = false;     // a uniform-mode file (-u), else error diffusion
  bool ega = false;         // the EGA's 64 colours (EGA mode), else the VGA DAC's
  int16_t screenWidth = 0;  // the part of the picture the screen shows
  int16_t screenHeight = 0;
};

// Makes the palette file for the picture's first image, read as the viewer
// reads it with the options parsed now (the input gamma included). True with the
// file's bytes, or with no bytes when the default palette file serves the
// picture best; false with the reason in why when the picture cannot be read.
bool makePictureFile(const PaletteRequest& request, std::vector<uint8_t>* bytes, std::string* why);

}  // namespace ravo::frontend

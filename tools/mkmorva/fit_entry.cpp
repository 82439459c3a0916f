// tools/mkmorva/fit_entry.cpp — the palette maker as the front end's
// --fit-palette uses it: the whole file in memory, nothing written to disk.
#include "frontend/fit_palette.h"
#include "tools/mkmorva/fit.h"
#include "tools/mkmorva/mkmorva.h"
#include "tools/mkmorva/picture.h"

namespace ravo::frontend {

bool makePictureFile(const PaletteRequest& request, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  const mkmorva::Adapter adapter = request.ega ? mkmorva::Adapter::ega : mkmorva::Adapter::vga;
  mkmorva::Picture picture;
  if (!mkmorva::readFirstImage(request.picturePath, request.screenWidth, request.screenHeight,
                               &picture, why)) {
    return false;
  }
  mkmorva::FitReport report;
  std::vector<palette::PaletteColour> colours;
  if (request.uniform) {
    if (!mkmorva::fitUniformPalette(picture, adapter, &colours, &report, why)) return false;
    if (report.defaultChosen) return true;
    // The leaves' corner orders refined for the picture's own colours: all the
    // colours this file will ever place.
    const std::vector<std::array<int16_t, 3>> used = mkmorva::pictureColours(picture);
    std::vector<palette::SimplexRecord> records;
    return mkmorva::uniformFileBytes(colours, /*refineOrders=*/true, bytes, &records, why, &used);
  }
  colours = mkmorva::fitDiffusionPalette(picture, adapter, &report);
  if (report.defaultChosen) return true;
  *bytes = mkmorva::diffusionFileBytes(colours, mkmorva::nearestColourTable(colours));
  return true;
}

}  // namespace ravo::frontend

// tools/mkmorva/fit.h — a palette made for one picture.
//
// The colours are chosen for what the viewer does with them: the error-diffusion
// file's colours are mixed by the serpentine diffusion through the lookup table,
// the uniform file's by the ordered dither over the simplices. Candidate palettes
// are drawn with the viewer's own renderer and compared by the blurred error
// against the picture; the default palette is always one of the candidates, so
// the palette chosen never does worse than it by that measure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "palette/loader.h"
#include "tools/mkmorva/picture.h"

namespace ravo::mkmorva {

// Which colours the screen can show. vga: any colour of the DAC (6 bits per
// channel, shown at screen gamma 1.0); ega: the EGA's 64 colours, each channel
// 00h, 55h, AAh or FFh, as the palette registers that the loader derives from
// the stored colours show them.
enum class Adapter { vga, ega };

// The size of the screen the palette is made for: what the adapter's default
// mode shows (640 x 480 on the VGA, 640 x 350 on the EGA).
int screenWidthFor(Adapter adapter);
int screenHeightFor(Adapter adapter);

// The colour the screen shows for a stored palette colour: at screen gamma 1.0
// on the VGA, through the EGA palette register on the EGA.
palette::PaletteColour shownColour(const palette::PaletteColour& stored, Adapter adapter);

// What a fit found, for reports.
struct FitReport {
  double fittedPsnr = 0;       // blurred PSNR of the chosen palette, dB
  double defaultPsnr = 0;      // the same for the default palette
  int candidates = 0;          // palettes drawn and measured
  std::string chosen;          // which candidate won
  bool defaultChosen = false;  // the default palette, unchanged, did best
};

// The colours of the picture's pixels (each colour-table entry in use once).
std::vector<std::array<int16_t, 3>> pictureColours(const Picture& picture);

// 1..16 colours, as stored in the file, for an error-diffusion file.
std::vector<palette::PaletteColour> fitDiffusionPalette(const Picture& picture, Adapter adapter,
                                                        FitReport* report = nullptr);

// 16 colours for a uniform file: the eight cube corners and the middle grey that
// the uniform layout needs, and seven colours chosen for the picture. False with
// the reason in *error when no hierarchy could be built at all.
bool fitUniformPalette(const Picture& picture, Adapter adapter,
                       std::vector<palette::PaletteColour>* colours, FitReport* report,
                       std::string* error);

// Blurred PSNR in dB between two RGB images of width x height (3 bytes a pixel),
// both blurred by a Gaussian of the given sigma (in pixels; edges repeated).
double blurredPsnr(const uint8_t* a, const uint8_t* b, int width, int height, double sigma);

}  // namespace ravo::mkmorva

// frontend/snapshot.h — the screen saved as an indexed PNG (--save=FILE.png).
//
// The format every comparison of screens uses: screenWidth x screenHeight pixels,
// 8 bits per pixel holding the palette index 0..15, and a 16-entry PLTE with the
// colours that the indices show on the adapter now.
#pragma once

#include <memory>
#include <string>

#include "platform/screen.h"

namespace ravo::frontend {

// Writes the emulated adapter's graphics screen as it stands to path. false when
// no graphics mode is set or the file cannot be written; why then says so, naming
// the file. A regular file (or a new one) is replaced whole or not at all: the PNG
// goes to a temporary file beside it that is renamed over it once complete and
// flushed to the disk, and removed on failure. Anything else that exists (a
// device, a FIFO, a pipe such as /dev/stdout) is written in place and never
// removed.
bool writeScreenPng(const std::string& path, std::string& why);

// Passes everything on to the screen it wraps, and saves the adapter's screen to
// a PNG at the first keyboard poll after a graphics mode was set: the moment the
// viewer starts to wait for a key.
class SnapshotScreen : public platform::Screen {
 public:
  SnapshotScreen(std::unique_ptr<platform::Screen> inner, std::string path);

  void modeChanged(uint8_t biosMode, bool graphics, uint16_t width, uint16_t height) override;
  void paletteChanged() override;
  void rowsWritten(uint16_t first, uint16_t last) override;
  bool keyAvailable() override;
  uint16_t readKey() override;
  void toneOn(uint16_t hertz) override;
  void toneOff() override;

  bool written() const { return written_; }
  // Set when the PNG could not be written; error() says why.
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<platform::Screen> inner_;
  std::string path_;
  bool armed_ = false;
  bool written_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace ravo::frontend

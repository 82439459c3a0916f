// web/core.cpp — the viewer inside the page's Web Worker.
//
// The page's screen observes the emulated adapter like the window and terminal
// screens do, and hands what it sees to the worker's JavaScript (worker.js):
// the mode, the 16 displayed colours, the palette indices of written rows, the
// tone, the viewer's text, and a copy of the screen when the key wait begins
// (the moment --save takes its PNG). The viewer's pauses and its key wait sleep
// through Asyncify, so the worker keeps taking messages (the key) meanwhile.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/screen.h"
#include "platform/video.h"

// The worker's side of each event (Module.page in worker.js).
// clang-format off
EM_JS(void, pageMode, (int biosMode, int graphics, int width, int height), {
  Module.page.mode(biosMode, graphics !== 0, width, height);
});
EM_JS(void, pagePalette, (const uint8_t* rgb), {
  Module.page.palette(HEAPU8.slice(rgb, rgb + 48));
});
EM_JS(void, pageRows, (int first, int count, int width, const uint8_t* indices), {
  Module.page.rows(first, count, HEAPU8.slice(indices, indices + count * width));
});
EM_JS(void, pageText, (const char* text, int length), {
  Module.page.text(HEAPU8.slice(text, text + length));
});
EM_JS(void, pageSnapshot, (int width, int height, const uint8_t* indices, const uint8_t* rgb), {
  Module.page.snapshot(width, height, HEAPU8.slice(indices, indices + width * height),
                       HEAPU8.slice(rgb, rgb + 48));
});
EM_JS(int, pageKeyAvailable, (void), { return Module.page.keyAvailable() ? 1 : 0; });
EM_JS(int, pageReadKey, (void), { return Module.page.readKey(); });
EM_JS(void, pageTone, (int hertz), { Module.page.tone(hertz); });
// clang-format on

namespace {

using namespace ravo;

// The viewer's text so far, and how much of it the page has.
std::string consoleText;
size_t consoleSent = 0;

void sendText() {
  if (consoleSent == consoleText.size()) return;
  pageText(consoleText.data() + consoleSent, static_cast<int>(consoleText.size() - consoleSent));
  consoleSent = consoleText.size();
}

void displayedColours(uint8_t (&rgb)[48]) {
  for (uint8_t i = 0; i < 16; ++i) {
    const platform::Rgb colour = platform::displayedColour(i);
    rgb[3 * i] = colour.r;
    rgb[3 * i + 1] = colour.g;
    rgb[3 * i + 2] = colour.b;
  }
}

// Rows [first, last] of the graphics screen as palette indices, one byte a pixel.
void readRows(uint16_t first, uint16_t last, std::vector<uint8_t>& out) {
  const uint16_t width = platform::modeWidth();
  out.resize(static_cast<size_t>(last - first + 1) * width);
  uint8_t* p = out.data();
  for (uint32_t y = first; y <= last; ++y) {
    for (uint16_t x = 0; x < width; ++x) *p++ = platform::pixelIndex(x, static_cast<uint16_t>(y));
  }
}

class PageScreen : public platform::Screen {
 public:
  void modeChanged(uint8_t biosMode, bool graphics, uint16_t width, uint16_t height) override {
    sendText();
    armed_ = graphics;
    pageMode(biosMode, graphics ? 1 : 0, width, height);
    if (graphics) paletteChanged();
  }

  void paletteChanged() override {
    if (!platform::graphicsModeActive()) return;
    uint8_t rgb[48];
    displayedColours(rgb);
    pagePalette(rgb);
  }

  void rowsWritten(uint16_t first, uint16_t last) override {
    const uint16_t height = platform::modeHeight();
    if (!platform::graphicsModeActive() || first >= height) return;
    if (last >= height) last = static_cast<uint16_t>(height - 1);
    readRows(first, last, rows_);
    pageRows(first, last - first + 1, platform::modeWidth(), rows_.data());
  }

  bool keyAvailable() override {
    // The first poll after a graphics mode was set is where the key wait begins:
    // the screen as it stands is what --save would write.
    if (armed_ && platform::graphicsModeActive()) {
      armed_ = false;
      sendText();
      readRows(0, static_cast<uint16_t>(platform::modeHeight() - 1), rows_);
      uint8_t rgb[48];
      displayedColours(rgb);
      pageSnapshot(platform::modeWidth(), platform::modeHeight(), rows_.data(), rgb);
    }
    return pageKeyAvailable() != 0;
  }

  uint16_t readKey() override {
    while (pageKeyAvailable() == 0) emscripten_sleep(10);
    return static_cast<uint16_t>(pageReadKey());
  }

  void toneOn(uint16_t hertz) override { pageTone(hertz); }
  void toneOff() override { pageTone(0); }

 private:
  bool armed_ = false;
  std::vector<uint8_t> rows_;
};

// The viewer's pauses (the beep, the key wait's polls) give the worker's event
// loop its turn.
void sleepInWorker(uint16_t ms) {
  emscripten_sleep(ms);
}

}  // namespace

// Runs the viewer once. arguments holds argc NUL-terminated strings one after
// another, the program's path first; adapter is a platform::AdapterKind. Returns
// the viewer's exit code.
extern "C" EMSCRIPTEN_KEEPALIVE int ravoRun(const char* arguments, int argc, int adapter) {
  std::vector<const char*> argv;
  for (int i = 0; i < argc; ++i) {
    argv.push_back(arguments);
    while (*arguments != '\0') ++arguments;
    ++arguments;
  }
  argv.push_back(nullptr);

  platform::powerOn(static_cast<platform::AdapterKind>(adapter));
  PageScreen screen;
  platform::captureConsole(&consoleText);
  platform::setDelayHandler(sleepInWorker);
  platform::attachScreen(&screen);
  driver::resetViewer();
  const int code = driver::runViewer(argc, argv.data());
  platform::attachScreen(nullptr);
  platform::captureConsole(nullptr);
  sendText();
  return code;
}

// frontend/screens/window.cpp — the adapter's screen in an SDL2 window.
//
// A graphics mode opens a window sized to the mode (EGA's 350 rows shown at 4:3),
// rows appear as they are drawn, keys and the close button of the window are the
// keyboard, and the speaker is a square wave through SDL audio. The text mode
// closes the window again.
#include "frontend/screens/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/screens/module.h"
#include "platform/video.h"

namespace ravo::frontend {

namespace {

// While rows are being drawn the window is brought up to date at least this often.
constexpr Uint64 kRefreshMilliseconds = 40;
// How long one keyboard poll waits for an event before it answers "no key".
constexpr int kPollWaitMilliseconds = 10;
// Amplitude of the square wave: a quarter of full scale, loud enough, not harsh.
constexpr Sint16 kToneAmplitude = 8192;

// BIOS keyboard words (scan code << 8 | ASCII) for the keys that have no plain
// ASCII meaning of their own.
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscapeKey = 0x011B;

bool isModifierOnly(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

uint16_t biosKeyWord(const SDL_Keysym& key) {
  if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) return kEnterKey;
  if (key.sym == SDLK_ESCAPE) return kEscapeKey;
  if (key.sym > 0 && key.sym < 0x80) return static_cast<uint16_t>(key.sym);
  return 0;
}

// ALSA writes its own complaints to standard error (eight lines when a machine has
// no sound card) unless told otherwise. SDL opens ALSA itself at run time; the same
// library opened here is the one SDL gets, and its complaints go nowhere. What went
// wrong still reaches SDL_GetError, and so the one line of our own.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandler = int (*)(ErrorHandler);
  // Kept open for the rest of the run: SDL uses it.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(quietAlsa);
}

// The speaker: a square wave of the asked frequency from toneOn to toneOff. The
// audio callback runs on SDL's own thread; everything it shares with the screen is
// read and written under the device lock.
class Speaker {
 public:
  ~Speaker() { close(); }

  // false with why set when no audio device could be opened.
  bool open(std::string& why) {
    if (device_ != 0) return true;
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Speaker::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    sampleRate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // Lets a tone that is still sounding finish, then closes the device.
  void close() {
    if (device_ == 0) return;
    for (int waited = 0; waited < 500 && sounding(); waited += 5) SDL_Delay(5);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool isOpen() const { return device_ != 0; }

  void on(uint16_t hertz) {
    SDL_LockAudioDevice(device_);
    hertz_ = hertz;
    produced_ = 0;
    remaining_ = -1;
    startedAt_ = SDL_GetTicks64();
    SDL_UnlockAudioDevice(device_);
  }

  // The tone lasts as many samples as the time between on and off, however the
  // callback's buffers happen to fall, so that its length does not depend on how
  // late the device took it up.
  void off() {
    SDL_LockAudioDevice(device_);
    if (remaining_ < 0 && hertz_ != 0) {
      const Sint64 wanted = static_cast<Sint64>(SDL_GetTicks64() - startedAt_) * sampleRate_ / 1000;
      remaining_ = std::max<Sint64>(0, wanted - produced_);
      if (remaining_ == 0) hertz_ = 0;
    }
    SDL_UnlockAudioDevice(device_);
  }

 private:
  bool sounding() {
    SDL_LockAudioDevice(device_);
    const bool busy = hertz_ != 0 && remaining_ >= 0;
    SDL_UnlockAudioDevice(device_);
    return busy;
  }

  static void SDLCALL fill(void* self, Uint8* stream, int length) {
    static_cast<Speaker*>(self)->fillSamples(reinterpret_cast<Sint16*>(stream),
                                             length / static_cast<int>(sizeof(Sint16)));
  }

  void fillSamples(Sint16* samples, int count) {
    for (int i = 0; i < count; ++i) {
      if (hertz_ == 0) {
        samples[i] = 0;
        continue;
      }
      // Half periods of the wave are counted in samples: level n covers
      // [n x rate / (2 x hertz), (n + 1) x rate / (2 x hertz)).
      const Sint64 halfPeriods = produced_ * 2 * hertz_ / sampleRate_;
      samples[i] = (halfPeriods & 1) == 0 ? kToneAmplitude : static_cast<Sint16>(-kToneAmplitude);
      ++produced_;
      if (remaining_ > 0 && --remaining_ == 0) hertz_ = 0;
    }
  }

  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 44100;
  // Shared with the callback, under the device lock.
  uint16_t hertz_ = 0;     // 0: silent
  Sint64 produced_ = 0;    // samples of the tone so far
  Sint64 remaining_ = -1;  // samples still to play after toneOff; -1 until then
  Uint64 startedAt_ = 0;
};

// F11 and Alt+Enter switch between the window and the full screen.
bool isFullScreenToggle(const SDL_KeyboardEvent& key) {
  if (key.keysym.sym == SDLK_F11) return true;
  return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
         (key.keysym.mod & KMOD_ALT) != 0;
}

class WindowScreen : public platform::Screen {
 public:
  explicit WindowScreen(std::string title) : title_(std::move(title)) {}

  ~WindowScreen() override {
    closeWindow();
    SDL_Quit();
  }

  void modeChanged(uint8_t, bool graphics, uint16_t width, uint16_t height) override {
    closeWindow();
    if (graphics) openWindow(width, height);
  }

  void paletteChanged() override {
    if (window_ == nullptr) return;
    loadColours();
    drawRows(0, static_cast<uint16_t>(height_ - 1));
  }

  void rowsWritten(uint16_t first, uint16_t last) override {
    if (window_ == nullptr || first >= height_) return;
    drawRows(first, std::min<uint16_t>(last, static_cast<uint16_t>(height_ - 1)));
    if (SDL_GetTicks64() - lastPresent_ >= kRefreshMilliseconds) {
      present();
      takeEvents();
    }
  }

  bool keyAvailable() override {
    if (pending_ || sizeMoved()) present();
    takeEvents();
    if (keys_.empty()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kPollWaitMilliseconds) != 0) handle(event);
      takeEvents();
    }
    return !keys_.empty();
  }

  uint16_t readKey() override {
    while (!keyAvailable()) {
    }
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void toneOn(uint16_t hertz) override {
    // The beep says the picture is complete: it is on the screen by then.
    if (pending_) present();
    if (!speaker_.isOpen()) {
      if (!speakerWarned_) {
        std::fprintf(stderr, "ravo: no sound for the beep (%s); check the audio setup\n",
                     speakerWhy_.empty() ? "no audio device" : speakerWhy_.c_str());
        speakerWarned_ = true;
      }
      return;
    }
    speaker_.on(hertz);
  }

  void toneOff() override {
    if (speaker_.isOpen()) speaker_.off();
  }

 private:
  void openWindow(uint16_t width, uint16_t height) {
    width_ = width;
    height_ = height;
    SDL_DisplayMode display{};
    WindowRect size = firstWindowSize(width_, height_, width_, windowHeightFor(width_, height_));
    if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.w > 0 && display.h > 0)
      size = firstWindowSize(width_, height_, static_cast<uint16_t>(std::min(display.w, 65535)),
                             static_cast<uint16_t>(std::min(display.h, 65535)));
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      std::fprintf(stderr, "ravo: cannot open the window (%s); try --display=terminal or none\n",
                   SDL_GetError());
      return;
    }
    SDL_SetWindowMinimumSize(window_, 64, 48);
    loadColours();
    if (!speaker_.open(speakerWhy_)) speaker_.close();
    present();
    takeEvents();
  }

  void closeWindow() {
    speaker_.close();
    if (frame_ != nullptr) SDL_FreeSurface(frame_);
    frame_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    pending_ = false;
    place_ = WindowRect{0, 0, 0, 0};
    // Events of the closed window are no keys of the next one.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Fits the picture to a window of the given size: its place, the screen column
  // of each of its columns, the rows of it that show each screen row.
  bool layOut(int clientWidth, int clientHeight) {
    const WindowRect place =
        placeInWindow(width_, height_, static_cast<uint16_t>(std::clamp(clientWidth, 1, 65535)),
                      static_cast<uint16_t>(std::clamp(clientHeight, 1, 65535)));
    if (frame_ != nullptr && place.width == place_.width && place.height == place_.height) {
      place_ = place;
      return true;
    }
    if (frame_ != nullptr) SDL_FreeSurface(frame_);
    frame_ =
        SDL_CreateRGBSurfaceWithFormat(0, place.width, place.height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (frame_ == nullptr) {
      place_ = WindowRect{0, 0, 0, 0};
      return false;
    }
    place_ = place;
    loadColours();
    columnOf_.resize(place.width);
    for (uint16_t x = 0; x < place.width; ++x)
      columnOf_[x] = screenRowForWindowRow(x, width_, place.width);
    // Picture rows [rowBegin_[y], rowBegin_[y + 1]) show screen row y; none when
    // the picture is smaller than the screen and skips it.
    rowBegin_.assign(static_cast<size_t>(height_) + 1, place.height);
    for (uint16_t w = place.height; w-- > 0;)
      rowBegin_[screenRowForWindowRow(w, height_, place.height)] = w;
    for (size_t y = height_; y-- > 0;) rowBegin_[y] = std::min(rowBegin_[y], rowBegin_[y + 1]);
    drawRows(0, static_cast<uint16_t>(height_ - 1));
    return true;
  }

  void loadColours() {
    if (frame_ == nullptr) return;
    for (uint8_t i = 0; i < 16; ++i) {
      const platform::Rgb c = platform::displayedColour(i);
      colours_[i] = SDL_MapRGB(frame_->format, c.r, c.g, c.b);
    }
  }

  // Copies screen rows [first, last] into the picture, nearest neighbour.
  void drawRows(uint16_t first, uint16_t last) {
    pending_ = true;
    if (frame_ == nullptr) return;
    auto* pixels = static_cast<uint8_t*>(frame_->pixels);
    for (uint32_t y = first; y <= last; ++y) {
      const uint16_t begin = rowBegin_[y];
      const uint16_t end = rowBegin_[y + 1];
      if (begin == end) continue;
      auto* line = reinterpret_cast<Uint32*>(pixels + static_cast<size_t>(begin) * frame_->pitch);
      for (uint16_t x = 0; x < place_.width; ++x)
        line[x] = colours_[platform::pixelIndex(columnOf_[x], static_cast<uint16_t>(y))];
      for (uint16_t w = static_cast<uint16_t>(begin + 1); w < end; ++w)
        std::memcpy(pixels + static_cast<size_t>(w) * frame_->pitch, line,
                    static_cast<size_t>(place_.width) * sizeof(Uint32));
    }
  }

  // Shows the picture in the window as it is now, on black.
  void present() {
    lastPresent_ = SDL_GetTicks64();
    pending_ = false;
    if (window_ == nullptr) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    SDL_GetWindowSize(window_, &clientWidth_, &clientHeight_);
    if (!layOut(surface->w, surface->h)) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect where{place_.left, place_.top, place_.width, place_.height};
    // Same size, so this is a plain copy, pixel for pixel.
    SDL_BlitSurface(frame_, nullptr, surface, &where);
    SDL_UpdateWindowSurface(window_);
  }

  // Whether the window's size is no longer the one the picture was laid out for
  // (a size change whose event was missed, or still to come).
  bool sizeMoved() {
    if (window_ == nullptr) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w != clientWidth_ || h != clientHeight_;
  }

  void toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    present();
  }

  void takeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (isFullScreenToggle(event.key)) {
          if (event.key.repeat == 0 && window_ != nullptr) toggleFullScreen();
        } else if (!isModifierOnly(event.key.keysym.sym)) {
          keys_.push_back(biosKeyWord(event.key.keysym));
        }
        break;
      case SDL_QUIT:
        // Closing the window counts as a key.
        keys_.push_back(kEscapeKey);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          keys_.push_back(kEscapeKey);
        } else if (window_ != nullptr && event.window.event != SDL_WINDOWEVENT_ENTER &&
                   event.window.event != SDL_WINDOWEVENT_LEAVE) {
          // Shown, exposed, moved, resized, maximised, restored, full screen or not:
          // the window is drawn again as it is now.
          present();
        }
        break;
      default:
        break;
    }
  }

  std::string title_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the picture at its size in the window
  WindowRect place_{0, 0, 0, 0};  // where the picture is in the window
  int clientWidth_ = 0;           // the window's size when it was last drawn
  int clientHeight_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  std::vector<uint16_t> columnOf_;
  std::vector<uint16_t> rowBegin_;
  Uint32 colours_[16] = {};
  bool pending_ = false;  // rows drawn that the window does not show yet
  Uint64 lastPresent_ = 0;
  std::deque<uint16_t> keys_;
  Speaker speaker_;
  std::string speakerWhy_;
  bool speakerWarned_ = false;
};

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A Wayland display is reached through a socket in XDG_RUNTIME_DIR unless its name
// is a whole path; without either, trying it only makes the library complain.
bool waylandReachable() {
  if (!isSet("WAYLAND_DISPLAY")) return false;
  if (std::getenv("WAYLAND_DISPLAY")[0] == '/') return true;
  struct stat folder {};
  return isSet("XDG_RUNTIME_DIR") && stat(std::getenv("XDG_RUNTIME_DIR"), &folder) == 0 &&
         S_ISDIR(folder.st_mode);
}

// Keeps SDL from taking over Ctrl-C and the like (the program's own handling of
// signals stays as it is), and to the display servers that the environment names,
// so that no other driver is tried and complains. SDL_VIDEODRIVER still decides
// when set.
void prepareSdl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string drivers;
  if (isSet("DISPLAY")) drivers = "x11";
  if (waylandReachable()) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool hasDisplayVariable() {
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// The video drivers that show windows on a display server.
bool isServerDriver(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

std::unique_ptr<platform::Screen> makeScreen(const std::string& title, std::string& why) {
  prepareSdl();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = std::string("no display server answers (") + SDL_GetError() +
          "); set DISPLAY, or use --display=terminal or none";
    return nullptr;
  }
  // Without a display server SDL falls back to drivers whose windows nobody sees,
  // and the key wait would never end. Such a driver is used only when asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!isServerDriver(driver) && (asked == nullptr || *asked == '\0')) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = std::string("no display server answers (SDL chose the '") +
          (driver != nullptr ? driver : "none") +
          "' video driver); set DISPLAY, or use --display=terminal or none";
    return nullptr;
  }
  return std::make_unique<WindowScreen>(title);
}

bool serverAnswers() {
  if (!hasDisplayVariable()) return false;
  prepareSdl();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool server = isServerDriver(SDL_GetCurrentVideoDriver());
  // A server that answers keeps its connection for the window that follows: a
  // server left without clients may reset itself, and take a window opened during
  // the reset with it.
  if (!server) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return server;
}

constexpr WindowModule kModule{kScreenModuleVersion, makeScreen, serverAnswers};

}  // namespace

}  // namespace ravo::frontend

// The program finds the window screen through this entry (see module.h).
RAVO_SCREEN_MODULE_EXPORT const ravo::frontend::WindowModule* ravoWindowModule() {
  return &ravo::frontend::kModule;
}

// frontend/screens/terminal.cpp — the adapter's screen in the terminal, drawn with
// libchafa.
//
// A graphics mode switches to the terminal's alternate screen with the cursor
// hidden and the keyboard in raw mode; the picture is drawn there in the best form
// the terminal knows (kitty, sixel or iTerm2 images, else Unicode blocks in true
// colour, 256 or 16 colours). The text mode puts the terminal back exactly as it
// was, and so does an end by a signal or by exit() while the picture is up.
#include "frontend/screens/terminal.h"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/screens/module.h"
#include "platform/console.h"
#include "platform/video.h"

namespace ravo::frontend {

namespace {

// While rows are being drawn the picture is redrawn at most this often: a whole
// picture is a lot of text for a terminal.
constexpr long kRefreshMilliseconds = 50;
constexpr int kPollWaitMilliseconds = 10;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscapeKey = 0x011B;

// Enter the alternate screen, hide the cursor, clear; and the way back.
constexpr char kEnterSequence[] = "\033[?1049h\033[?25l\033[0m\033[2J";
constexpr char kLeaveSequence[] = "\033[0m\033[?25h\033[?1049l";

// --- What a signal handler or exit() needs to put the terminal back ---------------
// Kept as plain globals so that the handler reaches them with async-signal-safe
// calls only (write, tcsetattr).

volatile sig_atomic_t graphicsShown = 0;
int outputFd = STDOUT_FILENO;
int keyboardFd = -1;
bool keyboardSaved = false;
struct termios savedKeyboard;
volatile sig_atomic_t sizeChanged = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previousActions[sizeof kRestoringSignals / sizeof kRestoringSignals[0]];
struct sigaction previousResize;
bool handlersInstalled = false;
bool atExitRegistered = false;

void writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Leaves the alternate screen and gives the keyboard back its settings.
void restoreTerminal() {
  if (graphicsShown == 0) return;
  graphicsShown = 0;
  writeAll(outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  if (keyboardSaved) tcsetattr(keyboardFd, TCSADRAIN, &savedKeyboard);
}

void restoreAndReraise(int signal) {
  restoreTerminal();
  // The signal's own action ends the program as it would have without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void noteResize(int) {
  sizeChanged = 1;
}

void restoreAtExit() {
  restoreTerminal();
}

void installHandlers() {
  if (handlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = restoreAndReraise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    sigaction(kRestoringSignals[i], nullptr, &previousActions[i]);
    // A signal that was ignored when the program started stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kRestoringSignals[i], &action, nullptr);
  }
  struct sigaction resize {};
  resize.sa_handler = noteResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, &previousResize);
  handlersInstalled = true;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreAtExit) == 0;
}

void removeHandlers() {
  if (!handlersInstalled) return;
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
    sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
  sigaction(SIGWINCH, &previousResize, nullptr);
  handlersInstalled = false;
}

// Raw keyboard: bytes arrive one by one, unechoed, without line editing. Ctrl-C
// still interrupts (the handler above restores the terminal); Ctrl-Z is a key,
// since a stopped program would leave the terminal in the alternate screen.
void makeKeyboardRaw() {
  if (keyboardFd < 0 || tcgetattr(keyboardFd, &savedKeyboard) != 0) return;
  keyboardSaved = true;
  struct termios raw = savedKeyboard;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  tcsetattr(keyboardFd, TCSADRAIN, &raw);
}

long millisecondsNow() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// --- What the terminal can show ------------------------------------------------------

struct Capabilities {
  ChafaPixelMode pixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvasMode = CHAFA_CANVAS_MODE_TRUECOLOR;
};

bool environmentSays(const char* name, const char* value) {
  const char* text = std::getenv(name);
  return text != nullptr && std::strcmp(text, value) == 0;
}

Capabilities detectCapabilities(ChafaTermInfo* info) {
  Capabilities caps;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    caps.pixelMode = CHAFA_PIXEL_MODE_KITTY;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    caps.pixelMode = CHAFA_PIXEL_MODE_SIXELS;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    caps.pixelMode = CHAFA_PIXEL_MODE_ITERM2;
  }
  const bool trueColourSaid =
      environmentSays("COLORTERM", "truecolor") || environmentSays("COLORTERM", "24bit");
  if (trueColourSaid || chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    caps.canvasMode = CHAFA_CANVAS_MODE_TRUECOLOR;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256)) {
    caps.canvasMode = CHAFA_CANVAS_MODE_INDEXED_256;
  } else {
    caps.canvasMode = CHAFA_CANVAS_MODE_INDEXED_16;
  }
  return caps;
}

// The terminal's size in cells and the size of one cell in pixels; terminals that
// do not tell their pixel size get the usual 1:2 cell.
struct TerminalSize {
  uint16_t columns = 80, rows = 24;
  uint16_t cellWidth = 10, cellHeight = 20;
};

TerminalSize measureTerminal(int fd) {
  TerminalSize size;
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
      size.cellWidth = static_cast<uint16_t>(ws.ws_xpixel / ws.ws_col);
      size.cellHeight = static_cast<uint16_t>(ws.ws_ypixel / ws.ws_row);
    }
  }
  return size;
}

uint16_t keyWord(const char* bytes, size_t count) {
  // An escape sequence (an arrow, a function key) arrives in one read and is one key.
  if (bytes[0] == 0x1B) return count == 1 ? kEscapeKey : 0;
  if (bytes[0] == '\r' || bytes[0] == '\n') return kEnterKey;
  return static_cast<uint8_t>(bytes[0]);
}

class TerminalScreen : public platform::Screen {
 public:
  TerminalScreen() {
    gchar** environment = g_get_environ();
    termInfo_ = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    g_strfreev(environment);
    caps_ = detectCapabilities(termInfo_);
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    outputFd = STDOUT_FILENO;
    keyboardFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keyboardFd < 0 && isatty(STDIN_FILENO)) keyboardFd = dup(STDIN_FILENO);
  }

  ~TerminalScreen() override {
    leaveGraphics();
    if (keyboardFd >= 0) close(keyboardFd);
    keyboardFd = -1;
    chafa_symbol_map_unref(symbols_);
    chafa_term_info_unref(termInfo_);
  }

  void modeChanged(uint8_t, bool graphics, uint16_t width, uint16_t height) override {
    if (!graphics) {
      leaveGraphics();
      return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0xFF;
    loadColours();
    enterGraphics();
    draw();
  }

  void paletteChanged() override {
    if (graphicsShown == 0) return;
    loadColours();
    convertRows(0, static_cast<uint16_t>(height_ - 1));
  }

  void rowsWritten(uint16_t first, uint16_t last) override {
    if (graphicsShown == 0 || first >= height_) return;
    convertRows(first, std::min<uint16_t>(last, static_cast<uint16_t>(height_ - 1)));
    if (millisecondsNow() - lastDraw_ >= kRefreshMilliseconds) draw();
  }

  bool keyAvailable() override {
    if (graphicsShown != 0 && (pending_ || sizeChanged != 0)) draw();
    if (!keys_.empty()) return true;
    if (keyboardFd < 0) return true;  // nothing to wait on: as if a key were there
    struct pollfd fd {
      keyboardFd, POLLIN, 0
    };
    if (poll(&fd, 1, kPollWaitMilliseconds) > 0 && (fd.revents & (POLLIN | POLLHUP)) != 0) {
      char bytes[64];
      const ssize_t n = read(keyboardFd, bytes, sizeof bytes);
      // An end of input (the terminal is gone) ends the wait like a key.
      keys_.push_back(n > 0 ? keyWord(bytes, static_cast<size_t>(n)) : kEscapeKey);
    }
    return !keys_.empty();
  }

  uint16_t readKey() override {
    while (!keyAvailable()) {
    }
    if (keys_.empty()) return kEnterKey;
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void toneOn(uint16_t) override {
    // The terminal's bell, on the terminal itself: never on standard output in
    // text mode.
    static constexpr char kBell[] = "\a";
    // The beep says the picture is complete: it is on the screen by then.
    if (graphicsShown != 0 && pending_) draw();
    if (graphicsShown != 0) {
      writeAll(outputFd, kBell, 1);
    } else if (keyboardFd >= 0) {
      writeAll(keyboardFd, kBell, 1);
    }
  }

  void toneOff() override {}

 private:
  void enterGraphics() {
    if (graphicsShown != 0) {
      writeAll(outputFd, "\033[2J", 4);
      return;
    }
    // Whatever the viewer printed goes to the normal screen first.
    platform::consoleFlush();
    std::fflush(stdout);
    installHandlers();
    makeKeyboardRaw();
    graphicsShown = 1;
    writeAll(outputFd, kEnterSequence, sizeof kEnterSequence - 1);
  }

  void leaveGraphics() {
    if (graphicsShown == 0) return;
    draw();
    // Keys typed at the picture stay with the picture.
    if (keyboardFd >= 0) tcflush(keyboardFd, TCIFLUSH);
    restoreTerminal();
    keyboardSaved = false;
    removeHandlers();
    keys_.clear();
  }

  void loadColours() {
    for (uint8_t i = 0; i < 16; ++i) colours_[i] = platform::displayedColour(i);
  }

  void convertRows(uint16_t first, uint16_t last) {
    for (uint32_t y = first; y <= last; ++y) {
      uint8_t* out = pixels_.data() + static_cast<size_t>(y) * width_ * 4;
      for (uint16_t x = 0; x < width_; ++x, out += 4) {
        const platform::Rgb c = colours_[platform::pixelIndex(x, static_cast<uint16_t>(y))];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
      }
    }
    pending_ = true;
  }

  // Draws the whole picture at its place on the terminal.
  void draw() {
    lastDraw_ = millisecondsNow();
    pending_ = false;
    if (graphicsShown == 0 || width_ == 0) return;
    if (sizeChanged != 0) {
      sizeChanged = 0;
      writeAll(outputFd, "\033[0m\033[2J", 8);
    }
    const TerminalSize size = measureTerminal(outputFd);
    const TerminalPlacement place =
        placeOnTerminal(size.columns, size.rows, size.cellWidth, size.cellHeight);

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, place.width, place.height);
    chafa_canvas_config_set_cell_geometry(config, size.cellWidth, size.cellHeight);
    chafa_canvas_config_set_pixel_mode(config, caps_.pixelMode);
    chafa_canvas_config_set_canvas_mode(config, caps_.canvasMode);
    chafa_canvas_config_set_symbol_map(config, symbols_);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels_.data(), width_,
                                 height_, width_ * 4);
    GString* text = chafa_canvas_print(canvas, termInfo_);

    std::string out;
    char position[32];
    if (caps_.pixelMode == CHAFA_PIXEL_MODE_SYMBOLS) {
      // One line of cells at a time, each put at its own place.
      const char* line = text->str;
      const char* end = text->str + text->len;
      for (uint16_t row = 0; line < end; ++row) {
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - line));
        const char* stop = newline != nullptr ? newline : end;
        std::snprintf(position, sizeof position, "\033[%u;%uH", place.top + row + 1u,
                      place.left + 1u);
        out += position;
        out.append(line, stop);
        line = newline != nullptr ? newline + 1 : end;
      }
    } else {
      std::snprintf(position, sizeof position, "\033[%u;%uH", place.top + 1u, place.left + 1u);
      out += position;
      out.append(text->str, text->len);
    }
    out += "\033[0m";
    writeAll(outputFd, out.data(), out.size());

    g_string_free(text, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
  }

  ChafaTermInfo* termInfo_ = nullptr;
  ChafaSymbolMap* symbols_ = nullptr;
  Capabilities caps_;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  std::vector<uint8_t> pixels_;  // the screen as RGBA, screen-sized
  platform::Rgb colours_[16] = {};
  bool pending_ = false;
  long lastDraw_ = 0;
  std::deque<uint16_t> keys_;
};

}  // namespace

TerminalPlacement placeOnTerminal(uint16_t columns, uint16_t rows, uint16_t cellWidth,
                                  uint16_t cellHeight) {
  columns = std::max<uint16_t>(columns, 1);
  rows = std::max<uint16_t>(rows, 1);
  cellWidth = std::max<uint16_t>(cellWidth, 1);
  cellHeight = std::max<uint16_t>(cellHeight, 1);
  // Width : height = 4 : 3 in pixels, so width cells x cellWidth x 3 = height cells
  // x cellHeight x 4; rounded to the nearest cell.
  uint32_t height = rows;
  uint32_t width = (height * cellHeight * 8 + 3u * cellWidth) / (6u * cellWidth);
  if (width > columns) {
    width = columns;
    height = (width * cellWidth * 6 + 4u * cellHeight) / (8u * cellHeight);
  }
  width = std::clamp<uint32_t>(width, 1, columns);
  height = std::clamp<uint32_t>(height, 1, rows);
  return TerminalPlacement{static_cast<uint16_t>((columns - width) / 2),
                           static_cast<uint16_t>((rows - height) / 2), static_cast<uint16_t>(width),
                           static_cast<uint16_t>(height)};
}

namespace {

std::unique_ptr<platform::Screen> makeScreen(std::string& why) {
  if (!isatty(STDOUT_FILENO)) {
    why =
        "standard output is not a terminal; run ravo in a terminal, or use --display=window "
        "or none";
    return nullptr;
  }
  return std::make_unique<TerminalScreen>();
}

constexpr TerminalModule kModule{kScreenModuleVersion, makeScreen};

}  // namespace

}  // namespace ravo::frontend

// The program finds the terminal screen through this entry (see module.h).
RAVO_SCREEN_MODULE_EXPORT const ravo::frontend::TerminalModule* ravoTerminalModule() {
  return &ravo::frontend::kModule;
}

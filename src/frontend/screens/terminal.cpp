// frontend/screens/terminal.cpp — the adapter's screen in the terminal, drawn with
// libchafa.
//
// A graphics mode switches to the terminal's alternate screen with the cursor
// hidden and the keyboard in raw mode; the picture is drawn there in the best form
// the terminal knows (kitty, sixel or iTerm2 images, else Unicode blocks in true
// colour, 256, 16 or 8 colours), or the form --terminal and --colours ask for.
// Every update draws the whole picture again at the same place (a kitty image
// keeps its id), so the terminal holds one picture, never a pile of them. The
// text mode puts the terminal back exactly as it was, and so does an end by a
// signal or by exit() while the picture is up; a stop (SIGTSTP) puts it back
// until the program continues, which shows the picture again.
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

// While rows are being drawn the picture is redrawn at most ten times a second,
// counted from the end of the last update: a whole picture is a lot for a
// terminal to take in.
constexpr long kUpdateGapMilliseconds = 100;
// An image (kitty, sixel, iTerm2) is megabytes however little changed, so an
// update of one also waits until a quarter of the screen's rows are new: at most
// four images while the picture is drawn, however slowly, and one at its end.
constexpr uint32_t kImageUpdateShares = 4;
// The terminal's answer to Primary Device Attributes: how long it may take and
// how much of it is read.
constexpr int kAttributesWaitMilliseconds = 250;
constexpr size_t kAttributesReplyLimit = 128;
// The kitty image's id and placement id: each update replaces the one before.
// q=2 keeps the terminal from answering, since its answers would arrive as keys.
constexpr char kKittyImageSequence[] =
    "\033_Ga=T,i=4242,p=1,q=2,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\033\\";
constexpr char kKittyDeleteSequence[] = "\033_Ga=d,d=I,i=4242,q=2\033\\";
constexpr int kPollWaitMilliseconds = 10;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscapeKey = 0x011B;

// Enter the alternate screen, hide the cursor, clear; and the way back.
constexpr char kEnterSequence[] = "\033[?1049h\033[?25l\033[0m\033[2J";
constexpr char kLeaveSequence[] = "\033[0m\033[?25h\033[?1049l";

// --- What a signal handler or exit() needs to put the terminal back ---------------
// Kept as plain globals so that the handler reaches them with async-signal-safe
// calls only (write, tcsetattr).

// graphicsMode: a graphics mode is set (the picture belongs on the alternate
// screen); graphicsShown: the terminal is in that state now (not while stopped).
volatile sig_atomic_t graphicsMode = 0;
volatile sig_atomic_t graphicsShown = 0;
volatile sig_atomic_t kittyImages = 0;
int outputFd = STDOUT_FILENO;
int keyboardFd = -1;
bool keyboardSaved = false;
struct termios savedKeyboard;
struct termios rawKeyboard;
volatile sig_atomic_t sizeChanged = 0;
volatile sig_atomic_t redrawWanted = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previousActions[sizeof kRestoringSignals / sizeof kRestoringSignals[0]];
struct sigaction previousResize;
struct sigaction previousStop;
struct sigaction previousContinue;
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
  if (kittyImages != 0) writeAll(outputFd, kKittyDeleteSequence, sizeof kKittyDeleteSequence - 1);
  writeAll(outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  if (keyboardSaved) tcsetattr(keyboardFd, TCSADRAIN, &savedKeyboard);
}

// Back to the alternate screen with the raw keyboard; the picture is drawn again
// at the next key poll.
void reenterTerminal() {
  if (graphicsMode == 0) return;
  if (keyboardSaved) tcsetattr(keyboardFd, TCSADRAIN, &rawKeyboard);
  writeAll(outputFd, kEnterSequence, sizeof kEnterSequence - 1);
  graphicsShown = 1;
  redrawWanted = 1;
}

// SIGTSTP (kill -TSTP, a job-control stop from outside): the terminal goes back
// to the shell as it was, then the program really stops. SIGCONT takes it up again.
void stopWithTerminalBack(int) {
  const int savedErrno = errno;
  restoreTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigset_t stopOnly;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  // The pending stop is taken here; the program goes on from here once continued.
  sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  errno = savedErrno;
}

// SIGCONT, after a SIGTSTP or a SIGSTOP (which nobody can catch: the terminal may
// have been changed meanwhile, so it is set up again either way).
void continueWithPicture(int) {
  const int savedErrno = errno;
  reenterTerminal();
  errno = savedErrno;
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
  struct sigaction stop {};
  stop.sa_handler = stopWithTerminalBack;
  sigemptyset(&stop.sa_mask);
  sigaddset(&stop.sa_mask, SIGCONT);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, nullptr, &previousStop);
  if (previousStop.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction resume {};
  resume.sa_handler = continueWithPicture;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, &previousContinue);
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
  sigaction(SIGTSTP, &previousStop, nullptr);
  sigaction(SIGCONT, &previousContinue, nullptr);
  handlersInstalled = false;
}

// Raw keyboard: bytes arrive one by one, unechoed, without line editing. Ctrl-C
// still interrupts (the handler above restores the terminal); Ctrl-Z is a key
// like any other, while a stop from outside (kill -TSTP) is honoured.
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
  rawKeyboard = raw;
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

const char* environmentText(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? text : "";
}

bool environmentSays(const char* name, const char* value) {
  return std::strcmp(environmentText(name), value) == 0;
}

bool endsWith(const char* text, const char* tail) {
  const size_t length = std::strlen(text);
  const size_t tailLength = std::strlen(tail);
  return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

// tmux and screen keep what they do not know to themselves: a question to the
// terminal may never be answered.
bool behindMultiplexer() {
  const char* term = environmentText("TERM");
  return *environmentText("TMUX") != '\0' || *environmentText("STY") != '\0' ||
         std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0;
}

// Asks the terminal on standard input and output for its Primary Device
// Attributes and waits a moment for the answer. Keys typed meanwhile are lost.
bool terminalAnswersSixel() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || behindMultiplexer()) return false;
  struct termios saved {};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return false;
  writeAll(STDOUT_FILENO, "\033[c", 3);
  char reply[kAttributesReplyLimit];
  size_t length = 0;
  const long deadline = millisecondsNow() + kAttributesWaitMilliseconds;
  // Read until the answer's final 'c', the limit or the deadline.
  while (length < sizeof reply && std::memchr(reply, 'c', length) == nullptr) {
    const long left = deadline - millisecondsNow();
    if (left <= 0) break;
    struct pollfd fd {
      STDIN_FILENO, POLLIN, 0
    };
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(STDIN_FILENO, reply + length, sizeof reply - length);
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return attributesSaySixel(reply, static_cast<uint32_t>(length));
}

// Adds the escape sequences of the named terminal that info lacks, for a kind of
// picture that was asked for by name.
void borrowSequences(ChafaTermInfo* info, const char* variable) {
  gchar* environment[] = {const_cast<gchar*>(variable), nullptr};
  ChafaTermInfo* source = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  chafa_term_info_supplement(info, source);
  chafa_term_info_unref(source);
}

ChafaPixelMode choosePixelMode(ChafaTermInfo* info, TerminalGraphics asked) {
  switch (asked) {
    case TerminalGraphics::kitty:
      borrowSequences(info, "TERM=xterm-kitty");
      return CHAFA_PIXEL_MODE_KITTY;
    case TerminalGraphics::sixel:
      borrowSequences(info, "TERM=mlterm");
      return CHAFA_PIXEL_MODE_SIXELS;
    case TerminalGraphics::iterm:
      borrowSequences(info, "TERM_PROGRAM=iTerm.app");
      return CHAFA_PIXEL_MODE_ITERM2;
    case TerminalGraphics::symbols:
      return CHAFA_PIXEL_MODE_SYMBOLS;
    case TerminalGraphics::automatic:
      break;
  }
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
    return CHAFA_PIXEL_MODE_ITERM2;
  // A terminal the database does not know may still draw sixels.
  if (terminalAnswersSixel()) {
    borrowSequences(info, "TERM=mlterm");
    return CHAFA_PIXEL_MODE_SIXELS;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode chooseCanvasMode(ChafaTermInfo* info, TerminalColours asked) {
  switch (asked) {
    case TerminalColours::full:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case TerminalColours::c256:
      return CHAFA_CANVAS_MODE_INDEXED_256;
    case TerminalColours::c16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case TerminalColours::c8:
      return CHAFA_CANVAS_MODE_INDEXED_8;
    case TerminalColours::automatic:
      break;
  }
  // A name that counts its colours is taken at its word.
  const char* term = environmentText("TERM");
  if (endsWith(term, "-16color")) return CHAFA_CANVAS_MODE_INDEXED_16;
  if (endsWith(term, "-8color")) return CHAFA_CANVAS_MODE_INDEXED_8;
  if (environmentSays("COLORTERM", "truecolor") || environmentSays("COLORTERM", "24bit") ||
      chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256))
    return CHAFA_CANVAS_MODE_INDEXED_256;
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

Capabilities detectCapabilities(ChafaTermInfo* info, const TerminalChoice& choice) {
  Capabilities caps;
  caps.pixelMode = choosePixelMode(info, choice.graphics);
  caps.canvasMode = chooseCanvasMode(info, choice.colours);
  // Colours asked for by name are written even where the database thinks the
  // terminal lacks them.
  if ((caps.canvasMode == CHAFA_CANVAS_MODE_TRUECOLOR &&
       !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) ||
      (caps.canvasMode == CHAFA_CANVAS_MODE_INDEXED_256 &&
       !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)))
    borrowSequences(info, "TERM=xterm-256color");
  if (caps.pixelMode == CHAFA_PIXEL_MODE_KITTY)
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                            kKittyImageSequence, nullptr);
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
  explicit TerminalScreen(const TerminalChoice& choice) {
    gchar** environment = g_get_environ();
    termInfo_ = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    g_strfreev(environment);
    caps_ = detectCapabilities(termInfo_, choice);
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
    rowsSinceDraw_ = 0;
    // Blocks of an empty screen are cheap and show where the picture will be; an
    // image waits for something to show.
    if (caps_.pixelMode == CHAFA_PIXEL_MODE_SYMBOLS) {
      draw();
    } else {
      pending_ = true;
    }
  }

  void paletteChanged() override {
    if (graphicsMode == 0) return;
    loadColours();
    convertRows(0, static_cast<uint16_t>(height_ - 1));
  }

  void rowsWritten(uint16_t first, uint16_t last) override {
    if (graphicsMode == 0 || first >= height_) return;
    last = std::min<uint16_t>(last, static_cast<uint16_t>(height_ - 1));
    convertRows(first, last);
    rowsSinceDraw_ += static_cast<uint32_t>(last - first) + 1;
    if (updateDue()) draw();
  }

  bool keyAvailable() override {
    if (graphicsShown != 0 && (pending_ || sizeChanged != 0 || redrawWanted != 0)) draw();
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
    if (graphicsMode != 0) {
      writeAll(outputFd, "\033[2J", 4);
      return;
    }
    // Whatever the viewer printed goes to the normal screen first.
    platform::consoleFlush();
    std::fflush(stdout);
    installHandlers();
    makeKeyboardRaw();
    kittyImages = caps_.pixelMode == CHAFA_PIXEL_MODE_KITTY ? 1 : 0;
    graphicsMode = 1;
    graphicsShown = 1;
    writeAll(outputFd, kEnterSequence, sizeof kEnterSequence - 1);
  }

  void leaveGraphics() {
    if (graphicsMode == 0) return;
    graphicsMode = 0;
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

  // Whether rows drawn since the last update are worth an update now.
  bool updateDue() const {
    if (millisecondsNow() - lastDraw_ < kUpdateGapMilliseconds) return false;
    return caps_.pixelMode == CHAFA_PIXEL_MODE_SYMBOLS ||
           rowsSinceDraw_ * kImageUpdateShares >= height_;
  }

  // Draws the whole picture at its place on the terminal, over the one before.
  void draw() {
    pending_ = false;
    rowsSinceDraw_ = 0;
    redrawWanted = 0;
    if (graphicsShown == 0 || width_ == 0) return;
    if (sizeChanged != 0) {
      sizeChanged = 0;
      writeAll(outputFd, "\033[0m\033[2J", 8);
    }
    const TerminalSize size = measureTerminal(outputFd);
    // An image that reaches the last row leaves the cursor below the screen, and
    // the terminal scrolls it away by a row: images keep off the last row.
    const bool image = caps_.pixelMode != CHAFA_PIXEL_MODE_SYMBOLS;
    const uint16_t rows = image && size.rows > 1 ? static_cast<uint16_t>(size.rows - 1) : size.rows;
    const TerminalPlacement place =
        placeOnTerminal(size.columns, rows, size.cellWidth, size.cellHeight);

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
    // A stop waits until the picture is out whole: half an image sequence would
    // leave the terminal reading the shell's text as image data.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    sigaddset(&stops, SIGCONT);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    if (graphicsShown != 0) writeAll(outputFd, out.data(), out.size());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    lastDraw_ = millisecondsNow();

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
  uint32_t rowsSinceDraw_ = 0;
  long lastDraw_ = 0;  // when the last update was written out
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

bool attributesSaySixel(const char* reply, uint32_t length) {
  // ESC [ ? class ; attribute ; ... c, somewhere in what was read.
  const char* end = reply + length;
  const char* start = reply;
  while (end - start >= 3 && !(start[0] == '\033' && start[1] == '[' && start[2] == '?')) ++start;
  if (end - start < 3) return false;
  bool sixel = false;
  uint32_t index = 0;  // 0: the terminal's class; attributes follow
  uint32_t value = 0;
  for (const char* p = start + 3; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(*p - '0'), 100000);
    } else if (*p == ';' || *p == 'c') {
      if (index > 0 && value == 4) sixel = true;
      if (*p == 'c') return sixel;
      ++index;
      value = 0;
    } else {
      return false;
    }
  }
  return false;  // no final 'c': not an answer
}

namespace {

std::unique_ptr<platform::Screen> makeScreen(const TerminalChoice& choice, std::string& why) {
  if (!isatty(STDOUT_FILENO)) {
    why =
        "standard output is not a terminal; run ravo in a terminal, or use --display=window "
        "or none";
    return nullptr;
  }
  return std::make_unique<TerminalScreen>(choice);
}

constexpr TerminalModule kModule{kScreenModuleVersion, makeScreen};

}  // namespace

}  // namespace ravo::frontend

// The program finds the terminal screen through this entry (see module.h).
RAVO_SCREEN_MODULE_EXPORT const ravo::frontend::TerminalModule* ravoTerminalModule() {
  return &ravo::frontend::kModule;
}

// The terminal back end: the virtual screen's 16 x 40 window shown at the
// top-left of the terminal through ncurses, keys decoded into the PC's codes.
//
// The terminal is put back the way it was on every way out: a normal close,
// std::exit (atexit), and the fatal signals. The signal path cannot use
// ncurses, so the escape sequences that undo ncurses' changes and the saved
// terminal modes are prepared when the terminal is opened and written with
// plain system calls.
#include "console/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_caps.h"

namespace ldg {
namespace {

// How long ncurses waits after an Esc for the rest of a key's sequence; an
// Esc followed within this time by a letter, digit or F-key is that key
// with Alt.
constexpr int kEscDelayMs = 50;
// Busy loops may present at most this often; a blocking read always does.
constexpr auto kFrameInterval = std::chrono::milliseconds(30);
constexpr char kTooSmallNotice[] = "Terminal too small: need 40 x 16";
// Blocking reads that fail this many times in a row mean the terminal is
// gone (its input reached end of file).
constexpr int kMaxFailedReads = 50;

// Keys defined here when the terminal's description lacks them. A terminal
// multiplexer or a wrong TERM often sends sequences the description does not
// list (Home as Esc [ 1 ~), and keypad() switches the keypad to application
// mode; without these an unknown sequence such as Esc O k would arrive as
// Alt-O followed by "k". The private codes are far above those ncurses hands
// out for extended capabilities.
struct ExtraKey {
  const char* sequence;
  int code;
  const char* name;  // what the key decoder knows a private code by
};

constexpr int kPrivateKeyBase = 0x7E00;

constexpr ExtraKey kExtraKeys[] = {
    // Cursor keys, in both the normal and the application form.
    {"\033[A", KEY_UP, nullptr},
    {"\033[B", KEY_DOWN, nullptr},
    {"\033[C", KEY_RIGHT, nullptr},
    {"\033[D", KEY_LEFT, nullptr},
    {"\033OA", KEY_UP, nullptr},
    {"\033OB", KEY_DOWN, nullptr},
    {"\033OC", KEY_RIGHT, nullptr},
    {"\033OD", KEY_LEFT, nullptr},
    {"\033[H", KEY_HOME, nullptr},
    {"\033[F", KEY_END, nullptr},
    {"\033OH", KEY_HOME, nullptr},
    {"\033OF", KEY_END, nullptr},
    {"\033[1~", KEY_HOME, nullptr},
    {"\033[4~", KEY_END, nullptr},
    {"\033[7~", KEY_HOME, nullptr},
    {"\033[8~", KEY_END, nullptr},
    {"\033[2~", KEY_IC, nullptr},
    {"\033[3~", KEY_DC, nullptr},
    {"\033[5~", KEY_PPAGE, nullptr},
    {"\033[6~", KEY_NPAGE, nullptr},
    {"\033[Z", KEY_BTAB, nullptr},
    // F1-F10.
    {"\033OP", KEY_F(1), nullptr},
    {"\033OQ", KEY_F(2), nullptr},
    {"\033OR", KEY_F(3), nullptr},
    {"\033OS", KEY_F(4), nullptr},
    {"\033[11~", KEY_F(1), nullptr},
    {"\033[12~", KEY_F(2), nullptr},
    {"\033[13~", KEY_F(3), nullptr},
    {"\033[14~", KEY_F(4), nullptr},
    {"\033[15~", KEY_F(5), nullptr},
    {"\033[17~", KEY_F(6), nullptr},
    {"\033[18~", KEY_F(7), nullptr},
    {"\033[19~", KEY_F(8), nullptr},
    {"\033[20~", KEY_F(9), nullptr},
    {"\033[21~", KEY_F(10), nullptr},
    // Ctrl with the cursor keys (xterm and rxvt style).
    {"\033[1;5D", kPrivateKeyBase + 1, "kLFT5"},
    {"\033[1;5C", kPrivateKeyBase + 2, "kRIT5"},
    {"\033Od", kPrivateKeyBase + 1, "kLFT5"},
    {"\033Oc", kPrivateKeyBase + 2, "kRIT5"},
    {"\033[1;5H", kPrivateKeyBase + 19, "kHOM5"},
    {"\033[1;5F", kPrivateKeyBase + 20, "kEND5"},
    // The keypad in application mode.
    {"\033OM", KEY_ENTER, nullptr},
    {"\033Ok", kPrivateKeyBase + 3, "kpADD"},
    {"\033Om", kPrivateKeyBase + 4, "kpSUB"},
    {"\033Oj", kPrivateKeyBase + 5, "kpMUL"},
    {"\033Oo", kPrivateKeyBase + 6, "kpDIV"},
    {"\033On", kPrivateKeyBase + 7, "kpDOT"},
    {"\033Ol", kPrivateKeyBase + 8, "kpCMA"},
    {"\033Op", kPrivateKeyBase + 9, "kpZRO"},
    {"\033Oq", kPrivateKeyBase + 10, "kp1"},
    {"\033Or", kPrivateKeyBase + 11, "kp2"},
    {"\033Os", kPrivateKeyBase + 12, "kp3"},
    {"\033Ot", kPrivateKeyBase + 13, "kp4"},
    {"\033Ou", kPrivateKeyBase + 14, "kp5"},
    {"\033Ov", kPrivateKeyBase + 15, "kp6"},
    {"\033Ow", kPrivateKeyBase + 16, "kp7"},
    {"\033Ox", kPrivateKeyBase + 17, "kp8"},
    {"\033Oy", kPrivateKeyBase + 18, "kp9"},
};

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};
constexpr size_t kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

struct TerminalState {
  SCREEN* screen = nullptr;
  bool open = false;
  bool suspended = false;
  bool atexit_registered = false;
  bool handlers_installed = false;
  // Terminal modes of standard input and output before ncurses changed them.
  termios saved_in{};
  termios saved_out{};
  bool have_saved_in = false;
  bool have_saved_out = false;
  // What the signal handler writes: attributes off, cursor on, keypad
  // local, leave the alternate screen.
  char restore[256] = {};
  size_t restore_length = 0;
  struct sigaction old_actions[kSignalCount] = {};
};

TerminalState g_term;

void restore_from_signal() {
  if (!g_term.open || g_term.suspended) return;
  size_t written = 0;
  while (written < g_term.restore_length) {
    const ssize_t n = ::write(STDOUT_FILENO, g_term.restore + written, g_term.restore_length - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (g_term.have_saved_in) tcsetattr(STDIN_FILENO, TCSANOW, &g_term.saved_in);
  if (g_term.have_saved_out) tcsetattr(STDOUT_FILENO, TCSANOW, &g_term.saved_out);
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  restore_from_signal();
  g_term.open = false;
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == sig) sigaction(sig, &g_term.old_actions[i], nullptr);
  }
  // A signal that was sent is sent again, to the previous action; a fault
  // (a bad memory access) simply happens again when the handler returns.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void install_signal_handlers() {
  if (g_term.handlers_installed) return;
  g_term.handlers_installed = true;
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (sigaction(kFatalSignals[i], nullptr, &current) != 0) continue;
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(kFatalSignals[i], &action, &g_term.old_actions[i]);
  }
}

void append_capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const size_t length = std::strlen(value);
  if (g_term.restore_length + length > sizeof(g_term.restore)) return;
  std::memcpy(g_term.restore + g_term.restore_length, value, length);
  g_term.restore_length += length;
}

// The glyphs are wide characters; a terminal whose locale
// cannot show them gets a UTF-8 character type if the system has one. Only
// the character type is taken from the environment: numbers in the
// program's files are always written and read with a decimal point.
void set_up_locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
  }
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_COLLATE, "C");
  std::setlocale(LC_MONETARY, "C");
  std::setlocale(LC_TIME, "C");
}

void define_missing_keys() {
  for (const ExtraKey& k : kExtraKeys) {
    if (key_defined(k.sequence) == 0) define_key(k.sequence, k.code);
  }
}

const char* extra_key_name(int code) {
  if (code <= kPrivateKeyBase) return nullptr;
  for (const ExtraKey& k : kExtraKeys) {
    if (k.code == code) return k.name;
  }
  return nullptr;
}

// PC colour numbers (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6,
// grey 7) in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct CellStyle {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

struct QueuedByte {
  uint8_t byte;
  bool shifted;
};

struct RawEvent {
  bool function_key = false;
  int value = 0;
};

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend() {
    colours_ = has_colors();
    if (colours_) start_color();
    for (int b = 0; b < 256; ++b) {
      const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(b));
      // A glyph the locale cannot show as one cell would shift the rest of
      // the row; show a stand-in instead.
      glyphs_[b] = ::wcwidth(static_cast<wchar_t>(glyph)) == 1 ? static_cast<wchar_t>(glyph) : L'?';
    }
    glyphs_[0] = L' ';
    glyphs_[static_cast<uint8_t>(' ')] = L' ';
  }

  ~TerminalBackend() override { close_terminal(); }

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int read_byte() override {
    int failures = 0;
    while (count_ == 0) {
      if (!usable()) lost_terminal();
      if (fetch_key(-1)) {
        failures = 0;
      } else if (++failures >= kMaxFailedReads) {
        lost_terminal();
      }
    }
    return pop().byte;
  }

  bool byte_waiting() override {
    if (count_ > 0) return true;
    if (!usable()) return false;
    while (count_ == 0 && fetch_key(0)) {
    }
    return count_ > 0;
  }

  bool shift_held() override { return last_shift_; }

  bool wait_for_key(int milliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    if (last_state_ != nullptr) present(*last_state_, true);
    while (count_ == 0 && usable()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      const bool got = fetch_key(left > 0 ? static_cast<int>(left) : 0);
      if (!got && Clock::now() >= deadline) break;
    }
    if (count_ == 0) return false;
    // The whole key is consumed: both bytes of an extended one.
    const QueuedByte first = pop();
    if (first.byte == 0 && count_ > 0) pop();
    return true;
  }

  void present(const ConsoleState& state, bool urgent) override {
    last_state_ = &state;
    if (!usable()) return;
    const auto now = std::chrono::steady_clock::now();
    if (!urgent && now - last_present_ < kFrameInterval) return;
    if (!force_redraw_ && state.version == shown_version_) return;
    draw(state);
    last_present_ = now;
  }

  void beep() override {
    if (usable()) ::beep();
  }

  void suspend() override {
    if (!usable()) return;
    def_prog_mode();
    endwin();
    std::fflush(stdout);
    g_term.suspended = true;
  }

  void wait_after_command() override {
    if (!g_term.open || !g_term.suspended) return;
    std::fputs("\n[Press Enter to return to Ledgerly]", stdout);
    std::fflush(stdout);
    // The terminal is in its own line mode again: the line is read whole.
    char c = 0;
    ssize_t n = 0;
    do {
      n = ::read(STDIN_FILENO, &c, 1);
    } while ((n == 1 && c != '\n') || (n < 0 && errno == EINTR));
  }

  void resume() override {
    if (!g_term.open || !g_term.suspended) return;
    g_term.suspended = false;
    reset_prog_mode();
    cursor_mode_ = -1;
    force_redraw_ = true;
    if (last_state_ != nullptr) {
      draw(*last_state_);
    } else {
      refresh();
    }
  }

 private:
  static bool usable() { return g_term.open && !g_term.suspended; }

  [[noreturn]] static void lost_terminal() {
    close_terminal();
    std::fputs("ledgerly: the terminal is gone\n", stderr);
    std::exit(5);
  }

  static bool read_event(int timeout_ms, RawEvent& event) {
    wtimeout(stdscr, timeout_ms);
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) return false;
    event.function_key = result == KEY_CODE_YES;
    event.value = static_cast<int>(ch);
    return true;
  }

  static TermKey term_key(const RawEvent& event) {
    TermKey key;
    key.function_key = event.function_key;
    key.value = event.value;
    if (event.function_key) {
      const char* extra = extra_key_name(event.value);
      key.name = extra != nullptr ? extra : keyname(event.value);
    }
    return key;
  }

  // Reads one input event (waiting up to timeout_ms, or without limit when
  // negative) and queues the bytes of its key. False when nothing came.
  bool fetch_key(int timeout_ms) {
    RawEvent event;
    if (pending_) {
      event = *pending_;
      pending_.reset();
    } else if (!read_event(timeout_ms, event)) {
      return false;
    }
    bool alt = false;
    if (!event.function_key && event.value == ESC_CHARACTER) {
      // ncurses has already waited the Esc delay for what follows; whatever
      // came is in its buffer now.
      RawEvent next;
      if (read_event(0, next)) {
        if (combines_with_alt(term_key(next))) {
          event = next;
          alt = true;
        } else {
          pending_ = next;
        }
      }
    }
    const DecodedKey key = decode_key(term_key(event), alt);
    if (key.resize) {
      force_redraw_ = true;
      if (last_state_ != nullptr) draw(*last_state_);
      return true;
    }
    if (key.refused) {
      ::beep();
      return true;
    }
    if (key.count == 0) return true;
    if (too_small()) {
      // The user cannot see what a key would answer; it is not passed on.
      ::beep();
      return true;
    }
    for (int i = 0; i < key.count; ++i) push({key.bytes[i], key.shifted});
    return true;
  }

  static bool too_small() {
    int rows = 0;
    int cols = 0;
    getmaxyx(stdscr, rows, cols);
    return rows < WINDOW_ROWS || cols < WINDOW_COLS;
  }

  void push(QueuedByte b) {
    if (count_ >= kQueueSize) return;
    queue_[(head_ + count_) % kQueueSize] = b;
    ++count_;
  }

  QueuedByte pop() {
    const QueuedByte b = queue_[head_];
    head_ = (head_ + 1) % kQueueSize;
    --count_;
    last_shift_ = b.shifted;
    return b;
  }

  CellStyle style_for(uint8_t attribute) {
    CellStyle& cached = styles_[attribute];
    if (style_known_[attribute]) return cached;
    const int fg = attribute & 0x07;
    const int bg = (attribute >> 4) & 0x07;
    CellStyle s;
    // The bright bit brightens the foreground; the blink bit is not shown.
    if (attribute & 0x08) s.attrs |= A_BOLD;
    short pair = -1;
    if (colours_) {
      short& slot = pairs_[fg][bg];
      if (slot == 0 && next_pair_ < COLOR_PAIRS && next_pair_ < 0x7FFF &&
          init_pair(static_cast<short>(next_pair_), kCursesColour[fg], kCursesColour[bg]) == OK) {
        slot = static_cast<short>(next_pair_++);
      }
      if (slot != 0) pair = slot;
    }
    if (pair > 0) {
      s.pair = pair;
    } else if (bg != 0) {
      // No colour (or no pair left): a lit background is shown reversed.
      s.attrs |= A_REVERSE;
    }
    cached = s;
    style_known_[attribute] = true;
    return s;
  }

  // The notice, broken at blanks to fit however narrow the terminal is.
  static void show_notice() {
    int rows = 0;
    int cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows <= 0 || cols <= 0) return;
    const char* text = kTooSmallNotice;
    for (int row = 0; row < rows && *text != '\0'; ++row) {
      int length = static_cast<int>(std::strlen(text));
      if (length > cols) {
        int cut = cols;
        while (cut > 0 && text[cut] != ' ') --cut;
        length = cut > 0 ? cut : cols;
      }
      mvwaddnstr(stdscr, row, 0, text, length);
      text += length;
      while (*text == ' ') ++text;
    }
  }

  void set_cursor_mode(int mode) {
    if (mode == cursor_mode_) return;
    curs_set(mode);
    cursor_mode_ = mode;
  }

  void draw(const ConsoleState& state) {
    if (!usable()) return;
    if (force_redraw_) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    if (too_small()) {
      werase(stdscr);
      show_notice();
      set_cursor_mode(0);
      wnoutrefresh(stdscr);
      doupdate();
      showing_notice_ = true;
      shown_version_ = state.version;
      force_redraw_ = false;
      return;
    }
    if (showing_notice_) {
      werase(stdscr);
      showing_notice_ = false;
    }
    for (int r = 0; r < WINDOW_ROWS; ++r) {
      for (int c = 0; c < WINDOW_COLS; ++c) {
        const long offset = static_cast<long>(state.row_offsets[r]) + 2L * c;
        uint8_t character = ' ';
        uint8_t attribute = 0x07;
        if (offset >= 0 && offset + 1 < SCREEN_BYTES) {
          character = state.video[static_cast<size_t>(offset)];
          attribute = state.video[static_cast<size_t>(offset) + 1];
        }
        const CellStyle s = style_for(attribute);
        wchar_t text[2] = {glyphs_[character], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, s.attrs, s.pair, nullptr);
        mvwadd_wch(stdscr, r, c, &cell);
      }
    }
    const bool show = state.cursor_visible && state.cursor_row >= 0 && state.cursor_row < WINDOW_ROWS &&
                      state.cursor_col >= 0 && state.cursor_col < WINDOW_COLS;
    if (show) wmove(stdscr, state.cursor_row, state.cursor_col);
    set_cursor_mode(show ? (state.block_cursor ? 2 : 1) : 0);
    wnoutrefresh(stdscr);
    doupdate();
    shown_version_ = state.version;
    force_redraw_ = false;
  }

  static constexpr int kQueueSize = 8;
  QueuedByte queue_[kQueueSize] = {};
  int head_ = 0;
  int count_ = 0;
  bool last_shift_ = false;
  std::optional<RawEvent> pending_;  // the key read after a lone Esc

  const ConsoleState* last_state_ = nullptr;
  uint64_t shown_version_ = 0;
  bool force_redraw_ = true;
  bool showing_notice_ = false;
  std::chrono::steady_clock::time_point last_present_{};
  int cursor_mode_ = -1;

  bool colours_ = false;
  short pairs_[8][8] = {};
  int next_pair_ = 1;
  CellStyle styles_[256] = {};
  bool style_known_[256] = {};
  wchar_t glyphs_[256] = {};
};

}  // namespace

std::unique_ptr<ConsoleBackend> open_terminal_backend() {
  if (g_term.open) {
    std::fputs("ledgerly: the terminal is already open\n", stderr);
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("ledgerly: standard input and output must be a terminal\n", stderr);
    return nullptr;
  }
  // Refused before anything is sent: without cursor addressing the screen
  // would stay blank while keys act blindly.
  if (terminal_kind(nullptr, STDOUT_FILENO) == TerminalKind::no_cursor_moves) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "ledgerly: the terminal cannot place the cursor (TERM=%s)\n", term != nullptr ? term : "");
    return nullptr;
  }
  set_up_locale();
  // Before ncurses starts, so that it leaves these signals to us.
  install_signal_handlers();
  g_term.have_saved_in = tcgetattr(STDIN_FILENO, &g_term.saved_in) == 0;
  g_term.have_saved_out = tcgetattr(STDOUT_FILENO, &g_term.saved_out) == 0;

  set_escdelay(kEscDelayMs);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "ledgerly: cannot use the terminal (TERM=%s)\n", term != nullptr ? term : "");
    return nullptr;
  }
  set_term(screen);
  g_term.screen = screen;
  g_term.suspended = false;

  g_term.restore_length = 0;
  append_capability("sgr0");
  append_capability("cnorm");
  append_capability("rmkx");
  append_capability("rmcup");

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  define_missing_keys();
  curs_set(0);

  g_term.open = true;
  if (!g_term.atexit_registered) {
    g_term.atexit_registered = true;
    std::atexit(close_terminal);
  }
  return std::make_unique<TerminalBackend>();
}

void close_terminal() {
  if (!g_term.open) return;
  g_term.open = false;
  if (!g_term.suspended) endwin();
  g_term.suspended = false;
  std::fflush(stdout);
  delscreen(g_term.screen);
  g_term.screen = nullptr;
}

}  // namespace ldg

// Screen and keyboard layer.
//
// All screen output and key input goes through here. Output is written into a
// virtual text screen of 25 x 80 cells (code page 437 character, attribute),
// laid out as the PC's text screen memory; the program uses rows 0-15 and
// columns 0-39 of it. A back end (terminal or headless key script) presents
// the screen and supplies keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace ldg {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr int WINDOW_ROWS = 16;
constexpr int WINDOW_COLS = 40;
constexpr int SCREEN_BYTES = SCREEN_ROWS * SCREEN_COLS * 2;

// Key codes returned by get_key.
constexpr int KEY_BACKSPACE_CODE = 8;
constexpr int KEY_TAB_CODE = 9;
constexpr int KEY_ENTER_CODE = 13;
constexpr int KEY_ESC_CODE = 27;
// Scan codes of extended keys (get_key sets extended_key with them).
constexpr int SCAN_F1 = 59;
constexpr int SCAN_F2 = 60;
constexpr int SCAN_F3 = 61;
constexpr int SCAN_F4 = 62;
constexpr int SCAN_F5 = 63;
constexpr int SCAN_F6 = 64;
constexpr int SCAN_F7 = 65;
constexpr int SCAN_F8 = 66;
constexpr int SCAN_F9 = 67;
constexpr int SCAN_F10 = 68;
constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PGUP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PGDN = 81;
constexpr int SCAN_INS = 82;
constexpr int SCAN_DEL = 83;
constexpr int SCAN_SHIFT_TAB = 15;
constexpr int SCAN_CTRL_LEFT = 115;
constexpr int SCAN_CTRL_RIGHT = 116;
constexpr int SCAN_ALT_S = 0x1F;
constexpr int SCAN_ALT_H = 35;
constexpr int SCAN_ALT_C = 46;
constexpr int SCAN_ALT_V = 47;
constexpr int SCAN_ALT_F1 = 104;
constexpr int SCAN_SHIFT_F1 = 84;  // Shift-F1 .. Shift-F10: 84-93
constexpr int SCAN_CTRL_F1 = 94;   // Ctrl-F1 .. Ctrl-F10: 94-103

// Scan codes of the Alt combinations of a letter ('a'-'z' or 'A'-'Z') and of
// a digit (0-9), as the PC keyboard gives them; both key sources use these.
constexpr uint8_t ALT_LETTER_SCAN[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};
constexpr uint8_t ALT_DIGIT_SCAN[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};  // 0-9

// Attributes, each kept as a word: attribute in the high byte, 0 in the low
// byte, so that adding a character code gives the cell value.
struct ScreenAttributes {
  uint16_t normal = 0x0700;
  uint16_t reverse = 0x7000;
  uint16_t name = 0x0700;
  uint16_t data = 0x0700;
  uint16_t current = 0x0700;
  uint16_t fill = 0x0700;
};

struct ConsoleState {
  // Text screen memory: row n starts at row_offsets[n]; character, attribute.
  std::array<uint8_t, SCREEN_BYTES> video{};
  std::array<int, SCREEN_ROWS> row_offsets{};
  int out_row = 0;  // output position
  int out_col = 0;
  int cursor_row = 0;  // visible cursor (display page 0)
  int cursor_col = 0;
  bool cursor_visible = false;
  int saved_row = 0;
  int saved_col = 0;
  int wrap_column = 38;
  bool extended_key = false;
  bool block_cursor = false;
  bool plus_is_enter = false;
  int cursor_bottom_line = 7;
  ScreenAttributes attrs;
  // Bumped by every change of the screen or cursor, so a back end presents
  // only when something changed.
  uint64_t version = 1;
};

ConsoleState& console();

// The source of keys and the presenter of the screen.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // DOS console input without echo, waiting: one byte of the key stream; an
  // extended key is 0 followed by its scan code.
  virtual int read_byte() = 0;
  // True when a byte can be read without waiting.
  virtual bool byte_waiting() = 0;
  // Whether Shift was held for the last key read.
  virtual bool shift_held() = 0;
  // Waits at most `milliseconds` for a key; true (and the key consumed) when
  // one came.
  virtual bool wait_for_key(int milliseconds) = 0;
  // Shows the screen if it changed since the last call. `urgent` is false
  // from busy loops, where the back end may skip frames (at most ~30 ms apart).
  virtual void present(const ConsoleState& state, bool urgent) = 0;
  virtual void beep() = 0;
  // Hand the terminal to a child process and take it back (DOS commands).
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // While suspended, after the child ended: lets the user read what it
  // wrote before the window comes back. Nothing to wait for without a
  // terminal.
  virtual void wait_after_command() {}
};

// Installs the back end the console uses (takes ownership); returns the old one.
std::unique_ptr<ConsoleBackend> set_console_backend(std::unique_ptr<ConsoleBackend> backend);
ConsoleBackend& console_backend();

// Console set-up: row offsets, attributes, cursor size, toggles.
void reset_console_state(bool pc_mode);

// Output.
void set_cursor(int row, int column);
void put_char(int character);
void put_text(const char* text);
void put_char_wrapped(int character);
void clear_to_eol();
void clear_rows_from(int row);
void draw_separator();
void draw_box(int left, int top, int right, int bottom, int style);
void scroll_window_up(int top, int left, int bottom, int right, int lines);
void scroll_window_down(int top, int left, int bottom, int right, int lines);
void use_reverse_attribute();
void use_normal_attribute();
void use_name_attribute();
void use_data_attribute();
uint16_t attribute_for_foreground(int digit);
void set_colours(int foreground, int background);

// Visible cursor.
void save_cursor();
void restore_cursor();
void move_cursor_left();
void move_cursor_right();
void move_cursor_up();
void move_cursor_down();
void set_cursor_shape(bool visible);
void show_cursor();
void hide_cursor();

// Keyboard.
int get_key();
int poll_key();
bool poll_escape();
bool shift_pressed();
// The title screen's pause: true when a key ended it (the key is consumed).
bool wait_key_or_timeout(int milliseconds);

// Reading the screen (tests, snapshots).
uint8_t screen_char(int row, int column);
uint8_t screen_attr(int row, int column);

}  // namespace ldg

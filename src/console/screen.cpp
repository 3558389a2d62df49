/*
 * Draws text into an in-memory screen of character and attribute cells and turns the back end's
 * byte stream into key codes. One shared console state holds the cells, attributes, output
 * position and visible cursor; the output position says where text goes, while the visible cursor
 * moves separately. Drawing changes only memory and raises a version number, and the picture goes
 * to the back end when a key is read, polled or waited for. Install a back end before the first
 * get_key, because the default one ends the program when a key is read.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ldg {
namespace {

// Rows lie 160 bytes apart, so row 3 starts at offset 480. Each cell starts as a space with
// attribute 0x07, the high byte of the default normal word 0x0700.
ConsoleState initial_console() {
  ConsoleState s;
  for (int n = 0; n < SCREEN_ROWS; ++n) s.row_offsets[n] = n * SCREEN_COLS * 2;
  for (int i = 0; i < SCREEN_BYTES; i += 2) {
    s.video[i] = ' ';
    s.video[i + 1] = 0x07;
  }
  return s;
}

ConsoleState g_console = initial_console();

// Used before a real back end is installed: there are no keys to read.
class NoBackend : public ConsoleBackend {
 public:
  // Must deliver a byte, and there is none to give, so it exits with status 5. The polling
  // functions don't get here, since byte_waiting is false.
  int read_byte() override {
    std::fputs("ledgerly: no console back end\n", stderr);
    std::exit(5);
  }
  bool byte_waiting() override { return false; }
  bool shift_held() override { return false; }
  bool wait_for_key(int) override { return false; }
  void present(const ConsoleState&, bool) override {}
  void beep() override {}
  void suspend() override {}
  void resume() override {}
};

std::unique_ptr<ConsoleBackend> g_backend = std::make_unique<NoBackend>();

void touch() { ++g_console.version; }

// Stores one cell. Positions past the end of screen memory are dropped; a
// column past 79 lands on the next row, as it does in the PC's screen memory.
void store_cell(int row, int column, uint8_t character, uint8_t attribute) {
  if (row < 0 || row >= SCREEN_ROWS || column < 0) return;
  // Only the row is checked against the screen's edge: row 3, column 85 gives 480 + 170 = 650,
  // which is row 4, column 5. Row 24, column 80 gives 4000 and is dropped below.
  long offset = static_cast<long>(g_console.row_offsets[row]) + 2L * column;
  if (offset + 1 >= SCREEN_BYTES) return;
  g_console.video[offset] = character;
  g_console.video[offset + 1] = attribute;
  touch();
}

uint8_t attr_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

int clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// As store_cell for every cell of the rectangle, with one touch for all
// (clearing the whole screen is the commonest drawing there is).
void blank_rect(int top, int left, int bottom, int right, uint8_t attribute) {
  bool stored = false;
  for (int r = std::max(top, 0); r <= bottom && r < SCREEN_ROWS; ++r) {
    const long row = g_console.row_offsets[r];
    // A cell at offset o fits when o + 1 < SCREEN_BYTES.
    const long end = std::min(row + 2L * (right + 1), static_cast<long>(SCREEN_BYTES) - 1);
    // An empty or wholly off-screen rectangle never enters this loop, so the version stays as it
    // was and no redraw is asked for.
    for (long offset = row + 2L * std::max(left, 0); offset < end; offset += 2) {
      g_console.video[offset] = ' ';
      g_console.video[offset + 1] = attribute;
      stored = true;
    }
  }
  if (stored) touch();
}

}  // namespace

ConsoleState& console() { return g_console; }

std::unique_ptr<ConsoleBackend> set_console_backend(std::unique_ptr<ConsoleBackend> backend) {
  std::unique_ptr<ConsoleBackend> old = std::move(g_backend);
  // A null argument installs NoBackend, so g_backend is never left empty and can be dereferenced
  // without a check.
  g_backend = backend ? std::move(backend) : std::make_unique<NoBackend>();
  return old;
}

ConsoleBackend& console_backend() { return *g_backend; }

void reset_console_state(bool pc_mode) {
  (void)pc_mode;  // both modes use the same cell layout here
  ConsoleState& s = g_console;
  for (int n = 0; n < SCREEN_ROWS; ++n) s.row_offsets[n] = n * SCREEN_COLS * 2;
  s.attrs = ScreenAttributes{};
  s.block_cursor = false;
  s.extended_key = false;
  s.cursor_bottom_line = 7;
  touch();
}

// The output position keeps the raw values, while the visible cursor is clamped to the screen:
// column 85 writes from 85 but shows the cursor at 79.
void set_cursor(int row, int column) {
  g_console.out_row = row;
  g_console.out_col = column;
  g_console.cursor_row = clamp(row, 0, SCREEN_ROWS - 1);
  g_console.cursor_col = clamp(column, 0, SCREEN_COLS - 1);
  touch();
}

void put_char(int character) {
  store_cell(g_console.out_row, g_console.out_col, static_cast<uint8_t>(character),
             attr_byte(g_console.attrs.current));
  // Advances even when the cell was dropped, and leaves the visible cursor where it was.
  ++g_console.out_col;
}

void put_text(const char* text) {
  if (text == nullptr) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) put_char(*p);
}

void put_char_wrapped(int character) {
  ConsoleState& s = g_console;
  if (character == '\r') return;
  if (character != '\n') {
    put_char(character);
    // With wrap_column 38, the character written in column 38 moves out_col to 39 and wraps, so a
    // line holds 39 characters. A newline straight after the 39th therefore leaves an empty row.
    if (s.out_col <= s.wrap_column) return;
  }
  s.out_col = 0;
  // Nothing scrolls here: once on row 13, further lines overwrite that row from column 0.
  if (s.out_row < 13) ++s.out_row;
  s.cursor_row = clamp(s.out_row, 0, SCREEN_ROWS - 1);
  s.cursor_col = 0;
  touch();
}

// Blanks up to column 39 in the normal attribute, whatever the current one is, and leaves the
// output position alone.
void clear_to_eol() {
  // A report clears the message line for every record it prints.
  blank_rect(g_console.out_row, g_console.out_col, g_console.out_row, WINDOW_COLS - 1,
             attr_byte(g_console.attrs.normal));
}

void clear_rows_from(int row) {
  // Clamping to 25 rather than 24 lets a row past the end clear nothing instead of the last row.
  blank_rect(clamp(row, 0, SCREEN_ROWS), 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, attr_byte(g_console.attrs.normal));
  g_console.cursor_row = clamp(g_console.out_row, 0, SCREEN_ROWS - 1);
  g_console.cursor_col = clamp(g_console.out_col, 0, SCREEN_COLS - 1);
  touch();
}

void draw_separator() {
  for (int i = 0; i < 39; ++i) put_char(0xC4);
}

void draw_box(int left, int top, int right, int bottom, int style) {
  // Each style lists top left, top right, bottom left, bottom right, horizontal, vertical. Style 0
  // erases a frame with spaces; the inside is untouched in all styles.
  static const uint8_t kStyles[3][6] = {
      {' ', ' ', ' ', ' ', ' ', ' '},
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
  };
  const uint8_t* ch = kStyles[clamp(style, 0, 2)];
  const uint8_t attribute = attr_byte(g_console.attrs.current);
  auto at = [&](int r, int c, uint8_t v) {
    store_cell(r, c, v, attribute);
    g_console.out_row = r;
    g_console.out_col = c + 1;
  };
  at(top, left, ch[0]);
  for (int c = left + 1; c < right; ++c) at(top, c, ch[4]);
  at(top, right, ch[1]);
  for (int r = top + 1; r < bottom; ++r) at(r, right, ch[5]);
  at(bottom, right, ch[3]);
  for (int r = top + 1; r < bottom; ++r) at(r, left, ch[5]);
  at(bottom, left, ch[2]);
  for (int c = left + 1; c < right; ++c) at(bottom, c, ch[4]);
}

static void scroll_window(int top, int left, int bottom, int right, int lines, bool up) {
  top = clamp(top, 0, SCREEN_ROWS - 1);
  bottom = clamp(bottom, 0, SCREEN_ROWS - 1);
  left = clamp(left, 0, SCREEN_COLS - 1);
  right = clamp(right, 0, SCREEN_COLS - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const uint8_t fill = attr_byte(g_console.attrs.fill);
  // A count of zero or less, or one covering the whole height, clears the window.
  if (lines <= 0 || lines >= height) {
    blank_rect(top, left, bottom, right, fill);
    return;
  }
  ConsoleState& s = g_console;
  auto cell = [&](int r, int c) { return s.row_offsets[r] + 2 * c; };
  // The copy order keeps each source row intact until it has been read: from the top when
  // scrolling up, from the bottom when scrolling down. For rows 3-13 and 2 lines up, rows 5-13
  // move to 3-11 and rows 12-13 are blanked.
  if (up) {
    for (int r = top; r + lines <= bottom; ++r)
      std::memmove(&s.video[cell(r, left)], &s.video[cell(r + lines, left)], 2 * (right - left + 1));
    blank_rect(bottom - lines + 1, left, bottom, right, fill);
  } else {
    for (int r = bottom; r - lines >= top; --r)
      std::memmove(&s.video[cell(r, left)], &s.video[cell(r - lines, left)], 2 * (right - left + 1));
    blank_rect(top, left, top + lines - 1, right, fill);
  }
  touch();
}

void scroll_window_up(int top, int left, int bottom, int right, int lines) {
  scroll_window(top, left, bottom, right, lines, true);
}

void scroll_window_down(int top, int left, int bottom, int right, int lines) {
  scroll_window(top, left, bottom, right, lines, false);
}

// Sets fill too, so rows freed by scrolling match the text; the name and data attributes change
// only the text.
void use_reverse_attribute() {
  g_console.attrs.current = g_console.attrs.reverse;
  g_console.attrs.fill = g_console.attrs.reverse;
}

void use_normal_attribute() {
  g_console.attrs.current = g_console.attrs.normal;
  g_console.attrs.fill = g_console.attrs.normal;
}

void use_name_attribute() { g_console.attrs.current = g_console.attrs.name; }
void use_data_attribute() { g_console.attrs.current = g_console.attrs.data; }

// Takes a digit character and keeps the normal background: '4' with normal 0x1700 gives 0x1400. It
// only returns the word and sets nothing.
uint16_t attribute_for_foreground(int digit) {
  const int background = (g_console.attrs.normal >> 12) & 0x0F;
  const int foreground = (digit - '0') & 0x0F;
  return static_cast<uint16_t>(((background << 4) | foreground) << 8);
}

// Both arguments are digit characters: '7' on '1' gives normal 0x1700 and reverse 0x7100. Cells
// already drawn keep their colours, as do the name and data attributes.
void set_colours(int foreground, int background) {
  const int fg = (foreground - '0') & 0x0F;
  const int bg = (background - '0') & 0x0F;
  ScreenAttributes& a = g_console.attrs;
  a.normal = static_cast<uint16_t>(((bg << 4) | fg) << 8);
  a.reverse = static_cast<uint16_t>(((fg << 4) | bg) << 8);
  a.current = a.normal;
  a.fill = a.normal;
  touch();
}

// There is a single slot, so a second save replaces the first. The output position is not saved.
void save_cursor() {
  g_console.saved_row = g_console.cursor_row;
  g_console.saved_col = g_console.cursor_col;
}

void restore_cursor() {
  g_console.cursor_row = g_console.saved_row;
  g_console.cursor_col = g_console.saved_col;
  touch();
}

void move_cursor_left() {
  if (g_console.cursor_col > 0) --g_console.cursor_col;
  touch();
}

void move_cursor_right() {
  // Stops at the window's last column, 39, whereas moving down may go on to screen row 24.
  if (g_console.cursor_col < WINDOW_COLS - 1) ++g_console.cursor_col;
  touch();
}

void move_cursor_up() {
  if (g_console.cursor_row > 0) --g_console.cursor_row;
  touch();
}

void move_cursor_down() {
  if (g_console.cursor_row < SCREEN_ROWS - 1) ++g_console.cursor_row;
  touch();
}

void set_cursor_shape(bool visible) {
  g_console.cursor_visible = visible;
  touch();
}

void show_cursor() { set_cursor_shape(true); }
void hide_cursor() { set_cursor_shape(false); }

int get_key() {
  ConsoleState& s = g_console;
  for (;;) {
    s.extended_key = false;
    show_cursor();
    g_backend->present(s, true);
    int code = g_backend->read_byte();
    if (code == 0) {
      // Callers must test extended_key along with the code, because the values overlap: 72 is the
      // Up key when it is set and the letter H when not.
      s.extended_key = true;
      code = g_backend->read_byte();
      if (code == SCAN_ALT_S) {
        s.block_cursor = !s.block_cursor;
        touch();
        // The two toggle keys are handled here and never returned; the loop waits for another key.
        continue;
      }
    } else if (code == 0x10) {
      s.plus_is_enter = !s.plus_is_enter;
      continue;
    } else if (code == '+' && s.plus_is_enter && !g_backend->shift_held()) {
      code = KEY_ENTER_CODE;
    }
    hide_cursor();
    return code;
  }
}

// Gives raw bytes without get_key's toggles or its plus-as-Enter rule; an extended key takes two
// calls, 0 and then its scan code.
int poll_key() {
  g_backend->present(g_console, false);
  if (!g_backend->byte_waiting()) return 0;
  return g_backend->read_byte();
}

bool poll_escape() {
  g_backend->present(g_console, false);
  if (!g_backend->byte_waiting()) return false;
  int code = g_backend->read_byte();
  if (code == 0) {
    // Left unread, it would pass for an ordinary character next time: Down's 80 is also the letter
    // P. Any key other than Esc is consumed and lost.
    g_backend->read_byte();  // the scan code of an extended key
    return false;
  }
  return code == KEY_ESC_CODE;
}

bool shift_pressed() { return g_backend->shift_held(); }

bool wait_key_or_timeout(int milliseconds) {
  g_backend->present(g_console, true);
  return g_backend->wait_for_key(milliseconds);
}

uint8_t screen_char(int row, int column) {
  // Off-screen positions read as 0, while a blanked cell reads as 32, the space.
  if (row < 0 || row >= SCREEN_ROWS || column < 0 || column >= SCREEN_COLS) return 0;
  return g_console.video[g_console.row_offsets[row] + 2 * column];
}

uint8_t screen_attr(int row, int column) {
  if (row < 0 || row >= SCREEN_ROWS || column < 0 || column >= SCREEN_COLS) return 0;
  return g_console.video[g_console.row_offsets[row] + 2 * column + 1];
}

}  // namespace ldg

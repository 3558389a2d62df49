#include "console/prompts.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/line_editor.h"
#include "console/screen.h"
#include "core/program.h"

namespace ldg {
namespace {

constexpr int SEPARATOR_ROW_TOP = 2;
constexpr int SEPARATOR_ROW_BOTTOM = 14;
constexpr int TITLE_COLUMN = 12;
constexpr int TITLE_WIDTH = 16;
constexpr int PAGE_FIELD_COLUMN = 28;
constexpr int DESIGNER_POSITION_COLUMN = 28;

// Writes at most `width` bytes of a text at the output position, so a long
// value can never run over the next item of a line.
void put_clipped(const char* text, int width) {
  for (int i = 0; i < width && text[i] != 0; ++i) put_char(static_cast<unsigned char>(text[i]));
}

// Moves the visible cursor onto the output position.
void cursor_to_output() { set_cursor(console().out_row, console().out_col); }

bool is_plain(int key, int code) { return !console().extended_key && key == code; }
bool is_scan(int key, int code) { return console().extended_key && key == code; }

// The echo of an answer keeps to the row where it starts, from its first
// column to the window's right edge; the rows around it belong to others
// (the separator under the prompt line, the next line of a form). An answer
// that does not fit there scrolls: while it is typed its end shows, with the
// cursor in the last cell after it.
class EchoField {
 public:
  explicit EchoField(int cells) : row_(console().out_row), column_(console().out_col) {
    if (column_ < 0) column_ = 0;
    if (column_ > WINDOW_COLS - 1) column_ = WINDOW_COLS - 1;
    room_ = WINDOW_COLS - column_;
    if (cells > 0 && cells < room_) room_ = cells;
  }

  void show_typing(const char* text, int length) {
    const int first = length < room_ ? 0 : length - (room_ - 1);
    paint(text + first, length - first);
  }

  // input_number without echo writes every digit but never erases one, so
  // the cells keep the digits taken back as well; they stop at the edge.
  void append_kept(int character) {
    if (shown_ >= room_) return;
    set_cursor(row_, column_ + shown_);
    put_char(character);
    ++shown_;
    set_cursor(row_, column_ + shown_);
    if (console().cursor_col > WINDOW_COLS - 1) console().cursor_col = WINDOW_COLS - 1;
  }

  // Once the answer is taken it is shown from its start, cut at the edge,
  // as the program shows such texts everywhere else.
  void show_start(const char* text, int length) {
    if (length >= room_) paint(text, room_);
  }

 private:
  // Writes `count` characters from the first column, blanks what is left
  // of the previous echo, and leaves the output position and the cursor
  // after the characters (the cursor never beyond the window).
  void paint(const char* text, int count) {
    set_cursor(row_, column_);
    for (int i = 0; i < count; ++i) put_char(static_cast<unsigned char>(text[i]));
    for (int i = count; i < shown_; ++i) put_char(' ');
    shown_ = count;
    set_cursor(row_, column_ + count);
    if (console().cursor_col > WINDOW_COLS - 1) console().cursor_col = WINDOW_COLS - 1;
  }

  int row_;
  int column_;
  int room_ = 0;
  int shown_ = 0;
};

// The shared reader of input_text and input_number.
int read_input(char* buffer, int max_length, bool echo, bool digits_only, int cells) {
  PromptState& state = prompt_state();
  state.input_cancelled = false;
  if (buffer == nullptr) return 0;
  if (max_length < 0) max_length = 0;
  std::memset(buffer, 0, static_cast<size_t>(max_length) + 1);
  cursor_to_output();
  EchoField echo_field(cells);

  int length = 0;
  bool first_key = true;
  for (;;) {
    const int key = get_key();
    const bool extended = console().extended_key;
    const bool was_first = first_key;
    first_key = false;

    if (is_plain(key, KEY_ENTER_CODE)) {
      if (echo) echo_field.show_start(buffer, length);
      break;
    }
    if (is_plain(key, KEY_ESC_CODE)) {
      // Nothing of an abandoned answer stays behind for a caller that reads
      // the buffer instead of the result.
      std::memset(buffer, 0, static_cast<size_t>(max_length) + 1);
      state.input_cancelled = true;
      return 0;
    }
    const bool accepted =
        !extended && (digits_only ? ((key >= '0' && key <= '9') || key == '-') : (key >= 32 && key <= 126));
    if (accepted && length < max_length) {
      buffer[length++] = static_cast<char>(key);
      if (echo) {
        echo_field.show_typing(buffer, length);
      } else if (digits_only) {
        echo_field.append_kept(key);
      }
      continue;
    }
    if (is_plain(key, KEY_BACKSPACE_CODE) && length > 0) {
      buffer[--length] = 0;
      if (echo) echo_field.show_typing(buffer, length);
      continue;
    }
    // Without echo the answer is secret, so it is never shown in the editor.
    if (!digits_only && echo && is_scan(key, SCAN_F9) && console().out_row == PROMPT_ROW) {
      edit_line(PROMPT_ROW, buffer, max_length < LINE_EDITOR_MAX ? max_length : LINE_EDITOR_MAX);
      buffer[max_length] = 0;
      length = static_cast<int>(std::strlen(buffer));
      // Shown from its start like any answer once taken: cut at the edge,
      // the cursor inside the window.
      clear_prompt_line();
      put_clipped(buffer, WINDOW_COLS);
      cursor_to_output();
      if (console().cursor_col > WINDOW_COLS - 1) console().cursor_col = WINDOW_COLS - 1;
      break;
    }
    if (!digits_only && was_first && is_plain(key, KEY_TAB_CODE)) {
      // Callers read a lone Tab as a signal, not as text.
      buffer[0] = '\t';
      buffer[1 <= max_length ? 1 : 0] = 0;
      return max_length >= 1 ? 1 : 0;
    }
    beep();
  }
  buffer[length] = 0;
  return length;
}

// Formats an integer into a small bounded buffer.
void format_number(char* out, size_t size, const char* format, int value) { std::snprintf(out, size, format, value); }

}  // namespace

PromptState& prompt_state() {
  static PromptState state;
  return state;
}

void draw_screen_header(const ScreenHeader& header) {
  clear_rows_from(0);

  char name[16];
  std::snprintf(name, sizeof name, "%-8.8s", header.file_name.c_str());
  set_cursor(HEADER_ROW, 0);
  put_text(name);

  set_cursor(HEADER_ROW, TITLE_COLUMN);
  use_reverse_attribute();
  put_clipped(prompt_state().screen_title.c_str(), TITLE_WIDTH);
  use_normal_attribute();

  if (header.index_not_current) {
    set_cursor(HEADER_ROW, 10);
    put_char('*');
  }

  if (header.show_page_field) {
    char page_field[32];
    std::snprintf(page_field, sizeof page_field, "Pg%-2d Fd%-3d", header.page, header.field);
    set_cursor(HEADER_ROW, PAGE_FIELD_COLUMN);
    put_clipped(page_field, WINDOW_COLS - PAGE_FIELD_COLUMN);
  }

  set_cursor(SEPARATOR_ROW_TOP, 0);
  draw_separator();
  set_cursor(SEPARATOR_ROW_BOTTOM, 0);
  draw_separator();
  cursor_to_output();
}

void show_page_field(int page, int field) {
  ConsoleState& s = console();
  const int row = s.out_row;
  const int column = s.out_col;
  const uint16_t attribute = s.attrs.current;
  s.attrs.current = s.attrs.normal;

  // Three cells each, so the "Fd" label and the line end stay intact.
  char number[16];
  format_number(number, sizeof number, "%-3d", page);
  s.out_row = HEADER_ROW;
  s.out_col = 30;
  put_clipped(number, 3);
  format_number(number, sizeof number, "%-3d", field);
  s.out_col = 35;
  put_clipped(number, 3);

  s.attrs.current = attribute;
  s.out_row = row;
  s.out_col = column;
}

void clear_prompt_line() {
  set_cursor(PROMPT_ROW, 0);
  clear_to_eol();
}

void clear_message_line() {
  set_cursor(MESSAGE_ROW, 0);
  clear_to_eol();
}

void wait_message_key() {
  put_char(':');
  // After a colon in the last column the cursor stays on the window's edge.
  ConsoleState& s = console();
  set_cursor(s.out_row, s.out_col < WINDOW_COLS ? s.out_col : WINDOW_COLS - 1);
  // Extended keys count by their scan code, so Shift-Tab and the Alt keys of
  // the top letter row acknowledge as well; letters and function keys do not.
  while (get_key() > 32) {
  }
}

int ask_yes_no() {
  ConsoleState& s = console();
  const int column = s.out_col >= 2 ? s.out_col - 2 : 0;
  set_cursor(s.out_row, column);
  for (;;) {
    int key = get_key();
    if (s.extended_key) {
      beep();
      continue;
    }
    if (key >= 'a' && key <= 'z') key = std::toupper(key);
    if (key == 'Y' || key == 'N') {
      put_char_wrapped(key);
      return key;
    }
    if (key == KEY_ENTER_CODE || key == KEY_ESC_CODE) return key;
    beep();
  }
}

int input_text(char* buffer, int max_length, bool echo) { return read_input(buffer, max_length, echo, false, 0); }

int input_text_within(char* buffer, int max_length, bool echo, int cells) {
  // No cells at all would leave no place for the cursor.
  return read_input(buffer, max_length, echo, false, cells > 0 ? cells : 1);
}

int input_number(char* buffer, int max_length, bool echo) {
  use_normal_attribute();
  return read_input(buffer, max_length, echo, true, 0);
}

bool confirm_escape() {
  clear_message_line();
  put_text("Press <Esc> again to abort:");
  cursor_to_output();
  const int key = get_key();
  if (is_plain(key, KEY_ESC_CODE)) return true;
  clear_message_line();
  return false;
}

bool show_error(int place_code, const char* message) {
  if (message == nullptr) message = "";
  if (message[0] == ' ' && !program().debug_mode) return false;

  // The menu state and the place code identify the failing step, so when the
  // whole line does not fit, the message gives way, never the numbers. One
  // cell is kept free for the colon of wait_message_key.
  char codes[40];
  std::snprintf(codes, sizeof codes, ":%d-%d]", program().menu_state, place_code);
  const int room = (WINDOW_COLS - 1) - 7 - static_cast<int>(std::strlen(codes));
  char line[64];
  std::snprintf(line, sizeof line, "ERROR [%.*s%s", room > 0 ? room : 0, message, codes);

  clear_message_line();
  put_clipped(line, WINDOW_COLS - 1);
  beep();
  wait_message_key();
  return false;
}

void beep() { console_backend().beep(); }

void park_cursor() {
  save_cursor();
  hide_cursor();
  const int row = console().cursor_row;
  const int column = console().cursor_col;
  set_cursor(10, 0);
  // Only the output position moves; the saved cursor is where it was.
  console().cursor_row = row;
  console().cursor_col = column;
}

int pick_screen_position(bool space_moves_right, int row_offset, int stop_limit, int rightmost_column) {
  PromptState& state = prompt_state();
  if (rightmost_column < 0) rightmost_column = 0;
  if (rightmost_column > SCREEN_COLS - 1) rightmost_column = SCREEN_COLS - 1;
  int& row = state.designer_row;
  int& column = state.designer_col;
  const int tab = state.tab_width > 0 ? state.tab_width : 1;
  const bool returns_at_edge = stop_limit > 11;

  auto keep_inside = [&] {
    if (row < WORK_TOP_ROW) row = WORK_TOP_ROW;
    if (row > WORK_BOTTOM_ROW) row = WORK_BOTTOM_ROW;
    if (column < 0) column = 0;
    if (column > rightmost_column) column = rightmost_column;
  };
  auto show_position = [&] {
    char text[32];
    std::snprintf(text, sizeof text, "R:%-2d C:%-2d", row + row_offset - 2, column + 1);
    set_cursor(PROMPT_ROW, DESIGNER_POSITION_COLUMN);
    put_clipped(text, WINDOW_COLS - DESIGNER_POSITION_COLUMN);
    set_cursor(row, column);
  };

  for (;;) {
    keep_inside();
    show_position();
    int key = get_key();
    const bool extended = console().extended_key;
    if (!extended && key == ' ' && space_moves_right) {
      if (column < rightmost_column) ++column;
      continue;
    }
    if (!extended && key == KEY_TAB_CODE) {
      if (rightmost_column - column > tab) column = (column / tab + 1) * tab;
      continue;
    }
    if (!extended && key == KEY_ENTER_CODE) {
      column = 0;
      if (row < WORK_BOTTOM_ROW) {
        ++row;
      } else if (returns_at_edge) {
        show_position();
        return key;
      }
      continue;
    }
    if (!extended) {
      show_position();
      return key;
    }
    switch (key) {
      case SCAN_HOME:
        row = WORK_TOP_ROW;
        column = 0;
        continue;
      case SCAN_END:
        row = WORK_BOTTOM_ROW;
        column = 0;
        continue;
      case SCAN_UP:
        if (row > WORK_TOP_ROW) {
          --row;
        } else if (returns_at_edge) {
          show_position();
          return key;
        }
        continue;
      case SCAN_DOWN:
        if (row < WORK_BOTTOM_ROW) {
          ++row;
        } else if (returns_at_edge) {
          show_position();
          return key;
        }
        continue;
      case SCAN_LEFT:
        if (column > 0) --column;
        continue;
      case SCAN_RIGHT:
        if (column < rightmost_column) ++column;
        continue;
      default:
        show_position();
        return key;
    }
  }
}

void put_text_at(int row, int column, const char* text) {
  set_cursor(row, column);
  put_text(text);
}

void show_message(const char* text) {
  clear_message_line();
  put_text(text);
}

void prompt_text(const char* text) {
  clear_prompt_line();
  put_text(text);
}

void prompt_notice(const char* text) {
  prompt_text(text);
  wait_message_key();
}

int prompt_question(const char* text) {
  prompt_text(text);
  return ask_yes_no();
}

}  // namespace ldg

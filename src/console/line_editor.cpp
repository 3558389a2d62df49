#include "console/line_editor.h"

#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"

namespace ldg {
namespace {

constexpr int INDICATOR_ROW = 2;
constexpr int INDICATOR_COLUMN = 36;
constexpr uint8_t LINE_CHARACTER = 0xC4;

const char* const HELP_LINES[2] = {
    "F6:Clear  F9:Restore  F10/<Ret>:Done",
    "[Esc Arr BS Home Ins Del]  ",
};

struct Cell {
  int row;
  int column;
};

// Where position `index` of a text drawn with put_char_wrapped from column 0
// of `row` lands: each row takes wrap_column + 1 characters, and the rows
// stop advancing at row 13, as put_char_wrapped does. The cursor and the
// characters typed in overwrite mode use this, so they always meet the
// position on the screen, also beyond column 39.
Cell wrapped_cell(int row, int index) {
  int per_row = console().wrap_column + 1;
  if (per_row < 1) per_row = 1;
  const int rows_down = index / per_row;
  int r = row;
  if (r < 13) r = (r + rows_down < 13) ? r + rows_down : 13;
  return Cell{r, index % per_row};
}

bool is_empty(uint8_t c) { return c == 0 || c == '\n'; }

void draw_text(int row, const uint8_t* text, int length, bool prompt_line) {
  set_cursor(row, 0);
  for (int i = 0; i < length; ++i) {
    const uint8_t c = text[i];
    // A carriage return would be swallowed by put_char_wrapped and shift the
    // rest of the line, so it shows as an empty position too.
    if (is_empty(c) || c == '\r')
      put_char_wrapped(prompt_line ? '-' : ' ');
    else
      put_char_wrapped(c);
  }
}

void draw_indicator(bool insert_mode) {
  set_cursor(INDICATOR_ROW, INDICATOR_COLUMN);
  if (insert_mode) {
    put_text("INS");
  } else {
    for (int i = 0; i < 3; ++i) put_char(LINE_CHARACTER);
  }
}

void delete_at(uint8_t* text, int length, int p) {
  if (p < length - 1) std::memmove(text + p, text + p + 1, static_cast<size_t>(length - 1 - p));
  text[length - 1] = 0;
}

}  // namespace

void edit_line(int row, char* text, int length) {
  if (text == nullptr || length <= 0) return;
  if (length > LINE_EDITOR_MAX) length = LINE_EDITOR_MAX;
  const size_t size = static_cast<size_t>(length);

  uint8_t work[LINE_EDITOR_MAX] = {};
  std::memcpy(work, text, size);
  int p = 0;
  bool insert_mode = false;
  bool prompt_line = row == PROMPT_ROW;
  int help = 0;
  bool redraw = true;
  bool show_help = true;

  if (prompt_line) {
    // The end mark stays on the prompt line where the line fits the window;
    // a longer line has its end where the wrapped text ends.
    const Cell end = length < WINDOW_COLS ? Cell{PROMPT_ROW, length} : wrapped_cell(PROMPT_ROW, length);
    set_cursor(end.row, end.column);
    put_char('|');
  }

  for (;;) {
    if (redraw) {
      draw_text(row, work, length, prompt_line);
      redraw = false;
    }
    if (show_help) {
      clear_message_line();
      put_text(HELP_LINES[help]);
      show_help = false;
    }
    draw_indicator(insert_mode);

    const Cell at = wrapped_cell(row, p);
    set_cursor(at.row, at.column);
    const int key = get_key();
    const bool extended = console().extended_key;

    if (!extended) {
      if (key == KEY_ESC_CODE || key == KEY_ENTER_CODE) {
        if (key == KEY_ENTER_CODE) std::memcpy(text, work, size);
        // The separator must not keep saying "INS" once the editor is gone.
        if (insert_mode) draw_indicator(false);
        return;
      }
      if (key == KEY_BACKSPACE_CODE && p > 0) {
        --p;
        delete_at(work, length, p);
        redraw = true;
        continue;
      }
      if (key >= 32) {
        const uint8_t c = static_cast<uint8_t>(key);
        if (insert_mode) {
          if (p < length - 1) std::memmove(work + p + 1, work + p, static_cast<size_t>(length - 1 - p));
          work[p] = c;
          redraw = true;
        } else {
          work[p] = c;
          set_cursor(at.row, at.column);
          put_char(c);
        }
        ++p;
        if (p > length - 1) p = length - 1;
        continue;
      }
      beep();
      continue;
    }

    switch (key) {
      case SCAN_F10:
        std::memcpy(text, work, size);
        if (insert_mode) draw_indicator(false);
        return;
      case SCAN_RIGHT:
        if (p < length - 1 && !is_empty(work[p])) ++p;
        break;
      case SCAN_LEFT:
        if (p > 0) --p;
        break;
      case SCAN_HOME:
        p = 0;
        break;
      case SCAN_INS:
        insert_mode = !insert_mode;
        break;
      case SCAN_DEL:
        delete_at(work, length, p);
        redraw = true;
        break;
      case SCAN_F6:
        std::memset(work, 0, size);
        p = 0;
        redraw = true;
        break;
      case SCAN_F9:
        std::memcpy(work, text, size);
        redraw = true;
        break;
      case SCAN_CTRL_LEFT:
      case SCAN_CTRL_RIGHT:
        help = 1 - help;
        show_help = true;
        break;
      default:
        beep();
        break;
    }
  }
}

}  // namespace ldg

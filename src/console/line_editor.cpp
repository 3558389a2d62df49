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

// Positions per row of a wrapped text: up to the wrap column, and never past
// the window's right edge, so no position lands in a cell nobody sees.
int positions_per_row() {
  int per_row = console().wrap_column + 1;
  if (per_row > WINDOW_COLS - 1) per_row = WINDOW_COLS - 1;
  if (per_row < 1) per_row = 1;
  return per_row;
}

// How the text is laid out on the screen. A text that fits is drawn from
// column 0 of its row and continues on the following rows of the work area.
// The prompt line owns one row, a caller may own only part of it (a label
// to the right), and the last rows of the work area have no rows left below
// them: there the text keeps to `width` cells of its row and scrolls
// sideways so that the edit position always shows.
struct View {
  int row = 0;
  int per_row = 1;    // wrapped: positions per row
  bool scrolled = false;
  int width = 0;      // scrolled: cells from column 0
  int first = 0;      // scrolled: the position shown in column 0

  Cell cell_of(int index) const {
    if (scrolled) return Cell{row, index - first};
    return Cell{row + index / per_row, index % per_row};
  }

  // Moves the visible part so that position p is in it; true when it moved.
  bool follow(int p) {
    if (!scrolled) return false;
    const int before = first;
    if (p < first) first = p;
    if (p > first + width - 1) first = p - width + 1;
    return first != before;
  }
};

View make_view(int row, int length, int width, bool prompt_line) {
  View view;
  view.row = row;
  view.per_row = positions_per_row();
  const int rows_needed = (length + view.per_row - 1) / view.per_row;
  // The work area ends at row 13; a row outside it has no rows of its own
  // below it either.
  const bool rows_below = row >= WORK_TOP_ROW && row + rows_needed - 1 <= WORK_BOTTOM_ROW;
  // On the prompt line the end mark needs a cell of its own after the text.
  const int widest = prompt_line ? WINDOW_COLS - 1 : WINDOW_COLS;
  if (width <= 0 || width > widest) width = widest;
  if (prompt_line || width < WINDOW_COLS) {
    view.scrolled = length > width;
  } else {
    view.scrolled = !rows_below && rows_needed > 1;
  }
  view.width = width;
  return view;
}

bool is_empty(uint8_t c) { return c == 0 || c == '\n'; }

uint8_t shown_as(uint8_t c, bool prompt_line) {
  // A carriage return would take no cell when written, so it shows as an
  // empty position too.
  if (is_empty(c) || c == '\r') return prompt_line ? '-' : ' ';
  return c;
}

void draw_text(const View& view, const uint8_t* text, int length, bool prompt_line) {
  const int from = view.scrolled ? view.first : 0;
  int to = length;
  if (view.scrolled && to > view.first + view.width) to = view.first + view.width;
  for (int i = from; i < to; ++i) {
    const Cell at = view.cell_of(i);
    set_cursor(at.row, at.column);
    put_char(shown_as(text[i], prompt_line));
    // A row the text goes on from is the editor's to its edge: what stood
    // right of the wrap column would otherwise look like part of the text.
    if (!view.scrolled && at.column == view.per_row - 1 && i + 1 < length) {
      for (int c = view.per_row; c < WINDOW_COLS; ++c) put_char(' ');
    }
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

void edit_line(int row, char* text, int length, int width) {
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
  View view = make_view(row, length, width, prompt_line);

  if (prompt_line) {
    // The end mark stands right after the last position, or after the
    // visible part when the text scrolls.
    set_cursor(PROMPT_ROW, view.scrolled ? view.width : length);
    put_char('|');
  }

  for (;;) {
    if (view.follow(p)) redraw = true;
    if (redraw) {
      draw_text(view, work, length, prompt_line);
      redraw = false;
    }
    if (show_help) {
      clear_message_line();
      put_text(HELP_LINES[help]);
      show_help = false;
    }
    draw_indicator(insert_mode);

    const Cell at = view.cell_of(p);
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

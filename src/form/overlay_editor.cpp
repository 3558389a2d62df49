#include "form/overlay_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "store/active_file.h"
#include "store/record_access.h"
#include "store/whole_file.h"

namespace ldg {

namespace {

constexpr int OPERATION_OVERLAY = 13;
constexpr int LAST_COLUMN = OVERLAY_ROW_CHARS - 1;  // 39
// The cursor keys move over columns 0..38 like the designer's; typing may
// go on into column 39, and one step further means "past the end", where
// typing has no effect.
constexpr int LAST_MOVE_COLUMN = LAST_COLUMN - 1;
// Alt+1 .. Alt+9 come as consecutive scan codes, Alt+0 right after them.
constexpr int SCAN_ALT_1 = ALT_DIGIT_SCAN[1];
constexpr int SCAN_ALT_0 = ALT_DIGIT_SCAN[0];
static_assert(SCAN_ALT_0 == SCAN_ALT_1 + 9);

struct BoxChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr std::array<BoxChars, 3> kBoxChars = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
}};

size_t image_offset(int screen_row, int column) {
  return static_cast<size_t>(screen_row - WORK_TOP_ROW) * OVERLAY_ROW_BYTES + static_cast<size_t>(column);
}

bool in_image(int screen_row, int column) {
  return screen_row >= WORK_TOP_ROW && screen_row <= WORK_BOTTOM_ROW && column >= 0 && column <= LAST_COLUMN;
}

// Puts one character on the screen and into the image at the same place.
void put_overlay_char(int screen_row, int column, uint8_t c) {
  if (!in_image(screen_row, column)) return;
  work_buffers().overlay.put(image_offset(screen_row, column), c);
  set_cursor(screen_row, column);
  put_char(c);
}

// An existing overlay becomes editable text: everything a drawing would
// show stays, every NUL becomes a blank. A row ends at its first NUL when
// drawn, so whatever a file holds after it is blanked too: the editor
// must not bring back characters the user never saw.
void open_image_for_editing() {
  WorkBuffer& image = work_buffers().overlay;
  for (int row = 0; row < OVERLAY_IMAGE_ROWS; ++row) {
    bool ended = false;
    for (int column = 0; column < OVERLAY_ROW_BYTES; ++column) {
      const size_t at = static_cast<size_t>(row * OVERLAY_ROW_BYTES + column);
      if (column >= OVERLAY_ROW_CHARS || image.get(at) == 0) ended = true;
      if (ended) image.put(at, ' ');
    }
  }
  for (size_t at = OVERLAY_IMAGE_ROWS * OVERLAY_ROW_BYTES; at < OVERLAY_BYTES; ++at)
    if (image.get(at) == 0) image.put(at, ' ');
}

void blank_image() {
  WorkBuffer& image = work_buffers().overlay;
  for (size_t at = 0; at < OVERLAY_BYTES; ++at) image.put(at, ' ');
}

void show_key_help(int page) {
  show_message(page != 0 ? "F1:Form  F2:Box  F10:Done" : "F2:Box  F10:Done");
}

// The opposite corner of a box: the user moves there and ends with Space
// or any other key that does not move the cursor.
void run_box(int first_column) {
  PromptState& ps = prompt_state();
  const int row1 = ps.designer_row;
  clear_prompt_line();
  put_text("At oppo cor press Space");
  ps.designer_col = std::min(ps.designer_col, LAST_MOVE_COLUMN);
  pick_screen_position(false, 0, 0, LAST_MOVE_COLUMN);
  draw_overlay_box(first_column, row1, ps.designer_col, ps.designer_row);
  clear_prompt_line();
}

}  // namespace

int alt_digit(int key, bool extended) {
  if (!extended) return -1;
  if (key >= SCAN_ALT_1 && key < SCAN_ALT_0) return key - SCAN_ALT_1 + 1;
  if (key == SCAN_ALT_0) return 0;
  return -1;
}

int read_coded_char(int first_key) {
  int digits[3] = {alt_digit(first_key, true), 0, 0};
  for (int k = digits[0] < 0 ? 0 : 1; k < 3; ++k) {
    for (;;) {
      const int key = get_key();
      const bool extended = console().extended_key;
      const int d = alt_digit(key, extended);
      if (d >= 0) {
        digits[k] = d;
        break;
      }
      // Other keys do not end the code: the user finishes it with digits.
      // Plain characters are passed over quietly, other keys beep.
      if (extended) beep();
    }
  }
  return (100 * digits[0] + 10 * digits[1] + digits[2]) % 256;
}

void draw_overlay_box_kind(int column1, int row1, int column2, int row2, int kind) {
  if (kind < BOX_ERASE || kind > BOX_DOUBLE) return;
  const BoxChars& chars = kBoxChars[static_cast<size_t>(kind)];
  const int left = std::clamp(std::min(column1, column2), 0, LAST_COLUMN);
  const int right = std::clamp(std::max(column1, column2), 0, LAST_COLUMN);
  const int top = std::clamp(std::min(row1, row2), WORK_TOP_ROW, WORK_BOTTOM_ROW);
  const int bottom = std::clamp(std::max(row1, row2), WORK_TOP_ROW, WORK_BOTTOM_ROW);

  BoxChars part = chars;
  if (top == bottom) {
    part = {chars.horizontal, chars.horizontal, chars.horizontal, chars.horizontal, chars.horizontal,
            chars.horizontal};
  } else if (left == right) {
    part = {chars.vertical, chars.vertical, chars.vertical, chars.vertical, chars.vertical, chars.vertical};
  }

  put_overlay_char(top, left, part.top_left);
  for (int column = left + 1; column < right; ++column) put_overlay_char(top, column, part.horizontal);
  put_overlay_char(top, right, part.top_right);
  for (int row = top + 1; row < bottom; ++row) {
    put_overlay_char(row, left, part.vertical);
    put_overlay_char(row, right, part.vertical);
  }
  put_overlay_char(bottom, left, part.bottom_left);
  for (int column = left + 1; column < right; ++column) put_overlay_char(bottom, column, part.horizontal);
  put_overlay_char(bottom, right, part.bottom_right);
}

void draw_overlay_box(int column1, int row1, int column2, int row2) {
  clear_prompt_line();
  put_text("0:erase  1:single  2:double");
  set_cursor(console().out_row, console().out_col);
  for (;;) {
    const int key = get_key();
    if (console().extended_key) {
      beep();
      continue;
    }
    if (key >= '0' && key <= '2') {
      draw_overlay_box_kind(column1, row1, column2, row2, key - '0');
      return;
    }
    // Esc gives up the box: with erase among the kinds, a user who marked
    // the wrong corners must not be forced to draw something.
    if (key == KEY_ESC_CODE) return;
    beep();
  }
}

void finish_overlay_image() {
  WorkBuffer& image = work_buffers().overlay;
  for (int row = 0; row < OVERLAY_IMAGE_ROWS; ++row) {
    const size_t base = static_cast<size_t>(row * OVERLAY_ROW_BYTES);
    image.put(base + OVERLAY_ROW_CHARS, 0);
    image.put(base + OVERLAY_ROW_CHARS + 1, 0);
    for (int column = LAST_COLUMN; column >= 0; --column) {
      const size_t at = base + static_cast<size_t>(column);
      const uint8_t c = image.get(at);
      if (c != ' ' && c != 0) break;
      image.put(at, 0);
    }
  }
}

bool save_overlay_image(int page) {
  if (page < 1 || page > OVERLAY_PAGES) return false;
  std::array<uint8_t, OVERLAY_BYTES> bytes{};
  if (!work_buffers().overlay.read(0, bytes.data(), bytes.size())) return false;
  const bool written = write_whole_file(overlay_file_name(page), bytes.data(), bytes.size());
  OverlayState& state = overlay_state();
  form_state().overlay_drawn = false;
  state.current = 0;
  // Whether the page really has one is settled by reading the file back.
  state.table[static_cast<size_t>(page)] = 1;
  return written;
}

bool edit_overlay(int page) {
  if (active_file().base_name.empty()) {
    clear_prompt_line();
    put_text("There is no active file");
    beep();
    wait_message_key();
    return false;
  }
  if (page < 0 || page > OVERLAY_PAGES) return show_error(32, " Screens 1-9 only.");
  if (work_buffers().overlay.size() < OVERLAY_BYTES) return false;

  const int target = page == 0 ? 1 : page;
  FormState& form = form_state();
  OverlayState& state = overlay_state();
  draw_screen_header();
  form.form_page = target;
  program().operation_code = OPERATION_OVERLAY;

  bool existing = false;
  if (page != 0) {
    clear_prompt_line();
    char question[48];
    std::snprintf(question, sizeof question, "Use page %d overlay (Y/N)?<N>", page);
    put_text(question);
    if (ask_yes_no() == 'Y') {
      if (load_overlay(page)) {
        draw_overlay(page);
        open_image_for_editing();
        existing = true;
      } else {
        clear_prompt_line();
        put_text("Can't find existing overlay");
        wait_message_key();
      }
    }
  }
  if (!existing) blank_image();
  // The image is being edited: it matches no file, and the form guide (F1)
  // must not load a stored overlay into it.
  state.current = -1;
  form.overlay_drawn = true;

  clear_prompt_line();
  put_text("Create overlay");
  show_key_help(page);
  PromptState& ps = prompt_state();
  ps.designer_row = WORK_TOP_ROW;
  ps.designer_col = 0;
  int column = 0;  // 0..OVERLAY_ROW_CHARS, the last one past the end

  for (;;) {
    ps.designer_col = std::min(column, LAST_COLUMN);
    const int before_row = ps.designer_row;
    const int before_col = ps.designer_col;
    const int key = pick_screen_position(false, 0, 0, column >= LAST_COLUMN ? LAST_COLUMN : LAST_MOVE_COLUMN);
    const bool extended = console().extended_key;
    if (ps.designer_row != before_row || ps.designer_col != before_col) column = ps.designer_col;
    const int row = ps.designer_row;

    if (extended) {
      if (key == SCAN_F10) break;
      if (key == SCAN_F1 && page != 0) {
        form.overlay_drawn = true;
        draw_form_page(0);
        continue;
      }
      if (key == SCAN_F2) {
        run_box(std::min(column, LAST_COLUMN));
        column = ps.designer_col;
        continue;
      }
      if (alt_digit(key, true) < 0) continue;  // other extended keys do nothing
      const int c = read_coded_char(key);
      // A NUL would end the row when drawn and hide the rest of it.
      if (c == 0) {
        beep();
        continue;
      }
      if (column <= LAST_COLUMN) put_overlay_char(row, column++, static_cast<uint8_t>(c));
      continue;
    }
    if (key == KEY_ESC_CODE) {
      if (confirm_escape()) {
        // Nothing is saved; the image holds unsaved work, so the next view
        // of the page reads its overlay from the file again.
        state.current = 0;
        form.form_page = 0;
        return false;
      }
      show_key_help(page);
      continue;
    }
    if (key == KEY_BACKSPACE_CODE) {
      if (column > 0) put_overlay_char(row, --column, ' ');
      continue;
    }
    if (key == 0) continue;
    if (column <= LAST_COLUMN) put_overlay_char(row, column++, static_cast<uint8_t>(key));
  }

  form.form_page = 0;
  finish_overlay_image();
  show_message("Save screen overlay (Y/N)? <Y>");
  const int answer = ask_yes_no();
  if (answer != 'N' && answer != KEY_ESC_CODE) save_overlay_image(target);

  // What the page has now is what its file holds: the one just saved, or
  // the one on disk when nothing was saved.
  state.current = 0;
  if (load_overlay(target)) return true;
  state.table[static_cast<size_t>(target)] = -1;
  return false;
}

int choose_field() {
  const int count = count_fields();
  std::vector<int> fields;
  for (int i = 1; i < count; ++i)
    if (!field_def(i).hidden()) fields.push_back(i);
  if (fields.empty()) return 0;

  size_t shown = 0;
  for (;;) {
    char line[48];
    std::snprintf(line, sizeof line, "%3d. %s", fields[shown], field_def(fields[shown]).display_name().c_str());
    set_cursor(PROMPT_ROW, 0);
    put_text(line);
    clear_to_eol();
    set_cursor(PROMPT_ROW, static_cast<int>(std::strlen(line)));
    const int key = get_key();
    if (console().extended_key) {
      if (key == SCAN_UP && shown + 1 < fields.size()) ++shown;
      if (key == SCAN_DOWN && shown > 0) --shown;
      if (key == SCAN_HOME) shown = 0;
      if (key == SCAN_END) shown = fields.size() - 1;
      continue;
    }
    if (key == KEY_ENTER_CODE) return fields[shown];
    if (key == KEY_ESC_CODE) return 0;
  }
}

}  // namespace ldg

// The screen page designer: placing new fields page by page (Create) and
// editing the fields already defined (Create's F9 and Modify form).
//
// Every operation keeps the order of the field table: the fields of a page
// are contiguous and pages ascend. Field moves between pages only ever give
// a field the page of a neighbour, inserts open a place inside the current
// page, and a delete can only lower the pages of a run of following fields
// by one, which keeps the order too.
#include "form/designer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/line_editor.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/create_file.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay_editor.h"

namespace ldg {

namespace {

constexpr int DESIGN_RIGHTMOST_COLUMN = 38;
// A stop limit of 11 or less keeps pick_screen_position inside the work area:
// it never hands Up, Down or Enter back at an edge.
constexpr int DESIGN_STOP_LIMIT = 11;
constexpr int HIDDEN_MARK_COLUMN = 38;
constexpr int MAX_PAGE = INT16_MAX;

const char* const DESIGN_HELP = "F4:Pg  F7:Name  F9:Edit form  F10:Done";
const char* const DESIGN_HELP_KEYS = "[Esc Arr Tab Home Ret]";
const char* const EDIT_HELP = "F5:Edit Nm/Hlp  F9:Edit fld  F10:Done";

int designer_pick() { return pick_screen_position(true, 0, DESIGN_STOP_LIMIT, DESIGN_RIGHTMOST_COLUMN); }

bool extended() { return console().extended_key; }

bool is_scan(int key, int scan) { return extended() && key == scan; }
bool is_plain(int key, int code) { return !extended() && key == code; }

// Letter answers are taken in upper case; only 'a'..'z' change.
int upper_key(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

void show_key_help(const std::string& text) {
  set_cursor(MESSAGE_ROW, 0);
  put_text(text.c_str());
  clear_to_eol();
}

int page_of(int field) { return field_def(field).page; }

// Last field in use (0 when there is none).
int last_field() { return std::max(0, count_fields() - 1); }

// Highest page any field is on (1 without fields).
int last_page() {
  const int last = last_field();
  return last >= 1 ? std::max(1, static_cast<int>(page_of(last))) : 1;
}

int first_field_of_page(int field) {
  const int page = page_of(field);
  while (field > 1 && page_of(field - 1) == page) --field;
  return field;
}

int last_field_of_page(int field) {
  const int page = page_of(field);
  const int last = last_field();
  while (field < last && page_of(field + 1) == page) ++field;
  return field;
}

// The positions a field's data area occupies between its start and end
// characters: a calculated field of length 0 shows the calculation width.
int data_width(const FieldDef& f) {
  if (f.calculated() && f.length == 0) return std::clamp(settings().calc_display_width, 0, WINDOW_COLS);
  return f.length;
}

// Whether the data area of a field fits with its start character at
// (row, column): it must end by column 38 of row 12 (the end character then
// falls on row 13 at the latest).
bool data_fits(const FieldDef& f, int row, int column) {
  if (row < WORK_TOP_ROW || row > WORK_BOTTOM_ROW || column < 0 || column > DESIGN_RIGHTMOST_COLUMN) return false;
  return data_width(f) <= data_room(row, column);
}

// Whether the data area, start and end character included, stays inside
// the work area with its start character at (row, column). Shifting rows
// may bring data onto row 13 (where no new field can be placed) but never
// below it: the display and entry would run off the form.
bool data_on_screen(const FieldDef& f, int row, int column) {
  if (row < WORK_TOP_ROW || row > WORK_BOTTOM_ROW || column < 0 || column > DESIGN_RIGHTMOST_COLUMN) return false;
  const int last_cell = column + data_width(f) + 1;
  return row + last_cell / (DESIGN_RIGHTMOST_COLUMN + 1) <= WORK_BOTTOM_ROW;
}

void recount_calculated_fields() {
  int count = 0;
  const int last = last_field();
  for (int i = 1; i <= last; ++i)
    if (field_def(i).calculated()) ++count;
  form_state().calc_field_count = count;
}

// Writes `count` blanks from (row, column), wrapping from column 38 to the
// next row as a data area does, never below the work area.
void blank_cells(int row, int column, int count, int rightmost) {
  if (row < WORK_TOP_ROW || column < 0) return;
  for (int k = 0; k < count; ++k) {
    if (column > rightmost) {
      column = 0;
      ++row;
    }
    if (row > WORK_BOTTOM_ROW) return;
    set_cursor(row, column);
    put_char(' ');
    ++column;
  }
}

// Takes a field off the screen: its name and its data area from the start
// character over the width plus the end character.
void blank_field(int field) {
  const FieldDef f = field_def(field);
  if (f.name_row >= WORK_TOP_ROW && f.name_row <= WORK_BOTTOM_ROW) {
    const int length = static_cast<int>(f.display_name().size());
    blank_cells(f.name_row, f.name_col, std::min(length, WINDOW_COLS - f.name_col), WINDOW_COLS - 1);
  }
  blank_cells(f.data_row, f.data_col, data_width(f) + 2, DESIGN_RIGHTMOST_COLUMN);
}

// Opens an empty place at `at` (1 .. last + 1): entries and text slots from
// there on move one place up. The new entry keeps the values of the field
// that moved on, with an empty name and text. False when the table is full.
bool open_place(int at) {
  const int last = last_field();
  const int limit = static_cast<int>(settings().max_fields) - 1;
  if (last >= limit || last + 1 >= field_text_slots() || last + 2 >= field_table_entries()) {
    char message[64];
    std::snprintf(message, sizeof message, "Max. fields [%d] defined", limit);
    show_message(message);
    beep();
    wait_message_key();
    return false;
  }
  if (at < 1 || at > last + 1) return false;
  for (int i = last; i >= at; --i) {
    set_field_def(i + 1, field_def(i));
    set_field_text_bytes(i + 1, field_text_bytes(i));
  }
  set_field_def(last + 2, FieldDef{});
  FieldDef fresh = field_def(at);
  if (fresh.page == 0) fresh.page = static_cast<int16_t>(std::max(1, form_state().form_page));
  fresh.name.fill(0);
  set_field_def(at, fresh);
  set_field_text_bytes(at, FieldTextBytes{});
  return true;
}

// Removes entry `at`: the entries and slots after it move one place down,
// the last ones are cleared.
void remove_place(int at) {
  const int last = last_field();
  if (at < 1 || at > last) return;
  for (int i = at; i < last; ++i) {
    set_field_def(i, field_def(i + 1));
    set_field_text_bytes(i, field_text_bytes(i + 1));
  }
  set_field_def(last, FieldDef{});
  if (last < field_text_slots()) set_field_text_bytes(last, FieldTextBytes{});
}

// Lets the user place the field again from its name (R and I). True when
// the field was defined; false after Esc before F7 or inside define_field.
bool redefine_at_cursor(int field) {
  show_message("F7:Start name");
  const FieldDef f = field_def(field);
  PromptState& p = prompt_state();
  p.designer_row = std::clamp(static_cast<int>(f.name_row), WORK_TOP_ROW, WORK_BOTTOM_ROW);
  p.designer_col = std::clamp(static_cast<int>(f.name_col), 0, DESIGN_RIGHTMOST_COLUMN);
  for (;;) {
    const int key = designer_pick();
    if (is_plain(key, KEY_ESC_CODE)) return false;
    if (is_scan(key, SCAN_F7)) break;
  }
  clear_message_line();
  const bool defined = define_field(field);
  recount_calculated_fields();
  return defined;
}

}  // namespace

int design_screen(int next) {
  FormState& form = form_state();
  PromptState& p = prompt_state();
  if (next < 1) next = 1;

  if (next == 1) {
    clear_prompt_line();
    put_text("Make a screen overlay (Y/N)? <N>");
    if (ask_yes_no() == 'Y') {
      edit_overlay(0);
      // The overlay editor leaves its own screen; the design goes on over
      // page 1 with the overlay (if one was saved) drawn on it.
      form.form_page = 1;
      draw_screen_header();
      draw_form_page(0);
    }
    form.form_page = std::max(1, form.form_page);
  }

  clear_prompt_line();
  put_text("Create screen form");
  p.designer_col = 0;
  p.designer_row = (next == 1 || page_of(next - 1) != form.form_page) ? WORK_TOP_ROW : WORK_BOTTOM_ROW;

  bool key_help = false;
  for (;;) {
    show_key_help(key_help ? DESIGN_HELP_KEYS : DESIGN_HELP);
    const int key = designer_pick();
    const bool ext = extended();
    if (!ext) {
      if (key == KEY_ESC_CODE) {
        if (confirm_escape()) return -1;
      } else {
        beep();
      }
      continue;
    }
    switch (key) {
      case SCAN_F9: {
        if (next <= 1) break;
        const int count = edit_form_page(false);
        const int last = std::max(0, count - 1);
        form.form_page = last >= 1 ? std::max(1, static_cast<int>(page_of(last))) : 1;
        return count;
      }
      case SCAN_F10:
        form.form_page = 0;
        return count_fields();
      case SCAN_F4:
        if (compute_record_layout(next, next) == 0) break;
        if (form.form_page < MAX_PAGE) ++form.form_page;
        return next;
      case SCAN_F7: {
        if (compute_record_layout(next, next) == 0) break;
        if (next + 1 >= field_table_entries() || next >= field_text_slots()) break;
        if (!define_field(next)) {
          FieldDef gone = field_def(next);
          gone.page = 0;
          set_field_def(next, gone);
          return next;
        }
        recount_calculated_fields();
        ++next;
        form.form_field = next;
        show_page_field(form.form_page, form.form_field);
        break;
      }
      case SCAN_CTRL_LEFT:
      case SCAN_CTRL_RIGHT:
        key_help = !key_help;
        break;
      default:
        break;
    }
  }
}

namespace {

// One session of the page editor.
struct PageEditor {
  bool create = false;       // Create allows insert, delete and new lengths
  int current = 1;
  bool backwards = false;    // the last move went towards field 1
  bool redraw = true;
  bool key_help = false;

  // Steps over hidden fields, unless they are to be shown.
  void skip_hidden() {
    const int last = last_field();
    if (last < 1) return;
    current = std::clamp(current, 1, last);
    if (program().show_hidden_fields || !field_def(current).hidden()) return;
    if (backwards) {
      for (int i = current - 1; i >= 1; --i)
        if (!field_def(i).hidden()) {
          current = i;
          return;
        }
    }
    // Forwards, after the last field comes field 1; with every field hidden
    // the current one stays.
    for (int k = 1; k < last; ++k) {
      const int i = (current - 1 + k) % last + 1;
      if (!field_def(i).hidden()) {
        current = i;
        return;
      }
    }
  }

  void show_screen() {
    FormState& form = form_state();
    const int page = page_of(current);
    if (page != form.form_page) {
      form.form_page = page;
      redraw = true;
    }
    form.form_field = current;
    if (redraw) {
      form.overlay_drawn = false;
      draw_screen_header();
      draw_form_page(0);
      redraw = false;
    } else {
      show_page_field(form.form_page, form.form_field);
    }
    clear_prompt_line();
    put_text("Edit page: ");
    if (key_help) {
      std::string text;
      if (current > 1) text += "F1:-fld  ";
      if (current < last_field()) text += "F2:+fld  ";
      if (form.form_page > 1) text += "F3:-pg  ";
      if (form.form_page < last_page()) text += "F4:+pg  ";
      show_key_help(text);
    } else {
      show_key_help(EDIT_HELP);
    }
    set_cursor(PROMPT_ROW, HIDDEN_MARK_COLUMN);
    put_char(field_def(current).hidden() ? 'H' : ' ');
    goto_field_name(current);
  }

  // F5: the name, then the help text or formula, on the prompt line.
  void edit_name_and_text() {
    FieldDef f = field_def(current);
    const bool hidden = f.hidden();
    std::array<char, FIELD_NAME_MAX + 1> name{};
    const std::string shown = f.display_name();
    std::memcpy(name.data(), shown.data(), std::min(shown.size(), static_cast<size_t>(FIELD_NAME_MAX)));
    clear_prompt_line();
    edit_line(PROMPT_ROW, name.data(), FIELD_NAME_MAX);
    if (std::string(name.data()) != shown) {
      f.set_name(name.data());
      f.set_hidden(hidden);
      set_field_def(current, f);
    }

    std::array<char, FIELD_TEXT_MAX + 1> text{};
    const FieldTextBytes stored = field_text_bytes(current);
    std::memcpy(text.data(), stored.data(), FIELD_TEXT_MAX);
    const std::array<char, FIELD_TEXT_MAX + 1> before = text;
    clear_prompt_line();
    edit_line(PROMPT_ROW, text.data(), static_cast<int>(FIELD_TEXT_MAX));
    // Untouched texts stay byte for byte as stored.
    if (text != before) set_field_text(current, std::string(text.data()));
    redraw = true;
  }

  // Down (+1) or Up (-1): the current field and the rest of its page move
  // one row. Fields at the edge, or whose data would run off the form, stay.
  void shift_rows(int step) {
    const int edge = step > 0 ? WORK_BOTTOM_ROW : WORK_TOP_ROW;
    const int end = last_field_of_page(current);
    auto can_move = [&](const FieldDef& f) {
      if (f.name_row == edge || f.data_row == edge) return false;
      const int name_row = f.name_row + step;
      const int data_row = f.data_row + step;
      if (name_row < WORK_TOP_ROW || name_row > WORK_BOTTOM_ROW) return false;
      if (data_row < WORK_TOP_ROW || data_row > WORK_BOTTOM_ROW) return false;
      return data_on_screen(f, data_row, f.data_col);
    };
    bool all_move = true;
    for (int i = current; i <= end; ++i)
      if (!can_move(field_def(i))) all_move = false;
    if (!all_move) {
      show_message("Fields may pile up. OK (Y/N)? <N>");
      const int answer = ask_yes_no();
      clear_message_line();
      if (answer != 'Y') return;
    }
    for (int i = current; i <= end; ++i) {
      FieldDef f = field_def(i);
      if (!can_move(f)) continue;
      f.name_row = static_cast<int16_t>(f.name_row + step);
      f.data_row = static_cast<int16_t>(f.data_row + step);
      set_field_def(i, f);
    }
    redraw = true;
  }

  // M: the name, the data area or both go to a position the user picks.
  void move_field() {
    show_message("To move press [N)ame D)ata B)oth].");
    const FieldDef f = field_def(current);
    PromptState& p = prompt_state();
    p.designer_row = std::clamp(static_cast<int>(f.name_row), WORK_TOP_ROW, WORK_BOTTOM_ROW);
    p.designer_col = std::clamp(static_cast<int>(f.name_col), 0, DESIGN_RIGHTMOST_COLUMN);
    const int key = designer_pick();
    redraw = true;
    if (extended()) return;  // F10 and every other function key: nothing moves
    const int answer = upper_key(key);
    const int row = p.designer_row;
    const int column = p.designer_col;
    FieldDef moved = f;
    bool move_name = false;
    bool move_data = false;
    switch (answer) {
      case 'N':
        move_name = true;
        break;
      case 'B':
      case '+':
      case '-': {
        move_name = true;
        move_data = true;
        int data_row = row + (f.data_row - f.name_row);
        int data_col = column + (f.data_col - f.name_col);
        data_row = std::clamp(data_row, WORK_TOP_ROW, WORK_BOTTOM_ROW);
        if (data_col < 0) data_col = 0;
        if (data_col > DESIGN_RIGHTMOST_COLUMN) {
          data_col = 0;
          ++data_row;  // may leave the work area: then the data does not fit
        }
        moved.data_row = static_cast<int16_t>(data_row);
        moved.data_col = static_cast<int16_t>(data_col);
        if (answer == '-' && current > 1) {
          moved.page = field_def(current - 1).page;
        } else if (answer == '+') {
          if (current < last_field())
            moved.page = field_def(current + 1).page;
          else if (moved.page < MAX_PAGE)
            moved.page = static_cast<int16_t>(moved.page + 1);
        }
        break;
      }
      case 'D':
        move_data = true;
        moved.data_row = static_cast<int16_t>(row);
        moved.data_col = static_cast<int16_t>(column);
        break;
      default:
        return;  // Esc and any other key: nothing moves
    }
    if (move_data && !data_fits(f, moved.data_row, moved.data_col)) {
      show_message("Data will not fit");
      wait_message_key();
      clear_message_line();
      return;
    }
    if (move_name) {
      moved.name_row = static_cast<int16_t>(row);
      moved.name_col = static_cast<int16_t>(column);
    }
    set_field_def(current, moved);
  }

  // D in Create: the field leaves the table. False when no field is left.
  bool delete_field() {
    const int page = page_of(current);
    remove_place(current);
    const int last = last_field();
    if (last < 1) return false;
    if (current > last) {
      current = last;
      return true;
    }
    const bool page_empty = page_of(current) != page && (current == 1 || page_of(current - 1) != page);
    if (page_empty) {
      show_message("No. fields to move into this page:");
      char answer[4] = {};
      input_number(answer, 3, true);
      int count = std::atoi(answer);
      count = std::clamp(count, 0, last - current + 1);
      for (int i = current; i < current + count; ++i) {
        FieldDef f = field_def(i);
        if (f.page > 1) f.page = static_cast<int16_t>(f.page - 1);
        set_field_def(i, f);
      }
      clear_message_line();
    }
    return true;
  }

  // F9: the operations on the current field. False when the editor ends
  // (no field left).
  bool field_operations() {
    const FieldDef f = field_def(current);
    std::string menu = "[Esc] ";
    if (create)
      menu += "D)el I)ns ";
    else
      menu += f.hidden() ? "U)nhide " : "H)ide ";
    menu += "M)ove R)edo: ";
    show_message(menu.c_str());
    set_cursor(console().out_row, console().out_col);  // the answer goes here
    int answer = 0;
    for (;;) {
      const int key = get_key();
      if (extended()) {
        beep();
        continue;
      }
      const int upper = upper_key(key);
      if (upper == KEY_ESC_CODE) {
        clear_message_line();
        return true;
      }
      if (std::strchr("DIHUMRC", upper) != nullptr && upper != 0) {
        answer = upper;
        break;
      }
      beep();
    }
    put_char(answer);
    goto_field_name(current);
    redraw = true;

    switch (answer) {
      case 'D':
        blank_field(current);
        if (create) {
          clear_message_line();
          if (!delete_field()) return false;
          recount_calculated_fields();
        } else {
          // Outside Create the field keeps its place in the record; it is
          // hidden for good, its first letter is lost.
          FieldDef gone = field_def(current);
          gone.name[0] = HIDDEN_FIELD_BIT;
          set_field_def(current, gone);
        }
        break;
      case 'H':
        if (!create && current > 1) {
          blank_field(current);
          FieldDef hide = field_def(current);
          hide.set_hidden(true);
          set_field_def(current, hide);
        }
        break;
      case 'U': {
        FieldDef shown = field_def(current);
        shown.set_hidden(false);
        set_field_def(current, shown);
        break;
      }
      case 'I':
        if (!create) break;
        if (!open_place(current)) break;
        if (!redefine_at_cursor(current)) {
          remove_place(current);
          recount_calculated_fields();
        }
        break;
      case 'R':
        blank_field(current);
        redefine_at_cursor(current);
        break;
      case 'M':
        move_field();
        break;
      default:  // 'C' does nothing
        break;
    }
    clear_message_line();
    return true;
  }
};

}  // namespace

int edit_form_page(bool modify) {
  FormState& form = form_state();
  const int last = last_field();
  if (last < 1) return count_fields();

  PageEditor editor;
  editor.create = program().menu_state == MENU_CREATE;
  editor.current = modify ? 1 : last;
  form.form_page = page_of(editor.current);

  for (;;) {
    editor.skip_hidden();
    editor.show_screen();
    const int key = get_key();
    const bool ext = extended();
    editor.backwards = false;
    if (!ext) {
      if (key == KEY_ENTER_CODE) {
        if (editor.current < last_field()) ++editor.current;
      } else if (key == KEY_ESC_CODE) {
        return count_fields();
      } else {
        beep();
      }
      continue;
    }
    switch (key) {
      case SCAN_F2:
        if (editor.current < last_field()) ++editor.current;
        break;
      case SCAN_F1:
        if (editor.current > 1) --editor.current;
        editor.backwards = true;
        break;
      case SCAN_HOME:
        editor.current = 1;
        break;
      case SCAN_F3: {
        const int first = first_field_of_page(editor.current);
        if (form.form_page > 1 && first > 1) editor.current = first - 1;
        editor.backwards = true;
        break;
      }
      case SCAN_F4: {
        const int end = last_field_of_page(editor.current);
        if (form.form_page < last_page() && end < last_field()) editor.current = end + 1;
        break;
      }
      case SCAN_F5:
        editor.edit_name_and_text();
        break;
      case SCAN_F9:
        if (!editor.field_operations()) return count_fields();
        break;
      case SCAN_DOWN:
        editor.shift_rows(+1);
        break;
      case SCAN_UP:
        editor.shift_rows(-1);
        break;
      case SCAN_CTRL_LEFT:
      case SCAN_CTRL_RIGHT:
        editor.key_help = !editor.key_help;
        break;
      case SCAN_F10:
        return count_fields();
      default:
        beep();
        break;
    }
  }
}

}  // namespace ldg

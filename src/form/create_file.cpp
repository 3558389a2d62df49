#include "form/create_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "platform/host.h"
#include "store/active_file.h"

namespace ldg {
namespace {

constexpr int RIGHTMOST_DESIGN_COLUMN = 38;
constexpr int LENGTH_DIGITS = 4;
constexpr int LENGTH_INPUT_COLUMN = 20;  // after "Enter field length: "
constexpr int TEXT_END_MARK_COLUMN = 32;

// The designer cursor, kept inside the form area: an end character in the
// last column leaves the output position past the work area or the row.
void keep_designer_cursor_inside() {
  PromptState& ps = prompt_state();
  if (ps.designer_row > WORK_BOTTOM_ROW) ps.designer_row = WORK_BOTTOM_ROW;
  if (ps.designer_row < WORK_TOP_ROW) ps.designer_row = WORK_TOP_ROW;
  if (ps.designer_col > RIGHTMOST_DESIGN_COLUMN) ps.designer_col = RIGHTMOST_DESIGN_COLUMN;
  if (ps.designer_col < 0) ps.designer_col = 0;
}

// The designer cursor follows the output position (after an echoed name or
// a drawn data area, which wrap like all form text).
void designer_cursor_to_output() {
  prompt_state().designer_row = console().out_row;
  prompt_state().designer_col = console().out_col;
}

bool forbidden_name_start(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Blanks a typed name: its cells from its column up to the window's edge,
// where the echo and the form both cut a name.
void blank_name(int row, int column, int length) {
  set_cursor(row, column);
  for (int c = column; c < column + length && c < WINDOW_COLS; ++c) put_char(' ');
}

// The designer cursor goes just after a name. A name that reaches the right
// edge leaves no cell after it on its row, so the cursor goes on to the
// start of the next row (row 13 has none below it), as wrapped text would.
void designer_cursor_after_name(int row, int column, int length) {
  PromptState& ps = prompt_state();
  if (column + length <= RIGHTMOST_DESIGN_COLUMN) {
    ps.designer_row = row;
    ps.designer_col = column + length;
    return;
  }
  ps.designer_row = row < WORK_BOTTOM_ROW ? row + 1 : WORK_BOTTOM_ROW;
  ps.designer_col = 0;
}

// Step 1 and 2: the name at the designer cursor. False after Esc.
bool read_field_name(int index, FieldDef& def) {
  FormState& form = form_state();
  PromptState& ps = prompt_state();
  for (;;) {
    keep_designer_cursor_inside();
    clear_prompt_line();
    char prompt[48];
    std::snprintf(prompt, sizeof prompt, "Enter field name (%d chars max)", FIELD_NAME_INPUT);
    put_text(prompt);
    const int row = ps.designer_row;
    const int column = ps.designer_col;
    def.page = static_cast<int16_t>(form.form_page);
    def.name_col = static_cast<int16_t>(column);
    def.name_row = static_cast<int16_t>(row);
    set_cursor(row, column);
    if (settings().name_is_reverse) use_reverse_attribute();
    char name[FIELD_NAME_INPUT + 1] = {};
    input_text(name, FIELD_NAME_INPUT, true);
    use_normal_attribute();
    if (ps.input_cancelled) return false;
    // A lone Tab is the input's signal key, never a name.
    const bool tab = name[0] == '\t';
    if (tab || forbidden_name_start(name[0])) {
      if (!tab) {
        clear_prompt_line();
        put_text("Don't start name with [0-9] or [- + .]");
        beep();
        wait_message_key();
      }
      blank_name(row, column, tab ? 0 : static_cast<int>(std::strlen(name)));
      continue;
    }
    def.set_name(name);
    set_field_def(index, def);
    designer_cursor_after_name(row, column, static_cast<int>(std::strlen(name)));
    keep_designer_cursor_inside();
    return true;
  }
}

// Step 4: the type letter; Enter takes the default 'A'.
char read_field_type() {
  clear_prompt_line();
  const char* prompt = "Data type (A:Any  N:Num  C:Calc): <A>";
  put_text(prompt);
  const int letter_column = static_cast<int>(std::strlen(prompt)) - 2;
  set_cursor(PROMPT_ROW, letter_column);
  for (;;) {
    int key = get_key();
    if (console().extended_key) {
      beep();
      continue;
    }
    if (key == KEY_ENTER_CODE) return 'A';
    key = std::toupper(static_cast<unsigned char>(key));
    if (key == 'A' || key == 'N' || key == 'C') {
      set_cursor(PROMPT_ROW, letter_column);
      put_char(key);
      return static_cast<char>(key);
    }
    beep();
  }
}

// Step 5: the data start at the designer cursor, fixed with F8. False after Esc.
bool place_data_start(FieldDef& def) {
  PromptState& ps = prompt_state();
  show_message("F8:Start data field");
  clear_prompt_line();
  for (;;) {
    const int key = pick_screen_position(true, 0, 0, RIGHTMOST_DESIGN_COLUMN);
    const bool extended = console().extended_key;
    if (!extended && key == KEY_ESC_CODE) return false;
    if (extended && key == SCAN_F8) break;
    beep();
  }
  def.data_col = static_cast<int16_t>(ps.designer_col);
  def.data_row = static_cast<int16_t>(ps.designer_row);
  set_cursor(def.data_row, def.data_col);
  put_char(static_cast<unsigned char>(settings().data_start_char));
  return true;
}

// A typed length: digits, optionally one leading "-"; nothing typed is 0.
// False for anything else ("-", "1-2").
bool parse_length(const char* text, long& value) {
  value = 0;
  if (*text == 0) return true;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && errno == 0;
}

// Step 7 in the Create command. 1: a length was given, 0: Esc.
int ask_field_length(const FieldDef& def, int room, int& length) {
  clear_prompt_line();
  put_text("Enter field length: ");
  for (;;) {
    char typed[LENGTH_DIGITS + 1] = {};
    set_cursor(PROMPT_ROW, LENGTH_INPUT_COLUMN);
    input_number(typed, LENGTH_DIGITS, true);
    if (prompt_state().input_cancelled) return 0;
    long value = 0;
    const bool number = parse_length(typed, value);
    if (!number || value < 0 || value > room || (value == 0 && !def.calculated())) {
      char message[48];
      // The bell of the message is sounded rather than drawn.
      std::snprintf(message, sizeof message, "0 <= field size <= %d  ", room);
      show_message(message);
      beep();
    } else if (def.type == 'N' && value > NUMERIC_FIELD_MAX) {
      show_message("Max. of 30 for Numeric field");
    } else {
      clear_message_line();
      length = static_cast<int>(value);
      return 1;
    }
    set_cursor(PROMPT_ROW, LENGTH_INPUT_COLUMN);
    clear_to_eol();
  }
}

// Step 8: start character, one "_" per position (a calculated field of
// length 0 shows its result over CALC_DISPLAY_WIDTH), end character.
void draw_data_area(const FieldDef& def) {
  const Settings& s = settings();
  set_cursor(def.data_row, def.data_col);
  put_char_wrapped(static_cast<unsigned char>(s.data_start_char));
  const int positions = (def.calculated() && def.length == 0) ? CALC_DISPLAY_WIDTH : def.length;
  if (s.data_is_reverse) use_reverse_attribute();
  for (int i = 0; i < positions; ++i) put_char_wrapped('_');
  use_normal_attribute();
  put_char_wrapped(static_cast<unsigned char>(s.data_end_char));
}

// Steps 9 and 10: the help message or formula on the prompt line, F9 into
// the line editor. False after Esc (the slot keeps what it held).
bool read_field_text(int index, const FieldDef& def) {
  if (def.calculated()) {
    draw_screen_header();
    list_field_names(1);
    show_message("Enter calculation formula.");
  } else {
    show_message("Enter help msg. [Ret:Done F9:Edit]");
  }
  for (;;) {
    clear_prompt_line();
    put_text_at(PROMPT_ROW, TEXT_END_MARK_COLUMN, "|");
    set_cursor(PROMPT_ROW, 0);
    char text[FIELD_TEXT_INPUT + 1] = {};
    input_text(text, FIELD_TEXT_INPUT, true);
    if (prompt_state().input_cancelled) return false;
    if (text[0] == '\t' && text[1] == 0) continue;  // the signal key, not a text
    set_field_text(index, text);
    return true;
  }
}

}  // namespace

int data_room(int row, int column) { return (WORK_BOTTOM_ROW - row) * 39 - column - 1; }

bool define_field(int index) {
  PromptState& ps = prompt_state();
  FieldDef def = field_def(index);

  if (!read_field_name(index, def)) return false;
  def.type = read_field_type();
  set_field_def(index, def);

  int length = 0;
  for (;;) {
    if (!place_data_start(def)) return false;
    const int room = data_room(def.data_row, def.data_col);
    if (program().menu_state == MENU_CREATE) {
      if (ask_field_length(def, room, length) == 0) return false;
      break;
    }
    if (def.length <= room) {
      length = def.length;
      break;
    }
    set_cursor(def.data_row, def.data_col);
    put_char(' ');
    show_message("Won't fit - try again");
    beep();
    wait_message_key();
  }
  def.length = static_cast<int16_t>(length);
  set_field_def(index, def);
  draw_data_area(def);
  designer_cursor_to_output();

  const bool text_given = read_field_text(index, def);
  keep_designer_cursor_inside();
  set_cursor(ps.designer_row, ps.designer_col);
  if (!text_given) {
    clear_prompt_line();
    if (def.calculated()) draw_screen_header();
    set_cursor(ps.designer_row, ps.designer_col);
    return false;
  }
  if (def.calculated()) {
    draw_screen_header();
    draw_form_page(0);
    set_cursor(ps.designer_row, ps.designer_col);
  }
  return true;
}

}  // namespace ldg

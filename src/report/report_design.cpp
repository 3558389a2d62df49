// Designing a report and the questions before it runs. A line report's
// columns go into the column table that transfers use; a form report's
// design lines and a line report's column names share report_form_buffer,
// so designing one kind drops the other (design_kind says which is held).
#include "report/report_design.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "core/settings.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "form/overlay_editor.h"
#include "index/index_file.h"
#include "platform/host.h"
#include "report/output_device.h"
#include "report/printer_setup.h"
#include "report/report_form.h"
#include "report/report_print.h"
#include "report/reports_menu.h"
#include "store/active_file.h"
#include "store/record_access.h"
#include "store/whole_file.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_menu.h"
#include "transfer/transfer_state.h"
#include "view/search.h"
#include "view/selection_outlets.h"
#include "view/table_list.h"

namespace ldg {
namespace {

constexpr int PLACE_FORM_CREATE = 47;
constexpr int PLACE_FORM_OPEN = 48;
constexpr size_t REPORT_FILE_MAX = 64 * 1024;  // far beyond any form this program writes
// These numbers mean keys only while console().extended_key is set. As ordinary input the same
// values are printable characters, 59 being ';' and 83 being 'S', so each test must look at the
// flag first.
constexpr int KEY_F1 = 59, KEY_F4 = 62, KEY_F5 = 63, KEY_F6 = 64, KEY_F7 = 65, KEY_F8 = 66, KEY_F9 = 67,
              KEY_F10 = 68, KEY_HOME = 71, KEY_UP = 72, KEY_LEFT = 75, KEY_RIGHT = 77, KEY_END = 79,
              KEY_DOWN = 80, KEY_INS = 82, KEY_DEL = 83;
// The highest design line that can stand at the top of the window. With the cursor on row 13 it
// also fixes the last line that can be reached: 46 + 13 - WORK_TOP_ROW.
constexpr int DESIGN_TOP_MAX = 46;
// The header line is edited on the prompt line left of its "<-- Header %d"
// label at column 26; the end mark takes column 25, the text scrolls in the
// cells before it.
constexpr int HEADER_LABEL_COLUMN = 26;
constexpr int HEADER_EDIT_WIDTH = HEADER_LABEL_COLUMN - 1;

ZeroedBytes& form_buffer() { return work_buffers().report_form_buffer.bytes; }
// Must hold before design_row or a column name slot is used, since design_row itself checks
// neither the buffer nor the line number.
bool have_form_buffer() { return settings().report_form_size != 0 && design_usable(form_buffer()); }

void prompt(const char* text) {
  clear_prompt_line();
  put_text(text);
}

// One key of 0 to 6 for the decimals; Return means 2; Esc gives -1.
int ask_decimals(const char* question) {
  prompt(question);
  for (;;) {
    const int key = get_key();
    const bool extended = console().extended_key;
    if (!extended && key == KEY_ESC_CODE) return -1;
    if (!extended && key == KEY_ENTER_CODE) return 2;
    if (!extended && key >= '0' && key <= '6') return key - '0';
    beep();
  }
}

// A number of at most `digits` digits; `value` unchanged when the answer
// is empty. False after Esc.
bool ask_number(const char* question, int digits, int& value) {
  prompt(question);
  // Holds seven digits and the end mark, so `digits` may be at most 7. The number comes back as
  // typed, with no range check; callers clamp it or ask again.
  char text[8] = {};
  input_number(text, digits, true);
  if (prompt_state().input_cancelled) return false;
  if (text[0] != 0) value = std::atoi(text);
  return true;
}

// The constant false lets a loader show its message and fail in one return statement.
bool message_wait(const char* text, bool bell) {
  show_message(text);
  if (bell) beep();
  wait_message_key();
  return false;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
  const FileHandle h = host().open(path, OpenMode::read);
  if (h == NO_FILE) return false;
  bytes.assign(REPORT_FILE_MAX, '\0');
  size_t got = 0;
  // A read may deliver less than was asked for, so reading goes on until nothing more comes or
  // REPORT_FILE_MAX is reached. A read error ends the loop just as the end of the file does; only
  // a failed open gives false, and the decoders have to judge whether the bytes are complete.
  for (long n; got < bytes.size() && (n = host().read(h, bytes.data() + got, bytes.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  host().close(h);
  bytes.resize(got);
  return true;
}

bool choose_save_path(const char* extension, std::string& path) {
  for (;;) {
    clear_name_list();
    std::string name;
    if (enter_file_name(name) == 0) return false;
    path = build_file_name(name, extension);
    // Refusing to overwrite leads back to the name question, so the loop ends only with an
    // accepted path or with no name given.
    if (confirm_overwrite(path)) return true;
  }
}

bool choose_load_path(const char* extension, std::string& path) {
  // The directory list takes the extension without its dot: ".frp" is passed on as "frp".
  if (!list_directory(program().data_dir, extension + 1)) return false;
  std::string name;
  if (enter_file_name(name) == 0) return false;
  path = build_file_name(name, extension);
  return true;
}

bool owner_accepted(const std::string& owner) {
  // A form made for the active file passes without a question; for another owner the user decides.
  if (compare_names(owner, active_file().base_name, BASE_NAME_MAX) == 0) return true;
  return confirm_form_for_file(owner);
}

int column_count_now() { return column_count(column_table()); }

// "%3d. %-*s %4d" as the field list shows a field.
std::string field_line(int field) {
  const FieldDef def = field_def(field);
  char line[48];
  std::snprintf(line, sizeof line, "%3d. %-*s %4d", field, 14, def.display_name().c_str(), def.length);
  return line;
}

void show_column(int field, int width) {
  char line[64];
  std::snprintf(line, sizeof line, "%s <%d> ", field_line(field).c_str(), width);
  clear_message_line();
  use_name_attribute();
  put_text(line);
  use_normal_attribute();
}

// The column loop of a line report (after the spacing question). 0 when
// abandoned, 1 when the list is complete and the device chosen.
int line_report_columns(int shown_until, int& device) {
  // Each pass asks for one column and stores it only after its last question that can refuse it,
  // so a `continue` before that point has no count, mark or line length to undo. Four things move
  // together when a column is added or removed: count, computed, sum_count and line_length.
  ReportForm& form = report_form();
  ReportState& state = report_state();
  ColumnTable& table = column_table();
  const int fields = count_fields();
  int last_shown = shown_until;
  // Esc at the sum question of a field turns this off, and later fields in this list are then
  // taken without being asked about sums. Computed columns still ask.
  bool offer_sums = true;
  // Number of computed columns so far, and so the index of the next free formula slot. Only the
  // last column can be removed, so the slots stay in the order of the computed columns in the
  // table.
  int computed = 0;
  int count = 0;
  while (count < COLUMN_SLOTS) {
    char status[48];
    std::snprintf(status, sizeof status, "-size=calc. '<'=del.  Ln:%d", form.line_length);
    show_message(status);
    prompt("Enter field & <Ret>, <Ret>=done: ");
    char answer[FIELD_NAME_MAX + 1] = {};
    input_text(answer, FIELD_NAME_MAX, true);
    if (prompt_state().input_cancelled) return 0;
    if (answer[0] == 0) {
      device = choose_output_device();
      // Esc at the device question returns to the column list with everything kept. Once the table
      // is full there is no list to return to, and the same Esc at the end of this function
      // abandons the report.
      if (device == DEVICE_ESCAPED) continue;
      return 1;
    }
    // An answer that starts with Tab turns to the next page of field names; last_shown follows it,
    // because the test for a field on the visible page depends on it.
    if (answer[0] == '\t') {
      last_shown = list_field_names(last_shown + 1);
      continue;
    }
    if (answer[0] == '<' && answer[1] == 0) {
      if (count == 0) continue;
      const size_t k = static_cast<size_t>(--count);
      const int removed = table.column_field[k];
      if (removed > 0 && removed < COMPUTED_COLUMN) set_field_mark(removed, false);
      // Takes off exactly what adding the column put on: a width of 10 with a spacing of 2
      // shortens the line by 12.
      form.line_length -= table.column_width[k] + form.column_spacing;
      if (removed == COMPUTED_COLUMN || removed == SUMMED_COMPUTED_COLUMN) --computed;
      // The two kinds of column show a sum in different ways. An ordinary field is summed when
      // column_formula is not 0. A computed column has its decimals there in any case, so its sum
      // is told by SUMMED_COMPUTED_COLUMN alone.
      if (removed == SUMMED_COMPUTED_COLUMN || (removed < COMPUTED_COLUMN && table.column_formula[k] != 0))
        --state.sum_count;
      table.column_field[k] = 0;
      table.column_width[k] = 0;
      table.column_formula[k] = 0;
      message_wait("Field removed from list", false);
      continue;
    }
    int n = field_number_from_text(answer);
    // A negative number asks for a computed column of that width: -12 gives 12, and anything
    // beyond -99 is held at 99. When all computed columns are taken, the same answer falls through
    // to "Bad field", because n is below 1.
    if (n < 0 && answer[0] == '-' && computed < MAX_COMPUTED_COLUMNS) {
      const int width = std::min(-n, 99);
      char text[40];
      std::snprintf(text, sizeof text, "Computed fld label (wid=%d).", width);
      show_message(text);
      prompt("Label: ");
      char label[FORMULA_LABEL_MAX + 1] = {};
      input_text(label, FORMULA_LABEL_MAX, true);
      if (prompt_state().input_cancelled) continue;
      show_message("Operations: * / + - Fld n:[n]");
      prompt("Formula: ");
      char formula[FORMULA_MAX + 1] = {};
      input_text(formula, FORMULA_MAX, true);
      if (prompt_state().input_cancelled) continue;
      const int decimals = ask_decimals("Decimal places (0-6): <2>");
      if (decimals < 0) continue;
      int kind = COMPUTED_COLUMN;
      if (state.sum_count < MAX_SUMS) {
        prompt("Sum this field (Y/N)? <N>");
        const int sum = ask_yes_no();
        if (sum == KEY_ESC_CODE) continue;
        if (sum == 'Y') kind = SUMMED_COMPUTED_COLUMN;
      }
      // From here on nothing can be cancelled, so the sum, the formula slot and the column are
      // taken together.
      if (kind == SUMMED_COMPUTED_COLUMN) ++state.sum_count;
      set_slot_text(form.formula_labels[static_cast<size_t>(computed)].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX, label);
      set_slot_text(form.formulas[static_cast<size_t>(computed)].data(), FORMULA_BYTES, FORMULA_MAX, formula);
      ++computed;
      const size_t k = static_cast<size_t>(count++);
      table.column_field[k] = static_cast<int16_t>(kind);
      table.column_width[k] = static_cast<int16_t>(width);
      // Stored one higher than the number of decimals, so that 0 stays free to mean no sum on an
      // ordinary field: two decimals are kept as 3.
      table.column_formula[k] = static_cast<int16_t>(decimals + 1);
      form.line_length += width + form.column_spacing;
      continue;
    }
    // Field numbers run from 1 to fields - 1. The range is tested before field_def is asked, and a
    // hidden field gets its own message ahead of the general one.
    if (n >= 1 && n < fields && field_def(n).hidden()) {
      message_wait("Non-accessable field", true);
      continue;
    }
    if (n < 1 || n >= fields) {
      message_wait("Bad field", true);
      continue;
    }
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || table.column_field[static_cast<size_t>(i)] == n;
    if (listed && confirm_field_again(n) == 0) continue;
    const FieldDef def = field_def(n);
    // Such a field has no length to offer as a default width, so the user is sent to the computed
    // column, where the width is typed.
    if (def.calculated() && def.length == 0) {
      message_wait("Use '-size' to set up this field", true);
      continue;
    }
    char question[48];
    std::snprintf(question, sizeof question, "Column width <%d>:", def.length);
    int width = def.length;
    if (!ask_number(question, 2, width)) continue;
    // Return keeps the field's own length, which may be larger than two digits can express: a
    // field of 120 becomes a column of 99. A typed 0 becomes 1.
    width = std::clamp(width, 1, 99);
    if (form.column_names_present) {
      const std::string name = def.display_name();
      std::snprintf(question, sizeof question, "Column name <%s>:", name.c_str());
      prompt(question);
      char typed[COLUMN_NAME_MAX + 1] = {};
      input_text(typed, COLUMN_NAME_MAX, true);
      if (prompt_state().input_cancelled) continue;
      // The name goes into the slot of the column about to be added. If a later question refuses
      // the column, count has not moved, and the next field taken for this place writes its name
      // over this one.
      const size_t at = static_cast<size_t>(count) * COLUMN_NAME_BYTES;
      if (form_buffer().size() >= at + COLUMN_NAME_BYTES)
        set_slot_text(reinterpret_cast<char*>(form_buffer().data() + at), COLUMN_NAME_BYTES, COLUMN_NAME_MAX,
                      typed[0] != 0 ? std::string(typed) : name);
    }
    const int new_length = form.line_length + width;
    // Asked only for the column that carries the line across 39. From 30, a width of 15 gives 45
    // and asks; from 45 onwards wider lines pass without a question.
    if (form.line_length < 39 && new_length > 39) {
      std::snprintf(question, sizeof question, "Will make length %d. OK (Y/N)<Y>", new_length);
      show_message(question);
      const int ok = ask_yes_no();
      if (ok == 'N' || ok == KEY_ESC_CODE) continue;
    }
    // Tells whether the field stands in the list now on the screen. With last_shown at 20, 10 *
    // (20 / 11) is 10, so fields 11 to 20 count as visible, and field 13 is highlighted on row 4 +
    // 12 % 10 = 6. A visible field needs no confirmation, while one off the page is shown on the
    // message line and has to be confirmed.
    const bool on_page = n > 10 * (last_shown / 11) && n <= last_shown;
    if (on_page) {
      use_name_attribute();
      put_text_at(4 + (n - 1) % 10, 0, field_line(n).c_str());
      use_normal_attribute();
    } else {
      show_column(n, width);
      prompt("OK (Y/N)<Y>");
      const int ok = ask_yes_no();
      if (ok == 'N' || ok == KEY_ESC_CODE) continue;
    }
    const size_t k = static_cast<size_t>(count++);
    table.column_field[k] = static_cast<int16_t>(n);
    table.column_width[k] = static_cast<int16_t>(width);
    // Means not summed; the sum question below replaces it with the decimals plus one.
    table.column_formula[k] = 0;
    set_field_mark(n, true);
    if ((def.type == 'N' || def.type == 'C') && offer_sums && state.sum_count < MAX_SUMS) {
      prompt("Sum this field (Y/N, <Esc>)? <N>");
      const int sum = ask_yes_no();
      if (sum == KEY_ESC_CODE) {
        offer_sums = false;
      } else if (sum == 'Y') {
        // Averages and sub-totals hold for the whole report, not for one column. Each question
        // comes back with the next summed field until it has been answered Y.
        if (!state.avg_std) {
          prompt("Avg/std for summed fields (Y/N)?<N>");
          state.avg_std = ask_yes_no() == 'Y';
        }
        const int decimals = ask_decimals("Decimal places (0-6):<2>");
        // The column is already in the table, so Esc at the decimals does not drop it but counts
        // as 2, which is stored as 3.
        table.column_formula[k] = static_cast<int16_t>((decimals < 0 ? 2 : decimals) + 1);
        if (!form.subtotals_on) {
          prompt("Print sub-totals (Y/N):<N>");
          form.subtotals_on = ask_yes_no() == 'Y';
        }
        ++state.sum_count;
      }
    }
    form.line_length += width + form.column_spacing;
  }
  device = choose_output_device();
  return device == DEVICE_ESCAPED ? 0 : 1;
}

uint8_t* design_row(int line) { return form_buffer().data() + static_cast<size_t>(line) * DESIGN_LINE_BYTES; }

void redraw_design_prompts(bool new_design) {
  prompt(new_design ? (report_form().report_is_form ? "Design form report:" : "Design line report:") : "Edit report:");
  show_message("F5:Fill F7:Nm F8:?nm F9:Edit F10:Done");
}

// A form file may carry the text-file flag: the report then asks for a
// text file and holds it open for reading while it runs (nothing reads from
// it yet). A name without a drive is looked for in the data directory, as
// every other file the program opens. An empty answer or Escape, or a file
// that cannot be opened (shown until a key), clears the flag and the report
// goes on without it.
constexpr int TEXT_FILE_NAME_MAX = 58;

FileHandle open_report_text_file(ReportForm& form) {
  if (form.text_file_flag != 1) return NO_FILE;
  clear_prompt_line();
  put_text("Text file name: ");
  char typed[TEXT_FILE_NAME_MAX + 1] = {};
  const int length = input_text(typed, TEXT_FILE_NAME_MAX, true);
  clear_prompt_line();
  if (length <= 0) {
    form.text_file_flag = 0;
    return NO_FILE;
  }
  std::string name(typed, strnlen(typed, sizeof typed));
  if (name.size() < 2 || name[1] != ':') name = program().data_drive + name;
  const FileHandle file = host().open(name, OpenMode::read);
  if (file == NO_FILE) {
    char text[TEXT_FILE_NAME_MAX + 16];
    std::snprintf(text, sizeof text, "Can't open %s", typed);
    // Shown until a key: the search screen would draw over it at once.
    message_wait(text, true);
    form.text_file_flag = 0;
  }
  return file;
}

}  // namespace

void draw_design_window(int first) {
  int row = WORK_TOP_ROW;
  bool ended = false;
  for (int line = std::max(0, first); line < DESIGN_SAVED_LINES && row <= 13 && !ended; ++line, ++row) {
    set_cursor(row, 0);
    const std::string text = design_line(form_buffer(), line);
    std::string shown;
    for (char c : text) {
      shown += c;
      // The backslash is still shown, but it ends the design on the screen: the rest of its line
      // and the lines after it are left out, and the loop further down blanks their rows.
      if (c == '\\') {
        ended = true;
        break;
      }
    }
    // A line longer than the window is cut here, so that it cannot run on into the next row.
    if (shown.size() > WINDOW_COLS) shown.resize(WINDOW_COLS);
    put_text(shown.c_str());
    clear_to_eol();
  }
  for (; row <= 13; ++row) {
    set_cursor(row, 0);
    clear_to_eol();
  }
}

bool edit_form_design(bool new_design) {
  // The design is edited in place in the shared buffer, so without a usable one there is nothing
  // to edit. Leaving with Esc does not bring back the earlier text. True comes only from F10,
  // which also turns the lines into their stored form.
  if (!have_form_buffer()) return false;
  ReportForm& form = report_form();
  ZeroedBytes& buffer = form_buffer();
  form_state().form_page = 0;
  draw_screen_header();
  if (new_design) {
    std::fill(buffer.begin(), buffer.begin() + static_cast<long>(DESIGN_BYTES), ' ');
    std::memcpy(buffer.data(), NEW_PAGE_SETUP, std::strlen(NEW_PAGE_SETUP));
    form.page_length = 66;
    form.left_offset = 0;
    form.line_width = 38;
    form.column_step = 0;
    form.columns_across = 0;
  } else {
    // Stored lines hold zeros and line ends where the editor needs blanks, since a character may
    // be typed at any column. F10 puts the line ends back.
    for (size_t i = 0; i < DESIGN_BYTES; ++i)
      if (buffer[i] == 0 || buffer[i] == '\n') buffer[i] = ' ';
    apply_page_params(design_line(buffer, 0), form, true);
  }
  for (int line = 0; line < DESIGN_LINES; ++line) {
    design_row(line)[80] = 0;
    design_row(line)[81] = 0;
  }
  draw_design_window(0);
  redraw_design_prompts(new_design);
  // Guards F10: a new design in which nothing visible was entered counts as abandoned, while a
  // loaded one may be accepted unchanged.
  bool typed = !new_design;
  int top = 0;
  int row = WORK_TOP_ROW;
  int column = 0;
  bool del_asked = false;
  for (;;) {
    // Both limits are applied again before every key, so a case below may step past the end, as
    // KEY_RIGHT does, and leave the correction to the clamp.
    const int last_column = std::clamp(form.line_width, 0, WINDOW_COLS - 1);
    column = std::clamp(column, 0, last_column);
    const int line = top + row - WORK_TOP_ROW;
    char where[24];
    std::snprintf(where, sizeof where, "R:%-2d C:%-2d", line, column);
    put_text_at(PROMPT_ROW, 28, where);
    set_cursor(row, column);
    const int key = get_key();
    const bool extended = console().extended_key;
    // One confirmation covers a run of Del keys. The first Del asks, a second one deletes, and
    // further ones delete at once until some other key is pressed.
    if (!(extended && key == KEY_DEL)) del_asked = false;
    // Shared by Return and the down key: the cursor moves within the window first, and only from
    // row 13 does the text scroll. At DESIGN_TOP_MAX the cursor stays where it is.
    auto scroll_down = [&]() {
      if (row < 13) {
        ++row;
      } else if (top < DESIGN_TOP_MAX) {
        ++top;
        draw_design_window(top);
      }
    };
    if (!extended && key >= 32 && key < 127) {
      design_row(line)[column] = static_cast<uint8_t>(key);
      put_char(key);
      // Blanks do not count as typing, so a new design of nothing but blanks is still treated as
      // empty by F10.
      if (key > ' ') typed = true;
      if (column < last_column) ++column;
      continue;
    }
    if (!extended) {
      if (key == 8) {
        // The character is blanked and the rest of the line stays in place. At column 0 the cursor
        // cannot move, and the character under it is the one blanked.
        if (column > 0) --column;
        design_row(line)[column] = ' ';
        draw_design_window(top);
      } else if (key == 13) {
        column = 0;
        scroll_down();
      } else if (key == KEY_ESC_CODE) {
        if (confirm_escape()) return false;
        redraw_design_prompts(new_design);
      }
      continue;
    }
    switch (key) {
      case KEY_UP:
        if (row > WORK_TOP_ROW) {
          --row;
        } else if (top > 0) {
          --top;
          draw_design_window(top);
        }
        break;
      case KEY_DOWN: scroll_down(); break;
      case KEY_LEFT: if (column > 0) --column; break;
      case KEY_RIGHT: ++column; break;
      case KEY_HOME: column = 0; break;
      case KEY_END: column = last_column; break;
      case KEY_INS:
        // Copied from the bottom up, so that each line is moved before it is overwritten. The last
        // line of the design is lost.
        for (int l = DESIGN_LINES - 1; l > line; --l) std::memcpy(design_row(l), design_row(l - 1), DESIGN_COLUMNS);
        std::memset(design_row(line), ' ', DESIGN_COLUMNS);
        draw_design_window(top);
        break;
      case KEY_DEL:
        if (!del_asked) {
          prompt("<Del>: delete line  <F9>: char edit.");
          const int next = get_key();
          const bool next_extended = console().extended_key;
          redraw_design_prompts(new_design);
          // Any key other than a second Del cancels, and that key is used up rather than acted on.
          if (!next_extended || next != KEY_DEL) break;
          del_asked = true;
        }
        // Copied from the top down, the opposite order to an insert and for the same reason; a
        // blank line comes in at the end.
        for (int l = line; l < DESIGN_LINES - 1; ++l) std::memcpy(design_row(l), design_row(l + 1), DESIGN_COLUMNS);
        std::memset(design_row(DESIGN_LINES - 1), ' ', DESIGN_COLUMNS);
        draw_design_window(top);
        break;
      case KEY_F1:
        // Only a look at the field names: the picker's choice is not used.
        choose_field();
        redraw_design_prompts(new_design);
        break;
      case KEY_F4:
        // The branch for typed characters takes only 32 to 126, so this control byte needs a key
        // of its own.
        design_row(line)[column] = 12;
        if (column < last_column) ++column;
        typed = true;
        draw_design_window(top);
        break;
      case KEY_F5: {
        prompt("Enter char for line fill:");
        set_cursor(PROMPT_ROW, 25);
        const int fill = get_key();
        if (!console().extended_key && fill >= 32 && fill < 127) {
          // To the line width, also past the columns the window shows.
          const int fill_last = std::clamp(form.line_width, 0, DESIGN_COLUMNS - 1);
          for (int c = 0; c <= fill_last; ++c) design_row(line)[c] = static_cast<uint8_t>(fill);
          typed = typed || fill > ' ';
        }
        draw_design_window(top);
        redraw_design_prompts(new_design);
        break;
      }
      case KEY_F6:
        if (apply_page_params(design_line(buffer, 0), form, true)) {
          show_message(("Params: " + page_params_text(form)).c_str());
          wait_message_key();
          redraw_design_prompts(new_design);
        }
        break;
      case KEY_F7: {
        prompt("Field name:");
        char name[FIELD_NAME_MAX + 1] = {};
        input_text(name, FIELD_NAME_MAX, true);
        // A cancelled answer becomes 0, which no field has, and so ends in the same message as an
        // unknown name.
        const int n = prompt_state().input_cancelled ? 0 : field_number_from_text(name);
        if (n > 0 && n < 999) {
          const std::string digits = std::to_string(n);
          for (char d : digits)
            if (column <= last_column) design_row(line)[column++] = static_cast<uint8_t>(d);
          typed = true;
          draw_design_window(top);
        } else {
          message_wait("Can't find name", false);
        }
        redraw_design_prompts(new_design);
        break;
      }
      case KEY_F8: {
        int n = 0;
        // Reads to the right from the cursor, so the cursor has to stand on the first digit: on
        // the '2' of "12" it finds field 2. Stopping at 10000 keeps a long row of digits from
        // overflowing n.
        for (int c = column; c < DESIGN_COLUMNS && std::isdigit(design_row(line)[c]) != 0 && n < 10000; ++c)
          n = n * 10 + (design_row(line)[c] - '0');
        if (n >= 1 && n < count_fields()) {
          prompt(("Field name: " + field_def(n).display_name()).c_str());
        }
        break;
      }
      case KEY_F9: {
        char text[DESIGN_COLUMNS + 2] = {};
        std::memcpy(text, design_row(line), DESIGN_COLUMNS);
        const int length = std::clamp(form.line_width + 1, 1, DESIGN_COLUMNS);
        // Only the part within the line width is edited: a width of 38 gives 39 cells. The text is
        // a copy, and afterwards just those cells are blanked and refilled, so whatever stands
        // further right in the design line is kept.
        text[length] = 0;
        edit_line(row, text, length);
        const size_t n = strnlen(text, static_cast<size_t>(length));
        std::memset(design_row(line), ' ', static_cast<size_t>(length));
        std::memcpy(design_row(line), text, n);
        typed = true;
        draw_design_window(top);
        redraw_design_prompts(new_design);
        break;
      }
      case KEY_F10: {
        if (new_design && !typed) return false;
        for (int l = 0; l < DESIGN_LINES; ++l) {
          uint8_t* p = design_row(l);
          // Trailing blanks and zeros become 0 and a line end follows the last character: "AB"
          // gets it in column 2, and an empty line in column 0.
          int last = DESIGN_COLUMNS - 1;
          while (last >= 0 && (p[last] == ' ' || p[last] == 0)) p[last--] = 0;
          p[last + 1] = '\n';
        }
        return true;
      }
      default:
        break;
    }
  }
}

bool save_line_report_form(const char* extension, int column_count) {
  std::string path;
  if (!choose_save_path(extension, path)) return false;
  LineFormFile file;
  const ReportState& state = report_state();
  file.output_device = state.output_device;
  file.sum_count = state.sum_count;
  file.avg_std = state.avg_std;
  file.breaks = break_chars();
  file.columns = column_table();
  file.owner = active_file().base_name;
  if (report_form().column_names_present && column_count > 0) {
    file.name_count = column_count;
    for (int i = 0; i <= column_count; ++i) {
      const size_t at = static_cast<size_t>(i) * COLUMN_NAME_BYTES;
      // A slot that the buffer does not reach is saved as an empty name, so that the names after
      // it keep their positions.
      file.column_names.push_back(form_buffer().size() >= at + COLUMN_NAME_BYTES
                                      ? slot_text(reinterpret_cast<const char*>(form_buffer().data() + at),
                                                  COLUMN_NAME_BYTES, COLUMN_NAME_MAX)
                                      : std::string());
    }
  }
  const std::string bytes = encode_line_form(report_form(), file);
  if (!write_whole_file(path, bytes.data(), bytes.size()))
    return show_error(PLACE_FORM_CREATE, "Can't create form file.");
  return true;
}

bool save_form_report_form(const char* extension) {
  std::string path;
  if (!choose_save_path(extension, path)) return false;
  std::string bytes = encode_form_design(form_buffer(), report_form(), report_state().output_device);
  char owner[16];
  // The owner follows the encoded design as eight characters, cut or padded on the left: "SALES"
  // is written with three blanks in front.
  std::snprintf(owner, sizeof owner, "%8s", active_file().base_name.substr(0, 8).c_str());
  bytes += owner;
  if (!write_whole_file(path, bytes.data(), bytes.size()))
    return show_error(PLACE_FORM_CREATE, "47.1 Can't create form file.");
  return true;
}

bool load_line_report_form(const char* extension) {
  std::string path;
  if (!choose_load_path(extension, path)) return false;
  std::string bytes;
  if (!read_whole_file(path, bytes)) return show_error(PLACE_FORM_OPEN, "Can't open form file.");
  ReportForm& form = report_form();
  LineFormFile file;
  char found = ' ';
  const bool read = decode_line_form(bytes, form, file, found);
  ReportState& state = report_state();
  // A form can decode well and still name fields that the active file does not have. That is
  // reported through the same '?' as a read error, before the columns or the report state are
  // replaced; `form` itself was already handed to the decoder.
  if (read && !line_columns_usable(file.columns, count_fields())) found = '?';
  if (!read || found == '?') {
    char text[40];
    std::snprintf(text, sizeof text, "Report file read error <%c>", found);
    return message_wait(text, true);
  }
  state.output_device = file.output_device;
  state.sum_count = file.sum_count;
  state.avg_std = file.avg_std;
  break_chars().field_break = file.breaks.field_break;
  break_chars().delimiter = file.breaks.delimiter;
  break_chars().record_break = file.breaks.record_break;
  column_table() = file.columns;
  form.column_names_present = false;
  // Names are taken over only when the file has some and there is a buffer to hold them; otherwise
  // the flag stays false and the report runs without them.
  if (file.name_count > 0 && have_form_buffer()) {
    for (size_t i = 0; i < file.column_names.size(); ++i)
      set_slot_text(reinterpret_cast<char*>(form_buffer().data() + i * COLUMN_NAME_BYTES), COLUMN_NAME_BYTES,
                    COLUMN_NAME_MAX, file.column_names[i]);
    form.column_names_present = true;
  }
  if (!owner_accepted(file.owner)) return false;
  transfer_state().output_mode = OUTPUT_TO_EXPORT;
  return true;
}

bool load_form_report_form(const char* extension) {
  std::string path;
  if (!choose_load_path(extension, path)) return false;
  std::string bytes;
  if (!read_whole_file(path, bytes)) return show_error(PLACE_FORM_OPEN, "Can't open form file.");
  if (!have_form_buffer()) return false;
  FormFileValues values;
  unsigned char found = 0;
  if (!decode_form_design(bytes, form_buffer(), report_form(), values, found)) {
    char text[48];
    // The byte is given in hex and, when it is printable, as a character too: 0x41 shows as
    // [41]<A>, and a control byte leaves a blank between the angle brackets.
    std::snprintf(text, sizeof text, "Report file read error [%x]<%c>", found, found >= 32 && found < 127 ? found : ' ');
    return message_wait(text, true);
  }
  report_state().output_device = values.output_device;
  if (!owner_accepted(values.owner)) return false;
  transfer_state().output_mode = OUTPUT_TO_EXPORT;
  return true;
}

void run_designed_report() {
  ReportForm& form = report_form();
  ReportState& state = report_state();
  set_output_channel(state.output_device);
  // On the screen a line report shows what fits and drops the rest of each
  // line; wrapped, a wide line would run into the row of the next record.
  output_state().clip_screen_lines = !form.report_is_form;
  const FileHandle text_file = open_report_text_file(form);
  // Marks the design as held. run_report compares the first letter, 'F' or 'L', to decide whether
  // the next report of that kind can use it again.
  std::snprintf(state.design_kind, sizeof state.design_kind, "%s", form.report_is_form ? "Form" : "Line");
  ReportRun& run = report_run();
  // report_run() outlives the report, so the groups, totals and counts of the last run have to be
  // cleared before the first record arrives.
  run.last_key_text.clear();
  run.key_field = index_active() ? index_header().index_field : 0;
  run.printed_any = false;
  run.records_printed = 0;
  run.page_pending = false;
  run.group_count = 0;
  run.sub_totals = {};
  run.columns.clear();  // found again from this run's columns at its first record
  const bool device = state.output_device == DEVICE_PRINTER || state.output_device == DEVICE_AUX;
  transfer_state().output_mode = device ? OUTPUT_TO_EXPORT_DEVICE : OUTPUT_TO_EXPORT;
  if (device) {
    // The result is not needed here: setup_used carries it to the end of the run, where it decides
    // about the reset sequence.
    use_printer_setup(state.output_device);
    // A device that did not take the setup sequence has said so; the search
    // screen would only lead to a report that prints nothing.
    if (output_failed()) {
      // This return comes before the record writer and the outlets are installed, so the text file
      // is the only thing it has to give back.
      if (text_file != NO_FILE) host().close(text_file);
      return;
    }
  }
  transfer_session().mode = TRANSFER_NONE;
  set_report_record_writer(print_report_record);

  SelectionState& selection_now = selection();
  selection_now.output_mode = transfer_state().output_mode;
  selection_outlets().print_statistics = print_report_end;
  bool use_table = false;
  if (selection_now.table_mode) {
    prompt("Use records in table (Y/N)? <N>");
    use_table = ask_yes_no() == 'Y';
  }
  if (use_table) {
    print_table_records();
  } else {
    // As an export does: table mode off for the run, every found record
    // handed on with its running number.
    const bool table_mode = selection_now.table_mode;
    selection_now.table_mode = false;
    int running = 0;
    // The lambda holds a reference to `running`, a local of this block, so the outlet must be
    // emptied before the block ends. Table mode is put back at the same point.
    selection_outlets().export_record = [&running](unsigned number, const uint8_t* record) {
      report_run().through_index = record_view_state().index_search_running;
      return export_record(static_cast<int>(number), record, ++running);
    };
    enter_search_criteria();
    selection_outlets().export_record = nullptr;
    selection_now.table_mode = table_mode;
  }
  selection_outlets().print_statistics = nullptr;
  selection_now.output_mode = 0;
  // The order matters from here. The last page is finished while the output is still open, then a
  // disk file is closed, and only then does the printer get its reset codes, so that they follow
  // all of the report.
  finish_report_pages();
  output_state().clip_screen_lines = false;
  if (output_state().disk_output) close_disk_output();
  if (output_state().setup_used && device) send_reset_sequence();
  set_report_record_writer(nullptr);
  if (text_file != NO_FILE) host().close(text_file);
}

void print_table_records() {
  form_state().form_page = 0;
  draw_screen_header();
  int printed = 0;
  for (int i = 0; i < table_list_count(); ++i) {
    const unsigned number = table_list_at(i);
    // The list ends at the first 0 entry, at a record that cannot be read, or when export_record
    // refuses to go on. `printed` counts from 1 and includes a record that was refused.
    if (number == 0) break;
    const uint8_t* record = read_record(number);
    if (record == nullptr) break;
    ++printed;
    if (!export_record(static_cast<int>(number), record, printed)) break;
  }
  // The end of the list as the end of a search, but without the table view
  // coming back after the report; table mode stays on.
  selection().table_mode = false;
  finish_search(printed);
  selection().table_mode = true;
}

int run_report() {
  ReportForm& form = report_form();
  ReportState& state = report_state();
  const bool is_form = form.report_is_form;
  const char* kind = is_form ? "Form" : "Line";
  const char* extension = is_form ? ".frp" : ".lrp";
  prompt_state().screen_title = is_form ? "  FORM REPORT  " : "  LINE REPORT  ";
  // A design of the same kind that has already run is used again: only the output device is chosen
  // anew, and the design and save questions are skipped. A design of the other kind does not
  // match, since both share one buffer.
  bool reused = state.design_kind[0] == kind[0];
  form_state().form_page = 0;
  if (reused) {
    state.output_device = choose_output_device();
    if (state.output_device == DEVICE_ESCAPED) return 1;
  } else {
    // Cleared before anything else is reset, so that a design abandoned at one of the questions
    // below is not taken for a finished one next time. run_designed_report sets it again.
    state.design_kind[0] = 0;
    form.line_width = 38;
    form.lines_per_page = 66;
    reset_output();
    form.subtotals_on = false;
    form.text_file_flag = 0;
    state.sum_count = 0;
    form.line_length = 0;
    form.columns_across = 0;
    draw_screen_header();
    output_state().printer_setup = PrinterSetup{};
    column_table() = ColumnTable{};
    prompt("Use report form file (Y/N)?<N>");
    const int use_file = ask_yes_no();
    if (use_file == KEY_ESC_CODE) return 0;
    bool loaded = false;
    // A load that fails or is refused does not end the dialogue: `loaded` stays false and the user
    // goes on to design a new report.
    if (use_file == 'Y') loaded = is_form ? load_form_report_form(extension) : load_line_report_form(extension);
    if (loaded) {
      prompt(is_form ? "Modify form/output params (Y/N)<N>" : "Change output params (Y/N)<N>");
      if (ask_yes_no() != 'Y') {
        // Run with what the file holds, its output device included.
        if (state.output_device == DEVICE_DISK) {
          state.output_device = choose_output_device();
          if (state.output_device == DEVICE_ESCAPED) return 1;
        }
        run_designed_report();
        return 1;
      }
      if (is_form && !edit_form_design(false)) return 0;
      state.output_device = choose_output_device();
      if (state.output_device == DEVICE_ESCAPED) return 1;
      reused = true;  // a loaded form is not offered for saving again
    } else if (is_form) {
      if (!edit_form_design(true)) return 0;
      state.output_device = choose_output_device();
      if (state.output_device == DEVICE_ESCAPED) return 0;
    } else {
      // The buffer may still hold the lines of a form design, which would otherwise be read as
      // column names.
      if (have_form_buffer()) std::fill(form_buffer().begin(), form_buffer().end(), 0);
      form.column_names_present = have_form_buffer();
      clear_field_marks();
      draw_screen_header();
      const int shown_until = list_field_names(1);
      show_message("Enter report parameters");
      char question[40];
      std::snprintf(question, sizeof question, "Space between columns <%d>:", form.column_spacing);
      if (!ask_number(question, 2, form.column_spacing)) return 0;
      int device = DEVICE_SCREEN;
      if (line_report_columns(shown_until, device) == 0) return 0;
      state.output_device = device;
      // Return at the first field question, or removing every column again, ends the list with
      // nothing in it to print.
      if (column_count_now() == 0) return 0;
      if (device == DEVICE_SCREEN && form.line_length >= 80) {
        prompt("Line truncated on CRT. OK (Y/N)<N>");
        beep();
        const int ok = ask_yes_no();
        if (ok == KEY_ESC_CODE) return 0;
        // The default is N here, so every answer but Y gives up the report.
        if (ok != 'Y') return 1;
      }
      // On the screen the record number is offered only when there is room for it beside the line:
      // with a wrap column of 80, the line must be shorter than 73.
      if (device != DEVICE_SCREEN || form.line_length < console().wrap_column - 7) {
        prompt("Show record number (Y/N)<Y>");
        const int show = ask_yes_no();
        if (show == KEY_ESC_CODE) return 0;
        form.show_record_number = show != 'N';
      }
    }
  }
  const int device = state.output_device;
  const bool printer = device == DEVICE_PRINTER || device == DEVICE_AUX;
  if (!is_form && device != DEVICE_SCREEN) {
    for (int i = 0; i < 3; ++i) {
      clear_prompt_line();
      char label[16];
      std::snprintf(label, sizeof label, "<-- Header %d", i + 1);
      put_text_at(PROMPT_ROW, HEADER_LABEL_COLUMN, label);
      char text[HEADER_LINE_BYTES] = {};
      std::memcpy(text, form.header_lines[static_cast<size_t>(i)].data(), HEADER_LINE_MAX);
      edit_line(PROMPT_ROW, text, static_cast<int>(HEADER_LINE_MAX), HEADER_EDIT_WIDTH);
      set_slot_text(form.header_lines[static_cast<size_t>(i)].data(), HEADER_LINE_BYTES, HEADER_LINE_MAX,
                    std::string(text, strnlen(text, HEADER_LINE_MAX)));
      // An emptied header ends the set and clears those after it, so used headers have no gap
      // between them: emptying the second also removes the third.
      if (text[0] == 0) {
        for (int k = i + 1; k < 3; ++k) form.header_lines[static_cast<size_t>(k)].fill(0);
        break;
      }
    }
    if (printer) {
      for (;;) {
        show_message("Use 64 for a laser printer");
        // Set again on every pass, so Return gives 66 even after a number below 12 has been turned
        // down.
        int lines = 66;
        if (!ask_number("Lines/page (min=12)<66>:", 3, lines)) return 0;
        if (lines >= 12) {
          form.lines_per_page = lines;
          break;
        }
        beep();
      }
    }
  }
  if (printer) {
    prompt("Stop for page change (Y/N)? <N>");
    const int stop = ask_yes_no();
    if (stop == KEY_ESC_CODE) return 0;
    form.stop_for_page_change = stop == 'Y';
  }
  // Saving is a side step: whether it is cancelled or fails, the report still runs afterwards with
  // the design in memory.
  if (device != DEVICE_DISK && !reused) {
    prompt("Save report form (Y/N)?<N>");
    if (ask_yes_no() == 'Y') {
      if (is_form)
        save_form_report_form(extension);
      else
        save_line_report_form(extension, column_count_now());
    }
  }
  run_designed_report();
  return 1;
}

}  // namespace ldg

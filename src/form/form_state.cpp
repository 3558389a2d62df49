/*
 * Holds the one FormState that the form code shares and answers questions about marks and screen
 * positions from it and the field table. Drawing the header clears the two drawn flags, so the
 * next draw_form_page puts names and overlay back on the emptied screen.
 */
#include "form/form_state.h"

#include <cstddef>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "store/active_file.h"

namespace ldg {

FormState& form_state() {
  static FormState state;
  return state;
}

bool field_marked(int field) {
  const auto& marks = form_state().field_marks;
  return field >= 0 && static_cast<size_t>(field) < marks.size() && marks[static_cast<size_t>(field)] != 0;
}

void set_field_mark(int field, bool marked) {
  // An index equal to max fields is accepted, as the table has max fields + 1 entries.
  if (field < 0 || field > settings().max_fields) return;
  auto& marks = form_state().field_marks;
  const auto index = static_cast<size_t>(field);
  if (index >= marks.size()) {
    // An index past the end already reads as not marked, so clearing it needs no growth. Marking 7
    // with 3 flags held grows the list to 8, with 3 to 6 unmarked.
    if (!marked) return;
    marks.resize(index + 1, 0);
  }
  marks[index] = marked ? 1 : 0;
}

void clear_field_marks() { form_state().field_marks.clear(); }

bool field_screen_position(int field, bool data, int& row, int& column) {
  // Entry 0 is the status word, not a field: it has no place on the screen.
  if (field <= 0 || field >= field_table_entries()) return false;
  const FieldDef f = field_def(field);
  // On false, row and column keep the caller's values, so the result must be checked before they
  // are used.
  if (f.page == 0) return false;
  row = data ? f.data_row : f.name_row;
  column = data ? f.data_col : f.name_col;
  return true;
}

void goto_field_name(int field) {
  int row = 0;
  int column = 0;
  if (field_screen_position(field, false, row, column)) set_cursor(row, column);
}

void goto_field_data(int field) {
  int row = 0;
  int column = 0;
  if (field_screen_position(field, true, row, column)) set_cursor(row, column + 1);
}

void draw_screen_header() {
  FormState& form = form_state();
  form.names_drawn = false;
  form.overlay_drawn = false;
  ScreenHeader header;
  header.file_name = active_file().base_name;
  header.index_not_current = index_state().not_current;
  header.show_page_field = form.form_page != 0 && program().menu_state != MENU_QUIT;
  header.page = form.form_page;
  header.field = form.form_field;
  draw_screen_header(header);
}

}  // namespace ldg

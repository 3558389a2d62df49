#include "form/form_state.h"

#include <cstddef>

#include "core/settings.h"
#include "form/field_table.h"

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
  if (field < 0 || field > settings().max_fields) return;
  auto& marks = form_state().field_marks;
  const auto index = static_cast<size_t>(field);
  if (index >= marks.size()) {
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
  if (f.page == 0) return false;
  row = data ? f.data_row : f.name_row;
  column = data ? f.data_col : f.name_col;
  return true;
}

}  // namespace ldg

#include "form/form_state.h"

namespace ldg {

FormState& form_state() {
  static FormState state;
  return state;
}

// The field table owns the positions; until a form is loaded there are none.
bool field_screen_position(int field, bool data, int& row, int& column) {
  (void)field;
  (void)data;
  (void)row;
  (void)column;
  return false;
}

}  // namespace ldg

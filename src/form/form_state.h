// The page and field being shown or designed, and the marks of the form display.
#pragma once

namespace ldg {

struct FormState {
  int form_page = 0;
  int form_field = 0;
  bool names_drawn = false;    // field names of the page are on the screen
  bool overlay_drawn = false;  // the page's overlay is on the screen
};

FormState& form_state();

// Screen position of a field's name (data = false) or of its data start
// character (data = true). False when there is no such field.
bool field_screen_position(int field, bool data, int& row, int& column);

}  // namespace ldg

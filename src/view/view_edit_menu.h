// The View/Edit command and what View/Edit keeps from one command to the
// next.
#pragma once

namespace ldg {

struct ViewState {
  bool table_form_defined = false;  // a table form layout is held ("Clear *")
};

ViewState& view_state();

// True while a table form layout is held: the menu marks "Clear" with "*".
bool table_form_held();

// The View/Edit submenu, called with the sub-item character.
void run_view_edit_menu(int key);

}  // namespace ldg

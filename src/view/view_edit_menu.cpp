// The View/Edit command. Only "Un-delete" is here so far; "Screen form",
// "Table form", "Recalculate", "Clear" and "Del end spcs" arrive with the
// search, table form and record entry work.
#include "view/view_edit_menu.h"

#include "core/screen_marks.h"
#include "entry/recalculate.h"
#include "index/index_maintenance.h"
#include "store/deleted_chain.h"

namespace ldg {

ViewState& view_state() {
  static ViewState state;
  return state;
}

bool table_form_held() { return view_state().table_form_defined; }

void run_view_edit_menu(int key) {
  switch (key) {
    case '3':
      undelete_all();
      // The prompt line was used for the recovery's messages: the menu
      // must draw its status line again.
      screen_overwritten();
      break;
    case '4':
      recalculate_all();
      screen_overwritten();
      break;
    case '6':
      delete_trailing_spaces();
      screen_overwritten();
      break;
    default:
      break;
  }
}

}  // namespace ldg

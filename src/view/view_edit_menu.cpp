// The View/Edit command: "Screen form", "Table form", "Un-delete",
// "Recalculate", "Clear" (the table form) and "Del end spcs".
#include "view/view_edit_menu.h"

#include "console/prompts.h"
#include "core/screen_marks.h"
#include "entry/recalculate.h"
#include "entry/record_view.h"
#include "index/index_maintenance.h"
#include "store/deleted_chain.h"
#include "view/search.h"
#include "view/table_form.h"
#include "view/table_list.h"
#include "view/table_view.h"

namespace ldg {

namespace {

// The record form's shared state lives for the whole command.
void start_record_view_state() {
  RecordViewState& view = record_view_state();
  const int tab_step = view.tab_step;
  view = RecordViewState{};
  view.tab_step = tab_step;
}

// "Screen form": criteria and search again and again until Esc.
void view_with_screen_form() {
  // A fresh selection: records go to the record form, read from the file.
  SelectionState& s = selection();
  s = SelectionState{};
  s.table_mode = false;
  set_table_form_defined(false);
  start_record_view_state();
  while (enter_search_criteria() != 0) {
  }
}

}  // namespace

ViewState& view_state() {
  static ViewState state;
  return state;
}

bool table_form_held() { return view_state().table_form_defined; }

void run_view_edit_menu(int key) {
  prompt_state().screen_title = "   VIEW/EDIT   ";
  table_list_clear();
  switch (key) {
    case '1':
      view_with_screen_form();
      screen_overwritten();
      break;
    case '2':
      // A fresh selection: records go to the table, read from the file.
      selection() = SelectionState{};
      start_record_view_state();
      setup_table_view();
      screen_overwritten();
      break;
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
    case '5':
      selection().table_mode = false;
      set_table_form_defined(false);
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

// The "Table form" command: the columns, from a ".tbl" file or chosen one
// by one, then the search whose records fill the table.
#include <cstdio>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "entry/record_view.h"
#include "index/index_file.h"
#include "core/settings.h"
#include "view/search.h"
#include "view/table_list.h"
#include "view/table_view.h"

namespace ldg {

namespace {

constexpr int LISTED_FIELDS = 10;  // list_field_names shows this many at a time
constexpr int ALL_FIELDS_SHOWN = 28;

// The page of the field list that starts at `first`; returns it.
int list_page(int first) {
  const int fields = count_fields();
  if (first < 1 || first >= fields) first = 1;
  list_field_names(first);
  return first;
}

// Step 4: the columns typed one by one. False when the user pressed Esc.
bool choose_columns(TableForm& form) {
  clear_field_marks();
  draw_screen_header();
  const int fields = count_fields();
  const int user_fields = fields - 1;
  int page = list_page(1);
  int chosen = 0;
  while (chosen < TABLE_COLUMNS) {
    std::string line = "Field (<30)";
    if (chosen == 0) {
      line += ", <0> for ";
      if (user_fields <= ALL_FIELDS_SHOWN) {
        line += "all.";
      } else {
        char first[16];
        std::snprintf(first, sizeof first, "1st %d.", TABLE_COLUMNS);
        line += first;
      }
    } else {
      line += ".";
    }
    show_message(line.c_str());
    clear_prompt_line();
    put_text("Enter field ('<'=del):");
    char answer[14] = {};
    const int got = input_text(answer, 13, true);
    if (prompt_state().input_cancelled) return false;
    if (got == 0) break;
    const std::string text = answer;
    if (text == "<") {
      if (chosen > 0) {
        --chosen;
        set_field_mark(form.field[static_cast<size_t>(chosen)], false);
        form.field[static_cast<size_t>(chosen)] = 0;
        form.width[static_cast<size_t>(chosen)] = 0;
        list_page(page);
      }
      continue;
    }
    if (text == "\t") {
      page = list_page(page + LISTED_FIELDS);
      continue;
    }
    const int f = field_number_from_text(text);
    if (f == 0) {
      if (chosen != 0) {
        beep();
        continue;
      }
      for (int k = 1; k < fields && chosen < TABLE_COLUMNS; ++k) {
        form.field[static_cast<size_t>(chosen)] = k;
        form.width[static_cast<size_t>(chosen)] = DEFAULT_COLUMN_WIDTH;
        ++chosen;
      }
      break;
    }
    if (f < 1 || f >= fields) {
      show_message("Bad field");
      beep();
      wait_message_key();
      continue;
    }
    form.field[static_cast<size_t>(chosen)] = f;
    form.width[static_cast<size_t>(chosen)] = DEFAULT_COLUMN_WIDTH;
    ++chosen;
    set_field_mark(f, true);
    if (f >= page && f < page + LISTED_FIELDS) list_page(page);
  }
  return true;
}

}  // namespace

void setup_table_view() {
  if (settings().table_size == 0 || table_list_capacity() == 0) {
    clear_prompt_line();
    put_text("Not enough memory for table use");
    beep();
    wait_message_key();
    return;
  }
  TableFormState& state = table_form_state();
  prompt_state().screen_title = "VIEW/EDIT TABLE";
  state.changed = false;
  table_list_clear();
  draw_screen_header();

  if (!table_form_defined() || table_column_count(state.form) == 0) {
    state.form = TableForm{};
    state.from_file = false;
    clear_prompt_line();
    put_text("Use table form (Y/N)? <Y>");
    const int answer = ask_yes_no();
    if (answer == KEY_ESC_CODE) return;
    clear_prompt_line();
    if ((answer == 'Y' || answer == KEY_ENTER_CODE) && load_table_form()) {
      state.from_file = true;
    } else {
      state.form = TableForm{};
      if (!choose_columns(state.form)) {
        state.form = TableForm{};
        return;
      }
    }
  }
  if (table_column_count(state.form) == 0) return;

  set_table_form_defined(true);
  selection().table_mode = true;
  enter_search_criteria();
  // A search stopped from a full table ends without its summary; a change
  // the index did not follow (an edited index field) must leave its mark
  // all the same.
  if (record_view_state().missed_index_count > 0 && index_active() && !index_not_current()) {
    mark_index_not_current();
  }

  if (state.from_file && !state.changed) return;
  clear_message_line();
  clear_prompt_line();
  put_text("Save table form (Y/N)? <Y>");
  const int answer = ask_yes_no();
  if (answer != 'Y' && answer != KEY_ENTER_CODE) return;
  if (save_table_form()) {
    // What the file holds now needs no second save.
    state.from_file = true;
    state.changed = false;
  } else {
    show_message("Table not saved");
    wait_message_key();
  }
}

}  // namespace ldg

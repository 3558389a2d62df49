// The CREATE submenu: a new file set, an index of the active one, or the
// overlay of one of its pages.
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "fileset/create_index.h"
#include "fileset/new_file_set.h"
#include "form/form_state.h"
#include "form/overlay_editor.h"
#include "store/active_file.h"
#include "store/file_set.h"

namespace ldg {
namespace {

// "Page <1>" with the cursor on the default digit. The page (1..9), or 0
// after Esc. Pages start at 1, so a typed 0 stands for the default too.
int ask_overlay_page() {
  clear_prompt_line();
  put_text("Page <1>");
  set_cursor(PROMPT_ROW, 6);
  char digit[2] = {};
  input_number(digit, 1, true);
  if (prompt_state().input_cancelled) return 0;
  if (digit[0] >= '1' && digit[0] <= '9') return digit[0] - '0';
  return 1;
}

}  // namespace

void run_create_menu(int key) {
  prompt_state().screen_title = "    CREATE     ";
  form_state().form_page = 0;
  switch (key) {
    case '0':
      program().menu_state = MENU_QUIT;
      break;
    case '1':
      // A half-built file set must not stay active.
      if (!create_file()) clear_file_set();
      break;
    case '2': {
      ActiveFile& file = active_file();
      // A failed dialog must not leave a half-made alternative index chosen;
      // the file's own index stays.
      if (!create_index() && file.index_name != file.base_name) {
        file.index_name.clear();
        build_file_names();
      }
      break;
    }
    case '3': {
      const int page = ask_overlay_page();
      if (page != 0) edit_overlay(page);
      break;
    }
    default:
      break;
  }
}

}  // namespace ldg

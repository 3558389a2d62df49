// The CREATE submenu. Only "Index" is handled here so far; "File" and
// "Overlay" arrive with the create-file work, which takes this dispatch over.
#include "console/prompts.h"
#include "form/form_state.h"
#include "index/create_index.h"
#include "shell/commands.h"
#include "shell/program.h"
#include "store/active_file.h"
#include "store/file_set.h"

namespace ldg {

void run_create_menu(int key) {
  prompt_state().screen_title = "    CREATE     ";
  form_state().form_page = 0;
  switch (key) {
    case '0':
      program().menu_state = MENU_QUIT;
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
    default:
      break;
  }
}

}  // namespace ldg

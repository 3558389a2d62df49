// The Misc. command. "Edit screen" (Modify form) and "Set printer" are here
// so far; RAM usage, the autoload file, DOS commands and packing arrive with
// the work that builds them.
#include "core/screen_marks.h"
#include "form/form_state.h"
#include "form/modify_form.h"
#include "report/printer_setup.h"
#include "shell/commands.h"
#include "shell/main_menu.h"

namespace ldg {

void run_misc_menu(int key) {
  form_state().form_page = 0;
  // Every item but the RAM usage leaves its own screen behind: the menu
  // must be drawn again afterwards.
  if (key != '1') screen_overwritten();
  switch (key) {
    case '4':
      modify_form();
      break;
    case '6':
      edit_printer_setup();
      break;
    default:
      break;
  }
}

}  // namespace ldg

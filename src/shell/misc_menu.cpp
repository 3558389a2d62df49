// The Misc. command: RAM usage, the autoload file, DOS commands, Modify
// form, packing and the printer set-up.
#include "core/screen_marks.h"
#include "fileset/pack_file.h"
#include "form/form_state.h"
#include "form/modify_form.h"
#include "report/printer_setup.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/misc_commands.h"

namespace ldg {

void run_misc_menu(int key) {
  form_state().form_page = 0;
  // Every item but the RAM usage leaves its own screen behind: the menu
  // must be drawn again afterwards.
  if (key != '1') screen_overwritten();
  switch (key) {
    case '1':
      show_ram_usage();
      break;
    case '2':
      edit_autoload_file();
      break;
    case '3':
      run_dos_commands();
      break;
    case '4':
      modify_form();
      break;
    case '5':
      // The packed set is deselected: no sub-item stays highlighted.
      if (pack_file()) main_menu().current_sub = 0;
      break;
    case '6':
      edit_printer_setup();
      break;
    default:
      break;
  }
}

}  // namespace ldg

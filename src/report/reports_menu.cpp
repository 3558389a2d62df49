// The Reports command. The structure listing and the reset of the output
// channel are here so far; line and form reports come with report design
// and printing.
#include "console/prompts.h"
#include "console/screen.h"
#include "report/output_device.h"
#include "report/structure_list.h"
#include "shell/commands.h"
#include "shell/main_menu.h"

namespace ldg {

void run_reports_menu(int key) {
  // Every item leaves its own screen behind.
  main_menu().menu_drawn = false;
  prompt_state().screen_title = "    REPORTS    ";
  reset_output();
  switch (key) {
    case '3':
      list_structure();
      break;
    default:
      break;
  }
  // Wide output set 78 for the command; the screen goes back to its width.
  console().wrap_column = 38;
}

}  // namespace ldg

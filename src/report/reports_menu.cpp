// The Reports command. The structure listing and the reset of the output
// channel are here so far; line and form reports come with report design
// and printing.
#include "report/reports_menu.h"

#include "console/prompts.h"
#include "console/screen.h"
#include "core/screen_marks.h"
#include "report/output_device.h"
#include "report/structure_list.h"

namespace ldg {

ReportState& report_state() {
  static ReportState state;
  return state;
}

bool report_design_held() { return report_state().design_kind[0] != 0; }

void reset_report_values() {
  ReportState& state = report_state();
  state.output_device = 0;
  state.sum_count = 0;
  state.avg_std = false;
  state.design_kind[0] = 0;  // the report design held is dropped
}

void run_reports_menu(int key) {
  // Every item leaves its own screen behind.
  screen_overwritten();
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

// The Reports command. Until report forms and printing exist the submenu and
// the help viewer do nothing, so the main loop and the menu already run as
// they will with them.
#include "report/reports_menu.h"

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

void run_reports_menu(int) {}

void show_help_viewer() {}

}  // namespace ldg

// The Reports command and what a report run keeps while the main loop
// passes. The help viewer is report/help_viewer.h.
#pragma once

namespace ldg {

struct ReportState {
  int output_device = 0;        // 0 screen, 1 disk file, 4 aux port, 5 printer
  int sum_count = 0;            // summed report columns
  bool avg_std = false;         // print average and standard deviation
  char design_kind[10] = {};    // "Line" or "Form": the report design held; empty = none
};

ReportState& report_state();

// True while a report design is held: the menu marks "Clear" with "*".
bool report_design_held();
// Before every main-loop pass: screen output, no sums, no design held.
void reset_report_values();

// The Reports submenu, called with the sub-item character.
void run_reports_menu(int key);

}  // namespace ldg

// The Reports command: line and form reports, the structure listing and
// the reset of the report design.
#include "report/reports_menu.h"

#include "console/prompts.h"
#include "console/screen.h"
#include "core/screen_marks.h"
#include "core/program.h"
#include "core/settings.h"
#include "report/output_device.h"
#include "report/report_design.h"
#include "report/report_form.h"
#include "report/report_print.h"
#include "transfer/transfer_menu.h"
#include "transfer/transfer_state.h"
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
  reset_report_run();
  ReportState& state = report_state();
  ReportForm& form = report_form();
  if (state.design_kind[0] == 0)
    for (auto& line : form.header_lines) line.fill(0);
  form.column_names_present = settings().report_form_size != 0;
  form.columns_across = 0;
  transfer_session().mode = TRANSFER_NONE;
  program().menu_state = MENU_REPORTS;
  switch (key) {
    case '1':
    case '2':
      if (key == '2' && (settings().report_form_size == 0 || !design_usable(work_buffers().report_form_buffer.bytes))) {
        clear_prompt_line();
        put_text("No memory for form report design");
        wait_message_key();
        clear_prompt_line();
        break;
      }
      form.report_is_form = key == '2';
      run_report();
      break;
    case '3':
      form.report_is_form = false;
      list_structure();
      break;
    case '4':
      state.design_kind[0] = 0;
      form.columns_across = 0;
      state.avg_std = false;
      state.output_device = DEVICE_SCREEN;
      state.sum_count = 0;
      transfer_state().output_mode = OUTPUT_TO_SCREEN;
      set_output_channel(DEVICE_SCREEN);
      break;
    default:
      break;
  }
  // Wide output set 78 for the command; the screen goes back to its width.
  console().wrap_column = 38;
}

}  // namespace ldg

// Printing a designed report: the line report writer (headings, key groups,
// sub-totals, page footers), the form report writer (fields, block fields,
// formulas, word wrap, records side by side through the label buffer) and
// the report end (last sub-totals, totals, statistics). Every character
// goes through emit_char (report/output_device.h). docs/reports.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/formula.h"
#include "report/report_form.h"
#include "report/statistics.h"

namespace ldg {

// One column of a line report as print_report_record prints it, found
// from the column table, the field table and the report form at the first
// record of a run (neither changes while the report runs), so that a record
// costs no decoding of definitions.
struct PrintedColumn {
  int field = 0;           // the column table's field (or computed-column code)
  int width = 0;           // at least 0
  int formula = 0;         // the column table's formula byte: decimals + 1, 0 for no sum
  bool computed = false;
  bool summed = false;
  int sum_slot = -1;       // which of the run's sums, when summed and one is left
  bool numeric = false;    // printed right-aligned
  char type = 0;           // the field's type
  int offset = -1;         // the field's bytes in a record
  int length = 0;          // printed length: min(width, field length)
  bool has_formula = false;  // a computed column with a formula slot
  std::string formula_text;  // a computed column's formula
};

// What one Reports command keeps while its report runs.
struct ReportRun {
  int page_number = 1;
  bool page_pending = false;
  int records_on_page = 0;
  unsigned long page_first_line = 0;  // output_state().lines_written at the page head
  int records_per_page = 10;
  bool first_of_page = true;
  bool new_screen_page = false;       // the last page change began a new screen page
  bool through_index = false;         // records arrive in key order
  int key_field = 0;                  // the active index's field; 0: no index
  int group_count = 0;
  std::string last_key_text;
  double last_key_number = 9999;
  std::array<ColumnStats, MAX_SUMS> sub_totals{};
  std::array<ColumnStats, MAX_SUMS> totals{};
  bool printed_any = false;
  std::vector<PrintedColumn> columns;            // set at the first record
  std::vector<FormulaField> formula_positions;   // the loaded form's, for computed columns
  std::string subtotal_rule;                     // the dash line over the summed columns
  std::string subtotal_line;                     // room for the sub-total line
  // Form reports.
  int records_printed = 0;            // since the last form feed
  std::array<std::array<char, LABEL_ROW_BYTES>, LABEL_ROWS> labels{};
  int label_column = 0;
  int label_row = 0;
  int label_across = 0;
  bool labels_written = false;        // a row of records went out during this record
};

ReportRun& report_run();
// The start of a Reports command: page 1, no totals, last key 9999.
void reset_report_run();

// The report writer for one record (running number 1 for the first of the
// run); false ends the selection.
bool print_report_record(int record_number, const uint8_t* record, int running_number);
bool print_line_headings(int running_number);
bool end_report_line();
bool print_subtotals();
bool print_form_record(const uint8_t* record, int running_number);
// One form report character: into the label buffer when records are
// printed side by side.
bool emit_buffered(int c);
bool emit_spacing();
// "<space> = cont., <Esc> = stop:"; false for Esc.
bool ask_page_continue();
// The end of a selection that found records: last sub-totals, the "="
// line, the totals and the statistics (or the last row of labels).
void print_report_end();
// After the selection: the last page footer or form feed on a device.
void finish_report_pages();

}  // namespace ldg

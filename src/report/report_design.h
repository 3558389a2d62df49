// The dialogues of line and form reports: the run of one kind with its
// questions, the column loop of a line report, the form design editor and
// the report form files. The layouts are in report/report_form.h.
#pragma once

namespace ldg {

// The Reports command for one kind (report_form().report_is_form); 0 when
// abandoned.
int run_report();
// The design editor; true when a design was finished with F10.
bool edit_form_design(bool new_design);
// Design lines from `first` on screen rows 3 to 13.
void draw_design_window(int first);

bool save_line_report_form(const char* extension, int column_count);
bool load_line_report_form(const char* extension);
bool save_form_report_form(const char* extension);
bool load_form_report_form(const char* extension);

// Runs a designed report: output channel, printer setup, the selection of
// records and the end of the pages.
void run_designed_report();
// "Use records in table": the records of the table form's list, in order,
// instead of a search.
void print_table_records();

}  // namespace ldg

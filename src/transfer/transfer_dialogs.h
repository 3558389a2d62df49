// The dialogues of ASCII transfer: the break characters, the order screen,
// transfer form files, the field list, the Transfer menu, and the per-record
// writer and stop check that the record selection and report printing use.
#pragma once

#include <cstdint>
#include <string>

namespace ldg {

// "SET BREAK CHARS": edits break_chars() in place.
void edit_break_chars();
// The one-line summary of the break characters; the menu when the user
// does not accept it.
void confirm_break_chars();

// The order in which fields will be transferred; true to go on.
bool show_transfer_order();

// Transfer form files of the data directory (".xfd" or ".xdf").
bool save_transfer_form(const char* extension);
bool load_transfer_form(const char* extension);

// The field-list dialogue: fills the column table or sets all_fields; false
// when nothing was chosen or the user escaped.
bool choose_transfer_fields();
// A field already chosen: "Select field again (Y/N)? <Y>" on the message
// line. The field number to use it again, 0 for N or Esc (the field lists of
// transfers and line reports).
int confirm_field_again(int field);

// The dialogue of Out, Add and Data Merge (run_transfer_menu, in
// transfer/transfer_menu.h, starts it).
int run_transfer();

// Loads the ".asc" file at the session's data_path into the active file:
// 1 when the summary was shown, 0 when it was abandoned or failed.
int import_records();

// Writes one selected record to the data file (or hands it to report
// printing while no transfer runs); true to go on with the next record.
bool export_record(int record_number, const uint8_t* record, int running_number);
void put_data_byte(uint8_t byte);
// Report printing, a layer above, hands its per-record writer in here.
using ReportRecordWriter = bool (*)(int record_number, const uint8_t* record, int running_number);
void set_report_record_writer(ReportRecordWriter writer);
// After the last record: writes what is held back; false (after "Bad
// save-check disk space.") when a write failed there.
bool finish_export();
// Flushes what put_data_byte holds back; a failed write counts in
// write_errors.
void flush_data_bytes();
// Esc pressed (and nothing behind it) asks "Stop function (Y/N):   ";
// true to go on.
bool ask_stop();

}  // namespace ldg

// Showing and editing one selected record on the screen form, and the batch
// change that carries one field's new value to every selected record. The
// search hands records here; the table view calls in for a single record.
// docs/record-view.md describes the keys and the decisions behind them.
#pragma once

#include <cstdint>
#include <vector>

namespace ldg {

// State shared with the callers of show_record_form (the search and the
// table view). Program-wide; reset when View/Edit starts.
struct RecordViewState {
  int start_field = 0;         // 0: field 1 on page 1; -1: page 1, keep the field; else that field
  int batch_field = 0;         // field F7 applies to every selected record; 0: none
  bool delete_all_selected = false;
  bool skip_index_on_delete = false;  // "Update index (Y/N)? <N>" declined for the mass delete
  int missed_index_count = 0;  // record changes the index did not follow
  bool record_reload = false;  // edits abandoned: read the record again from the file
  int tab_step = 1;            // fields Tab and Shift-Tab move (at least 1)
  int sequence_counter = 1;    // running number of a "#" batch change

  // The batch field's new contents, as the last edit left them (the field's
  // length, NUL-padded): apply_batch_change copies them into each record.
  // Set by the record form when the user confirms a batch change; the table
  // view sets it for its own batch updates.
  std::vector<uint8_t> batch_text;
  // Set by the table view while a batch update of its own is pending: F7 on
  // the form then sends the user back to the table.
  bool table_batch_pending = false;
  // Set by the search while it walks the index: deleting all selected
  // records must not take entries out from under the walk, so the form does
  // not offer to update the index and the deletions count as missed.
  bool index_search_running = false;
};

RecordViewState& record_view_state();

// Everything above back to its start, as View/Edit does when it begins.
void reset_record_view_state();

// Shows record `record_number`, whose bytes the caller has read into
// `record` (the record buffer, record size bytes). 0: the user left View/Edit
// or a write failed; 1: go to the next record; 2: go to the previous one.
// After a confirmed batch change it returns apply_batch_change's result.
// Edits that are not saved are taken back out of `record` before it returns,
// so the buffer always holds what the file holds.
int show_record_form(int record_number, uint8_t* record);

// Sets the batch field of one record from batch_text (or the running number
// for "#") and writes the record. 1 when the write succeeded, 0 when it
// failed (reported here; the record is then as it was, in RAM and on disk).
int apply_batch_change(int record_number, uint8_t* record);

// "Batch change stopped at record %d", waiting for a key: a batch change
// that ends part way, at a record that could not be written or read (the
// records before it are changed, it and the rest are not).
void report_batch_stop(int record_number);

}  // namespace ldg

// Showing and editing one selected record on the screen form, and the batch
// change that carries one field's new value to every selected record. The
// search hands records here; the table view calls in for a single record.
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
};

RecordViewState& record_view_state();

// Shows record `record_number`, whose bytes the caller has read into
// `record` (the record buffer, record size bytes). 0: the user left View/Edit
// or a write failed; 1: go to the next record; 2: go to the previous one.
// After a confirmed batch change it returns apply_batch_change's result.
int show_record_form(int record_number, uint8_t* record);

// Sets the batch field of one record from the last edited field's working
// copy (or the running number for "#") and writes the record. 1 when the
// write succeeded, 0 when it failed.
int apply_batch_change(int record_number, uint8_t* record);

}  // namespace ldg

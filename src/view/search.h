// Record selection: the one search that View/Edit, transfer and reports
// select records through. It either walks the active index or reads every
// record, tests the criteria of search_criteria(), and hands each record
// found to the action chosen before the search started. docs/search.md
// describes the behaviour and the decisions behind it.
#pragma once

#include <cstdint>
#include <functional>

#include "view/record_source.h"
#include "view/search_criteria.h"

namespace ldg {

// The action a found record is handed to, after the batch change and the
// mass delete (which the record form can start in the middle of a search)
// and the counting-only mode of partial match have had their turn. 0 stops
// the search. `ordinal` is the number of records found so far.
using RecordAction = std::function<int(unsigned record_number, uint8_t* record, int ordinal)>;

// The selection state shared with the found-record actions. The record
// form's own part (batch field, mass delete, missed index updates, reload)
// is in record_view_state() (entry/record_view.h).
struct SelectionState {
  bool partial_match = false;   // F8 started the search
  bool display_records = true;  // off after N to "Display records (Y/N)? <N>"
  bool table_mode = false;      // records go to the table view
  bool merge_mode = false;      // ASCII merge: find the first match and stop
  unsigned merge_record = 0;    // the record merge mode found
  unsigned previous_record = 0; // the record shown before, for stepping back
  bool reload_next = false;     // the next record read comes from the file
  // Where found records go, set by transfer and reports with their outlets
  // (view/selection_outlets.h): 0 the screen, 1 export_record, 2 the same
  // while a report goes to the printer or the serial port (no key wait
  // after the summary).
  int output_mode = 0;
  // The action of the coming search; empty: chosen from output_mode and
  // table mode for every record found (export, table, record form).
  RecordAction action;
  // Where records are read from; nullptr: the active record file.
  RecordSource* source = nullptr;
};

SelectionState& selection();

// The writes behind the batch change and the mass delete, replaceable for
// tests. Default: apply_batch_change and delete_index_key.
struct SelectionHooks {
  int (*batch_change)(int record_number, uint8_t* record);
  bool (*delete_record)(uint16_t record_number, uint8_t* record, bool update_index);
  int (*show_form)(int record_number, uint8_t* record);
};
SelectionHooks& selection_hooks();
void reset_selection_hooks();

// The standard actions the search chooses from.
int show_found_record(unsigned record_number, uint8_t* record, int ordinal);   // record form
int collect_found_record(unsigned record_number, uint8_t* record, int ordinal);  // table list
int export_found_record(unsigned record_number, uint8_t* record, int ordinal);   // export_record

// Runs the search on search_criteria(): 1 normally, 0 after Esc at
// "Display records (Y/N)? <N>" or at "Match >= (1-%d): "; in merge mode 1
// when a record was found (selection().merge_record).
int run_search();

// Hands one found record to the actions in their order of precedence.
// 0 stops the search.
int handle_found_record(unsigned record_number, uint8_t* record, int ordinal);

// "Continue this search (Y/N)?<N>": 1 for Y; otherwise the summary
// (finish_search) and 0.
int ask_continue_search(int count);

// The end of a search: statistics, the table of what was collected, the
// caution about the index, "Records found = %d". 1, or 0 in merge mode.
int finish_search(int count);

// The criteria entry of View/Edit and then the search. 0 after Esc; the
// Screen form command calls it until then.
int enter_search_criteria();

}  // namespace ldg

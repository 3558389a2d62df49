// The commands the main loop and the main menu call, and the per-command
// values of other subsystems that the loop reads or resets on every pass.
//
// Every entry point here belongs to the subsystem named beside it. Until that
// subsystem exists, src/shell/commands_pending.cpp holds a definition that
// does nothing; the subsystem removes it from there when it brings the real
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "index/index_file.h"  // save_index_block, save_index_header

namespace ldg {

// Values of View/Edit, Transfer and Reports that the main loop resets before
// every command and the menu reads for its labels. Each moves into its own
// subsystem's state when that subsystem arrives.
struct CommandState {
  int output_mode = 0;              // 0 screen, 1 export_record, 2 the same to printer or aux port
  bool table_form_defined = false;  // a table form layout is held ("Clear *")
  int output_device = 0;            // 0 screen, 1 disk file, 4 aux port, 5 printer
  int sum_count = 0;                // summed report columns
  bool avg_std = false;             // print average and standard deviation
  char design_kind[10] = {};        // "Line" or "Form": the report design held; empty = none
};

CommandState& command_state();

// Main-menu commands, each called with the sub-item character.
void run_create_menu(int key);      // form definition: create file, index, overlay
void run_select_menu(int key);      // record store: file selection (src/store/select_menu.cpp)
void run_view_edit_menu(int key);   // view/edit and search
int run_transfer_menu(int key);     // transfer; 0 means that no transfer is running
void run_reports_menu(int key);     // reports
void run_misc_menu(int key);        // shell: RAM usage, autoload, DOS commands, ...

// Add: the number of the record added, 0 when the user stops.
unsigned add_record();              // record entry
void toggle_fill_deleted();         // record store: deleted-record chain

// Record store.
bool open_record_file();
void close_record_file();
bool load_file_set();
void clear_file_set_names();
bool ask_password();                // true when no password is needed or it was given
void check_file_header();           // after a failed record read
void establish_deleted_chain();

// Index.
bool merge_added_records(const std::vector<uint16_t>& record_numbers);

}  // namespace ldg

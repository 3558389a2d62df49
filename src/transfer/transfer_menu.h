// The Transfer command and where selected records go while one runs.
#pragma once

namespace ldg {

// output_mode values.
constexpr int OUTPUT_TO_SCREEN = 0;
constexpr int OUTPUT_TO_EXPORT = 1;         // every selected record goes to export_record
constexpr int OUTPUT_TO_EXPORT_DEVICE = 2;  // the same while a report goes to the printer or aux port

struct TransferState {
  int output_mode = OUTPUT_TO_SCREEN;
};

TransferState& transfer_state();

// The Transfer submenu, called with the sub-item character ("1" Out, "2"
// Add, "3" Data Merge, "4" Break Chars); 0 means that no transfer is
// running (the main loop then resets output_mode).
int run_transfer_menu(int key);

}  // namespace ldg

// The main loop: one pass shows the status line and the main menu, runs the
// chosen command and then does the bookkeeping that keeps the record file,
// the index and the deleted-record chain of the active file set consistent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ldg {

constexpr size_t ADD_BATCH_MAX = 100;  // added records waiting for the index

// Values of one pass, reset at its start.
struct MainLoopState {
  std::vector<uint16_t> batch;  // records added but not yet in the index
  int add_counter = 0;          // records added since the last header update
  bool return_flag = false;     // the menu runs in return mode
  bool repeat_flag = false;     // after the bookkeeping the menu comes back
};

MainLoopState& main_loop_state();

// One pass of the main loop; main calls it until menu_state is 9.
void run_menu_pass();

// The add loop's account of one added record: it joins the batch when the
// index is updated in batches (a full batch is merged at once) and counts
// towards the header update. True when the header update is due, which
// ends the add loop ("Updating...").
bool count_added_record(unsigned record);
// The bookkeeping after every command: pending batch merged, record file
// closed, index directory block and header saved when touched, file set
// reloaded when asked, deleted chain rebuilt after out-of-order undeletes.
void run_bookkeeping();

}  // namespace ldg

#include "shell/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "entry/add_record.h"
#include "fileset/load_file_set.h"
#include "fileset/new_file_set.h"
#include "form/form_state.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "report/reports_menu.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/password_prompt.h"
#include "store/record_access.h"
#include "transfer/transfer_menu.h"
#include "view/view_edit_menu.h"

namespace ldg {
namespace {

void reset_pass_values() {
  MainLoopState& loop = main_loop_state();
  loop.batch.clear();
  loop.add_counter = 0;
  loop.return_flag = false;
  loop.repeat_flag = false;

  active_file().window_direction = 0;
  active_file().window_backwards = false;
  index_state().index_touched = false;
  transfer_state().output_mode = OUTPUT_TO_SCREEN;
  reset_report_values();
  screen_overwritten();
}

// The header update count as the add loop uses it: at least 1, so that a
// header update can always be reached and the loop never re-enters Add
// without adding.
int header_update_count() { return std::max(1, settings().header_update_count); }

// The batch is merged once it holds this many records.
size_t batch_limit() {
  const int count = settings().index_update_count;
  return static_cast<size_t>(std::clamp(count, 1, static_cast<int>(ADD_BATCH_MAX)));
}

void merge_batch() {
  MainLoopState& loop = main_loop_state();
  if (loop.batch.empty()) return;
  merge_added_records(loop.batch);
  loop.batch.clear();
}

// Shows the status line and the item count; asks for the password and
// checks a damaged file. False when the pass must end (password refused).
bool prepare_status() {
  Program& p = program();
  ActiveFile& file = active_file();
  MainMenu& menu = main_menu();
  if (file.base_name.empty()) {
    p.status_text = "Select or create a file.";
    menu.item_count = 3;
    select_main_item(MENU_SELECT);
    return true;
  }
  auto show_counts = [&] {
    char text[64];
    std::snprintf(text, sizeof text, "Records (File/Index): %d/%d.", static_cast<int>(file.record_count),
                  static_cast<int>(index_state().key_count));
    p.status_text = text;
  };
  show_counts();
  menu.item_count = 8;
  if (!file.password_given && !ask_password()) {
    file.base_name.clear();
    return false;
  }
  if (file.damaged || file.short_file) {
    // The index may hold keys of the records a lowered count gave up.
    if (check_file_header()) mark_index_not_current();
    show_counts();  // the check may have corrected the record count
  }
  return true;
}

void clear_record_buffer() {
  WorkBuffer& buffer = work_buffers().record_buffer;
  const size_t count = std::min(static_cast<size_t>(active_file().record_size), buffer.size());
  if (count > 0) std::memset(buffer.data(), 0, count);
}

// The quit question; true when the user wants to leave.
bool confirm_quit() {
  clear_message_line();
  put_text("Quit Ledgerly (Y/N)? <N>");
  if (ask_yes_no() == 'Y') return true;
  clear_message_line();
  return false;
}

void run_add_loop() {
  form_state().form_page = 0;
  for (;;) {
    const unsigned record = add_record();
    if (record == 0) break;
    if (count_added_record(record)) {
      show_message("Updating...");
      break;
    }
  }
}

// Add, View/Edit, Transfer and Reports keep the record file open for the
// whole command.
bool holds_record_file(int state) { return state >= MENU_ADD && state <= MENU_REPORTS; }

void dispatch(int key) {
  MainLoopState& loop = main_loop_state();
  switch (program().menu_state) {
    case MENU_CREATE:
      run_create_menu(key);
      break;
    case MENU_SELECT:
      run_select_menu(key);
      break;
    case MENU_ADD:
      if (key == '2')
        toggle_fill_deleted();
      else
        run_add_loop();
      break;
    case MENU_VIEW_EDIT:
      run_view_edit_menu(key);
      loop.return_flag = loop.repeat_flag = true;
      break;
    case MENU_TRANSFER:
      if (run_transfer_menu(key) == 0) transfer_state().output_mode = OUTPUT_TO_SCREEN;
      break;
    case MENU_REPORTS:
      run_reports_menu(key);
      loop.return_flag = loop.repeat_flag = true;
      break;
    case MENU_MISC:
      run_misc_menu(key);
      loop.return_flag = loop.repeat_flag = true;
      break;
    default:
      break;
  }
}

}  // namespace

void run_bookkeeping() {
  program().operation_code = 0;
  merge_batch();
  close_record_file();
  IndexState& index = index_state();
  if (index.index_touched) {
    // The blocks changed by the command are on disk already; a directory or
    // header that cannot follow them leaves an index that no longer matches
    // what it says, so it must not go on passing for current.
    const bool saved = save_index_block(index_directory(), 0) && save_index_header();
    if (!saved) {
      mark_index_not_current();
      // The user makes the index again; without a word they would not know
      // why it says it is not current, or that it fell behind at all.
      if (index_active()) show_error(16, "Index not saved. ");
    }
    index.index_touched = false;
  }
  ActiveFile& file = active_file();
  if (file.reload) {
    load_file_set();
    file.reload = false;
  }
  if (file.undelete_count != 0 && !file.deleted_not_filled) {
    establish_deleted_chain();
    file.undelete_count = 0;
  }
}

MainLoopState& main_loop_state() {
  static MainLoopState state;
  return state;
}

bool count_added_record(unsigned record) {
  MainLoopState& loop = main_loop_state();
  if (settings().index_update_count > 1) {
    loop.batch.push_back(static_cast<uint16_t>(record));
    if (loop.batch.size() >= batch_limit()) {
      merge_batch();
      loop.add_counter = header_update_count();  // the header update follows at once
    }
  }
  ++loop.add_counter;
  return loop.add_counter >= header_update_count();
}

void run_menu_pass() {
  Program& p = program();
  MainLoopState& loop = main_loop_state();
  reset_pass_values();

  for (;;) {  // back here after the quit question and in return mode
    if (!prepare_status()) return;

    hide_cursor();
    int key;
    do key = run_main_menu(loop.return_flag);
    while (key == '?');

    if (key == '0' && loop.return_flag) return;

    clear_record_buffer();

    if (p.menu_state == MENU_QUIT) {
      if (!confirm_quit()) continue;
      p.menu_state = MENU_LEAVE;
      run_bookkeeping();
      return;
    }

    for (;;) {  // Add is entered again after each header update
      bool opened = true;
      if (holds_record_file(p.menu_state) && !open_record_file()) {
        p.menu_state = MENU_QUIT;
        opened = false;
      }
      if (opened) dispatch(key);
      run_bookkeeping();

      if (p.menu_state == MENU_LEAVE) return;
      if (loop.repeat_flag) break;
      if (opened && loop.add_counter >= header_update_count()) {
        p.menu_state = MENU_ADD;
        loop.add_counter = 0;
        continue;
      }
      return;
    }
  }
}

}  // namespace ldg

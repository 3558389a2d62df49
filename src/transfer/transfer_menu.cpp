// The Transfer command: the menu and the dialogue that OUT, ADD and MERGE
// share (data file, transfer form, field list, order screen).
#include <algorithm>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_menu.h"
#include "transfer/transfer_state.h"
#include "view/search.h"
#include "view/selection_outlets.h"

namespace ldg {
namespace {

constexpr int PLACE_EXPORT_OPEN = 49;
constexpr int PLACE_IMPORT_OPEN = 50;
constexpr int PLACE_EXPORT_WRITE = 64;

bool same_break_chars(const BreakChars& a, const BreakChars& b) {
  return a.field_break == b.field_break && a.delimiter == b.delimiter && a.record_break == b.record_break;
}

// The search screen and the record selection, with every record found
// handed to export_record. True when the selection reported success.
bool select_records_for_export() {
  SelectionState& s = selection();
  // Table mode is off for the run and comes back afterwards.
  const bool table_mode = s.table_mode;
  s = SelectionState{};
  s.table_mode = false;
  s.output_mode = transfer_state().output_mode;
  int running = 0;
  selection_outlets().export_record = [&running](unsigned number, const uint8_t* record) {
    return export_record(static_cast<int>(number), record, ++running);
  };
  const int result = enter_search_criteria();
  selection_outlets().export_record = nullptr;
  s = SelectionState{};
  s.table_mode = table_mode;
  return result != 0;
}

}  // namespace

TransferState& transfer_state() {
  static TransferState state;
  return state;
}

int run_transfer_menu(int key) {
  TransferSession& s = transfer_session();
  prompt_state().screen_title = " DISK TRANSFER ";
  s.merging = false;
  s.write_errors = 0;
  s.records_done = 0;
  s.mode = TRANSFER_NONE;
  form_state().form_page = 0;
  program().menu_state = MENU_TRANSFER;
  switch (key) {
    case '1':
      s.mode = TRANSFER_OUT;
      return run_transfer();
    case '2':
      s.mode = TRANSFER_LOAD;
      return run_transfer();
    case '3':
      s.merging = true;
      s.mode = TRANSFER_LOAD;
      return run_transfer();
    case '4':
      edit_break_chars();
      return 1;
    default:
      return 0;
  }
}

int run_transfer() {
  TransferSession& s = transfer_session();
  ActiveFile& file = active_file();
  const bool out = s.mode == TRANSFER_OUT;
  const char* extension = out ? ".xfd" : ".xdf";
  PromptState& prompts = prompt_state();
  if (out) {
    prompts.screen_title = " TRANSFER: OUT ";
  } else if (s.merging) {
    prompts.screen_title = "TRANSFER: MERGE";
  } else {
    prompts.screen_title = " TRANSFER: ADD ";
    const int limit = std::max(0, std::min(file.max_records, RECORD_NUMBER_LIMIT));
    if (file.record_count >= limit) {
      show_message("File is full");
      wait_message_key();
      return 0;
    }
  }
  s.all_fields = false;
  form_state().form_page = 0;
  draw_screen_header();
  transfer_state().output_mode = OUTPUT_TO_EXPORT;

  show_message("Drive:path for transfer data file");
  std::string drive;
  std::string path;
  const bool path_given = enter_drive_path(drive, path, PATH_LOOK);
  // The data file is named by its full path; the data directory stays the
  // current one, where the file set and the transfer forms are.
  host().change_directory(program().data_dir);
  if (!path_given) return 1;
  if (out) {
    clear_name_list();
  } else if (!list_directory(path, "asc")) {
    return 1;
  }
  std::string name;
  if (enter_file_name(name) == 0) return 1;

  s.data_path = path;
  if (s.data_path.empty() || s.data_path.back() != '\\') s.data_path += '\\';
  s.data_path += name + ".asc";
  if (s.data_path.size() > DATA_PATH_MAX) {
    // A shortened path would name another file.
    show_error(out ? PLACE_EXPORT_OPEN : PLACE_IMPORT_OPEN, out ? "Can't open transfer file" : "Can't open transfer file.");
    return 0;
  }
  if (out && !confirm_overwrite(s.data_path)) return 0;

  clear_prompt_line();
  put_text("Use transfer form (Y/N)?<N>");
  const int use_form = ask_yes_no();
  if (use_form == KEY_ESC_CODE) return 0;
  bool have_list = false;
  if (use_form == 'Y') {
    const BreakChars before = break_chars();
    if (load_transfer_form(extension)) {
      s.all_fields = holds_all_fields(column_table());
      if (!same_break_chars(before, break_chars())) confirm_break_chars();
      have_list = true;
    }
  }
  if (!have_list) {
    confirm_break_chars();
    if (!choose_transfer_fields()) return 0;
    transfer_state().output_mode = OUTPUT_TO_EXPORT;
    s.records_done = 0;
  }
  if (!show_transfer_order()) return 0;

  clear_message_line();
  clear_prompt_line();
  put_text("Save transfer params (Y/N)?<N>");
  if (ask_yes_no() == 'Y') save_transfer_form(extension);

  if (!out) {
    const int result = import_records();
    s.merging = false;
    return result;
  }

  set_cursor(WORK_TOP_ROW, 0);
  s.data_file = host().create(s.data_path);
  if (s.data_file == NO_FILE) {
    show_error(PLACE_EXPORT_OPEN, "Can't open transfer file");
    return 0;
  }
  s.write_errors = 0;
  // The data file only grows: the host holds its writes and sends many
  // records at a time to the disk rather than making a system call each.
  host().hold_writes(s.data_file, true);
  bool done = select_records_for_export();
  done = finish_export() && done;
  // The last records held could not all go out: the disk is full.
  if (!host().hold_writes(s.data_file, false) && s.write_errors == 0) {
    ++s.write_errors;
    done = show_error(PLACE_EXPORT_WRITE, "Bad save-check disk space.");
  }
  host().close(s.data_file);
  s.data_file = NO_FILE;
  return done ? 1 : 0;
}

}  // namespace ldg

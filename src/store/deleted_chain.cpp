#include "store/deleted_chain.h"

#include <cstdio>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/little_endian.h"
#include "core/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {

bool decode_status_word(const uint8_t* record, size_t size, StatusWord& word) {
  word = StatusWord::live_word();
  if (record == nullptr || size < 2) return false;
  word.value = read_u16le(record);
  return true;
}

bool encode_status_word(uint8_t* record, size_t size, StatusWord word) {
  if (record == nullptr || size < 2) return false;
  write_u16le(record, word.value);
  return true;
}

namespace {

// The highest record number a 15-bit link (and the 16-bit signed chain head)
// can name.
constexpr unsigned LAST_CHAINABLE_RECORD = StatusWord::LINK_MASK;

// A progress line: the cursor stands after it while the work runs.
void prompt_progress(const char* text) {
  prompt_text(text);
  set_cursor(console().out_row, console().out_col < WINDOW_COLS ? console().out_col : WINDOW_COLS - 1);
  show_cursor();
}

// Changes a record's status word and writes the record. When the write
// fails the window copy gets its old word back, so that what is held in RAM
// never claims a state the file does not have.
bool rewrite_status(unsigned number, uint8_t* record, StatusWord old_word, StatusWord new_word) {
  const size_t size = active_file().record_size;
  if (!encode_status_word(record, size, new_word)) return false;
  if (write_record(number, record)) return true;
  encode_status_word(record, size, old_word);
  return false;
}

// Record n as read through the window, with its status word; nullptr when
// the record cannot be read (the record store has reported why).
uint8_t* read_status(unsigned number, StatusWord& word) {
  uint8_t* record = read_record(number);
  if (record == nullptr) return nullptr;
  if (!decode_status_word(record, active_file().record_size, word)) return nullptr;
  return record;
}

// The chain head as a record number: 0 when there is none to follow, and
// a value above the record count for a head that no record can be.
unsigned head_record() {
  const int16_t head = active_file().first_deleted;
  if (head == 0) return 0;
  if (head < 0) return static_cast<unsigned>(active_file().record_count) + 1;
  return static_cast<unsigned>(head);
}

}  // namespace

bool write_chain_head(int16_t head) {
  ActiveFile& file = active_file();
  const int16_t old_head = file.first_deleted;
  file.first_deleted = head;
  if (write_file_header()) return true;
  file.first_deleted = old_head;
  FileHeader header = window_header();
  header.first_deleted = old_head;
  store_window_header(header);
  return false;
}

void toggle_fill_deleted() {
  ActiveFile& file = active_file();
  const bool reuse = !file.deleted_not_filled;
  clear_message_line();
  put_text("Fill deleted records (Y/N)? ");
  put_text(reuse ? "<Y>" : "<N>");
  const int answer = ask_yes_no();
  if (answer == 'Y' && !reuse) {
    file.deleted_not_filled = false;
    establish_deleted_chain();
  } else if (answer == 'N' && reuse) {
    file.deleted_not_filled = true;
    if (!write_chain_head(DELETED_NOT_FILLED)) {
      // The file still says that deleted records are reused; so does the
      // program, rather than forgetting the choice at the next load.
      file.deleted_not_filled = false;
      prompt_notice("Problem reading/writing records");
    }
  }
}

void establish_deleted_chain() {
  ActiveFile& file = active_file();
  // Without a loaded record file there is no chain to rebuild, and the main
  // loop may still ask after a load that failed.
  if (file.base_name.empty() || file.record_size < MIN_RECORD_SIZE) {
    active_file().undelete_count = 0;
    return;
  }
  if (file.deleted_not_filled) {
    prompt_notice("Autofill must be on for new chain");
    return;
  }
  prompt_progress("Establishing new deleted chain");

  unsigned previous = 0;
  int count = 0;
  bool error = false;
  for (unsigned n = 1; n <= file.record_count; ++n) {
    StatusWord word;
    uint8_t* record = read_status(n, word);
    if (record == nullptr) {
      error = true;
      break;
    }
    if (word.live()) continue;
    // A number a link cannot hold stays deleted but outside the chain.
    const bool chainable = n <= LAST_CHAINABLE_RECORD;
    const StatusWord linked =
        chainable ? StatusWord::deleted(static_cast<uint16_t>(previous)) : StatusWord{StatusWord::UNCHAINED};
    if (!rewrite_status(n, record, word, linked)) {
      error = true;
      break;
    }
    if (chainable) previous = n;
    ++count;
  }
  // Every record below the point reached has been linked afresh, so the
  // chain from `previous` down is sound even after an error.
  if (!write_chain_head(static_cast<int16_t>(previous))) error = true;

  if (error) {
    prompt_notice("Problem reading/writing records");
  } else {
    char text[48];
    std::snprintf(text, sizeof text, "Deleted record count: %d", count);
    prompt_notice(text);
  }
  active_file().undelete_count = 0;
}

int count_deleted_chain() {
  ActiveFile& file = active_file();
  if (file.deleted_not_filled) {
    prompt_notice("No chain present when Autofill is off");
    return 0;
  }
  if (file.first_deleted == 0) {
    prompt_notice("No deleted records");
    return 0;
  }

  file.window_backwards = true;
  prompt_progress("Counting deleted records in chain");

  // Each record is visited at most once and the walk never takes more steps
  // than the file has records, so no chain on disk can make it run forever.
  const unsigned records = file.record_count;
  std::vector<bool> visited(static_cast<size_t>(records) + 1, false);
  int count = 0;
  bool corrupt = false;
  unsigned next = head_record();
  for (unsigned steps = 0; next != 0; ++steps) {
    if (steps >= records || next > records || visited[next]) {
      corrupt = true;  // past the end, or back into the chain
      break;
    }
    visited[next] = true;
    StatusWord word;
    if (read_status(next, word) == nullptr) break;
    if (!word.marked_deleted()) {
      corrupt = true;  // a live record is no chain member
      break;
    }
    ++count;
    next = word.link();
  }
  file.window_backwards = false;

  if (corrupt) prompt_notice("The chain is corrupt");
  char text[48];
  std::snprintf(text, sizeof text, "Deleted records in the chain: %d", count);
  prompt_notice(text);
  if (prompt_question("Establish a new deleted chain (Y/N)<N>") == 'Y') establish_deleted_chain();
  return count;
}

int recover_deleted_records(RestoreKey restore_key, int& missed_keys, BeforeRecordWrites before_writes) {
  missed_keys = 0;
  ActiveFile& file = active_file();
  clear_prompt_line();
  if (file.first_deleted == 0) {
    if (prompt_question("No deleted records. Check (Y/N)? <N>") == 'Y') establish_deleted_chain();
    return 0;
  }
  if (prompt_question("Count deleted chain records (Y/N)?<N>") == 'Y') count_deleted_chain();
  const int answer = prompt_question("Recover deleted records (Y/N)? <Y>");
  if (answer == 'N' || answer == KEY_ESC_CODE) return 0;

  if (before_writes != nullptr && !before_writes()) return 0;
  // With reuse off the head stays -1: recovering records does not undo the
  // user's choice not to refill them. With reuse on the chain is set aside
  // first (head -1: deleted records not chained), so that a kill while the
  // records become live one by one never leaves a chain through a live
  // record; the empty head is written at the end.
  const bool reuse = !file.deleted_not_filled;
  if (reuse && !write_chain_head(DELETED_NOT_FILLED)) {
    show_message("Problem loading or saving records");
    wait_message_key();
    return 0;
  }
  prompt_progress("Un-deleting...");
  int recovered = 0;
  int missed_index = 0;
  bool error = false;
  for (unsigned n = 1; n <= file.record_count; ++n) {
    StatusWord word;
    uint8_t* record = read_status(n, word);
    if (record == nullptr) {
      error = true;
      break;
    }
    if (word.live()) continue;
    if (!rewrite_status(n, record, word, StatusWord::live_word())) {
      error = true;
      break;
    }
    ++recovered;
    if (!restore_key(static_cast<uint16_t>(n), record)) ++missed_index;
  }

  bool head_cleared = false;
  if (!error && reuse) {
    head_cleared = write_chain_head(0);
    if (!head_cleared) error = true;
  }
  if (reuse && !head_cleared) {
    // The file's chain is still set aside; the main loop rebuilds it after
    // the command, before anything can be added.
    active_file().undelete_count += recovered > 0 ? recovered : 1;
  }

  if (error) {
    show_message("Problem loading or saving records");
    wait_message_key();
  }
  char text[48];
  std::snprintf(text, sizeof text, "Records recovered = %d%s", recovered, missed_index != 0 ? " (Bad Index)" : "");
  prompt_notice(text);
  missed_keys = missed_index;
  return recovered;
}

}  // namespace ldg

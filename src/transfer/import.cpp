// Loading an ".asc" file into the active file: ADD appends its lines as new
// records (reusing deleted ones from the chain), MERGE updates the records
// found by the key that leads each line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "core/index_state.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "transfer/ascii_format.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/merge_lookup.h"
#include "transfer/transfer_fields.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int PLACE_IMPORT_OPEN = 50;
constexpr int PLACE_IMPORT_DELETED = 51;
constexpr int PLACE_IMPORT_INDEX = 52;
constexpr int PLACE_IMPORT_FORMAT = 58;
// A record write that found the disk full: the place a record write gives it.
constexpr int PLACE_IMPORT_NO_SPACE = 27;
constexpr int COUNTER_COLUMN = 16;

// A deleted record taken from the chain, as the file held it.
struct Reused {
  unsigned number = 0;
  std::vector<uint8_t> old_image;
};

// Where the next line goes: a reused deleted record or the number after the
// last. False when the chain cannot be followed (reported here).
bool next_record_number(unsigned& number, std::vector<Reused>& reused, bool& reusing) {
  reusing = false;
  ActiveFile& file = active_file();
  // Each step of a sound chain goes to another record; more steps than the
  // file has records means a cycle.
  for (int steps = 0; steps <= file.record_count; ++steps) {
    const int head = file.first_deleted;
    if (head == 0 || head == DELETED_NOT_FILLED || file.deleted_not_filled) {
      number = static_cast<unsigned>(file.record_count) + 1;
      return true;
    }
    if (head < 0 || head > file.record_count) break;
    const uint8_t* record = read_record(static_cast<unsigned>(head), true);
    if (record == nullptr) return show_error(PLACE_IMPORT_DELETED, " ");
    StatusWord word;
    decode_status_word(record, file.record_size, word);
    file.first_deleted = static_cast<int16_t>(word.link());
    if (word.marked_deleted()) {
      number = static_cast<unsigned>(head);
      reused.push_back(Reused{number, std::vector<uint8_t>(record, record + file.record_size)});
      reusing = true;
      return true;
    }
  }
  return show_error(PLACE_IMPORT_DELETED, "The chain is corrupt");
}

void show_count(int done) {
  if (done % 10 != 0 && done >= 11) return;
  char text[16];
  std::snprintf(text, sizeof text, "%5d", done);
  put_text_at(MESSAGE_ROW, COUNTER_COLUMN, text);
}

// Shows why an item was bad text: the detail only in debug mode.
void report_bad_item(const ItemFault& fault) {
  if (!program().debug_mode) return;
  char text[48];
  if (fault.after_nul)
    std::snprintf(text, sizeof text, "Detected NULL followed by [%x]", fault.byte);
  else
    std::snprintf(text, sizeof text, "Bad sequence is [%x] [%x]", fault.delimiter, fault.byte);
  show_message(text);
  wait_message_key();
}

// Passes over the rest of a line up to and including its record break.
// False at the end of the file.
bool skip_to_record_break(ByteSource& in) {
  const int rb = break_chars().record_break;
  for (int c = in.get(); c >= 0; c = in.get())
    if (c == rb) return true;
  return false;
}

// Puts back the deleted records this import filled, so that the file holds
// what it held before (the caller then puts the header back).
void give_back(const std::vector<Reused>& reused) {
  for (auto it = reused.rbegin(); it != reused.rend(); ++it) write_record(it->number, it->old_image.data());
}

// Records an ADD appends are held back by the host and written out many at
// a time, rather than with a system call each. The hold ends before the
// header is written, so the header only ever counts records that went out.
class HeldAppends {
 public:
  explicit HeldAppends(bool wanted) {
    const ActiveFile& file = active_file();
    if (wanted && file.record_file_open && host().hold_writes(file.record_handle, true)) handle_ = file.record_handle;
  }
  ~HeldAppends() { release(); }
  HeldAppends(const HeldAppends&) = delete;
  HeldAppends& operator=(const HeldAppends&) = delete;

  // Ends the hold: false when held records could not all be written out.
  bool release() {
    if (handle_ == NO_FILE) return true;
    const FileHandle handle = handle_;
    handle_ = NO_FILE;
    return host().hold_writes(handle, false);
  }

 private:
  FileHandle handle_ = NO_FILE;
};

// After appended records were lost on their way out (a full disk), the
// count goes back to the whole records the file holds, never below what it
// held before the import.
void count_records_written(int count_before) {
  ActiveFile& file = active_file();
  TransferSession& s = transfer_session();
  const long end = file.record_file_open ? host().seek(file.record_handle, 0, SeekFrom::end) : -1;
  if (end < 0 || file.record_size == 0) return;
  const long held = std::max<long>(count_before, end / file.record_size - 1);
  if (held >= file.record_count) return;
  s.records_done = std::max(0, s.records_done - (file.record_count - static_cast<int>(held)));
  file.record_count = static_cast<uint16_t>(held);
}

// What happened to the key item that leads a MERGE line.
enum class MergeKey { found, skip_line, key_only, stop };

// Reads the key of a MERGE line into `scratch` at the key field and looks
// it up; `number` receives the record to update.
MergeKey read_merge_key(ByteSource& in, const BreakChars& chars, uint8_t* scratch, unsigned& number) {
  const TransferField key = transfer_field(index_active() ? index_header().index_field : 0);
  ItemFault fault;
  const int result = key.number == -1
                         ? read_data_item(in, chars, TransferField{-1, 0, 0, SKIP_ITEM_LENGTH}, nullptr, true, &fault)
                         : read_data_item(in, chars, key, scratch + key.offset, true, &fault);
  if (result == ITEM_BAD) {
    report_bad_item(fault);
    show_message("Problem with data file format");
    wait_message_key();
    return MergeKey::stop;
  }
  if (result == ITEM_END_OF_FILE) return MergeKey::stop;
  const bool line_ended = chars.record_break != 0 && result == chars.record_break;
  if (key.number == -1) return line_ended ? MergeKey::key_only : MergeKey::skip_line;
  if (scratch[key.offset] == 0) {
    show_message("Bad index in merge file. Cont (Y/N)<N>");
    const int answer = get_key();
    if (console().extended_key || (answer != 'Y' && answer != 'y')) return MergeKey::stop;
    return line_ended ? MergeKey::key_only : MergeKey::skip_line;
  }
  if (line_ended) return MergeKey::key_only;
  return find_merge_record(scratch, number) ? MergeKey::found : MergeKey::skip_line;
}

}  // namespace

int import_records() {
  TransferSession& s = transfer_session();
  ActiveFile& file = active_file();
  const BreakChars chars = break_chars();
  const bool merging = s.merging;
  file.reload = true;
  s.records_done = 0;
  form_state().form_page = 0;
  s.data_file = host().open(s.data_path, OpenMode::read);
  if (s.data_file == NO_FILE) return show_error(PLACE_IMPORT_OPEN, "Can't open transfer file.");
  const FileHandle data = s.data_file;
  auto close_data = [&s, data] {
    host().close(data);
    s.data_file = NO_FILE;
  };

  draw_screen_header();
  bool update_each = false;
  if (!merging) {
    clear_prompt_line();
    put_text("Update index for each (Y/N)? <N>");
    const int answer = ask_yes_no();
    if (answer == KEY_ESC_CODE) {
      close_data();
      return 0;
    }
    update_each = answer == 'Y';
  }
  {
    char text[80];
    std::snprintf(text, sizeof text, "Loading [%s]", s.data_path.c_str());
    clear_prompt_line();
    put_text(text);
  }
  show_message("Records loaded = ");

  // Before the first record: the index file is marked not current (the
  // end of the command puts the mark back when the keys went in), and a
  // chain that deleted records will be taken from is set aside in the file
  // (head -1, not chained), so that a kill part way never leaves an index
  // that claims to match or a chain through live records. The header
  // written at the end gives the chain its real head.
  if (!mark_index_before_record_write()) {
    close_data();
    return 0;
  }
  const int16_t head_at_start = file.first_deleted;
  const uint16_t count_at_start = file.record_count;
  const bool set_aside = !merging && !file.deleted_not_filled && file.first_deleted > 0;
  // An import given up puts the header back as it was, with the records
  // past its count cut off again.
  auto put_header_back = [&] {
    file.first_deleted = head_at_start;
    file.record_count = count_at_start;
    write_file_header();
    cut_record_file(count_at_start);
  };
  if (set_aside) {
    const int16_t head = file.first_deleted;
    file.first_deleted = DELETED_NOT_FILLED;
    const bool aside = write_file_header();
    file.first_deleted = head;
    if (!aside) {
      FileHeader header = window_header();
      header.first_deleted = head;
      store_window_header(header);
      close_data();
      return 0;
    }
  }

  HostFileSource in(data);
  const std::vector<TransferField> fields = transfer_fields();
  const int limit = std::max(0, std::min(file.max_records, RECORD_NUMBER_LIMIT));
  std::vector<Reused> reused;
  std::vector<uint8_t> record(file.record_size, 0);
  // The key of a MERGE line lands here, at the key field's offset.
  std::vector<uint8_t> scratch(2 * static_cast<size_t>(file.record_size) + 4, 0);
  bool error = false;
  const int count_before = file.record_count;
  HeldAppends held(!merging && !update_each);

  for (bool going = true; going;) {
    unsigned number = 0;
    const int16_t head_before = file.first_deleted;
    bool reusing = false;
    bool skip_line = false;
    if (merging) {
      const MergeKey key = read_merge_key(in, chars, scratch.data(), number);
      if (key == MergeKey::stop) break;
      // A line that holds only its key merges nothing.
      if (key == MergeKey::key_only) continue;
      skip_line = key == MergeKey::skip_line;
      if (!skip_line) {
        const uint8_t* found = read_record(number);
        if (found == nullptr) {
          error = true;
          break;
        }
        std::copy(found, found + file.record_size, record.begin());
      }
    } else {
      if (!next_record_number(number, reused, reusing)) {
        error = true;
        break;
      }
      if (number > static_cast<unsigned>(limit)) {
        // A count beyond the limit (settings changed since the file grew).
        show_message("File is full");
        beep();
        wait_message_key();
        break;
      }
      std::fill(record.begin(), record.end(), 0);
    }
    show_count(s.records_done);

    int result = ITEM_DONE;
    bool line_ended = false;
    bool end_of_file = false;
    // A last line that lacks its record break still holds data: files
    // written by other programs often end without a final line break.
    const bool line_has_bytes = merging || in.peek() >= 0;
    for (const TransferField& f : fields) {
      ItemFault fault;
      const bool store = f.number != -1 && !skip_line;
      const TransferField target = store ? f : TransferField{-1, f.type, 0, f.length};
      result = read_data_item(in, chars, target, store ? record.data() + f.offset : nullptr, merging, &fault);
      if (result == ITEM_BAD) {
        report_bad_item(fault);
        show_error(PLACE_IMPORT_FORMAT, "Bad transfer format. ");
        clear_message_line();
        if (!merging && s.records_done == 0) {
          close_data();
          if (set_aside) put_header_back();
          return 0;
        }
        if (!merging) {
          char text[48];
          std::snprintf(text, sizeof text, "Save %d loaded (Y/N) <Y>", s.records_done);
          show_message(text);
          const int save = ask_yes_no();
          if (save == 'N' || save == KEY_ESC_CODE) {
            close_data();
            give_back(reused);
            put_header_back();
            return 0;
          }
        }
        end_of_file = true;
        break;
      }
      if (result == ITEM_END_OF_FILE) {
        if (line_has_bytes && chars.record_break != 0 && !in.failed()) {
          line_ended = true;
        } else {
          end_of_file = true;
        }
        break;
      }
      if (chars.record_break != 0 && result == chars.record_break) {
        line_ended = true;
        break;
      }
    }
    // Extra items are passed over; the end of the file there ends the line
    // too, unless reading failed.
    if (!end_of_file && chars.record_break != 0 && !line_ended && !skip_to_record_break(in) && in.failed())
      end_of_file = true;
    if (end_of_file) {
      // The line is not stored: a record taken from the chain goes back.
      if (reusing) {
        file.first_deleted = head_before;
        reused.pop_back();
      }
      break;
    }
    if (skip_line) continue;

    ++s.records_done;
    if (!write_record(number, record.data())) {
      error = true;
      if (reusing) {
        // The slot may hold part of the line now: it is put back as it was
        // and stays at the head of the chain.
        write_record(number, reused.back().old_image.data());
        file.first_deleted = head_before;
        reused.pop_back();
      }
      break;
    }
    if (number > file.record_count) file.record_count = static_cast<uint16_t>(number);
    if (update_each && index_active() && !index_not_current() &&
        !insert_index_key(static_cast<uint16_t>(number), record.data())) {
      error = true;
      mark_index_not_current();
      show_error(PLACE_IMPORT_INDEX, "Bad index update.");
    }
    if (error || !ask_stop()) break;
    if (!merging && static_cast<int>(number) == limit) {
      show_message("File is full");
      beep();
      wait_message_key();
      going = false;
    }
  }

  if (!held.release()) {
    if (!error) show_error(PLACE_IMPORT_NO_SPACE, "No space on disk. ");
    error = true;
    count_records_written(count_before);
  }
  if (!write_file_header()) error = true;
  close_data();
  if (in.failed()) {
    show_error(PLACE_IMPORT_OPEN, "Can't read transfer file.");
    error = true;
  }
  if (error) return 0;

  clear_prompt_line();
  if (!merging && !update_each && index_active()) {
    char text[48];
    std::snprintf(text, sizeof text, "Create new index [%s].", file.index_name.c_str());
    put_text(text);
    // The index lacks the loaded records: marked, so that nothing relies on
    // it until it is built again.
    if (s.records_done > 0) mark_index_not_current();
  } else {
    index_state().index_touched = true;
  }
  char summary[48];
  std::snprintf(summary, sizeof summary, "Loaded: %5d,  File: %5d", s.records_done, file.record_count);
  show_message(summary);
  wait_message_key();
  return 1;
}

}  // namespace ldg

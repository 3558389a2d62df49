#include "fileset/load_file_set.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/password.h"
#include "store/record_access.h"

namespace ldg {
namespace {

// The message of check_file_set for a set that cannot be used: the set is
// deselected.
bool refuse_file_set(const char* problem) {
  std::string text = "Bad:";
  text += problem;
  show_message(text.c_str());
  clear_file_set_names();
  wait_message_key();
  return false;
}

bool refuse_record_size(uint16_t size) {
  char problem[24];
  std::snprintf(problem, sizeof problem, " Rec size (%u)", unsigned{size});
  return refuse_file_set(problem);
}

// Whether every field of the loaded form lies inside a record of `size`
// bytes; a form that reaches past the record would read and write the
// neighbouring record.
bool layout_fits(uint16_t size) {
  const int count = count_fields();
  for (int i = 0; i < count; ++i) {
    const FieldDef def = field_def(i);
    if (def.offset < 0 || def.length < 0) return false;
    if (static_cast<long>(def.offset) + def.length > static_cast<long>(size)) return false;
  }
  return true;
}

// Counts the live records among those the record file holds whole, reading
// the file directly so that the window stays as loaded. False when the file
// cannot be opened or read: nothing is concluded then.
bool count_live_records(long& live) {
  live = 0;
  const ActiveFile& file = active_file();
  const size_t size = file.record_size;
  if (size < MIN_RECORD_SIZE) return false;
  Host& h = host();
  const FileHandle handle = h.open(file.record_file_name, OpenMode::read);
  if (handle == NO_FILE) return false;
  // Whole records of about 64 KB a read: every load reads the whole file
  // here, and a read per few records would cost more than the counting.
  constexpr size_t BYTES_PER_READ = 64 * 1024;
  const size_t records_per_read = std::max<size_t>(1, BYTES_PER_READ / size);
  std::vector<uint8_t> chunk(size * records_per_read);
  bool ok = h.seek(handle, static_cast<long>(size), SeekFrom::start) == static_cast<long>(size);
  for (long left = file.record_count; ok && left > 0;) {
    const size_t wanted = size * std::min<size_t>(records_per_read, static_cast<size_t>(left));
    size_t got = 0;
    while (got < wanted) {
      const long n = h.read(handle, chunk.data() + got, wanted - got);
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    for (size_t at = 0; ok && at + size <= got; at += size) {
      StatusWord word;
      if (decode_status_word(chunk.data() + at, size, word) && word.live()) ++live;
    }
    if (got < wanted) break;  // the end of a file shorter than its count
    left -= static_cast<long>(records_per_read);
  }
  h.close(handle);
  return ok;
}

// True when the record file holds fewer whole records than its header
// counts. Bytes past the last counted record are what an append leaves when
// the program is killed before the header follows it: never counted, so
// nothing is lost when they are cut off here, and the set is sound again.
bool record_file_is_short() {
  const ActiveFile& file = active_file();
  Host& h = host();
  // A file that may only be read is measured all the same.
  FileHandle handle = h.open(file.record_file_name, OpenMode::read_write);
  const bool writable = handle != NO_FILE;
  if (!writable) handle = h.open(file.record_file_name, OpenMode::read);
  if (handle == NO_FILE) return false;
  const long bytes = h.seek(handle, 0, SeekFrom::end);
  const long needed = (static_cast<long>(file.record_count) + 1) * static_cast<long>(file.record_size);
  if (bytes > needed && writable) h.truncate(handle, needed);
  h.close(handle);
  return bytes >= 0 && bytes < needed;
}

// An index that was not in use while records were added (another index was
// selected, or none) still says it is current, but lacks their keys. When
// its key count cannot match the live records it is marked not current, so
// that nothing is searched or maintained through it until it is made again.
void mark_index_unless_it_can_match() {
  if (!index_active() || index_not_current()) return;
  long live = 0;
  if (count_live_records(live) && live != index_header().key_count) mark_index_not_current();
}

bool load_failed() {
  reset_record_window();
  return show_error(6, "File(s) can't be loaded. ");
}

}  // namespace

bool load_file_set() {
  ActiveFile& file = active_file();
  WorkBuffer& ram = work_buffers().file_ram;
  // No set selected (a reload asked for after a command deselected it):
  // there is nothing to load and nothing to report.
  if (file.base_name.empty()) return false;
  show_message("Wait . . .");

  if (!load_screen_form(false)) {
    show_error(6, " 6.1 Bad screen load. ");
    return load_failed();
  }

  // Nothing of an earlier set may be taken for this one's header or records.
  ram.clear();
  reset_record_window();
  file.damaged = false;
  // The header is read before the index, whose check needs this set's
  // record size. Without a header the set cannot be loaded, and the index
  // is not even looked at: it would only be refused for want of a record
  // size.
  size_t got = 0;
  if (!read_file_block(file.record_file_name, ram, FILE_HEADER_OFFSET, FILE_HEADER_BYTES, 0, &got) ||
      got < FILE_HEADER_BYTES) {
    show_error(6, " 6.3 Bad file load. ");
    return load_failed();
  }
  const FileHeader header = window_header();
  file.record_size = header.record_size;
  // A record smaller than the header cannot have been written by the
  // program, and the window could not be laid out for it; the index is not
  // looked at, as no field of it could lie inside such a record.
  if (file.record_size < MIN_RECORD_SIZE) return refuse_record_size(file.record_size);

  if (!open_index()) show_error(6, " 6.2 Bad index load. ");

  file.record_count = header.record_count;
  file.first_deleted = header.first_deleted;
  file.deleted_not_filled = header.first_deleted == DELETED_NOT_FILLED;
  if (file.deleted_not_filled) {
    show_message("Deleted records won't be filled");
    wait_message_key();
  }
  file.password = decode_password(header.password);

  const size_t size = file.record_size;
  const long capacity = (static_cast<long>(ram.size()) - 6) / static_cast<long>(size) - 3;
  if (capacity < 1) {
    show_message("File RAM too small");
    wait_message_key();
    return load_failed();
  }
  const long last = std::min(capacity, static_cast<long>(file.record_count));
  if (!read_file_block(file.record_file_name, ram, FILE_HEADER_OFFSET, static_cast<size_t>(last + 1) * size, 0,
                       &got))
    return load_failed();
  // The header was read again with the records; a file shorter than its
  // count gives a smaller window (the rest is read, and found missing, later).
  const long complete = static_cast<long>(got / size) - 1;
  // A file shorter than its header's count is reported at the start of the
  // next main-loop pass, which offers to correct the count; until then no
  // record is written past its end.
  file.short_file = complete < last || record_file_is_short();
  file.window_capacity = static_cast<int>(capacity);
  file.window_first = 1;
  file.window_last = static_cast<int>(std::clamp(complete, 0L, last));
  // Past the whole window, not just past this load's records: no later
  // refill may overwrite a record being edited there.
  file.spare_offset = static_cast<size_t>(capacity + 1) * size + 2;

  clear_message_line();
  if (!check_file_set()) return false;
  mark_index_unless_it_can_match();
  file.reload = false;
  return true;
}

bool check_file_set() {
  ActiveFile& file = active_file();
  file.max_records = max_records_for(index_header().entries_per_block);
  if (file.max_records < static_cast<int>(file.record_count)) {
    show_message("Index not loaded (too big)");
    wait_message_key();
    file.index_name.clear();
  }

  const FormHeader form = form_header();
  if (form.format_mark != FORM_FORMAT_MARK) return refuse_file_set("  File version");
  if (form.entry_count > static_cast<int>(settings().max_fields)) {
    char problem[24];
    std::snprintf(problem, sizeof problem, " Max fields (%d)", int{form.entry_count});
    return refuse_file_set(problem);
  }
  const auto max_size = static_cast<unsigned>(static_cast<uint16_t>(settings().max_record_size));
  if (file.record_size > max_size || !layout_fits(file.record_size)) return refuse_record_size(file.record_size);
  return true;
}

bool write_new_file_set(int fields) {
  return save_screen_form(fields) && write_index_file() && write_new_record_file();
}

}  // namespace ldg

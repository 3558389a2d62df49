#include "store/file_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "index/index_state.h"
#include "platform/host.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "store/active_file.h"

namespace ldg {
namespace {

void put16(FileHeaderBytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get16(const FileHeaderBytes& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void reset_window(ActiveFile& file) {
  file.window_capacity = 0;
  file.window_first = 1;
  file.window_last = 0;
  file.window_direction = 0;
  file.spare_offset = 0;
}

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
  constexpr size_t RECORDS_PER_READ = 64;
  std::vector<uint8_t> chunk(size * RECORDS_PER_READ);
  bool ok = h.seek(handle, static_cast<long>(size), SeekFrom::start) == static_cast<long>(size);
  for (long left = file.record_count; ok && left > 0;) {
    const size_t wanted = size * std::min<size_t>(RECORDS_PER_READ, static_cast<size_t>(left));
    size_t got = 0;
    while (got < wanted) {
      const long n = h.read(handle, chunk.data() + got, wanted - got);
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    for (size_t at = 0; ok && at + size <= got; at += size) {
      if (chunk[at] == 0 && chunk[at + 1] == 0) ++live;
    }
    if (got < wanted) break;  // the end of a file shorter than its count
    left -= static_cast<long>(RECORDS_PER_READ);
  }
  h.close(handle);
  return ok;
}

// True when the record file holds fewer whole records than its header counts.
bool record_file_is_short() {
  const ActiveFile& file = active_file();
  Host& h = host();
  const FileHandle handle = h.open(file.record_file_name, OpenMode::read);
  if (handle == NO_FILE) return false;
  const long bytes = h.seek(handle, 0, SeekFrom::end);
  h.close(handle);
  const long needed = (static_cast<long>(file.record_count) + 1) * static_cast<long>(file.record_size);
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
  reset_window(active_file());
  return show_error(6, "File(s) can't be loaded. ");
}

}  // namespace

FileHeaderBytes encode_file_header(const FileHeader& header) {
  FileHeaderBytes bytes{};
  put16(bytes, 0, header.record_size);
  put16(bytes, 2, header.record_count);
  put16(bytes, 4, static_cast<uint16_t>(header.first_deleted));
  for (size_t i = 0; i < PASSWORD_MAX; ++i) bytes[6 + i] = header.password[i];
  return bytes;
}

FileHeader decode_file_header(const FileHeaderBytes& bytes) {
  FileHeader header;
  header.record_size = get16(bytes, 0);
  header.record_count = get16(bytes, 2);
  header.first_deleted = static_cast<int16_t>(get16(bytes, 4));
  for (size_t i = 0; i < PASSWORD_MAX; ++i) header.password[i] = bytes[6 + i];
  return header;
}

FileHeader window_header() {
  FileHeaderBytes bytes{};
  if (!work_buffers().file_ram.read(FILE_HEADER_OFFSET, bytes.data(), bytes.size())) return FileHeader{};
  return decode_file_header(bytes);
}

bool store_window_header(const FileHeader& header) {
  const FileHeaderBytes bytes = encode_file_header(header);
  return work_buffers().file_ram.write(FILE_HEADER_OFFSET, bytes.data(), bytes.size());
}

std::string build_file_name(const std::string& drive, const std::string& base_name, const char* extension) {
  char name[FILE_NAME_MAX + 1];
  std::snprintf(name, sizeof name, "%.2s%.8s%.4s", drive.c_str(), base_name.c_str(), extension);
  return name;
}

std::string build_file_name(const std::string& base_name, const char* extension) {
  return build_file_name(program().data_drive, base_name, extension);
}

void build_file_names() {
  ActiveFile& file = active_file();
  file.record_file_name.clear();
  file.index_file_name.clear();
  file.screen_file_name.clear();
  file.overlay_file_name.clear();
  file.record_file_name = build_file_name(file.base_name, ".fil");
  file.index_file_name = build_file_name(file.index_name, ".ndx");
  file.screen_file_name = build_file_name(file.screen_name, ".scn");
  file.overlay_file_name = build_file_name(file.screen_name, ".ov1");
}

void clear_file_set_names() {
  ActiveFile& file = active_file();
  file.base_name.clear();
  file.screen_name.clear();
  file.index_name.clear();
  file.record_file_name.clear();
  file.index_file_name.clear();
  file.screen_file_name.clear();
  file.overlay_file_name.clear();
}

void clear_file_set() {
  WorkBuffers& b = work_buffers();
  b.form_block.clear();  // field table and help texts
  b.index_ram.clear();
  b.file_ram.clear();
  IndexState& index = index_state();
  index.loaded = false;
  index.not_current = false;
  index.key_count = 0;
  ActiveFile& file = active_file();
  reset_window(file);
  file.record_size = 0;
  file.record_count = 0;
  file.first_deleted = 0;
  file.deleted_not_filled = false;
  file.password.clear();
  file.max_records = 0;
  clear_file_set_names();
}

int max_records_for(int entries_per_block) {
  const long n = entries_per_block;
  if (n < 2) return 0;  // only a nonsense header gives these
  const long records = (n / 2) * n - 2;
  return static_cast<int>(std::clamp(records, 0L, static_cast<long>(RECORD_NUMBER_LIMIT)));
}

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
  reset_window(file);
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

bool read_file_block(const std::string& file_name, void* buffer, size_t length, uint32_t offset,
                     size_t* bytes_read) {
  if (bytes_read != nullptr) *bytes_read = 0;
  park_cursor();
  Host& h = host();
  // Reading needs no write access, so a write-protected file still loads.
  const FileHandle handle = h.open(file_name, OpenMode::read);
  if (handle == NO_FILE) return show_error(17, " Open file. ");
  restore_cursor();
  bool ok = false;
  if (h.seek(handle, static_cast<long>(offset), SeekFrom::start) < 0) {
    show_error(0, " lseek error.");
  } else {
    const long got = length == 0 ? 0 : h.read(handle, buffer, length);
    if (got < 0) {
      show_error(0, " read error.");
    } else if (got == 0) {
      show_error(0, " attempted read past end. ");
    } else {
      ok = true;
      if (bytes_read != nullptr) *bytes_read = static_cast<size_t>(got);
    }
  }
  h.close(handle);
  return ok;
}

bool read_file_block(const std::string& file_name, WorkBuffer& buffer, size_t at, size_t length,
                     uint32_t offset, size_t* bytes_read) {
  if (bytes_read != nullptr) *bytes_read = 0;
  if (!buffer.fits(at, length)) return false;
  return read_file_block(file_name, buffer.data() + at, length, offset, bytes_read);
}

bool open_record_file() {
  ActiveFile& file = active_file();
  park_cursor();
  if (!file.record_file_open) {
    const FileHandle handle = host().open(file.record_file_name, OpenMode::read_write);
    if (handle == NO_FILE) return show_error(65, "Can't open record file. ");
    file.record_handle = handle;
    file.record_file_open = true;
  }
  restore_cursor();
  return true;
}

void close_record_file() {
  ActiveFile& file = active_file();
  // Nothing to close: the cursor and output position stay as they are.
  if (!file.record_file_open) return;
  park_cursor();
  const bool closed = host().close(file.record_handle);
  // The handle is gone either way; keeping it would only close it twice.
  file.record_file_open = false;
  file.record_handle = NO_FILE;
  if (!closed) {
    show_error(65, "Can't close record file");
    return;
  }
  restore_cursor();
}

bool drive_is_valid(char letter) {
  const std::string& drives = program().valid_drives;
  if (drives.empty()) return true;
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (size_t i = 0; i < drives.size() && i < 11 && drives[i] != 0; ++i) {
    if (std::toupper(static_cast<unsigned char>(drives[i])) == wanted) return true;
  }
  return false;
}

}  // namespace ldg

/*
 * Converts the record file header between bytes and values, resets and names the active file set,
 * reads blocks from files, and opens and closes the record file. Most state is shared through
 * active_file(), while the header bytes sit in the file RAM window, where storing them changes
 * memory only. File names are derived from the base, index and screen names, so build_file_names
 * must run after those change and before open_record_file. Block reads use a short-lived handle of
 * their own, apart from the record handle that stays open between calls.
 */
#include "store/file_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/little_endian.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/host.h"
#include "store/active_file.h"

namespace ldg {
FileHeaderBytes encode_file_header(const FileHeader& header) {
  FileHeaderBytes bytes{};
  write_u16le(bytes.data() + 0, header.record_size);
  write_u16le(bytes.data() + 2, header.record_count);
  // The signed head travels as its 16-bit pattern: -1 is stored as FFFFh, and the cast in
  // decode_file_header turns it back into -1.
  write_u16le(bytes.data() + 4, static_cast<uint16_t>(header.first_deleted));
  // Password bytes are copied exactly as held in the header; no decoding happens at this level.
  for (size_t i = 0; i < PASSWORD_MAX; ++i) bytes[6 + i] = header.password[i];
  return bytes;
}

FileHeader decode_file_header(const FileHeaderBytes& bytes) {
  FileHeader header;
  header.record_size = read_u16le(bytes.data() + 0);
  header.record_count = read_u16le(bytes.data() + 2);
  header.first_deleted = static_cast<int16_t>(read_u16le(bytes.data() + 4));
  for (size_t i = 0; i < PASSWORD_MAX; ++i) header.password[i] = bytes[6 + i];
  return header;
}

FileHeader window_header() {
  FileHeaderBytes bytes{};
  // A failed window read yields a default-constructed header, not an error.
  if (!work_buffers().file_ram.read(FILE_HEADER_OFFSET, bytes.data(), bytes.size())) return FileHeader{};
  return decode_file_header(bytes);
}

bool store_window_header(const FileHeader& header) {
  const FileHeaderBytes bytes = encode_file_header(header);
  return work_buffers().file_ram.write(FILE_HEADER_OFFSET, bytes.data(), bytes.size());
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

// Leaves the window empty: last 0 below first 1 means no record is held, and capacity 0 means no
// set is loaded.
void reset_record_window() {
  ActiveFile& file = active_file();
  file.window_capacity = 0;
  file.window_first = 1;
  file.window_last = 0;
  file.window_direction = 0;
  file.spare_offset = 0;
  file.window_anchor = 0;
  file.window_used_other = false;
  file.scattered_reads = 0;
}

// Does not touch record_file_open or record_handle, so closing the record file is a separate step.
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
  reset_record_window();
  file.record_size = 0;
  file.record_count = 0;
  file.first_deleted = 0;
  file.deleted_not_filled = false;
  file.password.clear();
  file.max_records = 0;
  clear_file_set_names();
}

// A short read still succeeds: if 512 bytes are asked for and the host delivers 100, the result is
// true and bytes_read is 100. Callers needing the full length must compare it.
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
    // A zero length skips the host read and ends in the "past end" error below.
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
  // The range is checked before the pointer is formed; a block that does not fit is refused
  // without a message or opening the file.
  if (!buffer.fits(at, length)) return false;
  return read_file_block(file_name, buffer.data() + at, length, offset, bytes_read);
}

// Repeated calls are harmless: an open handle is kept, and only a new one resets the copy request,
// which belongs to the handle.
bool open_record_file() {
  ActiveFile& file = active_file();
  park_cursor();
  if (!file.record_file_open) {
    const FileHandle handle = host().open(file.record_file_name, OpenMode::read_write);
    if (handle == NO_FILE) return show_error(65, "Can't open record file. ");
    file.record_handle = handle;
    file.record_file_open = true;
    file.record_copy_asked = false;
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
  file.record_copy_asked = false;
  if (!closed) {
    show_error(65, "Can't close record file");
    return;
  }
  restore_cursor();
}

// An empty list allows every drive. Otherwise case is ignored and at most 11 characters count,
// ending early at a zero: with "AC", 'c' passes and 'b' fails.
bool drive_is_valid(char letter) {
  const std::string& drives = program().valid_drives;
  if (drives.empty()) return true;
  // The unsigned char cast matters because toupper is undefined for negative values other than
  // EOF.
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (size_t i = 0; i < drives.size() && i < 11 && drives[i] != 0; ++i) {
    if (std::toupper(static_cast<unsigned char>(drives[i])) == wanted) return true;
  }
  return false;
}

}  // namespace ldg

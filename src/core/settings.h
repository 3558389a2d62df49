// Settings: the values of the parameter file and the run-time values derived
// from them, and the work buffers sized from them. Every layer reads them;
// the shell loads them (shell/settings.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/zeroed_bytes.h"

namespace ldg {

// Limits the program puts on parameter file values (docs/settings.md).
constexpr uint16_t MIN_MAX_FIELDS = 2;        // one user field
constexpr uint16_t MAX_MAX_FIELDS = 1000;     // 999 user fields: "Fd%-3d" shows three digits
constexpr int16_t DEFAULT_MAX_RECORDS = 32766;  // what the largest index (256 keys a block) holds
constexpr int16_t MAX_RECORD_SIZE_LIMIT = 10000;
constexpr int16_t TABLE_SIZE_LIMIT = 8000;
constexpr uint16_t PROGRAM_SETS_RAM = 10;     // a RAM size below this: the program sizes the window
constexpr size_t NAME_LIST_BYTES = 450;
constexpr size_t OVERLAY_BYTES = 640;
constexpr size_t REPORT_FORM_BYTES = 5496;    // 67 lines of 82 characters plus 2
// Where the record file header sits in the file RAM window (the index
// header's place in index RAM is in index/index_file.h).
constexpr size_t FILE_HEADER_OFFSET = 0;

struct Settings {
  // The nineteen values of the parameter file, in file order (the
  // nineteenth, the valid drives, is program().valid_drives).
  uint16_t max_fields = 41;        // field slots plus one; the user sees one less
  uint16_t index_ram_size = 1;     // below 10: set by the program
  uint16_t file_ram_size = 1;      // below 10: set by the program
  uint16_t name_attribute = 0x0700;  // attribute word (attribute x 256)
  uint16_t data_attribute = 0x0700;
  int16_t max_records = DEFAULT_MAX_RECORDS;
  int16_t max_record_size = 1000;  // always even
  int16_t max_table_size = 1000;   // as configured; table_size is what is in use
  // check character "=" is not kept
  char data_start_char = '[';
  char data_fill_char = '_';
  char data_end_char = ']';
  char foreground = '7';           // "0" + colour number
  char background = '0';
  bool help_messages = true;
  int16_t reserved = 0;            // stored and written back only
  bool ignore_initial_spaces = false;
  bool calc_blank_is_zero = false;

  // Derived from the attributes.
  bool name_is_reverse = false;
  bool data_is_reverse = false;

  // Run-time values set by load_settings.
  int index_update_count = 1;       // "Update index every %d record%s"
  int header_update_count = 20;     // "Update file header every %d record%s"
  bool deferred_index_update = false;  // index update count is not 1
  int calc_display_width = 12;      // a calculated field defined with size 0
  uint32_t program_ram_total = 0;   // both windows when the program sized them, else 0
  uint16_t table_size = 0;          // entries of the table in use (0: no table)
  uint16_t report_form_size = 0;    // usable bytes of report_form_buffer (0: none)

  // False until the first load has finished: the start-up messages have
  // their own places on the title screen.
  bool loaded_once = false;
};

// One zero-filled work buffer, taken from the host memory budget. Every
// access is checked against its size; an access that does not fit does
// nothing and returns false (or 0). Its bytes cost no memory until used
// (platform/zeroed_bytes.h).
struct WorkBuffer {
  ZeroedBytes bytes;

  size_t size() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  bool fits(size_t offset, size_t count) const {
    return offset <= bytes.size() && count <= bytes.size() - offset;
  }
  uint8_t get(size_t offset) const { return offset < bytes.size() ? bytes[offset] : 0; }
  bool put(size_t offset, uint8_t value) {
    if (offset >= bytes.size()) return false;
    bytes[offset] = value;
    return true;
  }
  bool write(size_t offset, const void* source, size_t count) {
    if (!fits(offset, count)) return false;
    if (count != 0) std::memcpy(bytes.data() + offset, source, count);
    return true;
  }
  bool read(size_t offset, void* target, size_t count) const {
    if (!fits(offset, count)) return false;
    if (count != 0) std::memcpy(target, bytes.data() + offset, count);
    return true;
  }
  void clear() { std::fill(bytes.begin(), bytes.end(), uint8_t{0}); }
};

// The buffers of the buffer table, in allocation order. They live until the
// settings are loaded again; nothing may keep a pointer into them across
// load_settings, reload_parameters or release_work_buffers.
struct WorkBuffers {
  WorkBuffer search_criteria;  // 2 x max fields + 4
  WorkBuffer name_list;        // 450: 33 name slots of 10 bytes
  WorkBuffer record_buffer;    // max record size + 2
  WorkBuffer overlay;          // 640
  WorkBuffer field_selection;  // 2 x max fields + 4
  WorkBuffer form_block;       // 64 + 30 x (max fields + 1) + 60 x max fields
  WorkBuffer file_ram;         // file RAM size; the record file header at its start
  WorkBuffer index_ram;        // index RAM size; index header, then the index block at 18
  WorkBuffer table;            // 2 x table size
  WorkBuffer report_form_buffer;  // 5496 or nothing
};

// Where the form block's parts start.
constexpr size_t FORM_TABLE_OFFSET = 16;
inline size_t form_text_offset(size_t max_fields) { return 64 + 30 * (max_fields + 1); }
inline size_t form_block_bytes(size_t max_fields) { return form_text_offset(max_fields) + 60 * max_fields; }

Settings& settings();
WorkBuffers& work_buffers();

}  // namespace ldg

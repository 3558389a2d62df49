// The field table and the screen form file (".scn").
//
// The loaded form lives in the form block work buffer (core/settings.h),
// in the same layout as its parts are stored on disk:
//   bytes 0..15                       the FormHeader
//   bytes 16 ..                       the FieldTable: max fields + 1 FieldDef
//                                     entries of 30 bytes (entry 0 is the
//                                     record's status word and carries the
//                                     form version; the entry after the last
//                                     field has page 0)
//   bytes form_text_offset(max fields) ..  the FieldTextArea: one 60-byte
//                                     FieldText slot per entry 0 .. max fields - 1
// The terminating entry (index max fields) has no text slot; it never
// carries text. Everything is reached through the accessors below, which
// encode and decode the little-endian fields in one place and check every
// index against the block; nothing keeps a pointer into the block, which is
// allocated again whenever the settings are loaded. clear_file_set (clearing
// the form block) therefore clears the form too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ldg {

struct WorkBuffer;

constexpr size_t FIELD_DEF_BYTES = 30;
constexpr size_t FORM_HEADER_BYTES = 16;
constexpr size_t FIELD_TEXT_BYTES = 60;
constexpr size_t FIELD_TEXT_MAX = 31;    // characters of a help message, pattern or formula
constexpr size_t FIELD_NAME_BYTES = 14;
constexpr size_t FIELD_NAME_MAX = 13;
constexpr uint8_t HIDDEN_FIELD_BIT = 0x80;  // in the first name byte
constexpr int16_t FORM_FORMAT_MARK = 14;
constexpr int16_t FORM_VERSION = 2;      // entry 0's length
constexpr int CALC_DISPLAY_WIDTH = 12;   // a calculated field of length 0 shows this many positions
constexpr int NUMERIC_FIELD_MAX = 30;    // longest numeric field

// One field descriptor as held in memory; encode/decode give the 30 stored
// bytes. The name keeps its 14 bytes as stored (hidden bit included).
struct FieldDef {
  int16_t page = 0;  // 0 ends the table
  std::array<uint8_t, FIELD_NAME_BYTES> name{};
  uint8_t reserved = 0;
  char type = 0;     // 'A' any text, 'N' numeric, 'C' calculated
  int16_t name_col = 0;
  int16_t name_row = 0;
  int16_t data_col = 0;  // the data start character; data begins one to the right
  int16_t data_row = 0;
  int16_t length = 0;
  int16_t offset = 0;    // of the field's characters within a record

  bool hidden() const { return (name[0] & HIDDEN_FIELD_BIT) != 0; }
  void set_hidden(bool hide);
  bool calculated() const { return type == 'C'; }
  // The name proper: hidden bit cleared, up to the NUL (at most 13 characters).
  std::string display_name() const;
  // Stores at most 13 characters, NUL-padded; keeps the hidden state.
  void set_name(std::string_view text);
};

using FieldDefBytes = std::array<uint8_t, FIELD_DEF_BYTES>;
FieldDefBytes encode_field_def(const FieldDef& def);
FieldDef decode_field_def(const FieldDefBytes& bytes);

struct FormHeader {
  std::array<uint8_t, 8> file_name{};  // upper case, NUL-padded, no terminator at 8 characters
  int16_t entry_count = 0;             // entries in use, entry 0 included
  int16_t format_mark = 0;             // FORM_FORMAT_MARK
  uint32_t text_offset = 0;            // 30 x (n + 1) + 17

  std::string name() const;            // file_name up to its NUL
};

using FormHeaderBytes = std::array<uint8_t, FORM_HEADER_BYTES>;
FormHeaderBytes encode_form_header(const FormHeader& header);
FormHeader decode_form_header(const FormHeaderBytes& bytes);

using FieldTextBytes = std::array<uint8_t, FIELD_TEXT_BYTES>;

// Entries the table holds, entry 0 and the terminating one included: max
// fields + 1 of the settings the form block was sized with (0 without a
// form block).
int field_table_entries();
// Text slots of the FieldTextArea (max fields).
int field_text_slots();

// Entry i of the table; an all-zero entry (page 0) for an index outside it.
FieldDef field_def(int i);
// Stores entry i; false (nothing stored) outside the table.
bool set_field_def(int i, const FieldDef& def);

FormHeader form_header();
void set_form_header(const FormHeader& header);

// The text of slot i up to its NUL (at most 59 characters); "" outside the area.
std::string field_text(int i);
// Stores at most 31 characters, NUL-padding the rest of the slot; false
// outside the area.
bool set_field_text(int i, std::string_view text);
// The whole slot as stored (all zero outside the area).
FieldTextBytes field_text_bytes(int i);
bool set_field_text_bytes(int i, const FieldTextBytes& bytes);

// Clears the whole form block and sets entry 0 as a new file has it: page 1,
// empty name, type 'N', length FORM_VERSION, offset 0.
void reset_field_table();

// Reads up to `length` bytes at `offset` of a file through the host,
// without any message: the number of bytes read (0 at or past the end), or
// -1 when the file cannot be opened, sought or read. The form and overlay
// loaders report their failures themselves.
long read_form_file(const std::string& file_name, uint8_t* buffer, size_t length, uint32_t offset);

// Reads the screen form of the active file set (active_file().screen_file_name)
// into the form block. With skip_checks false the form must belong to the
// active file (first 7 characters of the name, any case) and be of version 2.
// Sets calc_field_count, probes the overlays once per file set and loads the
// overlay of page 1. Forms that could not be held safely (see
// docs/screen-form-file.md) are refused like an unreadable file.
bool load_screen_form(bool skip_checks);

// Writes the form with n entries in use (entry n being the terminating
// one): 90 x (n + 1) + 17 bytes. False when n is outside 1 .. max fields or
// a write fails (the block writer shows why).
bool save_screen_form(int n);

// Entries in use: the index of the first entry at or after 1 whose page is
// 0, at most the max fields setting.
int count_fields();

// Sets the offsets of entries 0 .. count-1 (each the sum of the lengths
// before it) and checks the limits: new_index against max fields, the size
// against the max record size and the file RAM. Returns the record size, or
// 0 after showing why not (beep and a key).
int compute_record_layout(int count, int new_index);

// Draws form_state().form_page: names (once per header), data and the
// overlay (once per header). Mode 0 shows the layout (fill characters),
// mode 1 a record being viewed (empty positions blank, or the fill
// character in Add), mode 2 a record being edited (empty positions as the
// fill character). `record` holds `record_bytes` bytes of the record
// (positions beyond them count as empty; nullptr for mode 0). Returns the
// index of the page's first field, or 0 when the page has none.
int draw_form_page(int mode, const uint8_t* record = nullptr, size_t record_bytes = 0);
int draw_form_page(int mode, const WorkBuffer& record);

// The text a calculated field of length 0 shows (at most
// CALC_DISPLAY_WIDTH characters) for a record; defined by the formula
// evaluator (entry/formula.cpp).
std::string calc_field_display(int field, const uint8_t* record, size_t record_bytes);

// Lists the fields with their sizes on rows 3..13, ten at a time; with start
// 0 from field 1, asking "Display more fields (Y/N) <N>" after each ten.
// Returns the index at which the listing stopped.
int list_field_names(int start);

}  // namespace ldg

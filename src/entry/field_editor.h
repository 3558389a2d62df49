// The field entry editor: every typing of field data on a screen form (Add
// records, the form view of View/Edit, search criteria) goes through
// edit_field, one field at a time. The caller moves through the form by the
// key that ended the edit. docs/field-entry.md describes the keys and the
// decisions taken where the rules leave room.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ldg {

constexpr size_t ENTRY_CLIPBOARD_BYTES = 440;  // Alt-C copies at most 439 characters
constexpr int DATE_STAMP_LENGTH = 8;           // "YY/MM/DD"
constexpr int FIELD_ROW_POSITIONS = 39;        // data positions per screen row of a field
constexpr int JUMP_NAME_MAX = 13;              // characters read after Ctrl-F

// Codes edit_field ends with (besides the scan codes SCAN_F1 ... of
// console/screen.h, which it returns as they are: F1, F3, F4, F5, F9, F10,
// PgUp, PgDn, Shift-Tab; F2 and F8 only in View/Edit).
constexpr int EDIT_ESC = -1;
constexpr int EDIT_RET = 13;
constexpr int EDIT_TAB = 9;
constexpr int EDIT_CTRL_T = 20;
constexpr int EDIT_CTRL_F = 6;  // jump_field names the field to go to

// State the editor keeps between fields and records; callers read and set it.
struct EntryState {
  // Filled by Alt-C, used by Alt-V; NUL-terminated.
  std::array<char, ENTRY_CLIPBOARD_BYTES> entry_clipboard{};
  // The last record added (Add records keeps it), the source of the ditto
  // key. Shorter than a record (or empty) reads as NUL bytes.
  std::vector<uint8_t> previous_record;
  // Cleared when an edit starts, set by every change to the working copy,
  // cleared again by a restore; read by the callers after the edit.
  bool field_changed = false;
  // Incremented by every edit that changed a field of type 'N'; callers
  // reset and test it.
  int numeric_change_count = 0;
  // The field named after Ctrl-F (valid when edit_field returned EDIT_CTRL_F).
  int jump_field = 0;
  // Set by Add records and by search-criteria entry: empty fields are not
  // redrawn and no automatic recalculation runs.
  bool adding_records = false;
};

EntryState& entry_state();

// Sets adding_records for its lifetime (Add records, search-criteria entry)
// and clears it on every way out, with the form page: screens drawn after it
// (the main menu) show no page and field of a form no longer shown.
struct AddingRecordsMode {
  AddingRecordsMode();
  ~AddingRecordsMode();
  AddingRecordsMode(const AddingRecordsMode&) = delete;
  AddingRecordsMode& operator=(const AddingRecordsMode&) = delete;
};

// Edits field `field` of the record (`record_bytes` bytes at `record`; the
// field's characters lie at its offset, positions beyond the buffer read as
// NUL and are never written). `show_help` asks for the help message (shown
// when the User help msgs setting is on; a pattern is always shown).
// `record_number` is shown while adding records. Returns the ending key
// (see above); a field of length 0 returns EDIT_RET at once.
int edit_field(int field, uint8_t* record, size_t record_bytes, bool show_help, unsigned record_number);

// Writes today's date (host().today()) as "YY/MM/DD" into `text` from
// `position` (overwriting) and echoes the characters at the output
// position. Nothing is written past `length`; false when the 8 characters do
// not fit.
bool stamp_date(char* text, int length, int position);

// Turns the trailing positions of a field that hold a blank or a control
// character (codes 0..32) into NUL, from the end backwards until the first
// other character. Characters above 127 are kept.
void clear_trailing_blanks(uint8_t* data, int length);

}  // namespace ldg

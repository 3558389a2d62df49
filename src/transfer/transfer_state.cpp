/*
 * Keeps the program-wide transfer state in function-local statics, built on first call and shared
 * by reference, with helpers that check the break characters and read or fill the column table.
 */
#include "transfer/transfer_state.h"

namespace ldg {

bool break_chars_legal(const BreakChars& chars) {
  if (chars.field_break == 0) return chars.delimiter == 0;
  return chars.record_break != 0;
}

std::string shown_break_char(BreakKind kind, uint8_t value, bool lf_only) {
  if (value == 0) return "NULL";
  // A delimiter of 10 or 9 skips these names and comes back as the raw character.
  if (kind != BreakKind::delimiter) {
    if (value == LF) return lf_only ? "LF" : "CRLF";
    if (value == TAB && kind == BreakKind::field_break) return "TAB";
  }
  return std::string(1, static_cast<char>(value));
}

bool holds_all_fields(const ColumnTable& table) { return table.column_width[0] == -1; }

void set_all_fields(ColumnTable& table) {
  table.column_field.fill(0);
  table.column_width.fill(0);
  // Two entries in use make column_count return 2 here, whatever the number of fields.
  table.column_field[0] = 1;
  table.column_field[1] = 1;
  table.column_width[0] = -1;
}

int column_count(const ColumnTable& table) {
  int n = 0;
  while (n < COLUMN_SLOTS && table.column_field[n] != 0) ++n;
  return n;
}

BreakChars& break_chars() {
  static BreakChars chars;
  return chars;
}

ColumnTable& column_table() {
  static ColumnTable table;
  return table;
}

TransferSession& transfer_session() {
  static TransferSession session;
  return session;
}

}  // namespace ldg

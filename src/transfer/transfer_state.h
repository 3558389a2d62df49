// The state of ASCII transfer: the break characters, the column table that
// transfers share with line reports and the one transfer in progress. Where
// the record selection sends the records it finds (output_mode) is in
// transfer/transfer_menu.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace ldg {

constexpr uint8_t LF = 10;
constexpr uint8_t CR = 13;
constexpr uint8_t TAB = 9;

// How text is cut into fields and records. One value for the whole run;
// every run starts from the defaults.
struct BreakChars {
  uint8_t field_break = ',';   // 0: fixed-length fields; LF: a line break
  uint8_t delimiter = '"';     // around alphanumeric text; 0: none
  uint8_t record_break = LF;   // after every record; 0: none
  uint16_t lf_only = 0;        // 0: every LF break is written as CR LF
};

// Fixed-length fields (no field break, no delimiter) with any record break,
// or delimited fields (a field break) that end with a record break.
bool break_chars_legal(const BreakChars& chars);

enum class BreakKind { field_break, delimiter, record_break };
// The value as the menu and the summary line show it: "NULL", "CRLF",
// "LF", "TAB" or the character itself.
std::string shown_break_char(BreakKind kind, uint8_t value, bool lf_only);

constexpr int COLUMN_SLOTS = 114;

// The field order of a transfer (or the columns of a line report).
struct ColumnTable {
  std::array<int16_t, COLUMN_SLOTS> column_field{};    // field numbers from 1; -1 skips an item; 0 ends
  std::array<int16_t, COLUMN_SLOTS> column_width{};    // 0 for a transfer; entry 0 -1: all fields
  std::array<int16_t, COLUMN_SLOTS> column_formula{};  // kept unchanged by a transfer
};

// Whether the table holds the "all fields" choice, and storing that choice.
bool holds_all_fields(const ColumnTable& table);
void set_all_fields(ColumnTable& table);
// The entries in use: up to the first 0, at most COLUMN_SLOTS.
int column_count(const ColumnTable& table);

constexpr int TRANSFER_NONE = 0;  // records go to report printing
constexpr int TRANSFER_OUT = 1;
constexpr int TRANSFER_LOAD = 2;
constexpr size_t DATA_PATH_MAX = 60;

struct TransferSession {
  int mode = TRANSFER_NONE;
  bool merging = false;
  bool all_fields = false;
  int write_errors = 0;    // failed writes to the data file
  int records_done = 0;    // records loaded so far
  std::string data_path;   // the ".asc" file, at most DATA_PATH_MAX characters
  FileHandle data_file = NO_FILE;
};

BreakChars& break_chars();
ColumnTable& column_table();
TransferSession& transfer_session();

}  // namespace ldg

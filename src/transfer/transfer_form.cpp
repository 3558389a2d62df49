/*
 * Converts the transfer settings to the bytes of a form file and back, and judges whether a loaded
 * field list fits the active form. The encoder and decoder must keep the same order: three raw
 * bytes, the lf_only flag, the three columns one after another, then "|" and the base name.
 * Decoding checks only this layout, so callers run transfer_list_usable on the table afterwards.
 */
#include "transfer/transfer_form.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace ldg {
namespace {

// The 342 numbers are three columns of 114 slots.
constexpr int FORM_NUMBERS = 3 * COLUMN_SLOTS;

// Formatted input over the bytes of a file, as scanf reads it.
struct Scanner {
  std::string_view bytes;
  size_t at = 0;

  static bool blank(uint8_t c) { return std::isspace(c) != 0; }
  void skip_blanks() {
    while (at < bytes.size() && blank(static_cast<uint8_t>(bytes[at]))) ++at;
  }
  // A signed decimal after optional white space; false (nothing consumed
  // beyond the blanks) when there is none or it does not fit 16 bits.
  bool decimal(int16_t& value) {
    skip_blanks();
    // `p` runs ahead and `at` moves only on success.
    size_t p = at;
    bool negative = false;
    if (p < bytes.size() && (bytes[p] == '-' || bytes[p] == '+')) negative = bytes[p++] == '-';
    const size_t digits_start = p;
    long long v = 0;
    while (p < bytes.size() && std::isdigit(static_cast<uint8_t>(bytes[p]))) {
      v = v * 10 + (bytes[p] - '0');
      // Stopping here keeps `v` from overflowing on long digit strings. 32768 must pass, since
      // "-32768" is valid; without the minus sign it fails the range test below.
      if (v > 32768) return false;
      ++p;
    }
    if (p == digits_start) return false;
    if (negative) v = -v;
    if (v < INT16_MIN || v > INT16_MAX) return false;
    value = static_cast<int16_t>(v);
    at = p;
    return true;
  }
};

}  // namespace

std::string encode_transfer_form(const BreakChars& chars, const ColumnTable& table, std::string_view base_name) {
  std::string out;
  out.push_back(static_cast<char>(chars.field_break));
  out.push_back(static_cast<char>(chars.delimiter));
  out.push_back(static_cast<char>(chars.record_break));
  out += ' ';
  out += std::to_string(chars.lf_only);
  out += ' ';
  for (const auto* column : {&table.column_field, &table.column_width, &table.column_formula}) {
    for (int16_t v : *column) {
      out += std::to_string(v);
      out += ' ';
    }
  }
  out += '|';
  char name[16];
  // Pads on the left, so "ABC" is written after five blanks; the decoder skips them.
  std::snprintf(name, sizeof name, "%8.8s", std::string(base_name.substr(0, 8)).c_str());
  out += name;
  return out;
}

bool decode_transfer_form(std::string_view bytes, BreakChars& chars, ColumnTable& table, std::string& name) {
  name.clear();
  if (bytes.size() < 3) return false;
  chars.field_break = static_cast<uint8_t>(bytes[0]);
  chars.delimiter = static_cast<uint8_t>(bytes[1]);
  chars.record_break = static_cast<uint8_t>(bytes[2]);
  // Starts after the raw bytes, as a break character may itself be a blank or a digit.
  Scanner in{bytes, 3};
  int16_t flag = 0;
  if (!in.decimal(flag) || (flag != 0 && flag != 1)) return false;
  chars.lf_only = static_cast<uint16_t>(flag);
  for (int i = 0; i < FORM_NUMBERS; ++i) {
    int16_t v = 0;
    if (!in.decimal(v)) return false;
    // Number 115, counted from 0, goes to column_width[1].
    auto& column = i < COLUMN_SLOTS ? table.column_field
                   : i < 2 * COLUMN_SLOTS ? table.column_width
                                          : table.column_formula;
    column[static_cast<size_t>(i % COLUMN_SLOTS)] = v;
  }
  in.skip_blanks();
  // A surplus number is caught here, because a digit or sign stands where "|" is expected.
  if (in.at >= bytes.size() || bytes[in.at] != '|') return false;
  ++in.at;
  in.skip_blanks();
  while (in.at < bytes.size() && name.size() < 8 && !Scanner::blank(static_cast<uint8_t>(bytes[in.at])))
    name.push_back(bytes[in.at++]);
  return true;
}

bool transfer_list_usable(const ColumnTable& table, int field_count, bool skip_allowed) {
  if (holds_all_fields(table)) return true;
  const int n = column_count(table);
  // An empty list would transfer nothing, so it is refused.
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) {
    const int f = table.column_field[static_cast<size_t>(i)];
    if (f == -1 && skip_allowed) continue;
    if (f < 1 || f >= field_count) return false;
  }
  return true;
}

}  // namespace ldg

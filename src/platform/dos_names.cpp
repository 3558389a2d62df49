/*
 * Checks and matches 8.3 file names, and reads dates and drive letters, by plain ASCII rules that
 * ignore the locale. Names are split at the first dot. For matching, base and extension are each
 * spread into a blank-padded field of 8 or 3 characters, and the fields are compared position by
 * position without regard to case.
 */
#include "platform/dos_names.h"

#include <array>
#include <cstddef>

namespace ldg {

namespace {

constexpr size_t BASE_LENGTH = 8;
constexpr size_t EXTENSION_LENGTH = 3;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool allowed_in_name(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte >= 0x7F) return false;
  switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']':
    case '|': case '.':
      return false;
    default:
      return true;
  }
}

// One part (base or extension) of a pattern as DOS expands it into a fixed
// field: characters after a "*" are ignored, the field is padded with blanks.
template <size_t N>
std::array<char, N> pattern_field(std::string_view part) {
  std::array<char, N> field;
  field.fill(' ');
  for (size_t i = 0, out = 0; i < part.size() && out < N; ++i) {
    if (part[i] == '*') {
      for (; out < N; ++out) field[out] = '?';
      break;
    }
    field[out++] = part[i];
  }
  return field;
}

// Takes "*" and "?" as they stand and cuts text beyond N, which is why matches_dos_pattern checks
// the name's lengths first.
template <size_t N>
std::array<char, N> name_field(std::string_view part) {
  std::array<char, N> field;
  field.fill(' ');
  for (size_t i = 0; i < part.size() && i < N; ++i) field[i] = part[i];
  return field;
}

template <size_t N>
bool fields_match(const std::array<char, N>& pattern, const std::array<char, N>& name) {
  for (size_t i = 0; i < N; ++i) {
    // "?" also accepts the padding blank, so "AB?" matches "AB" as well as "ABC".
    if (pattern[i] != '?' && upper(pattern[i]) != upper(name[i])) return false;
  }
  return true;
}

// "a.b.c" splits into "a" and "b.c". "a" and "a." both give an empty extension, so fits_dos_name
// looks for the dot itself to refuse the second.
void split_name(std::string_view name, std::string_view& base, std::string_view& extension) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    base = name;
    extension = {};
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

// The caller must make sure that from + count lies within text. A character that is no digit gives
// -1, which falls below each lower limit in parse_dos_date.
int digits(std::string_view text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool fits_dos_name(std::string_view name) {
  std::string_view base;
  std::string_view extension;
  split_name(name, base, extension);
  const bool has_dot = name.find('.') != std::string_view::npos;
  if (base.empty() || base.size() > BASE_LENGTH) return false;
  if (has_dot && (extension.empty() || extension.size() > EXTENSION_LENGTH)) return false;
  for (char c : base) {
    if (!allowed_in_name(c)) return false;
  }
  for (char c : extension) {
    if (!allowed_in_name(c)) return false;  // also rejects a second dot
  }
  return true;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view name) {
  std::string_view name_base;
  std::string_view name_extension;
  split_name(name, name_base, name_extension);
  // A name that does not fit its fields cannot be told apart from a shorter
  // one after padding, so it never matches.
  if (name_base.empty() || name_base.size() > BASE_LENGTH || name_extension.size() > EXTENSION_LENGTH) {
    return false;
  }
  std::string_view pattern_base;
  std::string_view pattern_extension;
  split_name(pattern, pattern_base, pattern_extension);
  // Refuses "" and ".". A pattern without an extension gets three blanks there, so "*" matches
  // only names without one, while "*.*" matches those with one too.
  if (pattern_base.empty() && pattern_extension.empty()) return false;
  return fields_match(pattern_field<BASE_LENGTH>(pattern_base), name_field<BASE_LENGTH>(name_base)) &&
         fields_match(pattern_field<EXTENSION_LENGTH>(pattern_extension),
                      name_field<EXTENSION_LENGTH>(name_extension));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

bool parse_dos_date(std::string_view text, DosDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000-02-29 passes through the 400-year rule; 2023-02-29 fails, as the last day stays 28.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last_day = DAYS_IN_MONTH[month - 1] + ((month == 2 && leap) ? 1 : 0);
  if (day > last_day) return false;
  // Written only after every check, so a refused text leaves date unchanged.
  date.year = year;
  date.month = month;
  date.day = day;
  return true;
}

char drive_of_path(std::string_view dos_path) {
  // "c:\DATA" gives 'C'; a path without a drive, or "1:", gives 0.
  if (dos_path.size() < 2 || dos_path[1] != ':') return 0;
  const char letter = upper(dos_path[0]);
  return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

}  // namespace ldg

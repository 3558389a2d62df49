// The entry pattern test. Works on string_views only, so nothing is read
// past the help message, whatever a form file holds.
#include "entry/patterns.h"

#include <string>

#include "form/field_table.h"
#include "form/name_dialogs.h"
#include "index/keys.h"

namespace ldg {

namespace {

bool is_blank(char c) { return c == ' '; }

void trim_trailing_blanks(std::string& text) {
  while (!text.empty() && is_blank(text.back())) text.pop_back();
}

bool numeric_type(char type) { return type == FIELD_NUMERIC || type == FIELD_CALCULATED; }

// The length goes along because a view into a longer text has no NUL at its end.
double number_of(std::string_view text) { return parse_number(text.data(), static_cast<int>(text.size())); }

}  // namespace

bool check_entry_pattern(std::string_view pattern, std::string_view entry, char field_type) {
  // A field buffer that starts with NUL counts as empty too, so it passes before the pattern is
  // read.
  if (entry.empty() || entry[0] == '\0') return false;

  size_t at = 0;
  const size_t end = pattern.size();
  while (at < end && is_blank(pattern[at])) ++at;

  bool range = false;
  bool pattern_ended = false;  // a ";" was met: the rest is a comment
  std::string low;
  while (at < end && !pattern_ended) {
    while (at < end && (is_blank(pattern[at]) || pattern[at] == ',')) ++at;
    std::string item;
    while (at < end && pattern[at] != ',' && item.size() < PATTERN_ITEM_MAX) {
      const char c = pattern[at];
      // The item gathered so far is still compared below: in "Yes,No;answer" the "No" counts, and
      // the outer loop then stops.
      if (c == ';') {
        pattern_ended = true;
        ++at;
        break;
      }
      // Only two dots in a row mark a range; a single one stays in the item, so "1.5..2.5" gives
      // the low bound "1.5".
      if (c == '.' && at + 1 < end && pattern[at + 1] == '.') {
        range = true;
        at += 2;
        break;
      }
      item.push_back(c);
      ++at;
    }
    trim_trailing_blanks(item);
    // The low bound leaves the loop without being compared as a list value; the range test below
    // includes both bounds.
    if (range) {
      low = std::move(item);
      break;
    }
    if (compare_names(item, entry, PATTERN_COMPARE_MAX) == 0) return false;
  }
  if (!range) return true;

  // The high bound: everything after the dots up to ";" or the end.
  while (at < end && (is_blank(pattern[at]) || pattern[at] == '.')) ++at;
  std::string high;
  while (at < end && pattern[at] != ';' && high.size() < PATTERN_ITEM_MAX) high.push_back(pattern[at++]);
  trim_trailing_blanks(high);

  // Numbers are compared by value, so 9 lies within 1..12, where a comparison by characters would
  // put "9" after "12".
  if (numeric_type(field_type)) {
    const double value = number_of(entry);
    return !(number_of(low) <= value && value <= number_of(high));
  }
  return !(compare_names(low, entry, PATTERN_COMPARE_MAX) <= 0 && compare_names(entry, high, PATTERN_COMPARE_MAX) <= 0);
}

bool check_entry_pattern(int field, std::string_view entry) {
  // This local copy must live until the return, since the view passed on points into it.
  const std::string help = field_text(field);
  if (!has_entry_pattern(help)) return false;
  return check_entry_pattern(std::string_view(help).substr(1), entry, field_def(field).type);
}

}  // namespace ldg

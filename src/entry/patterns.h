// Entry patterns: a help message that starts with ":" restricts what a field
// accepts. The text after the colon up to the first ";" is the pattern: a
// list of allowed values separated by commas, optionally ending in a range
// low..high; the rest after ";" is a comment for the user. Examples:
//   :Yes,No            one of two values (letter case ignored)
//   :1..12             a range (numeric for 'N' and 'C' fields, textual for 'A')
//   :A,B,F..K;grade    a list and a range, then a comment
// Anything after a range and before ";" belongs to the high bound, so a
// range must be the last item. docs/field-entry.md gives the rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace ldg {

constexpr char PATTERN_MARK = ':';
constexpr size_t PATTERN_ITEM_MAX = 59;     // characters kept of one item or bound
constexpr size_t PATTERN_COMPARE_MAX = 58;  // characters compared

// True when `help` (a field's help message) carries a pattern.
inline bool has_entry_pattern(std::string_view help) { return !help.empty() && help[0] == PATTERN_MARK; }

// True when `entry` does NOT fit `pattern` (the help message after its
// leading ":") for a field of type `field_type`. An empty entry always fits.
// Pure: reads nothing but its arguments.
bool check_entry_pattern(std::string_view pattern, std::string_view entry, char field_type);

// The same for field `field` of the loaded form, with its help message and
// type. A field without a pattern accepts everything (false).
bool check_entry_pattern(int field, std::string_view entry);

}  // namespace ldg

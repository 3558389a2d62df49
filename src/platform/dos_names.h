// DOS name rules shared by the host layer: which host names a DOS program
// can see (8.3 names), how find patterns match them, and how drive letters
// and dates are written.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace ldg {

// True for a name a DOS directory could hold: a base of 1 to 8 characters,
// optionally "." and an extension of 1 to 3 characters, no second dot, no
// blanks, no control or non-ASCII bytes and none of the characters DOS keeps
// for separators and wildcards.
bool fits_dos_name(std::string_view name);

// DOS wildcard match of one name against a find pattern (no directory part).
// Base and extension are compared separately, each padded as DOS pads them:
// "*" fills the rest of its part with "?", "?" matches any character or the
// absence of one, letters match in either case. A pattern without "." has a
// blank extension, so "*" finds only names without an extension; "*.*" finds
// every name.
bool matches_dos_pattern(std::string_view pattern, std::string_view name);

// ASCII case-insensitive equality, as DOS compares names.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Upper-cases ASCII letters only; other bytes stay as they are.
std::string upper_ascii(std::string_view text);

// Reads "YYYY-MM-DD" into a date; false (and the date untouched) unless the
// text is exactly that form and names a real day from 1980-01-01 to
// 2099-12-31, the range a DOS clock can hold.
bool parse_dos_date(std::string_view text, DosDate& date);

// Drive letter of a DOS path ("C:..."), upper-cased, or 0 when the path does
// not start with a letter and a colon.
char drive_of_path(std::string_view dos_path);

}  // namespace ldg

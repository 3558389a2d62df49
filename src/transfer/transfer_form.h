// The transfer form file (".xfd" for OUT, ".xdf" for loading): the break
// characters and the whole column table, saved for reuse. The byte layout
// is in docs/transfer-form-file.md.
#pragma once

#include <string>
#include <string_view>

#include "transfer/transfer_state.h"

namespace ldg {

// The bytes of a form file for these values and the owning file's base name.
std::string encode_transfer_form(const BreakChars& chars, const ColumnTable& table, std::string_view base_name);

// Reads a form file's bytes into `chars` and `table`; each value takes effect
// as it is read, so a file cut short leaves the values before the fault in
// place. False when the layout is broken: fewer or more than 342 numbers, a
// number outside 16 bits, an lf_only other than 0 or 1, or no "|" after the
// numbers. `name` receives the trailing base name (at most 8 characters).
bool decode_transfer_form(std::string_view bytes, BreakChars& chars, ColumnTable& table, std::string& name);

// Whether the column list of a loaded form can be used with the active form:
// every entry up to the first 0 names a field 1 .. field_count - 1, or is -1
// when `skip_allowed`. The all-fields choice is always usable.
bool transfer_list_usable(const ColumnTable& table, int field_count, bool skip_allowed);

}  // namespace ldg

// Table form files (".tbl"): the first byte gives the size of the form the
// table is held to (so that columns naming missing fields are met), the
// rest is the file's text.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "view/table_form.h"

LDG_FUZZ_TARGET(table_form) {
  if (size == 0) return;
  const int field_count = data[0];
  ldg::ParsedTableForm parsed;
  ldg::parse_table_form(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), field_count, parsed);
}

// Entry patterns of field help texts: the input's first line is the
// pattern, the rest the entry checked against it, for each field type.
#include <string_view>

#include "entry/patterns.h"
#include "fuzz/fuzz_target.h"

LDG_FUZZ_TARGET(entry_pattern) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\n');
  const std::string_view pattern = text.substr(0, split);
  const std::string_view entry = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
  for (const char type : {'A', 'N', 'C'}) ldg::check_entry_pattern(pattern, entry, type);
}

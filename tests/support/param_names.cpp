/*
 * Turns free text into names for test cases. Dropped characters only set a flag, and the '_' is
 * written when a further letter or digit follows.
 */
#include "support/param_names.h"

namespace ldg::test {

namespace {

bool plain(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string name_part(std::string_view text) {
  constexpr size_t LONGEST = 40;
  std::string out;
  bool gap = false;
  for (const char c : text) {
    if (!plain(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += c;
  }
  // The cut can fall right after a join, so a trailing '_' is removed afterwards.
  if (out.size() > LONGEST) out.resize(LONGEST);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

std::string numbered_name(size_t index, std::string_view text) {
  std::string out = std::to_string(index);
  if (out.size() < 2) out.insert(0, "0");
  const std::string part = name_part(text);
  if (!part.empty()) out += "_" + part;
  return out;
}

}  // namespace ldg::test

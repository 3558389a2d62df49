// The help file: the first byte picks the topic looked for (menu state and
// sub-item, a digit each), the rest is the file.
#include <stdio.h>

#include <string>

#include "fuzz/fuzz_target.h"
#include "report/help_viewer.h"

LDG_FUZZ_TARGET(help_file) {
  if (size == 0) return;
  const int menu_state = (data[0] >> 4) % 10;
  const int sub_item = (data[0] & 0x0F) % 10;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // An empty buffer cannot be opened as a stream; an empty file is "\0"-less
  // in effect, so read it as a file of one NUL byte instead.
  if (bytes.empty()) bytes.push_back('\0');
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return;
  std::string text;
  ldg::read_help_topic(file, menu_state, sub_item, text);
  std::fclose(file);
}

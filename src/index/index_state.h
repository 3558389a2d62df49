// What the rest of the program needs to know of the active index.
#pragma once

#include <cstdint>

namespace ldg {

struct IndexState {
  bool loaded = false;
  bool not_current = false;  // shown as "*" in the screen header
  uint16_t key_count = 0;
  bool index_touched = false;  // the directory block and header must be written back
};

IndexState& index_state();

}  // namespace ldg

// What the rest of the program needs to know of the active index, and the
// geometry of index RAM that the index code keeps between calls. Only the
// index code changes it; it sits in the bottom layer because the screen
// header (form) reads it and clearing a file set (store) resets it, both
// below the index.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ldg {

struct IndexState {
  bool loaded = false;         // a header with a usable geometry is in index RAM
  bool not_current = false;    // shown as "*" in the screen header; header byte 7 is '*'
  uint16_t key_count = 0;
  bool index_touched = false;  // the directory block and header must be written back
  // The file's header carries the not-current mark (RAM's may not: a change
  // to the blocks is under way); the header save that ends the change puts
  // the counts and then the mark back, in that order.
  bool file_marked = false;

  // Index RAM layout, set by load_index (docs/index-file.md).
  size_t block_size = 0;       // entries_per_block x (key length + 2)
  int window_blocks = 0;       // W: data blocks the window holds
  int window_first = 1;        // first and last block in the window;
  int window_last = 0;         // last < first: the window holds nothing
  size_t scratch_offset = 0;   // where the split's scratch block starts
};

IndexState& index_state();

}  // namespace ldg

/*
 * Builds the bytes of an index file in memory: a header, one directory block, then the data
 * blocks, every block with the same number of slots. The whole-file builder works out the
 * directory and the counts from the entries it is given.
 */
#include "support/ndx_fixture.h"

#include <algorithm>

#include "support/fileset_fixture.h"

namespace ldg::test {

std::string ndx_header(const std::string& owner, int field, int key_length, int entries_per_block, int block_count,
                       int key_count) {
  std::string out = owner.substr(0, std::min<size_t>(owner.size(), 8));
  out.resize(8, '\0');
  put16(out, field);
  put16(out, key_length);
  put16(out, entries_per_block);
  put16(out, block_count);
  put16(out, key_count);
  return out;
}

std::string ndx_block(int entries_per_block, int key_length, const std::vector<NdxEntry>& entries) {
  std::string out;
  // Runs over the slots, not the entries, so the block size is fixed: 3 slots with 4-byte keys
  // make 18 bytes even for one entry.
  for (int i = 0; i < entries_per_block; ++i) {
    std::string key;
    int record = 0;
    if (i < static_cast<int>(entries.size())) {
      key = entries[static_cast<size_t>(i)].key;
      record = entries[static_cast<size_t>(i)].record;
    }
    key.resize(static_cast<size_t>(std::max(key_length, 0)), '\0');
    out += key;
    put16(out, record);
  }
  return out;
}

std::string ndx_bytes(const std::string& owner, int field, int key_length, int entries_per_block,
                      const std::vector<std::vector<NdxEntry>>& blocks) {
  int keys = 0;
  std::vector<NdxEntry> directory;
  for (size_t b = 0; b < blocks.size(); ++b) {
    keys += static_cast<int>(blocks[b].size());
    // Block numbers start at 1, because 0 marks an unused entry; an empty block keeps its number
    // but gets no directory entry.
    if (!blocks[b].empty()) directory.push_back({blocks[b].back().key, static_cast<int>(b + 1)});
  }
  std::string out = ndx_header(owner, field, key_length, entries_per_block, static_cast<int>(blocks.size()), keys);
  out += ndx_block(entries_per_block, key_length, directory);
  for (const auto& block : blocks) out += ndx_block(entries_per_block, key_length, block);
  return out;
}

}  // namespace ldg::test

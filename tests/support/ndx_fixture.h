// Index files (.ndx) built byte by byte for tests, independent of the
// program's own header and block encoders. Layout: an 18-byte header (owner
// name in 8 bytes, then the words field, key length, entries per block,
// block count and key count), the directory block, then the data blocks;
// a block holds entries_per_block entries of key_length key bytes and a
// record word (0 = unused).
#pragma once

#include <string>
#include <vector>

namespace ldg::test {

// One entry of a hand-built block: the key's bytes (cut or padded with NUL
// to the key length) and the record number (for the directory: the block
// number).
struct NdxEntry {
  std::string key;
  int record = 0;
};

// The 18-byte header; the owner is cut or NUL-padded to 8 bytes.
std::string ndx_header(const std::string& owner, int field, int key_length, int entries_per_block, int block_count,
                       int key_count);
// One block of exactly entries_per_block entries; the ones not given are zero.
std::string ndx_block(int entries_per_block, int key_length, const std::vector<NdxEntry>& entries);

// A whole index whose data blocks hold the given entries (as given, in
// order); the directory gets each non-empty block's last key. The key count
// is the number of entries in the blocks. `{{}}` gives the index a new file
// has: one empty data block.
std::string ndx_bytes(const std::string& owner, int field, int key_length, int entries_per_block,
                      const std::vector<std::vector<NdxEntry>>& blocks);

}  // namespace ldg::test

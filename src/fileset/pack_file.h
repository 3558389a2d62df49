// Packing the active record file: a new record file that holds only the
// live records, renumbered from 1 in their old order, put in place of the
// old one, which stays on disk as "<base>.BAK". The rules and the order of
// the file operations are in docs/packing.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ldg {

// The Misc. menu's "Pack file". Works on the active file set. Once packing
// has started the set is deselected at the end whatever happened (record
// numbers change, so the user selects the file again and rebuilds its
// indexes); true then, so that the caller resets its menu. False when it
// ended before anything was written (no deleted records, no room, Esc).
bool pack_file();

// N: the slots of `record_size` bytes the packing buffer gathers in index
// RAM of `index_ram_size` bytes before each write (the first time the
// header slot and N - 1 records). Below 1 there is no room to pack.
int pack_buffer_slots(size_t index_ram_size, size_t record_size);

// The names packing works with. `path` is the packing directory ending in
// a backslash, `data_dir` the data directory of the active set.
struct PackNames {
  std::string packed;  // path + base + ".PAC"
  std::string target;  // path + base + ".FIL"
  std::string backup;  // data drive + base + ".BAK" (current directory of the data drive)
  std::string active;  // the record file with its full data directory
};
PackNames pack_names(const std::string& path, const std::string& base, const std::string& data_drive,
                     const std::string& data_dir);

}  // namespace ldg

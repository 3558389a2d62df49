// Building the active index from the record file in one pass: keys are
// extracted in window-sized batches into index RAM, sorted there, and laid
// out as data blocks; an index too large for one batch is built by writing
// each sorted batch to a run file and merging the runs pairwise. Also the
// batch update that puts records added in a batch into the index.
// docs/index-build.md describes the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ldg {

// Place codes of the build.
constexpr int PLACE_MERGE_OPEN = 45;     // a run file of a merge cannot be opened
constexpr int PLACE_RUN_SHORT = 46;      // the merged run ends before its last block
constexpr int PLACE_EXTRACT_READ = 60;   // a record cannot be read while keys are extracted
constexpr int PLACE_RUN_WRITE = 62;      // a run file cannot be written
constexpr int PLACE_BAD_CREATION = 63;   // "Bad index creation"

// The smallest even entries_per_block from 10 to 800 whose index holds
// max_records (index_capacity(n) >= max_records); `previous` when none does.
int entries_per_block_for(int max_records, int previous);

// The longest key index RAM of `index_ram_size` bytes allows with this many
// entries a block: (size - 18 - 64) div (3 x entries_per_block) - 2, or a
// negative number when there is no room at all.
int max_key_length_for(size_t index_ram_size, int entries_per_block);

// Entries one in-RAM batch holds for the loaded index: entries_per_block x W
// (0 when no index geometry is loaded).
size_t index_build_capacity();

// The name of run file `run`: "%.2s%.2s%d" from the data drive, "xt" and the
// run number ("C:xt1"); it lies in the data drive's current directory.
std::string run_file_name(int run);

// Reads the live records from `first_record` on (deleted ones are skipped)
// and puts the key and record number of each into the window area of index
// RAM, at most `capacity` entries, then sorts them with compare_sort_keys.
// Returns how many it wrote (0 after a read failure, reported with place
// code 60); `first_record` is advanced past the last record read. `field`
// is the index field; the key length is the loaded index header's.
size_t extract_index_keys(unsigned& first_record, size_t capacity, int field);

// Merges run files first_run and first_run + 1 (each sorted, of entries of
// entry_size bytes) into run file output_run, equal keys taken from
// first_run first, and deletes both inputs. False after a failure (place
// codes 45 and 62); the inputs then stay and a half-written output is
// removed.
bool merge_runs(int first_run, int output_run, size_t entry_size);

// Fills the freshly created and loaded index from the record file (in RAM,
// or through run files when the records do not fit in one batch) and writes
// it. A file without live records gets an empty index marked current, which
// counts as success. On failure the key count is 0, "Bad index creation" (63) is reported,
// and the index left on disk is an empty one or marked not current, never a
// half-written one that claims to be current.
bool build_index();

// The batch update: puts each listed record into the active index with
// insert_index_key, then writes the directory block and the header. A
// not-current index gives "Corrupt index - can't update" and is left alone.
// False when nothing could be done or an insertion failed (the index is then
// marked not current).
bool merge_added_records(const std::vector<uint16_t>& record_numbers);

}  // namespace ldg

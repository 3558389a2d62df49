// The CREATE INDEX dialog: index name, max records (which fixes the
// entries a block), index field and key length; from the Create menu it
// also writes the new index and builds it from the record file.
#pragma once

#include <string_view>

namespace ldg {

// Limits offered at "Max records (%u-%u) <%u>: " (docs/index-build.md).
constexpr int INDEX_MAX_RECORDS_MIN = 48;     // what the smallest block (10 entries) holds
constexpr int INDEX_MAX_RECORDS_MAX = 32766;  // the most records a file can number

// With an empty target: the Create menu's dialog, which asks for the index
// name, writes the new index file, loads it and builds it (build_index).
// With a target (Create file, which names the new file's index): the same
// dialog without the name step; it only prepares the index header in index
// RAM and returns true, the caller writing the empty index file. False when
// the user stopped or the index could not be made; Esc at the final
// question leaves the file set without a pending reload.
bool create_index(std::string_view target = {});

}  // namespace ldg

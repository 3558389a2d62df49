// The in-memory sort of fixed-size items: index entries before an index is
// built, and the table form's list. In place, without recursion, with a
// fixed stack of pending ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace ldg {

// Negative when a sorts before b, zero when equal, positive when after.
using SortComparator = std::function<int(const uint8_t* a, const uint8_t* b)>;

constexpr int SORT_STACK_RANGES = 20;  // pending ranges the sort can hold
constexpr int SORT_SMALL_RANGE = 6;    // ranges with high - low below this are left to the final pass
constexpr int EXIT_SORT_FAILURE = 3;

// Sorts count items of item_size bytes lying at the start of area into the
// comparator's ascending order; equal items end in no promised order. False
// (nothing moved) when the items do not fit in area or item_size is 0 with
// items to sort. Should the range stack ever fill, it reports
// "qsort failure - program will abort. ", waits for a key and ends the
// program with exit code 3 (only reachable with well over a million items).
bool sort_entries(std::span<uint8_t> area, size_t count, size_t item_size,
                  const SortComparator& compare);

}  // namespace ldg

// The in-memory sort of fixed-size items: index entries before an index is
// built, and the table form's list. In place, without recursion, with a
// fixed stack of pending ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The same sort with any callable comparator, which the compiler can then
// inline: an index build makes hundreds of thousands of comparisons, and a
// call through std::function for each was a large part of its time.
template <size_t FIXED_SIZE = 0, typename Compare>
bool sort_entries_by(std::span<uint8_t> area, size_t count, size_t runtime_size, Compare&& compare);

// Reports the full range stack and ends the program (see sort_entries).
[[noreturn]] void end_on_full_sort_stack();

namespace sort_detail {

// Exchanges two items of any size and alignment: whole 8-byte words first,
// then the tail, so that a 22-byte entry takes four exchanges instead of 22.
inline void swap_items(uint8_t* x, uint8_t* y, size_t size) {
  if (x == y) return;
  for (; size >= 8; size -= 8, x += 8, y += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, x, 8);
    std::memcpy(&b, y, 8);
    std::memcpy(x, &b, 8);
    std::memcpy(y, &a, 8);
  }
  if (size >= 4) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, x, 4);
    std::memcpy(&b, y, 4);
    std::memcpy(x, &b, 4);
    std::memcpy(y, &a, 4);
    size -= 4;
    x += 4;
    y += 4;
  }
  for (size_t i = 0; i < size; ++i) {
    const uint8_t t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

struct SortRange {
  size_t low = 0;
  size_t high = 0;
};

}  // namespace sort_detail

template <size_t FIXED_SIZE, typename Compare>
bool sort_entries_by(std::span<uint8_t> area, size_t count, size_t runtime_size, Compare&& compare) {
  using sort_detail::SortRange;
  const size_t item_size = FIXED_SIZE != 0 ? FIXED_SIZE : runtime_size;
  if (FIXED_SIZE != 0 && runtime_size != FIXED_SIZE) return false;
  if (count < 2) return true;
  if (item_size == 0) return false;
  if (count > area.size() / item_size) return false;
  uint8_t* const items = area.data();
  // An init-capture: with a fixed size item_size is a constant that clang
  // calls needless to capture, but a run-time size must be captured.
  const auto item = [items, step = item_size](size_t index) { return items + index * step; };
  const auto swap = [&](size_t a, size_t b) { sort_detail::swap_items(item(a), item(b), item_size); };

  // Two more slots than the limit: both parts are pushed before the check.
  SortRange stack[SORT_STACK_RANGES + 2];
  int top = 0;
  stack[top++] = {0, count - 1};
  while (top > 0) {
    const SortRange range = stack[--top];
    const size_t low = range.low;
    const size_t high = range.high;
    // Short ranges are left to the insertion pass at the end.
    if (high - low < SORT_SMALL_RANGE) continue;

    swap(low, low + (high - low) / 2);
    const uint8_t* pivot = item(low);
    // The scans are bounded by i and j alone, so a comparator that
    // contradicts itself can spoil the order but never leave the range.
    size_t i = low + 1;
    size_t j = high;
    for (;;) {
      while (i < j && compare(item(i), pivot) < 0) ++i;
      while (i <= j && compare(pivot, item(j)) < 0) --j;
      if (i >= j) break;
      swap(i, j);
      ++i;
      --j;
      if (i > j) break;
    }
    swap(low, j);

    // The larger part waits; the smaller is taken next, which keeps the
    // stack to about log2(count) ranges.
    const SortRange left{low, j == low ? low : j - 1};
    const SortRange right{j + 1, high};
    const size_t left_items = j - low;
    const size_t right_items = high - j;
    const bool left_larger = left_items > right_items;
    const SortRange& first = left_larger ? left : right;
    const SortRange& second = left_larger ? right : left;
    const size_t first_items = left_larger ? left_items : right_items;
    const size_t second_items = left_larger ? right_items : left_items;
    if (first_items >= 2) stack[top++] = first;
    if (second_items >= 2) stack[top++] = second;
    if (top >= SORT_STACK_RANGES) end_on_full_sort_stack();
  }

  // Insertion pass: each item moves toward the front past every item that
  // is strictly greater, so equal items keep their order here.
  for (size_t n = 1; n < count; ++n) {
    for (size_t k = n; k > 0 && compare(item(k - 1), item(k)) > 0; --k) swap(k - 1, k);
  }
  return true;
}

}  // namespace ldg

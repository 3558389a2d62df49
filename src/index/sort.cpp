#include "index/sort.h"

#include <cstdio>
#include <cstdlib>

#include "console/prompts.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace ldg {

namespace {

struct SortRange {
  size_t low = 0;
  size_t high = 0;
};

// Exchanged byte by byte: items have any size and no alignment.
void swap_items(uint8_t* items, size_t item_size, size_t a, size_t b) {
  if (a == b) return;
  uint8_t* x = items + a * item_size;
  uint8_t* y = items + b * item_size;
  for (size_t i = 0; i < item_size; ++i) {
    const uint8_t t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

[[noreturn]] void sort_stack_overflow() {
  show_message("qsort failure - program will abort. ");
  get_key();
  close_terminal();
  std::fputs("\nabnormal program termination\n", stderr);
  std::fflush(stderr);
  std::exit(EXIT_SORT_FAILURE);
}

}  // namespace

bool sort_entries(std::span<uint8_t> area, size_t count, size_t item_size,
                  const SortComparator& compare) {
  if (count < 2) return true;
  if (item_size == 0 || !compare) return false;
  if (count > area.size() / item_size) return false;
  uint8_t* items = area.data();
  auto item = [&](size_t index) -> const uint8_t* { return items + index * item_size; };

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

    swap_items(items, item_size, low, low + (high - low) / 2);
    const uint8_t* pivot = item(low);
    // The scans are bounded by i and j alone, so a comparator that
    // contradicts itself can spoil the order but never leave the range.
    size_t i = low + 1;
    size_t j = high;
    for (;;) {
      while (i < j && compare(item(i), pivot) < 0) ++i;
      while (i <= j && compare(pivot, item(j)) < 0) --j;
      if (i >= j) break;
      swap_items(items, item_size, i, j);
      ++i;
      --j;
      if (i > j) break;
    }
    swap_items(items, item_size, low, j);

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
    if (top >= SORT_STACK_RANGES) sort_stack_overflow();
  }

  // Insertion pass: each item moves toward the front past every item that
  // is strictly greater, so equal items keep their order here.
  for (size_t n = 1; n < count; ++n) {
    for (size_t k = n; k > 0 && compare(item(k - 1), item(k)) > 0; --k) swap_items(items, item_size, k - 1, k);
  }
  return true;
}

}  // namespace ldg

/*
 * Holds the non-template side of the sort: a std::function front to sort_entries_by, and the exit
 * taken when its range stack fills.
 */
#include "index/sort.h"

#include <cstdio>
#include <cstdlib>

#include "console/prompts.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace ldg {

void end_on_full_sort_stack() {
  show_message("qsort failure - program will abort. ");
  get_key();
  close_terminal();
  std::fputs("\nabnormal program termination\n", stderr);
  std::fflush(stderr);
  std::exit(EXIT_SORT_FAILURE);
}

bool sort_entries(std::span<uint8_t> area, size_t count, size_t item_size,
                  const SortComparator& compare) {
  if (count < 2) return true;
  // An empty std::function would throw when called.
  if (!compare) return false;
  return sort_entries_by(area, count, item_size, compare);
}

}  // namespace ldg

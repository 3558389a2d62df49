// The places found records go to besides the record form: the table view's
// display of its record list (view/table_view.cpp), and what transfer and
// reports, which sit above view, hand down while their search runs:
// export_record of ASCII transfer and report printing, and the statistics
// printed when a search ends.
#pragma once

#include <cstdint>
#include <functional>

namespace ldg {

// Shows the records of the table's record list from index `first` to
// `last` (of `count`). 1: go on collecting (the list was full and the user
// wants more); 0: stop the search.
int show_table(int first, int last, int count);

struct SelectionOutlets {
  // Writes one found record to the ASCII file or hands it to the report;
  // false stops the search. Empty: the record is passed over.
  std::function<bool(unsigned record_number, const uint8_t* record)> export_record;
  // The totals and statistics of a report's summed fields, after a search
  // that found records. Empty: nothing is printed.
  std::function<void()> print_statistics;
};

// Set by transfer and reports before their search, cleared after it.
SelectionOutlets& selection_outlets();

}  // namespace ldg

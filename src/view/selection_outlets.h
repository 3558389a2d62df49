// The places found records go to besides the record form: the table view's
// record list and display, and export_record of ASCII transfer and report
// printing, plus the statistics printed when a search ends. The table view,
// transfer and reports bring the real ones; until then the definitions in
// selection_outlets.cpp stand in and do nothing.
#pragma once

#include <cstdint>

namespace ldg {

// Shows the records of the table's record list from index `first` to
// `last` (of `count`). 1: go on collecting (the list was full and the user
// wants more); 0: stop the search.
int show_table(int first, int last, int count);

// Writes one found record to the ASCII file or hands it to the report;
// false stops the search.
bool export_record(unsigned record_number, const uint8_t* record);

// The totals and statistics of a report's summed fields, after a search
// that found records.
void print_search_statistics();

}  // namespace ldg

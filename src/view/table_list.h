// The table view's record list: the numbers of the records a search
// collected, in the table work buffer (2 bytes each, as many as the table
// size setting allows; a 0 ends the list).
#pragma once

#include <cstdint>

namespace ldg {

int table_list_capacity();
int table_list_count();
// Record number at position i (0 outside the list).
unsigned table_list_at(int i);
// Appends; false when the list is full (or there is no room at all).
bool table_list_add(unsigned record_number);
void table_list_clear();
// Replaces the number at position i inside the list; false outside it.
bool table_list_set(int i, unsigned record_number);
// Puts the list into ascending record-number order (the 16-bit numbers
// compared as signed, as they are stored).
bool sort_table_list_by_number();

}  // namespace ldg

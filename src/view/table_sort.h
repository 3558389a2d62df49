// The sort of the table view's record list: by one field, ascending or
// descending, or back into record-number order. It borrows index RAM as its
// work area and loads the index again afterwards. docs/table-view.md has the
// sizes and the decisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ldg {

constexpr size_t TABLE_SORT_RESERVE = 128;  // bytes of index RAM the sort leaves alone
constexpr size_t NUMERIC_ELEMENT_BYTES = 10;  // an 8-byte number and the record number

// Bytes each element may take: (index RAM size - 128) div (table size + 2).
size_t table_sort_room(size_t index_ram_size, int table_size);

// One element is a key of `key_bytes` followed by the 16-bit record number.
struct TableSortPlan {
  bool numeric = false;  // the key is an 8-byte number (numeric and calculated fields)
  int key_bytes = 0;
  size_t element_size() const { return static_cast<size_t>(key_bytes) + 2; }
};

// The order of two elements: text keys folded as index keys are, over at
// most key_bytes or to a NUL in both; numeric keys by value.
int compare_table_elements(const uint8_t* a, const uint8_t* b, const TableSortPlan& plan);

// Fills element i of `area` from a field's bytes and the record number.
// False when the element does not fit in `area`.
bool put_table_element(std::span<uint8_t> area, size_t i, const TableSortPlan& plan, const uint8_t* field,
                       int field_size, uint16_t record_number);
uint16_t table_element_record(std::span<const uint8_t> area, size_t i, const TableSortPlan& plan);

// Sorts `count` elements at the start of `area`; false when they do not fit.
bool sort_table_elements(std::span<uint8_t> area, size_t count, const TableSortPlan& plan, bool descending);

// Reorders the record list in place: field 0 by record number, any other
// field after the questions ("Ascending or Descending (A/D): <A>", and
// "Sort will use %d chars. OK? (Y/N) <Y>" when the key must be cut).
// False when nothing was sorted.
bool sort_table(int field);

}  // namespace ldg

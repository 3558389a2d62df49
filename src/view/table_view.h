// The table view of View/Edit: the records a search found as rows of up to
// 11 records and 30 columns, cell editing, batch updates with numbering, the
// sort and the column layout. docs/table-view.md describes the keys and the
// decisions behind them.
#pragma once

#include <array>

#include "view/table_form.h"

namespace ldg {

constexpr int TABLE_ROWS = 11;        // screen rows 3..13
constexpr int TABLE_SORT_SIZE_MAX = 4000;
constexpr int ENTRY_BUFFER_BYTES = 450;  // longest field a cell edit takes

// The "Table form" command.
void setup_table_view();

// Shows the record list from index `first` (of `count`). 1: the list was
// full and the user wants the search to go on; 0: stop.
int show_table(int first, int last, int count);

// The cell of the cursor row and column, for edit_table_cell.
struct TableCell {
  int row = 0;            // 0..10
  int column = 0;         // column slot
  int screen_column = 0;  // where the cell starts on the screen
  unsigned record_number = 0;
};

// Edits one cell in place; returns the last answer (or 0 when nothing was
// asked). Runs the batch update when one is pending.
int edit_table_cell(const TableCell& cell);

}  // namespace ldg

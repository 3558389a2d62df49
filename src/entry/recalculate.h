// The View/Edit commands that rewrite every record of the active file:
// Recalculate (sub-item 4) and Del end spcs (sub-item 6). Both expect the
// record file to be open, as the main loop holds it around View/Edit, and
// neither touches the index.
#pragma once

namespace ldg {

// "Re-calculate all calculated fields": asks, sets blank-results mode, then
// recomputes the stored calculated fields of records 1 .. record count
// (deleted ones included) and writes each back. False when nothing was
// done or a record could not be read or written (reported on the screen).
bool recalculate_all();

// "Delete trailing spaces": turns the blanks at the end of every field of
// every record into NUL and writes each record back. False as above.
bool delete_trailing_spaces();

}  // namespace ldg

// The structure listing (Reports "Structure"): the field table of the active
// file with the screen positions of names and data, or with the help
// messages and formulas, plus the record size and, on the screen, the index
// and the file limits; on any output device.
#pragma once

namespace ldg {

// Fields listed between pauses: a screen page, a printed page.
constexpr int STRUCTURE_SCREEN_FIELDS = 10;
constexpr int STRUCTURE_PRINTED_FIELDS = 58;
// Line lengths of 40 or less list no positions.
constexpr int NARROW_LIST_LENGTH = 40;

void list_structure();

// "Esc=exit  " (when Esc is allowed) and "Space=more: " on the message line;
// waits for Space or Esc, ringing the bell for other keys. Returns Esc (27)
// only when it is allowed, else Space. On the screen the rows from 4 are
// then cleared and the output goes on at row 4, column 0.
int page_pause(bool allow_escape);

}  // namespace ldg

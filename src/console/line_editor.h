// Edits a fixed-length text in place (field names, help texts, report lines,
// and the text at a prompt after F9). Esc leaves the caller's text unchanged.
#pragma once

namespace ldg {

constexpr int LINE_EDITOR_MAX = 82;

// text holds exactly `length` bytes (at most 82); positions holding 0 are empty.
// `width` is how many cells from column 0 of the row the editor may use
// (0: the whole row, column 39 of the prompt line kept for the end mark). A
// text that does not fit there, or whose wrapped rows would run past the
// work area, scrolls sideways within those cells.
void edit_line(int row, char* text, int length, int width = 0);

}  // namespace ldg

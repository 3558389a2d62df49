// Edits a fixed-length text in place (field names, help texts, report lines,
// and the text at a prompt after F9). Esc leaves the caller's text unchanged.
#pragma once

namespace ldg {

constexpr int LINE_EDITOR_MAX = 82;

// text holds exactly `length` bytes (at most 82); positions holding 0 are empty.
void edit_line(int row, char* text, int length);

}  // namespace ldg

// The definition of one field of a new form (name, type, data position,
// length, help text or formula): a step of Create file that the page
// designer also uses when a field is placed or defined again. The Create
// file dialog itself is in fileset/new_file_set.h.
#pragma once

namespace ldg {

// Longest name the field name prompt takes.
constexpr int FIELD_NAME_INPUT = 13;
// Longest help message or formula typed into a field's text slot.
constexpr int FIELD_TEXT_INPUT = 31;

// Characters a data area whose start character is at (row, column) can
// hold: the data begins one column to the right, wraps from column 38 to
// column 0 of the next row and must end by column 38 of row 12, so that its
// end character falls on row 13 at the latest. Negative when nothing fits.
int data_room(int row, int column);

// Defines table entry `index` on form_state().form_page at the designer
// cursor (prompt_state().designer_row/designer_col), which it leaves after
// the data area. In the Create command the length is asked; in any other
// command the stored length is kept and only the data start is placed
// again when it fits. True when the field was defined, false after Esc
// (the caller discards the entry).
bool define_field(int index);

}  // namespace ldg

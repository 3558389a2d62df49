// Creating a new file set: the Create-file dialog from the name to the
// three written files, and the definition of one field (name, type, data
// position, length, help text or formula), which the page designer also
// uses when a field is placed or defined again.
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

// The CREATE FILE dialog: drive and path, name, overwrite warning, an
// optional copied form, the design loop, the index definition, the save
// question, the password, the three files (with a retry after a disk
// error) and loading the new set. True when the new file set was written
// and loaded; nothing is written before the user saves.
bool create_file();

// Defines table entry `index` on form_state().form_page at the designer
// cursor (prompt_state().designer_row/designer_col), which it leaves after
// the data area. In the Create command the length is asked; in any other
// command the stored length is kept and only the data start is placed
// again when it fits. True when the field was defined, false after Esc
// (the caller discards the entry).
bool define_field(int index);

// The CREATE submenu, called with the sub-item character: a new file set,
// an index of the active one, or the overlay of one of its pages.
void run_create_menu(int key);

}  // namespace ldg

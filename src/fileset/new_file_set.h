// Creating a new file set: the Create command's submenu and the CREATE FILE
// dialog, which ends by writing the three files of the set and loading it.
#pragma once

namespace ldg {

// The CREATE FILE dialog: drive and path, name, overwrite warning, an
// optional copied form, the design loop, the index definition, the save
// question, the password, the three files (with a retry after a disk
// error) and loading the new set. True when the new file set was written
// and loaded; nothing is written before the user saves.
bool create_file();

// The CREATE submenu, called with the sub-item character: a new file set,
// an index of the active one, or the overlay of one of its pages.
void run_create_menu(int key);

}  // namespace ldg

// Choosing a base name: from the listing in name_list, or typed.
#pragma once

#include <string>

#include "core/file_name.h"  // BASE_NAME_MAX

namespace ldg {

// name_list (a work buffer, see core/settings.h): up to 33 names, one per
// 10-byte slot, each padded with blanks to 8 characters and followed by
// NUL bytes. An empty first slot means that there is no listing.
constexpr int NAME_SLOT_BYTES = 10;
constexpr int NAME_SLOTS = 33;

// Number of names in name_list (slots in use from the first).
int listed_name_count();
// Empties name_list, so that enter_file_name asks for a typed name.
void clear_name_list();

// Lets the user pick a name of name_list with the arrow keys: the index
// chosen, or -1 when the user wants to type (name_list is then emptied).
int pick_listed_name();

// Lets the user pick from name_list or type a base name. The name is put
// in `name` (at most 8 characters: letters, digits and "_", upper case);
// returns its length, 0 for none or Esc.
int enter_file_name(std::string& name);
// The same into a 9-byte buffer (NUL-terminated).
int enter_file_name(char (&name)[BASE_NAME_MAX + 1]);

}  // namespace ldg

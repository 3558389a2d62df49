// The dialogs that choose a drive and path, list the files of one kind,
// choose the index of the active file set and confirm a stored form that
// names another data file; and the two name operations used everywhere:
// the case-insensitive name comparison and the reading of a typed field
// number or field name.
//
// Choosing a base name from the listing (enter_file_name, pick_listed_name)
// is in form/name_entry.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ldg {

// Modes of enter_drive_path.
constexpr int PATH_CHANGE = 0;  // change to the resulting path at the end
constexpr int PATH_LOOK = 1;    // leave the directory as the dialog left it
constexpr int PATH_SELECT = 2;  // as PATH_LOOK, and a new path clears the file set

constexpr size_t PATH_TEXT_MAX = 50;  // characters of a path, drive included

// Results of field_number_from_text besides a field index or a typed number.
constexpr int FIELD_TEXT_ALL = 0;      // "ALL..."
constexpr int FIELD_TEXT_SKIP = -1;    // "SKIP..."
constexpr int FIELD_TEXT_NONE = 1000;  // no field of that name

// Asks for a drive and path ("Enter {drive:} path: "). `drive` receives the
// drive letter and colon ("C:"), `path` the full directory ("C:\SALES"), at
// most 50 characters; with nothing typed `path` receives the data
// directory. "=" stands for the home directory. False when the user pressed
// Esc (drive and path are then the data drive and data directory).
bool enter_drive_path(std::string& drive, std::string& path, int mode);

// Lists the files "????????.<extension>" of `directory` on rows 3..13,
// three names to a row, and fills name_list with at most 33 base names.
// False (after "No files" and a key) when there is none.
bool list_directory(const std::string& directory, const char* extension);

// The SELECT INDEX command: lets the user choose or type an index name of
// the data directory; it becomes the index name of the active file set and
// the file names are built again. True when a name was chosen; the caller
// loads the file set again.
bool select_index();

// Compares at most `n` characters ignoring letter case: the difference of
// the first differing upper-cased characters, or 0. A text ends at its end
// or at a NUL; the texts match when they end together within the first n
// characters or agree in all n.
int compare_names(std::string_view a, std::string_view b, size_t n);

// A typed field: text starting with a digit or "-" is read as a number;
// otherwise the index of the first visible field whose name matches over 13
// characters; otherwise FIELD_TEXT_ALL for "ALL...", FIELD_TEXT_SKIP for
// "SKIP..." and FIELD_TEXT_NONE for anything else (all ignoring case).
int field_number_from_text(std::string_view text);

// Every writer that creates a named file asks this first: true when the
// file does not exist, or when the user answers Y to "WARNING: File exists.
// OK (Y/N)<N>" (shown with a bell; Enter, N and Esc refuse).
bool confirm_overwrite(const std::string& path);

// "Form is for file [<name>] OK? <Y>" on the message line with a beep; true
// for Y or Enter.
bool confirm_form_for_file(std::string_view file_name);

}  // namespace ldg

// The table form: the columns of the table view (a field and a width per
// slot) and its ".tbl" file. docs/table-form-file.md gives the file layout
// and the rules a file read from disk is held to.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ldg {

constexpr int TABLE_COLUMNS = 30;
constexpr int DEFAULT_COLUMN_WIDTH = 8;
constexpr int MAX_COLUMN_WIDTH = 38;
constexpr char TABLE_FORM_MARK = '!';

// 30 slots; a field of 0 ends the columns. Every column before that names a
// field of the form and has a width of 0..MAX_COLUMN_WIDTH.
struct TableForm {
  std::array<int, TABLE_COLUMNS> field{};
  std::array<int, TABLE_COLUMNS> width{};
};

// The layout in use and what the table view knows about it.
struct TableFormState {
  TableForm form;
  bool changed = false;      // a column, width or order changed since it was chosen or loaded
  bool from_file = false;    // loaded from a ".tbl" file
};

TableFormState& table_form_state();
TableForm& table_form();

// Whether a layout is held between View/Edit commands ("Reset the table
// form" drops it).
bool table_form_defined();
void set_table_form_defined(bool defined);

// Columns in use: the slots before the first field 0.
int table_column_count(const TableForm& form);
// Inserts a column at position `at` (0..count), the others moving right;
// false with 30 columns or a position outside that range.
bool insert_table_column(TableForm& form, int at, int field, int width);
// Removes the column at `at`, the others moving left; false outside the columns.
bool delete_table_column(TableForm& form, int at);

// The ".tbl" text: 30 field numbers and 30 widths, each followed by a
// blank, then '!' and the base name right-aligned in 8 characters.
std::string format_table_form(const TableForm& form, std::string_view base_name);

// What a ".tbl" text holds once read and held to the form in use.
struct ParsedTableForm {
  TableForm form;
  std::string owner;  // the base name after the mark (at most 8 characters)
};

// Reads a ".tbl" text for a form of `field_count` entries (fields
// 1..field_count-1). False when it does not hold 60 numbers followed by
// '!'. Columns naming no field of the form are dropped (the others move
// up), widths are clamped to 0..MAX_COLUMN_WIDTH, and the columns end at
// the first slot of 0.
bool parse_table_form(std::string_view text, int field_count, ParsedTableForm& out);

// "Enter name:" and the file written whole (write_whole_file); false when
// abandoned or after "Can't open form file." (47), which follows the
// helper's own message and leaves an old file of that name as it was.
bool save_table_form();
// The ".tbl" files listed, one chosen and read into table_form(); false when
// none was chosen, it could not be read ("Can't open form file.", "Form file
// reading error"), or it belongs to another file and the user declined.
bool load_table_form();

}  // namespace ldg

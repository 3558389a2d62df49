// The page and field being shown or designed, the marks of the form display,
// the number of calculated fields and the per-field marks of the commands
// that let the user pick fields.
#pragma once

#include <cstdint>
#include <vector>

namespace ldg {

struct FormState {
  int form_page = 0;         // page shown or designed; 0 = none or design finished
  int form_field = 0;        // entry being defined or edited ("Fd" in the header)
  bool names_drawn = false;    // field names of the page are on the screen
  bool overlay_drawn = false;  // the page's overlay is on the screen
  int calc_field_count = 0;  // 'C' fields of the loaded form, set on load
  // field_marks: one flag per table entry; grown on demand, so an index
  // beyond it simply reads as not marked.
  std::vector<uint8_t> field_marks;
};

FormState& form_state();

// The field marks (Parts that let the user pick fields set and clear them).
bool field_marked(int field);
void set_field_mark(int field, bool marked);  // ignored for a negative index or beyond max fields
void clear_field_marks();

// Screen position of a field's name (data = false) or of its data start
// character (data = true). False when there is no such field (outside the
// table, or past the end of the fields in use).
bool field_screen_position(int field, bool data, int& row, int& column);

// Output position and cursor to a field's name, or to the cell after its
// data start character (positions from field_screen_position); nothing
// happens for a field that has no position.
void goto_field_name(int field);
void goto_field_data(int field);

// Clears the screen and draws the header of the active file set: its name,
// the "*" of an index that is not current, the screen title and, while a
// page is shown outside the Quit state, the page and field. The form's
// names and overlay count as no longer drawn.
void draw_screen_header();

}  // namespace ldg

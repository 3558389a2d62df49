// The screen page designer: design_screen places new fields and opens new
// pages (Create), edit_form_page edits the fields already defined (reached
// with F9 from design_screen, and the whole of Modify form).
//
// Both work on the field table in memory only (form/field_table.h) and keep
// its order: the fields of a page are contiguous and pages ascend.
#pragma once

namespace ldg {

// The Create designer. `next` is the index of the next entry to define
// (1 on a new file). Returns the new next index, or -1 when the user
// abandoned the design (Esc, Esc). form_state().form_page is 0 on return
// when the user pressed F10 (Done); the caller then checks and saves.
// After F4 form_page has gone up by one and `next` is returned: the caller
// draws the new, empty page and calls again.
int design_screen(int next);

// The page editor. With `modify` (Modify form) it starts on field 1 of
// page 1 and offers hide/unhide and keeps lengths; without it (Create, menu
// state 1 — the mode follows menu_state) it starts on the last field and
// offers insert and delete. Returns count_fields() when the user leaves
// with Esc or F10 (at once when there is no field).
int edit_form_page(bool modify);

}  // namespace ldg

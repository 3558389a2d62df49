// Shared set-up for tests of the screen form, its overlays and designer.
#pragma once

namespace ldg::test {

// The state a form test starts from: a fresh console, no prompt state,
// default settings, the form work buffers sized for 41 fields, an empty form
// and overlay table, debug mode off, program().menu_state as given and an
// active file whose base and screen names are "CUST" (its file names are
// left to the test).
void begin_form_test(int menu_state);
// Gives back what begin_form_test took: the form buffers emptied, no active
// file, form or overlay table, default settings, menu state MENU_QUIT and
// debug mode off.
void end_form_test();

}  // namespace ldg::test

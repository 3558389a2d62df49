// The overlay editor: typing fixed text, drawing boxes and lines, entering
// characters by their decimal code, and saving the 640-byte image of a
// page's overlay. Also the small field chooser of the report design.
//
// Loading and drawing overlays is in form/overlay.h.
#pragma once

namespace ldg {

// Box kinds of draw_overlay_box.
constexpr int BOX_ERASE = 0;
constexpr int BOX_SINGLE = 1;
constexpr int BOX_DOUBLE = 2;

// Runs the overlay editor for a page (0: a new overlay for page 1, started
// from the design of a new file). True when an overlay for the page exists
// afterwards (saved now, or the one already on disk).
bool edit_overlay(int page);

// Draws a box of a kind the user chooses ("0:erase  1:single  2:double")
// between two corners (columns 0..39, screen rows 3..13), on the screen and
// into the overlay image. Corners that share a row give a horizontal line,
// corners that share a column a vertical one.
void draw_overlay_box(int column1, int row1, int column2, int row2);

// Draws a box of a given kind without asking (the part of
// draw_overlay_box after the question). Kinds outside 0..2 draw nothing.
void draw_overlay_box_kind(int column1, int row1, int column2, int row2, int kind);

// `first_key` is an Alt+digit key (as get_key returned it, with
// extended_key set); reads two more Alt+digit keys and returns the
// character whose decimal code the three digits give, modulo 256.
int read_coded_char(int first_key);

// The digit (0..9) of an Alt+digit key, or -1 for any other key.
int alt_digit(int key, bool extended);

// Lets the user step through the fields on the prompt line (Up next, Down
// previous, Home first, End last); the field number chosen with Enter, or
// 0 after Esc (or when the form has no fields).
int choose_field();

// Prepares the edited image for saving: bytes 40 and 41 of every row NUL,
// trailing blanks NUL. Works on the overlay work buffer.
void finish_overlay_image();

// Writes the overlay image as the page's overlay file (1..9), creating or
// overwriting it; marks it as not current and the page as having one.
// False when the write failed (the block writer has said why).
bool save_overlay_image(int page);

}  // namespace ldg

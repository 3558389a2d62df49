/*
 * Checks the text console against its in-memory screen: writing and wrapping, clearing, boxes,
 * scrolling, attributes, the visible cursor and key input. The tests set up the one shared console
 * state, call the console functions, then read back cells, attribute bytes and state fields. That
 * state holds two positions, the output position where the next character goes and the visible
 * cursor, and many tests set them apart to show which one a call moves. Attributes are 16-bit
 * values in the state, and their high byte is what a cell stores. Key tests must install a script
 * first, and then each read consumes keys from it in order.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"
#include "support/script.h"

namespace ldg {
namespace {

// Shared by all the suites below. Each alias of it gives a group of tests its own suite name for
// reports and filters, while set-up and helpers stay in one place.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_console(); }
  // Key tests install a backend through use_script. It is dropped here so that leftover keys of
  // one script cannot reach the next test, and the global state is reset after that.
  void TearDown() override {
    set_console_backend(nullptr);
    fresh_console();
  }
  static ConsoleState& s() { return console(); }
  // Packs the attribute bytes of a run of cells into a string, so that a whole run can be compared
  // in one check, for example with five bytes of 0x70. The result is raw bytes, not text.
  static std::string row_attrs(int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out.push_back(static_cast<char>(screen_attr(row, c)));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Writing characters

using PutChar = ScreenTest;

TEST_F(PutChar, StoresHighCodesUnchangedInTheCurrentAttribute) {
  // The reverse attribute is 0x7000 in the state, so the cells written below must hold 0x70.
  use_reverse_attribute();
  set_cursor(4, 10);
  put_text("\xC9\xCD\x80\xFF");
  put_char(static_cast<char>(0xBA));  // a signed char is taken as 0-255
  EXPECT_EQ(screen_text(4, 10, 5), "\xC9\xCD\x80\xFF\xBA");
  EXPECT_EQ(row_attrs(4, 10, 5), std::string(5, '\x70'));
  EXPECT_EQ(s().out_col, 15);
  // The visible cursor stays where set_cursor put it.
  EXPECT_EQ(s().cursor_row, 4);
  EXPECT_EQ(s().cursor_col, 10);
  EXPECT_EQ(screen_char(4, 9), ' ');
  EXPECT_EQ(screen_char(4, 15), ' ');
}

TEST_F(PutChar, NoWrapNoColumnCheck) {
  // Past column 79 the next cell of screen memory is the start of the next
  // row; past the last cell nothing is written at all.
  set_cursor(2, 79);
  // With 160 bytes to a row, (2,79) is at offset 2*160 + 158 = 478, and the next cell, 480, is
  // (3,0).
  put_text("ab");
  EXPECT_EQ(screen_char(2, 79), 'a');
  EXPECT_EQ(screen_char(3, 0), 'b');
  set_cursor(24, 79);
  put_text("yz");
  EXPECT_EQ(screen_char(24, 79), 'y');
  // The column advances even for the character that was dropped: 79 + 2 = 81.
  EXPECT_EQ(s().out_col, 81);
  // Both positions give an offset before the first cell, -160 and -6. The whole screen is searched
  // afterwards because a wrong offset could put the character in any row.
  set_cursor(-1, 0);
  put_char('q');
  set_cursor(0, -3);
  put_char('q');
  for (int r = 0; r < SCREEN_ROWS; ++r) EXPECT_EQ(screen_text(r, 0, SCREEN_COLS).find('q'), std::string::npos) << r;
}

TEST_F(PutChar, NullTextWritesNothing) {
  put_text(nullptr);
  put_text("");
  EXPECT_EQ(s().out_col, 0);
}

// One put_char_wrapped call: the start position and wrap column, then the expected outcome.
// wrap_column is the last column filled before a wrap, so 38 gives lines of 39 characters.
struct WrapCase {
  const char* what;
  int row, col, wrap_column;
  int character;
  bool written;          // the character lands at (row, col)
  int out_row, out_col;  // output position afterwards
  bool cursor_moves;     // the visible cursor follows to the output position
};

TEST_F(PutChar, WrappedOutput) {
  // The character is stored first and the wrap follows when its column is at or past wrap_column.
  // A wrap or newline moves down only from rows above 13; from row 13 on it returns to column 0 of
  // the same row, so later output overwrites that line. The visible cursor is updated only on a
  // wrap or newline, not after a plain character.
  const WrapCase cases[] = {
      {"plain character mid-line", 5, 10, 38, 'x', true, 5, 11, false},
      {"character at the wrap column wraps", 5, 38, 38, 'x', true, 6, 0, true},
      {"character past the wrap column wraps", 5, 39, 38, 'x', true, 6, 0, true},
      {"row 13 at column 38 stays on row 13", 13, 38, 38, 'x', true, 13, 0, true},
      {"newline moves one row down", 3, 17, 38, '\n', false, 4, 0, true},
      {"newline on row 12 goes to 13", 12, 5, 38, '\n', false, 13, 0, true},
      {"newline on row 13 stays", 13, 5, 38, '\n', false, 13, 0, true},
      {"newline below row 13 stays", 15, 5, 38, '\n', false, 15, 0, true},
      {"carriage return changes nothing", 7, 9, 38, '\r', false, 7, 9, false},
      {"wide output writes up to column 78", 5, 77, 78, 'x', true, 5, 78, false},
      {"wide output wraps after column 78", 5, 78, 78, 'x', true, 6, 0, true},
  };
  for (const WrapCase& c : cases) {
    fresh_console();
    s().wrap_column = c.wrap_column;
    set_cursor(c.row, c.col);
    set_cursor(1, 1);  // visible cursor elsewhere ...
    s().out_row = c.row;  // ... output position at the case's cell
    s().out_col = c.col;
    // Sampled after the set-up calls, so a difference at the end can only come from
    // put_char_wrapped.
    const uint64_t before = s().version;
    put_char_wrapped(c.character);
    // Comparing with c.written covers both outcomes: a printable character must be in the cell,
    // and a newline or carriage return must not be stored as a character.
    EXPECT_EQ(screen_char(c.row, c.col) == c.character, c.written) << c.what;
    EXPECT_EQ(s().out_row, c.out_row) << c.what;
    EXPECT_EQ(s().out_col, c.out_col) << c.what;
    if (c.cursor_moves) {
      EXPECT_EQ(s().cursor_row, c.out_row) << c.what;
      EXPECT_EQ(s().cursor_col, c.out_col) << c.what;
    } else {
      EXPECT_EQ(s().cursor_row, 1) << c.what;
      EXPECT_EQ(s().cursor_col, 1) << c.what;
    }
    if (c.character == '\r') {
      EXPECT_EQ(s().version, before) << c.what;
    }
  }
}

// The wrap column is not set here, so this also fixes its default of 38. Of the 45 characters, 39
// fill columns 0-38 of row 3, ending in "m", and the other 6 go to row 4, which leaves the output
// at column 6.
TEST_F(PutChar, WrappedTextFillsLinesOfThirtyNine) {
  set_cursor(3, 0);
  for (int i = 0; i < 45; ++i) put_char_wrapped('a' + i % 26);
  EXPECT_EQ(screen_text(3, 0, 40), "abcdefghijklmnopqrstuvwxyzabcdefghijklm ");
  EXPECT_EQ(screen_text(4, 0, 7), "nopqrs ");
  EXPECT_EQ(s().out_row, 4);
  EXPECT_EQ(s().out_col, 6);
}

// ---------------------------------------------------------------------------
// Clearing

using Clear = ScreenTest;

// Writes the character and attribute byte pairs straight into video memory. Going round put_char
// leaves the output position, the visible cursor and the selected attributes as they were, so a
// test can call it at any point.
void fill_screen(uint8_t character, uint8_t attribute) {
  ConsoleState& st = console();
  for (int i = 0; i < SCREEN_BYTES; i += 2) {
    st.video[static_cast<size_t>(i)] = character;
    st.video[static_cast<size_t>(i) + 1] = attribute;
  }
}

TEST_F(Clear, ToEndOfLineAtColumn39BlanksOneCell) {
  // Both bytes differ from a cleared cell (space, 0x07), so the checks can tell cleared cells from
  // untouched ones.
  fill_screen('#', 0x1E);
  use_reverse_attribute();  // clearing always uses the normal attribute
  set_cursor(6, 39);
  clear_to_eol();
  EXPECT_EQ(screen_text(6, 37, 4), "## #");  // column 40 is outside the window
  EXPECT_EQ(screen_attr(6, 39), 0x07);
  EXPECT_EQ(screen_attr(6, 38), 0x1E);
  EXPECT_EQ(screen_char(7, 0), '#');
  // Clearing does not advance the output position: it is still 39, not 40.
  EXPECT_EQ(s().out_row, 6);
  EXPECT_EQ(s().out_col, 39);
  EXPECT_EQ(s().cursor_col, 39);
}

TEST_F(Clear, ToEndOfLineFromMidRow) {
  fill_screen('#', 0x1E);
  set_cursor(2, 30);
  clear_to_eol();
  // Columns 30-39 are ten blanks, between "##" at 28-29 and the untouched column 40.
  EXPECT_EQ(screen_text(2, 28, 13), "##          #");
  set_cursor(3, 40);  // already past the window: nothing to clear
  clear_to_eol();
  EXPECT_EQ(screen_text(3, 0, 80), std::string(80, '#'));
}

TEST_F(Clear, RowsFromBlanksToTheBottomAndMovesTheCursor) {
  fill_screen('#', 0x1E);
  set_cursor(1, 1);
  s().out_row = 9;
  s().out_col = 12;
  clear_rows_from(14);
  EXPECT_EQ(screen_text(13, 0, 80), std::string(80, '#'));
  // Unlike clear_to_eol, which stops at column 39, this clears all 80 columns.
  for (int r = 14; r < SCREEN_ROWS; ++r) {
    EXPECT_EQ(screen_text(r, 0, 80), std::string(80, ' ')) << r;
    EXPECT_EQ(row_attrs(r, 0, 80), std::string(80, '\x07')) << r;
  }
  // The visible cursor goes to the output position (9,12), not to the first cleared row, and does
  // not stay at (1,1).
  EXPECT_EQ(s().cursor_row, 9);
  EXPECT_EQ(s().cursor_col, 12);
}

TEST_F(Clear, SeparatorIs39LineCharacters) {
  set_cursor(2, 0);
  draw_separator();
  EXPECT_EQ(screen_text(2, 0, 40), std::string(39, '\xC4') + " ");
  EXPECT_EQ(s().out_col, 39);
}

// ---------------------------------------------------------------------------
// Boxes

using Box = ScreenTest;

TEST_F(Box, TitleBoxCornersEdgesAndEndPosition) {
  // The arguments are left, top, right, bottom, style. Columns come before rows here, the reverse
  // of set_cursor and screen_char.
  draw_box(3, 0, 36, 12, 2);
  EXPECT_EQ(screen_char(0, 3), 0xC9);
  EXPECT_EQ(screen_char(0, 36), 0xBB);
  EXPECT_EQ(screen_char(12, 3), 0xC8);
  EXPECT_EQ(screen_char(12, 36), 0xBC);
  EXPECT_EQ(screen_text(0, 4, 32), std::string(32, '\xCD'));
  EXPECT_EQ(screen_text(12, 4, 32), std::string(32, '\xCD'));
  for (int r = 1; r <= 11; ++r) {
    EXPECT_EQ(screen_char(r, 3), 0xBA) << r;
    EXPECT_EQ(screen_char(r, 36), 0xBA) << r;
    EXPECT_EQ(screen_text(r, 4, 32), std::string(32, ' ')) << r;  // inside untouched
  }
  EXPECT_EQ(screen_char(0, 2), ' ');
  EXPECT_EQ(screen_char(0, 37), ' ');
  EXPECT_EQ(screen_char(13, 3), ' ');
  // After the last bottom-edge character.
  EXPECT_EQ(s().out_row, 12);
  // The bottom edge ends at column 35, so the output stops on the right corner's own cell. That
  // holds only if the corner is drawn before the edge.
  EXPECT_EQ(s().out_col, 36);
}

struct StyleCase {
  int style;
  const char* corners_edges;  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
};

TEST_F(Box, Styles) {
  // Style 0 draws its frame with spaces, so it wipes the cells under the frame and is not a no-op.
  const StyleCase cases[] = {
      {0, "      "},
      {1, "\xDA\xBF\xC0\xD9\xC4\xB3"},
      {2, "\xC9\xBB\xC8\xBC\xCD\xBA"},
  };
  for (const StyleCase& c : cases) {
    // The "#" background makes the spaces of style 0 visible, and its 0x07 attribute differs from
    // the frame's 0x70, which shows that the inside is left alone.
    fill_screen('#', 0x07);
    use_reverse_attribute();
    draw_box(10, 4, 14, 7, c.style);
    const std::string ch = c.corners_edges;
    // Index 4 of the string is the horizontal character and 5 the vertical one. For style 1 the
    // top row is 0xDA, three times 0xC4, then 0xBF.
    EXPECT_EQ(screen_text(4, 10, 5), ch.substr(0, 1) + std::string(3, ch[4]) + ch.substr(1, 1)) << c.style;
    EXPECT_EQ(screen_text(5, 10, 5), ch.substr(5, 1) + "###" + ch.substr(5, 1)) << c.style;
    EXPECT_EQ(screen_text(7, 10, 5), ch.substr(2, 1) + std::string(3, ch[4]) + ch.substr(3, 1)) << c.style;
    EXPECT_EQ(row_attrs(4, 10, 5), std::string(5, '\x70')) << c.style;
    EXPECT_EQ(screen_attr(5, 11), 0x07) << c.style;
  }
}

TEST_F(Box, DrawingOrderDecidesOverlappingCells) {
  // One row high: the bottom corners and edge are drawn last and win.
  draw_box(2, 5, 6, 5, 1);
  EXPECT_EQ(screen_text(5, 2, 5), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(s().out_row, 5);
  EXPECT_EQ(s().out_col, 6);
  // One column wide: top-right comes after top-left, bottom-left after
  // bottom-right.
  draw_box(20, 1, 20, 4, 2);
  EXPECT_EQ(screen_char(1, 20), 0xBB);
  EXPECT_EQ(screen_char(2, 20), 0xBA);
  EXPECT_EQ(screen_char(3, 20), 0xBA);
  EXPECT_EQ(screen_char(4, 20), 0xC8);
  // With left equal to right the edge has no cells to fill. It must draw nothing, not a single
  // character that would spill into column 21.
  EXPECT_EQ(screen_char(1, 21), ' ');
  // No bottom edge: the output position ends after the bottom-left corner.
  EXPECT_EQ(s().out_row, 4);
  EXPECT_EQ(s().out_col, 21);
}

// ---------------------------------------------------------------------------
// Scrolling

using Scroll = ScreenTest;

// Rows 3-6, columns 5-8 hold "A".."D" per row; the cells around them ".".
void fill_scroll_area() {
  fill_screen('.', 0x07);
  for (int r = 3; r <= 6; ++r)
    for (int c = 5; c <= 8; ++c) {
      set_cursor(r, c);
      // Gives "A" in row 3 to "D" in row 6. The letters take the current attribute, which from the
      // second scroll case on is the name attribute selected in the round before. The 0x07
      // expected of moved letters therefore relies on the default name attribute.
      put_char('A' + r - 3);
    }
}

struct ScrollCase {
  const char* what;
  bool up;
  int lines;
  const char* rows[4];  // rows 3-6, columns 4-9
};

TEST_F(Scroll, MovesTheRectangleAndFillsUncoveredLines) {
  // Lines pushed out of the rectangle are lost. With "down 2", A moves from row 3 to 5 and B from
  // 4 to 6, while C and D disappear. A count of 0 means the whole rectangle, the same result as a
  // count at or above its height of 4.
  const ScrollCase cases[] = {
      {"up 1", true, 1, {".BBBB.", ".CCCC.", ".DDDD.", ".    ."}},
      {"up 3", true, 3, {".DDDD.", ".    .", ".    .", ".    ."}},
      {"down 1", false, 1, {".    .", ".AAAA.", ".BBBB.", ".CCCC."}},
      {"down 2", false, 2, {".    .", ".    .", ".AAAA.", ".BBBB."}},
      {"up 0 blanks all", true, 0, {".    .", ".    .", ".    .", ".    ."}},
      {"down 0 blanks all", false, 0, {".    .", ".    .", ".    .", ".    ."}},
      {"up by the height blanks all", true, 4, {".    .", ".    .", ".    .", ".    ."}},
      {"down past the height blanks all", false, 9, {".    .", ".    .", ".    .", ".    ."}},
  };
  for (const ScrollCase& c : cases) {
    fill_scroll_area();
    use_reverse_attribute();  // fill = reverse
    use_name_attribute();     // changes current only, not fill
    // The scroll functions take top, left, bottom, right, lines: rows first, unlike draw_box.
    if (c.up)
      scroll_window_up(3, 5, 6, 8, c.lines);
    else
      scroll_window_down(3, 5, 6, 8, c.lines);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(screen_text(3 + i, 4, 6), c.rows[i]) << c.what << " row " << 3 + i;
      for (int col = 5; col <= 8; ++col) {
        // Moved cells must keep the attribute they had, and uncovered ones must get fill. As
        // current and fill differ here, a scroll that filled with current would fail.
        const bool blank = screen_char(3 + i, col) == ' ';
        EXPECT_EQ(screen_attr(3 + i, col), blank ? 0x70 : 0x07) << c.what << " " << 3 + i << "," << col;
      }
    }
    EXPECT_EQ(screen_text(2, 4, 6), "......") << c.what;
    EXPECT_EQ(screen_text(7, 4, 6), "......") << c.what;
  }
}

TEST_F(Scroll, RectangleBeyondTheScreenIsClipped) {
  fill_screen('#', 0x07);
  // Only rows 20-24 and columns 70-79 of this rectangle exist. The count of 0 blanks that part.
  scroll_window_up(20, 70, 40, 120, 0);
  EXPECT_EQ(screen_text(24, 70, 10), std::string(10, ' '));
  EXPECT_EQ(screen_text(19, 70, 10), std::string(10, '#'));
  scroll_window_up(5, 5, 2, 9, 1);  // top below bottom: nothing
  EXPECT_EQ(screen_text(3, 0, 80), std::string(80, '#'));
}

// ---------------------------------------------------------------------------
// Attributes

using Attributes = ScreenTest;

TEST_F(Attributes, SelectingCurrentAndFill) {
  ScreenAttributes& a = s().attrs;
  a.name = 0x7000;
  a.data = 0x0F00;
  // Reverse and normal select both current and fill, while name and data select only current. That
  // is why fill keeps its earlier value after use_data_attribute and use_name_attribute.
  use_reverse_attribute();
  EXPECT_EQ(a.current, 0x7000);
  EXPECT_EQ(a.fill, 0x7000);
  use_data_attribute();
  EXPECT_EQ(a.current, 0x0F00);
  EXPECT_EQ(a.fill, 0x7000);
  use_normal_attribute();
  EXPECT_EQ(a.current, 0x0700);
  EXPECT_EQ(a.fill, 0x0700);
  use_name_attribute();
  EXPECT_EQ(a.current, 0x7000);
  EXPECT_EQ(a.fill, 0x0700);
  put_char('n');
  EXPECT_EQ(screen_attr(0, 0), 0x70);
}

TEST_F(Attributes, SetColoursAndForegroundDigits) {
  ScreenAttributes& a = s().attrs;
  a.name = 0x7000;
  a.data = 0x0F00;
  // The first digit is the foreground and the second the background, each one hex digit of the
  // attribute byte. Foreground 7 on background 1 gives 0x17 for normal, and swapping the two gives
  // 0x71 for reverse.
  set_colours('7', '1');
  EXPECT_EQ(a.normal, 0x1700);
  EXPECT_EQ(a.reverse, 0x7100);
  EXPECT_EQ(a.current, 0x1700);
  EXPECT_EQ(a.fill, 0x1700);
  EXPECT_EQ(a.name, 0x7000);  // left for the caller
  EXPECT_EQ(a.data, 0x0F00);
  // Only the foreground comes from the argument. The background is the one last given to
  // set_colours: 1 here, so "4" gives 0x14, and 7 after the next call.
  EXPECT_EQ(attribute_for_foreground('4'), 0x1400);
  EXPECT_EQ(attribute_for_foreground('0'), 0x1000);
  set_colours('0', '7');
  EXPECT_EQ(a.normal, 0x7000);
  EXPECT_EQ(a.reverse, 0x0700);
  EXPECT_EQ(attribute_for_foreground('?'), 0x7F00);  // "?" - "0" = 15
  // Clearing uses the new normal attribute.
  set_cursor(3, 38);
  clear_to_eol();
  EXPECT_EQ(screen_attr(3, 38), 0x70);
}

TEST_F(Attributes, ResetRestoresDefaultsButNotThePlusToggle) {
  set_colours('2', '4');
  // Each flag is set first, so a false value afterwards can only come from the reset.
  s().block_cursor = true;
  s().plus_is_enter = true;
  s().extended_key = true;
  reset_console_state(true);
  EXPECT_EQ(s().attrs.normal, 0x0700);
  EXPECT_EQ(s().attrs.reverse, 0x7000);
  EXPECT_EQ(s().attrs.current, 0x0700);
  EXPECT_EQ(s().attrs.fill, 0x0700);
  EXPECT_FALSE(s().block_cursor);
  EXPECT_FALSE(s().extended_key);
  EXPECT_TRUE(s().plus_is_enter);
  // A row takes 160 bytes, 80 cells of a character and an attribute byte each.
  EXPECT_EQ(s().row_offsets[24], 24 * 160);
}

// ---------------------------------------------------------------------------
// The visible cursor

using Cursor = ScreenTest;

struct MoveCase {
  const char* what;
  void (*move)();
  int row, col;
  int want_row, want_col;
};

TEST_F(Cursor, MovesStopAtTheEdges) {
  // The limits differ by direction: moving right stops at column 39, the window's edge, but moving
  // down goes on to row 24, the last row of the screen.
  const MoveCase cases[] = {
      {"left at column 0", move_cursor_left, 5, 0, 5, 0},
      {"left", move_cursor_left, 5, 1, 5, 0},
      {"right at column 39", move_cursor_right, 5, 39, 5, 39},
      {"right", move_cursor_right, 5, 38, 5, 39},
      {"up at row 0", move_cursor_up, 0, 7, 0, 7},
      {"up", move_cursor_up, 1, 7, 0, 7},
      {"down at row 24", move_cursor_down, 24, 7, 24, 7},
      {"down past the window", move_cursor_down, 15, 7, 16, 7},
  };
  for (const MoveCase& c : cases) {
    set_cursor(c.row, c.col);
    // set_cursor has just moved the output position too, so it has to be put elsewhere after that
    // call for the checks below to mean anything.
    s().out_row = 2;
    s().out_col = 3;
    c.move();
    EXPECT_EQ(s().cursor_row, c.want_row) << c.what;
    EXPECT_EQ(s().cursor_col, c.want_col) << c.what;
    EXPECT_EQ(s().out_row, 2) << c.what;  // the output position is not moved
    EXPECT_EQ(s().out_col, 3) << c.what;
  }
}

TEST_F(Cursor, SetCursorMovesBothSaveAndRestoreOnlyTheVisibleOne) {
  set_cursor(7, 21);
  EXPECT_EQ(s().out_row, 7);
  EXPECT_EQ(s().out_col, 21);
  EXPECT_EQ(s().cursor_row, 7);
  EXPECT_EQ(s().cursor_col, 21);
  save_cursor();
  set_cursor(1, 2);
  // Moves only the visible cursor, to (1,3). After the restore the output position is still (1,2),
  // so the next character would go there and not to the restored cursor.
  move_cursor_right();
  restore_cursor();
  EXPECT_EQ(s().cursor_row, 7);
  EXPECT_EQ(s().cursor_col, 21);
  EXPECT_EQ(s().out_row, 1);
  EXPECT_EQ(s().out_col, 2);
}

TEST_F(Cursor, ShowAndHide) {
  show_cursor();
  EXPECT_TRUE(s().cursor_visible);
  hide_cursor();
  EXPECT_FALSE(s().cursor_visible);
  // Choosing a shape also makes the cursor visible, even straight after hide_cursor.
  set_cursor_shape(true);
  EXPECT_TRUE(s().cursor_visible);
}

// ---------------------------------------------------------------------------
// Reading keys

using Keys = ScreenTest;

TEST_F(Keys, AltSAndCtrlPToggleAndNeverReachTheCaller) {
  // get_key acts on a toggle key and reads on until it has a key to return. The third call takes
  // three toggles before "c": block cursor off, plus off, block cursor on.
  use_script("<A-s>a<C-p>b<A-s><C-p><A-s>c");
  EXPECT_EQ(get_key(), 'a');
  EXPECT_TRUE(s().block_cursor);
  EXPECT_FALSE(s().plus_is_enter);
  EXPECT_FALSE(s().extended_key);  // Alt-S was extended, "a" is not
  EXPECT_EQ(get_key(), 'b');
  EXPECT_TRUE(s().plus_is_enter);
  EXPECT_EQ(get_key(), 'c');
  EXPECT_TRUE(s().block_cursor);  // toggled twice more
  EXPECT_FALSE(s().plus_is_enter);
}

TEST_F(Keys, PlusBecomesEnterOnlyUnshiftedAndWithTheToggleOn) {
  // Seven keys but five results, as the two Ctrl-P presses are consumed on the way. The second
  // switches the toggle off again, so the last plus comes back unchanged.
  use_script("+<C-p>+<S-+>+<C-p>+");
  EXPECT_EQ(get_key(), '+');
  EXPECT_EQ(get_key(), KEY_ENTER_CODE);
  EXPECT_EQ(get_key(), '+');  // Shift held
  EXPECT_EQ(get_key(), KEY_ENTER_CODE);
  EXPECT_EQ(get_key(), '+');
}

TEST_F(Keys, ExtendedKeysSetTheFlagWithTheirScanCode) {
  // The flag is set anew for each returned key, so "a" after F1 must clear it. The Ctrl-P before
  // Del yields no result of its own, hence six wanted entries for seven keys.
  use_script("<F1>a<Up>H<A-q><C-p><Del>");
  struct Want {
    int code;
    bool extended;
  };
  // Up and "H" share a code; only the flag tells them apart. Alt-Q's scan
  // code is Ctrl-P's character but it is an extended key, not the toggle.
  const Want wants[] = {{SCAN_F1, true}, {'a', false}, {SCAN_UP, true}, {'H', false}, {16, true}, {SCAN_DEL, true}};
  for (const Want& w : wants) {
    EXPECT_EQ(get_key(), w.code);
    EXPECT_EQ(s().extended_key, w.extended) << w.code;
  }
  // Exactly one toggle took place. Had Alt-Q counted as Ctrl-P too, the second toggle would have
  // switched it off again.
  EXPECT_TRUE(s().plus_is_enter);
}

TEST_F(Keys, CursorIsShownWhileWaitingAndHiddenAfter) {
  HeadlessBackend& keys = use_script("<snap>x");
  set_cursor(5, 6);
  EXPECT_FALSE(s().cursor_visible);
  EXPECT_EQ(get_key(), 'x');
  EXPECT_FALSE(s().cursor_visible);
  // The snapshot is taken while get_key waits. It is the only place to see the cursor on, since
  // the flag is false both before and after the call.
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(keys.snapshots()[0].substr(0, keys.snapshots()[0].find('\n')), "@snap 1 cursor=5,6 on beeps=0");
}

TEST_F(Keys, PollKeyGivesZeroThenTheScanCode) {
  // An extended key arrives as two bytes, a 0 and then the scan code, so F9 takes two polls. A
  // single 0 is thus ambiguous: it may start an extended key or mean that nothing waits, as in the
  // last poll.
  use_script("<pending><F9><pending>k<pending><A-s>");
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(poll_key(), SCAN_F9);
  EXPECT_EQ(poll_key(), 'k');
  // Polls hand over keys raw: no toggles, no extended flag.
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(poll_key(), SCAN_ALT_S);
  EXPECT_FALSE(s().block_cursor);
  EXPECT_EQ(poll_key(), 0);  // nothing waits
}

TEST_F(Keys, PollEscapeConsumesTheKeyEitherWay) {
  use_script("<pending>q<pending><Esc><pending><Right>z");
  // The "q" is not put back. If it were, the next poll would see it again and not reach Esc.
  EXPECT_FALSE(poll_escape());
  EXPECT_TRUE(poll_escape());
  EXPECT_FALSE(poll_escape());  // Right, both bytes
  EXPECT_FALSE(poll_escape());  // "z" is not pending: nothing read
  EXPECT_EQ(get_key(), 'z');
}

TEST_F(Keys, ShiftPressedReportsTheShiftedPlus) {
  use_script("<S-+>a");
  // The shift state goes with the key last read from the script, so each check needs its own read
  // first. The returned characters do not matter here.
  get_key();
  EXPECT_TRUE(shift_pressed());
  get_key();
  EXPECT_FALSE(shift_pressed());
}

}  // namespace
}  // namespace ldg

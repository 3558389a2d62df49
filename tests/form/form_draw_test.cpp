/*
 * Tests the drawing of a form page and the paged list of its field names by comparing text and
 * attributes read back from a headless screen. Each test describes a form in memory, writes it to
 * a fixture directory, loads it through the normal screen form loader and then draws records built
 * to the same layout. The drawing code shares global state with the tests: the console, the
 * current form page and the flags saying that names and overlay are already on screen. Many tests
 * therefore reset those flags or the console between draws. The list tests also feed scripted keys
 * to the question asked between pages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/form_session.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::FixtureField;
using test::FixtureForm;

constexpr uint16_t NAME_ATTR = 0x7000;  // shows as "R"
constexpr uint16_t DATA_ATTR = 0x1F00;  // shows as "*"

// Turns the attributes of part of a row into text, so that an expected layout can be written as a
// string. The constants above hold the attribute in the high byte, so 0x7000 reads back as 0x70
// and gives R, while 0x1F is neither 0x07 nor 0x70 and gives an asterisk.
std::string attr_row(int row, int column = 0, int length = 40) {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    const uint8_t a = screen_attr(row, c);
    out.push_back(a == 0x07 ? '.' : a == 0x70 ? 'R' : '*');
  }
  return out;
}

using test::pad;

// Holds one loaded form and the drive it was written to. A test calls load() first, because
// record() lays out values by the form that load() remembered.
class FormDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::begin_form_test(MENU_VIEW_EDIT);
    // Names and data get distinct attributes, so attr_row can tell them from each other and from
    // plain text.
    console().attrs.name = NAME_ATTR;
    console().attrs.data = DATA_ATTR;
    active_file().screen_file_name = "C:CUST.scn";
  }
  void TearDown() override { test::end_form_test(); }

  // Writes the form as a file and loads it the way a file set is loaded.
  void load(const FixtureForm& form) {
    // Kept because record() needs the same field lengths and order as the file that was written.
    form_ = form;
    test::write_fixture_scn(drive.dir.path(), "CUST", form);
    // Loading runs with an empty key script, so a test that needs keys sets its own script after
    // this call.
    use_script("");
    ASSERT_TRUE(load_screen_form(false));
    // With both flags down and page 1 selected, the first draw of a test puts out names and
    // overlay as well as data.
    form_state().names_drawn = false;
    form_state().overlay_drawn = false;
    form_state().form_page = 1;
  }

  std::string record(const std::vector<std::string>& values) { return test::fixture_record(form_, values); }

  // Passes the string's real size, so records with embedded zero bytes or fewer bytes than the
  // layout reach the drawing code unchanged.
  int draw(int mode, const std::string& rec) {
    return draw_form_page(mode, reinterpret_cast<const uint8_t*>(rec.data()), rec.size());
  }

  // The numbers are name row, name column, data row, data column and length. The opening bracket
  // sits at the data column, so a length of 5 puts the data in columns 11 to 15 and the closing
  // bracket in 16.
  static FixtureForm one_field(int length = 5) {
    FixtureForm form;
    form.fields = {{"NAME", 'A', 3, 0, 3, 10, length}};
    return form;
  }

  // Fixture members are built before SetUp and destroyed after TearDown, so the directory exists
  // for the whole test.
  test::FixtureDrive drive;
  FixtureForm form_;
};

TEST_F(FormDrawTest, ModesShowTheRecordOrTheLayout) {
  struct Case {
    int mode;
    int menu_state;
    std::string value;
    std::string row;
  };
  const Case cases[] = {
      {0, MENU_VIEW_EDIT, "Smith", "NAME      [_____]"},  // layout: the record is not looked at
      {1, MENU_VIEW_EDIT, "Smith", "NAME      [Smith]"},
      {1, MENU_VIEW_EDIT, "Bo", "NAME      [Bo   ]"},     // empty positions blank when viewing
      {1, MENU_ADD, "Bo", "NAME      [Bo___]"},        // ... and the fill character in Add
      {2, MENU_VIEW_EDIT, "Bo", "NAME      [Bo___]"},      // editing always shows the fill
      {2, MENU_VIEW_EDIT, "", "NAME      [_____]"},
  };
  load(one_field());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + " mode " + std::to_string(c.mode));
    // Each case starts on a new console, so the attributes are set again and names_drawn is
    // lowered; otherwise the name would be missing from the expected row.
    fresh_console();
    console().attrs.name = NAME_ATTR;
    console().attrs.data = DATA_ATTR;
    form_state().names_drawn = false;
    program().menu_state = c.menu_state;
    EXPECT_EQ(draw(c.mode, record({c.value})), 1);
    EXPECT_EQ(screen_text(3), pad(c.row));
    // The four name cells and five data cells carry their own attributes; the brackets stay in the
    // normal one.
    EXPECT_EQ(attr_row(3), "RRRR" + std::string(6, '.') + ".*****." + std::string(23, '.'));
    EXPECT_FALSE(console().cursor_visible);
  }
}

TEST_F(FormDrawTest, SettingsGiveTheDataCharacters) {
  load(one_field(3));
  settings().data_start_char = '<';
  settings().data_fill_char = '.';
  settings().data_end_char = '>';
  draw(2, record({"x"}));
  EXPECT_EQ(screen_text(3, 10, 5), "<x..>");
}

TEST_F(FormDrawTest, DataPastColumn38WrapsToTheNextRow) {
  FixtureForm form;
  // The bracket is at column 35, so A, B and C fill 36 to 38 and the rest continues at column 0 of
  // row 6, closing bracket included.
  form.fields = {{"LONG", 'A', 5, 20, 5, 35, 6}};
  load(form);
  draw(1, record({"ABCDEF"}));
  EXPECT_EQ(screen_text(5, 35, 5), "[ABC ");  // column 39 is never written
  EXPECT_EQ(screen_text(6, 0, 5), "DEF] ");
  EXPECT_EQ(attr_row(6, 0, 5), "***..");
}

TEST_F(FormDrawTest, DataStopsAtTheBottomOfTheWorkArea) {
  FixtureForm form;
  // From column 36 there is room for the bracket and two digits. The other eight would go to row
  // 14, below the work area, and are dropped.
  form.fields = {{"LAST", 'A', 13, 0, 13, 36, 10}};
  load(form);
  draw(1, record({"0123456789"}));
  EXPECT_EQ(screen_text(13), pad("LAST" + std::string(32, ' ') + "[01"));
  EXPECT_EQ(screen_text(14), std::string(40, ' '));
}

TEST_F(FormDrawTest, HiddenFieldsAreNotDrawnButKeepTheirPlaceInTheRecord) {
  FixtureForm form;
  // The last two values are page 1 and the hidden flag. The hidden field's four bytes still count,
  // so SHOWN must read its value after them.
  form.fields = {{"SECRET", 'A', 4, 0, 4, 10, 4, 1, true}, {"SHOWN", 'A', 5, 0, 5, 10, 3}};
  load(form);
  draw(1, record({"hide", "abc"}));
  EXPECT_EQ(screen_text(4), std::string(40, ' '));
  EXPECT_EQ(screen_text(5), pad("SHOWN     [abc]"));
}

TEST_F(FormDrawTest, LengthZeroFields) {
  FixtureForm form;
  // The formula refers to field 3, whose value here is 21. A zero-length calculated field gets a
  // data area, while a zero-length ordinary field shows its name alone.
  form.fields = {{"TOTAL", 'C', 3, 0, 3, 10, 0, 1, false, "[3]*2"},
                 {"NOTE", 'A', 4, 0, 4, 10, 0},
                 {"AFTER", 'A', 5, 0, 5, 10, 2}};
  load(form);
  const std::string rec = record({"", "", "21"});
  draw(1, rec);
  // Twelve positions for the formula's result, whatever its length.
  std::string result = calc_field_display(1, reinterpret_cast<const uint8_t*>(rec.data()), rec.size());
  EXPECT_FALSE(result.empty());
  result.resize(12, ' ');
  EXPECT_EQ(screen_text(3), pad("TOTAL     [" + result + "]"));
  EXPECT_EQ(attr_row(3, 10, 14), ".************.");
  EXPECT_EQ(screen_text(4), pad("NOTE"));          // no data area at all
  EXPECT_EQ(screen_text(5), pad("AFTER     [21]"));  // takes no room in the record
  // In layout mode the calculated field shows twelve fill characters, even though the record
  // passed is empty.
  form_state().names_drawn = false;
  draw(0, "");
  EXPECT_EQ(screen_text(3), pad("TOTAL     [____________]"));
}

TEST_F(FormDrawTest, NamesAreDrawnOncePerHeaderAndDataEveryTime) {
  load(one_field());
  draw(1, record({"one"}));
  // Overwrites the first letter of the name as a marker: it survives a redraw of the data and
  // disappears once the header has been drawn and the names follow again.
  set_cursor(3, 0);
  put_char('X');
  draw(1, record({"two"}));
  EXPECT_EQ(screen_text(3), pad("XAME      [two  ]"));
  draw_screen_header();
  draw(1, record({"two"}));
  EXPECT_EQ(screen_text(3), pad("NAME      [two  ]"));
}

TEST_F(FormDrawTest, OnlyTheCurrentPageIsDrawn) {
  FixtureForm form;
  form.fields = {{"P1", 'A', 3, 0, 3, 5, 2, 1}, {"P2A", 'A', 4, 0, 4, 5, 2, 2}, {"P2B", 'A', 5, 0, 5, 5, 2, 2},
                 {"P3", 'A', 6, 0, 6, 5, 2, 3}};
  load(form);
  form_state().form_page = 2;
  // Page 2 shows bb and cc, so the values of fields on other pages are skipped in the record
  // without being drawn.
  EXPECT_EQ(draw(1, record({"aa", "bb", "cc", "dd"})), 2);
  EXPECT_EQ(screen_text(3), std::string(40, ' '));
  EXPECT_EQ(screen_text(4), pad("P2A  [bb]"));
  EXPECT_EQ(screen_text(5), pad("P2B  [cc]"));
  EXPECT_EQ(screen_text(6), std::string(40, ' '));
  // No field is on page 4 or page 0, so the result is 0 and the screen stays blank.
  for (int page : {4, 0}) {
    fresh_console();
    form_state() = FormState{};
    form_state().form_page = page;
    EXPECT_EQ(draw(1, record({})), 0);
    for (int row = 0; row < 16; ++row) EXPECT_EQ(screen_text(row), std::string(40, ' ')) << row;
  }
}

TEST_F(FormDrawTest, RecordsShorterThanTheLayoutShowEmptyPositions) {
  load(one_field());
  // Field data begins at offset 2 of the record. The explicit length of 4 is needed because the
  // literal starts with zero bytes; the three positions past the end count as empty.
  draw(2, std::string("\0\0Sm", 4));
  EXPECT_EQ(screen_text(3, 10, 7), "[Sm___]");
  form_state().names_drawn = false;
  EXPECT_EQ(draw_form_page(1, nullptr, 0), 1);
  EXPECT_EQ(screen_text(3, 10, 7), "[     ]");
  // The record buffer overload reads the buffer as the record.
  WorkBuffer& buffer = work_buffers().record_buffer;
  buffer.clear();
  buffer.write(2, "Jones", 5);
  draw_form_page(1, buffer);
  EXPECT_EQ(screen_text(3, 10, 7), "[Jones]");
}

TEST_F(FormDrawTest, PositionsOffTheWorkAreaDrawNothingThere) {
  FixtureForm form;
  // Name and data positions are checked separately: ROW20 has its name below the area and its data
  // above it, and COL45 is too far right for the name and too far left for the data. KEPT is the
  // one field with usable positions.
  form.fields = {{"ROW0", 'A', 0, 0, 0, 10, 3},    {"ROWNEG", 'A', -3, 0, 8, 42, 3}, {"ROW14", 'A', 14, 0, 14, 10, 3},
                 {"ROW20", 'A', 20, 0, 2, 10, 3},  {"COL45", 'A', 7, 45, 7, -5, 3},   {"COLNEG", 'A', 8, -1, 32000, 0, 3},
                 {"KEPT", 'A', 9, 37, 9, 2, 3}};
  load(form);
  draw(2, record({}));
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int column = 0; column < SCREEN_COLS; ++column) {
      if (row == 9) continue;
      EXPECT_EQ(screen_char(row, column), ' ') << row << "," << column;
    }
  }
  EXPECT_EQ(screen_text(9), "  [___]" + std::string(30, ' ') + "KEP");  // a name is cut at column 39
}

TEST_F(FormDrawTest, OverlayIsDrawnAfterTheFieldsOncePerHeader) {
  // The first overlay line lands on screen row 3, so the fourth, TITLE, lands on row 6. The file
  // must exist before load().
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"  ==      XX", "", "     ", "TITLE"});
  FixtureForm form = one_field();
  form.fields.push_back({"AGE", 'N', 5, 0, 5, 10, 2});
  load(form);  // loading loads page 1's overlay
  form_state().overlay_drawn = false;
  draw(2, record({"Ann", "7"}));
  EXPECT_EQ(screen_text(3), pad("NA==      XXnn__]"));  // blanks of the overlay are transparent
  EXPECT_EQ(screen_text(5), pad("AGE       [7_]"));     // an all-blank row changes nothing
  EXPECT_EQ(screen_text(6), pad("TITLE"));
  // The two equals signs and the XX replace name, bracket and data cells and their attributes too,
  // which leaves four data cells highlighted.
  EXPECT_EQ(attr_row(3, 0, 17), "RR" + std::string(10, '.') + "****.");  // overlay text in the attribute in use
  // A later redraw of the data does not draw the overlay again ...
  draw(2, record({"Bob", "8"}));
  // The data redraw restores the bracket and first letter that XX covered, but the equals signs
  // stay because the name is not drawn again.
  EXPECT_EQ(screen_text(3), pad("NA==      [Bob__]"));
  // ... until the header has been drawn again.
  draw_screen_header();
  draw(2, record({"Bob", "8"}));
  EXPECT_EQ(screen_text(3), pad("NA==      XXob__]"));
  EXPECT_TRUE(form_state().overlay_drawn);
  EXPECT_TRUE(form_state().names_drawn);
}

// ---------------------------------------------------------------------------
// The field list.

class FieldListTest : public FormDrawTest {
 protected:
  // Field k has length k, so every list line is distinct, and eleven fields go on each form page,
  // so a list page of ten does not line up with a form page. All fields share one position, which
  // does not matter to the list.
  void load_fields(int count, int hidden = 0) {
    FixtureForm form;
    for (int k = 1; k <= count; ++k)
      form.fields.push_back({"FIELD" + std::to_string(k), 'A', 3, 0, 3, 10, k, 1 + (k - 1) / 11, k == hidden});
    load(form);
    fresh_console();
  }
  // The formatted text is 24 characters wide: 3 for the number, a dot and a space, 14 for the
  // name, a space and 4 for the size.
  static std::string line(int i, int length) {
    char text[48];
    std::snprintf(text, sizeof text, "%3d. %-14s %4d", i, ("FIELD" + std::to_string(i)).c_str(), length);
    return pad(text);
  }
};

TEST_F(FieldListTest, TwentyFiveFieldsPageByPage) {
  load_fields(25);
  // Each snap captures the screen while the question is showing, before the Y that answers it.
  HeadlessBackend& keys = use_script("<snap>Y<snap>Y");
  // Running through to the end returns one more than the number of fields, here 25 + 1; stopping
  // after a full page returns the last number shown.
  EXPECT_EQ(list_field_names(0), 26);
  EXPECT_TRUE(keys.keys_used_up());
  ASSERT_EQ(keys.snapshots().size(), 2u);
  // Each question comes after a full page of ten.
  for (size_t page = 0; page < 2; ++page) {
    std::istringstream snap(keys.snapshots()[page]);
    std::string text;
    std::getline(snap, text);  // "@snap" line
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
      std::getline(snap, text);
      rows.push_back(text);
    }
    EXPECT_EQ(rows[3], pad(" #   Field name     Size"));
    for (int r = 0; r < 10; ++r) {
      const int i = static_cast<int>(page) * 10 + r + 1;
      EXPECT_EQ(rows[static_cast<size_t>(4 + r)], line(i, i)) << i;
    }
    EXPECT_EQ(rows[15], pad("Display more fields (Y/N) <N>"));
  }
  EXPECT_EQ(screen_text(3), pad(" #   Field name     Size"));
  for (int i = 21; i <= 25; ++i) EXPECT_EQ(screen_text(4 + i - 21), line(i, i));
  for (int row = 9; row <= 13; ++row) EXPECT_EQ(screen_text(row), std::string(40, ' ')) << row;
  EXPECT_EQ(screen_text(15), std::string(40, ' '));  // the header drawn for the last page cleared it
}

TEST_F(FieldListTest, AnswerOtherThanYesStopsAfterTheFirstPage) {
  for (const char* answer : {"N", "<Esc>", "<Enter>"}) {
    SCOPED_TRACE(answer);
    load_fields(25);
    use_script(answer);
    EXPECT_EQ(list_field_names(0), 10);
    EXPECT_EQ(screen_text(13), line(10, 10));
    EXPECT_EQ(screen_text(15), std::string(40, ' '));
  }
}

TEST_F(FieldListTest, GivenStartListsOnePageWithoutAsking) {
  load_fields(25);
  HeadlessBackend& keys = use_script("");
  EXPECT_EQ(list_field_names(11), 20);
  EXPECT_EQ(screen_text(4), line(11, 11));
  EXPECT_EQ(screen_text(13), line(20, 20));
  EXPECT_TRUE(keys.keys_used_up());
  // Going on from the last field shown: the rest, and the rows below cleared.
  EXPECT_EQ(list_field_names(21), 26);
  EXPECT_EQ(screen_text(8), line(25, 25));
  EXPECT_EQ(screen_text(9), std::string(40, ' '));
  // A start at or past the last field lists from field 1 again.
  EXPECT_EQ(list_field_names(25), 10);
  EXPECT_EQ(screen_text(4), line(1, 1));
}

TEST_F(FieldListTest, ExactlyTwentyFieldsKeepsTheSecondPage) {
  load_fields(20);
  use_script("Y");
  // One Y is enough: the second page ends exactly at the last field, so no further question comes
  // and no empty third page replaces it.
  EXPECT_EQ(list_field_names(0), 21);
  EXPECT_EQ(screen_text(4), line(11, 11));
  EXPECT_EQ(screen_text(13), line(20, 20));
}

TEST_F(FieldListTest, HiddenFieldsLeaveTheirRowAndMarkedFieldsAreHighlighted) {
  load_fields(5, 3);
  // Field 3 belongs on row 6. The old text there shows that a hidden field's row is neither
  // written nor cleared, while the rows after the last field are blanked.
  set_cursor(6, 0);
  put_text("old row");
  set_field_mark(2, true);
  use_script("");
  EXPECT_EQ(list_field_names(0), 6);
  EXPECT_EQ(screen_text(6), pad("old row"));
  // The highlight covers the 24 characters of field 2's line and not the rest of the row.
  EXPECT_EQ(attr_row(5), std::string(24, 'R') + std::string(16, '.'));
  EXPECT_EQ(attr_row(4), std::string(40, '.'));
  EXPECT_EQ(console().attrs.current, console().attrs.normal);
  for (int row = 9; row <= 13; ++row) EXPECT_EQ(screen_text(row), std::string(40, ' '));
  clear_field_marks();
}

TEST_F(FieldListTest, NoFieldsClearsTheWholeList) {
  load_fields(0);
  for (int row = 4; row <= 13; ++row) put_text_at(row, 0, "stale");
  use_script("");
  // With no fields the result is still one past the count, 0 + 1.
  EXPECT_EQ(list_field_names(0), 1);
  for (int row = 4; row <= 13; ++row) EXPECT_EQ(screen_text(row), std::string(40, ' '));
}

}  // namespace
}  // namespace ldg

#include "form/designer.h"

#include <gtest/gtest.h>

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

using test::pad;

// One field as "NAME p1 n3,0 d3,10 l5" (a hidden field's name starts with "~").
std::string describe(int i) {
  const FieldDef f = field_def(i);
  std::string out = (f.hidden() ? "~" : "") + f.display_name();
  out += " p" + std::to_string(f.page) + " n" + std::to_string(f.name_row) + "," + std::to_string(f.name_col) +
         " d" + std::to_string(f.data_row) + "," + std::to_string(f.data_col) + " l" + std::to_string(f.length);
  return out;
}

std::vector<std::string> table() {
  std::vector<std::string> out;
  for (int i = 1; i < count_fields(); ++i) out.push_back(describe(i));
  return out;
}

std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (int i = 1; i < count_fields(); ++i) out.push_back(field_text(i));
  return out;
}

// The field table's order: pages of the fields in use never descend, and
// the entry after the last field ends the table.
void expect_table_order() {
  const int n = count_fields();
  for (int i = 2; i < n; ++i) EXPECT_LE(field_def(i - 1).page, field_def(i).page) << "entry " << i;
  for (int i = 1; i < n; ++i) EXPECT_GE(field_def(i).page, 1) << "entry " << i;
  EXPECT_EQ(field_def(n).page, 0);
}

class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::begin_form_test(MENU_MISC);
    prompt_state().screen_title = "  MODIFY FORM  ";
    program().show_hidden_fields = false;
    active_file().screen_file_name = "C:CUST.scn";
  }
  void TearDown() override {
    test::end_form_test();
    program().show_hidden_fields = false;
  }

  void load(const FixtureForm& form) {
    test::write_fixture_scn(drive.dir.path(), "CUST", form);
    use_script("");
    ASSERT_TRUE(load_screen_form(false));
    form_state().form_page = 1;
  }

  // Runs the page editor over a script that must end it.
  int edit(const std::string& keys, bool modify = true) {
    HeadlessBackend& backend = use_script(keys);
    const int result = edit_form_page(modify);
    beeps = backend.beeps();
    EXPECT_TRUE(backend.keys_used_up()) << keys;
    return result;
  }

  int design(int next, const std::string& keys) {
    HeadlessBackend& backend = use_script(keys);
    const int result = design_screen(next);
    beeps = backend.beeps();
    EXPECT_TRUE(backend.keys_used_up()) << keys;
    return result;
  }

  // Two pages: A and B on page 1, C and D on page 2.
  static FixtureForm two_pages() {
    FixtureForm form;
    form.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1, false, "help a"},
                   {"B", 'N', 5, 0, 5, 10, 3, 1, false, "help b"},
                   {"C", 'A', 3, 0, 3, 10, 4, 2, false, "help c"},
                   {"D", 'A', 7, 2, 7, 12, 6, 2, false, "help d"}};
    return form;
  }

  test::FixtureDrive drive;
  int beeps = 0;
};

// ---------------------------------------------------------------------------
// Moving between fields

TEST_F(DesignerTest, NoFieldsEndsAtOnce) {
  EXPECT_EQ(edit("", true), 1);
  EXPECT_EQ(edit("", false), 1);
}

TEST_F(DesignerTest, FieldAndPageKeysWithHiddenFieldsSkipped) {
  struct Case {
    const char* keys;
    bool modify;
    bool show_hidden;
    int field;  // where the editor stood when it ended
    int page;
  };
  // A, B on page 1; C (hidden), D, E on page 2; F on page 3.
  const Case cases[] = {
      {"<F10>", true, false, 1, 1},
      {"<F10>", false, false, 6, 3},              // Create starts on the last field
      {"<F2><F2><F10>", true, false, 4, 2},       // C is stepped over forwards
      {"<F2><F2><F10>", true, true, 3, 2},        // ... unless hidden fields are shown
      {"<F2><F2><F1><F10>", true, false, 2, 1},   // backwards from D over C to B
      {"<Enter><Enter><Enter><F10>", true, false, 5, 2},
      {"<F2><F2><F2><F2><F2><F2><F2><F10>", false, false, 6, 3},  // no field after the last
      {"<F1><F1><F10>", true, false, 1, 1},       // none before field 1
      {"<Home><F10>", false, false, 1, 1},
      {"<F4><F10>", true, false, 4, 2},           // first field of page 2 is hidden: D
      {"<F4><F4><F10>", true, false, 6, 3},
      {"<F4><F4><F4><F10>", true, false, 6, 3},   // no page below the last
      {"<F3><F10>", false, false, 5, 2},          // to the last field of the page above
      {"<F3><F3><F10>", false, false, 2, 1},
      {"<F3><F10>", true, false, 1, 1},           // no page above 1
      {"<Esc>", false, false, 6, 3},
  };
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1},        {"B", 'A', 4, 0, 4, 10, 5, 1},
                 {"C", 'A', 3, 0, 3, 10, 5, 2, true},  {"D", 'A', 4, 0, 4, 10, 5, 2},
                 {"E", 'A', 5, 0, 5, 10, 5, 2},        {"F", 'A', 3, 0, 3, 10, 5, 3}};
  load(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    program().show_hidden_fields = c.show_hidden;
    EXPECT_EQ(edit(c.keys, c.modify), 7);
    EXPECT_EQ(form_state().form_field, c.field);
    EXPECT_EQ(form_state().form_page, c.page);
    EXPECT_EQ(screen_text(0, 28, 12), pad("Pg" + std::to_string(c.page) + "  Fd" + std::to_string(c.field), 12));
  }
}

TEST_F(DesignerTest, HiddenFirstFieldIsSteppedOverAndAllHiddenStays) {
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1, true}, {"B", 'A', 4, 0, 4, 10, 5, 1, true}};
  load(form);
  EXPECT_EQ(edit("<F2><F10>"), 3);
  EXPECT_EQ(form_state().form_field, 2);  // nothing visible: the current field stays

  FixtureForm one_shown;
  one_shown.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1, true}, {"B", 'A', 4, 0, 4, 10, 5, 1}};
  load(one_shown);
  EXPECT_EQ(edit("<F10>"), 3);
  EXPECT_EQ(form_state().form_field, 2);
  EXPECT_EQ(edit("<F1><F10>"), 3);  // backwards finds nothing above: forwards again
  EXPECT_EQ(form_state().form_field, 2);
}

TEST_F(DesignerTest, ScreenShowsPageKeyHelpAndHiddenMark) {
  FixtureForm form = two_pages();
  form.fields[1].hidden = true;
  load(form);
  program().show_hidden_fields = true;
  HeadlessBackend& backend = use_script("<snap><F2><snap><C-Right><snap><F4><snap><F10>");
  edit_form_page(true);
  ASSERT_EQ(backend.snapshots().size(), 4u);
  auto row = [&](size_t snap, int r) {
    // Snapshot lines: the "@snap" line, then rows 0..15.
    std::string s = backend.snapshots()[snap];
    size_t at = 0;
    for (int k = 0; k <= r; ++k) at = s.find('\n', at) + 1;
    return s.substr(at, s.find('\n', at) - at);
  };
  EXPECT_EQ(row(0, 1), pad("Edit page: "));
  EXPECT_EQ(row(0, 3), pad("A         [_____]"));
  EXPECT_EQ(row(0, 5), pad(""));  // B is hidden: not drawn
  EXPECT_EQ(row(0, 15), pad("F5:Edit Nm/Hlp  F9:Edit fld  F10:Done"));
  EXPECT_EQ(row(1, 1), pad("Edit page: ", 38) + "H ");  // stopped on hidden B
  EXPECT_EQ(row(2, 15), pad("F1:-fld  F2:+fld  F4:+pg  "));
  EXPECT_EQ(row(3, 15), pad("F1:-fld  F2:+fld  F3:-pg  "));
  EXPECT_EQ(row(3, 3), pad("C         [____]"));
  EXPECT_EQ(row(3, 1), pad("Edit page: "));
}

TEST_F(DesignerTest, OtherKeysBeep) {
  load(two_pages());
  EXPECT_EQ(edit("x<PgDn><F6><F10>"), 5);
  EXPECT_EQ(beeps, 3);
  expect_table_order();
}

// ---------------------------------------------------------------------------
// Name and help text (F5)

TEST_F(DesignerTest, F5EditsNameAndTextKeepingTheHiddenBit) {
  FixtureForm form = two_pages();
  form.fields[1].hidden = true;
  load(form);
  program().show_hidden_fields = true;
  EXPECT_EQ(edit("<F2><F5><F6>ZIP<Enter><F6>Postal code<Enter><F10>"), 5);
  EXPECT_EQ(describe(2), "~ZIP p1 n5,0 d5,10 l3");
  EXPECT_EQ(field_text(2), "Postal code");
  EXPECT_EQ(field_text(1), "help a");
}

TEST_F(DesignerTest, F5WithEscKeepsBothAndLongStoredTextsSurvive) {
  FixtureForm form = two_pages();
  const std::string long_text(45, 'x');  // longer than a typed text can be
  form.fields[0].text = long_text;
  load(form);
  ASSERT_EQ(field_text(1), long_text);
  EXPECT_EQ(edit("<F5>QQ<Esc><F6><Esc><F10>"), 5);
  EXPECT_EQ(describe(1), "A p1 n3,0 d3,10 l5");
  EXPECT_EQ(field_text(1), long_text);
  EXPECT_EQ(edit("<F5><Enter><Enter><F10>"), 5);  // confirmed without change
  EXPECT_EQ(field_text(1), long_text);
  EXPECT_EQ(edit("<F5><Enter><F6>y<Enter><F10>"), 5);
  EXPECT_EQ(field_text(1), "y");
}

// ---------------------------------------------------------------------------
// Shifting rows (Down, Up)

TEST_F(DesignerTest, DownShiftsTheCurrentAndFollowingFieldsOfThePage) {
  load(two_pages());
  EXPECT_EQ(edit("<F2><Down><Down><F10>"), 5);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "B p1 n7,0 d7,10 l3",
                                               "C p2 n3,0 d3,10 l4", "D p2 n7,2 d7,12 l6"}));
  EXPECT_EQ(edit("<F2><Up><F10>"), 5);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "B p1 n6,0 d6,10 l3",
                                               "C p2 n3,0 d3,10 l4", "D p2 n7,2 d7,12 l6"}));
  EXPECT_EQ(screen_text(6), pad("B         [___]"));
  EXPECT_EQ(screen_text(7), pad(""));
}

TEST_F(DesignerTest, ShiftAtTheEdgeAsksAndPilesUp) {
  struct Case {
    const char* keys;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      // Down with B on row 13: only Y moves the others; B stays.
      {"<Down>n<F10>", {"A p1 n11,0 d11,10 l5", "B p1 n13,0 d13,10 l3"}},
      {"<Down><Enter><F10>", {"A p1 n11,0 d11,10 l5", "B p1 n13,0 d13,10 l3"}},
      {"<Down><Esc><F10>", {"A p1 n11,0 d11,10 l5", "B p1 n13,0 d13,10 l3"}},
      {"<Down>y<F10>", {"A p1 n12,0 d12,10 l5", "B p1 n13,0 d13,10 l3"}},
      {"<Down>y<Down>y<F10>", {"A p1 n13,0 d13,10 l5", "B p1 n13,0 d13,10 l3"}},
      // Up from A: no field on row 3, no question.
      {"<Up><F10>", {"A p1 n10,0 d10,10 l5", "B p1 n12,0 d12,10 l3"}},
  };
  FixtureForm form;
  form.fields = {{"A", 'A', 11, 0, 11, 10, 5}, {"B", 'N', 13, 0, 13, 10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    load(form);
    EXPECT_EQ(edit(c.keys), 3);
    EXPECT_EQ(table(), c.after);
  }
  load(form);
  HeadlessBackend& backend = use_script("<Down><snap>y<F10>");
  edit_form_page(true);
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Fields may pile up. OK (Y/N)? <N>")), std::string::npos);
  // Both on row 13 now; B's name is drawn over A's.
  EXPECT_EQ(screen_text(13, 0, 1), "B");
}

TEST_F(DesignerTest, ShiftUpStopsAtRow3) {
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 4, 0, 5}, {"B", 'A', 5, 0, 5, 10, 3}};
  load(form);
  EXPECT_EQ(edit("<Up>y<F10>"), 3);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d4,0 l5", "B p1 n4,0 d4,10 l3"}));
}

TEST_F(DesignerTest, ShiftDownKeepsADataAreaThatWouldRunOffTheForm) {
  // 38 characters from row 12, column 0 end at column 38 of row 12: one row
  // lower they would not fit, so the field stays and the user is asked.
  FixtureForm form;
  form.fields = {{"A", 'A', 11, 0, 12, 0, 38}, {"B", 'A', 11, 20, 11, 30, 2}};
  load(form);
  EXPECT_EQ(edit("<Down>n<F10>"), 3);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n11,0 d12,0 l38", "B p1 n11,20 d11,30 l2"}));
  EXPECT_EQ(edit("<Down>y<F10>"), 3);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n11,0 d12,0 l38", "B p1 n12,20 d12,30 l2"}));
}

// ---------------------------------------------------------------------------
// Moving names and data areas (F9 M)

TEST_F(DesignerTest, MoveNameDataOrBoth) {
  struct Case {
    const char* keys;  // after F9 M, from the name at row 3, column 0
    std::string field;
  };
  const Case cases[] = {
      {"<Down><Right><Right>n", "A p1 n4,2 d3,10 l5"},
      {"<Down><Right><Right>N", "A p1 n4,2 d3,10 l5"},
      {"<Down><Right><Right>d", "A p1 n3,0 d4,2 l5"},
      {"<Down><Right><Right>b", "A p1 n4,2 d4,12 l5"},
      {"<Down><Right><Right><Esc>", "A p1 n3,0 d3,10 l5"},
      {"<Down><Right><Right><F10>", "A p1 n3,0 d3,10 l5"},
      {"<Down><Right><Right>z", "A p1 n3,0 d3,10 l5"},
      {"<Down><Tab><Tab><Tab><Tab>b", "A p1 n4,32 d5,0 l5"},  // data column 42: next row, column 0
      {"<End>b<Space>", "A p1 n3,0 d3,10 l5"},  // no room for data on row 13: nothing moves
      {"<End><Up>d", "A p1 n3,0 d12,0 l5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    load(two_pages());
    EXPECT_EQ(edit(std::string("<F9>m") + c.keys + "<F10>"), 5);
    EXPECT_EQ(describe(1), c.field);
    EXPECT_EQ(describe(2), "B p1 n5,0 d5,10 l3");
  }
}

TEST_F(DesignerTest, MoveBothClampsTheDataPosition) {
  struct Case {
    FixtureField field;
    const char* keys;
    std::string after;
  };
  const Case cases[] = {
      // Data left of the name: a negative column becomes 0.
      {{"A", 'A', 3, 10, 3, 0, 5}, "<Left><Left><Left><Left><Left>b", "A p1 n3,5 d3,0 l5"},
      // Data two rows below the name: at the bottom the data row would be 13,
      // where no data fits, so nothing moves.
      {{"A", 'A', 3, 0, 5, 0, 5}, "<End><Up>b<Space>", "A p1 n3,0 d5,0 l5"},
      // Data above the name: at the top the data row stays 3.
      {{"A", 'A', 5, 0, 3, 0, 5}, "<Home>b", "A p1 n3,0 d3,0 l5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FixtureForm form;
    form.fields = {c.field};
    load(form);
    EXPECT_EQ(edit(std::string("<F9>m") + c.keys + "<F10>"), 2);
    EXPECT_EQ(describe(1), c.after);
  }
}

TEST_F(DesignerTest, DataThatWillNotFitMovesNothing) {
  FixtureForm form;
  form.fields = {{"LONG", 'A', 11, 0, 12, 0, 38}};
  load(form);
  HeadlessBackend& backend = use_script("<F9>m<Down><Down>d<snap>x<Space><F9>m<Down>b<Space><F10>");
  EXPECT_EQ(edit_form_page(true), 2);
  EXPECT_EQ(describe(1), "LONG p1 n11,0 d12,0 l38");
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Data will not fit:")), std::string::npos);
}

TEST_F(DesignerTest, PlusAndMinusMoveAFieldToANeighboursPage) {
  struct Case {
    const char* keys;
    std::vector<std::string> after;
    int page;  // form_page at the end
  };
  const std::string a = "A p1 n3,0 d3,10 l5", b = "B p1 n5,0 d5,10 l3", c = "C p2 n3,0 d3,10 l4",
                    d = "D p2 n7,2 d7,12 l6";
  const Case cases[] = {
      // "-" on the first field of page 2: it ends page 1.
      {"<F4><F9>m<Right>-", {a, b, "C p1 n3,1 d3,11 l4", d}, 1},
      // "-" on a later field of page 2: page 2 stays.
      {"<F4><F2><F9>m<Right>-", {a, b, c, "D p2 n7,3 d7,13 l6"}, 2},
      // "-" on field 1 moves it but keeps its page.
      {"<F9>m<Right>-", {"A p1 n3,1 d3,11 l5", b, c, d}, 1},
      // "+" on the last field of page 1: it starts page 2.
      {"<F2><F9>m<Right>+", {a, "B p2 n5,1 d5,11 l3", c, d}, 2},
      // "+" on the last field: a new page.
      {"<F4><F2><F9>m<Right>+", {a, b, c, "D p3 n7,3 d7,13 l6"}, 3},
      // "+" inside a page keeps it.
      {"<F9>m<Right>+", {"A p1 n3,1 d3,11 l5", b, c, d}, 1},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.keys);
    load(two_pages());
    EXPECT_EQ(edit(std::string(cs.keys) + "<F10>"), 5);
    EXPECT_EQ(table(), cs.after);
    EXPECT_EQ(form_state().form_page, cs.page);
    expect_table_order();
  }
}

// ---------------------------------------------------------------------------
// Field operations in Modify form: hide, unhide, delete as hide

TEST_F(DesignerTest, HideAndUnhide) {
  load(two_pages());
  // Field 1 cannot be hidden.
  EXPECT_EQ(edit("<F9>h<F10>"), 5);
  EXPECT_EQ(describe(1), "A p1 n3,0 d3,10 l5");
  // Field 2 disappears; the editor steps over it to C on page 2.
  EXPECT_EQ(edit("<F2><F9>h<F10>"), 5);
  EXPECT_EQ(describe(2), "~B p1 n5,0 d5,10 l3");
  EXPECT_EQ(form_state().form_field, 3);

  program().show_hidden_fields = true;
  HeadlessBackend& backend = use_script("<F2><snap><F9><snap>u<F10>");
  EXPECT_EQ(edit_form_page(true), 5);
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Edit page: ", 38) + "H "), std::string::npos);
  EXPECT_NE(backend.snapshots()[1].find(pad("[Esc] U)nhide M)ove R)edo: ")), std::string::npos);
  EXPECT_EQ(describe(2), "B p1 n5,0 d5,10 l3");
  EXPECT_EQ(screen_text(5), pad("B         [___]"));
}

TEST_F(DesignerTest, ModifyMenuAnswers) {
  struct Case {
    const char* keys;
    std::string field2;
    int beeps;
  };
  const Case cases[] = {
      {"<F2><F9><Esc><F10>", "B p1 n5,0 d5,10 l3", 0},
      {"<F2><F9>c<F10>", "B p1 n5,0 d5,10 l3", 0},          // accepted, does nothing
      {"<F2><F9>i<F10>", "B p1 n5,0 d5,10 l3", 0},          // no insert outside Create
      {"<F2><F9>x<F2>H<F10>", "~B p1 n5,0 d5,10 l3", 2},    // x and F2 are no answers
      {"<F2><F9>d<F10>", "~ p1 n5,0 d5,10 l3", 0},          // the first letter is lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    load(two_pages());
    EXPECT_EQ(edit(c.keys), 5);
    EXPECT_EQ(describe(2), c.field2);
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(count_fields(), 5);
  }
}

TEST_F(DesignerTest, CreateMenuShowsDeleteAndInsert) {
  load(two_pages());
  program().menu_state = MENU_CREATE;
  HeadlessBackend& backend = use_script("<F9><snap><Esc><F10>");
  EXPECT_EQ(edit_form_page(false), 5);
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_NE(backend.snapshots()[0].find(pad("[Esc] D)el I)ns M)ove R)edo: ")), std::string::npos);
}

// ---------------------------------------------------------------------------
// Delete in Create

TEST_F(DesignerTest, DeleteRemovesTheEntryAndItsText) {
  load(two_pages());
  program().menu_state = MENU_CREATE;
  EXPECT_EQ(edit("<Home><F2><F9>d<F10>"), 4);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "C p2 n3,0 d3,10 l4",
                                               "D p2 n7,2 d7,12 l6"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"help a", "help c", "help d"}));
  EXPECT_EQ(field_text(4), "");
  EXPECT_EQ(form_state().form_field, 2);  // the following field became the current one
  expect_table_order();

  // Deleting the last field goes to the one before.
  EXPECT_EQ(edit("<F9>d<F10>", false), 3);
  EXPECT_EQ(form_state().form_field, 2);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "C p2 n3,0 d3,10 l4"}));
}

TEST_F(DesignerTest, DeletingTheLastFieldEndsTheEditor) {
  FixtureForm form;
  form.fields = {{"ONLY", 'A', 3, 0, 3, 10, 5}};
  load(form);
  program().menu_state = MENU_CREATE;
  EXPECT_EQ(edit("<F9>d"), 1);
  EXPECT_EQ(field_def(1).page, 0);
}

TEST_F(DesignerTest, DeletingTheOnlyFieldOfAPageFillsItFromTheNext) {
  struct Case {
    const char* answer;
    std::vector<int> pages;  // of the remaining fields
  };
  const Case cases[] = {
      {"2<Enter>", {1, 2, 2, 3}},
      {"<Enter>", {1, 3, 3, 3}},       // nothing moves: page 2 stays empty
      {"9<Enter>", {1, 2, 2, 2}},      // at most the fields there are
      {"-1<Enter>", {1, 3, 3, 3}},
      {"<Esc>", {1, 3, 3, 3}},
  };
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1}, {"B", 'A', 3, 0, 3, 10, 5, 2}, {"C", 'A', 3, 0, 3, 10, 5, 3},
                 {"D", 'A', 4, 0, 4, 10, 5, 3}, {"E", 'A', 5, 0, 5, 10, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    load(form);
    program().menu_state = MENU_CREATE;
    EXPECT_EQ(edit(std::string("<F2><F9>d") + c.answer + "<F10>"), 5);
    std::vector<int> pages;
    for (int i = 1; i < count_fields(); ++i) pages.push_back(field_def(i).page);
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(field_def(2).display_name(), "C");
    expect_table_order();
  }
}

TEST_F(DesignerTest, DeletingTheOnlyFieldOfPage1AsksToo) {
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5, 1}, {"B", 'A', 3, 0, 3, 10, 5, 2}};
  load(form);
  program().menu_state = MENU_CREATE;
  EXPECT_EQ(edit("<Home><F9>d1<Enter><F10>"), 2);
  EXPECT_EQ(table(), (std::vector<std::string>{"B p1 n3,0 d3,10 l5"}));
}

// ---------------------------------------------------------------------------
// Insert and redo (through define_field)

TEST_F(DesignerTest, InsertOpensAPlaceBeforeTheCurrentField) {
  load(two_pages());
  program().menu_state = MENU_CREATE;
  // On B: I, move the cursor to row 4, F7, name NEW, type A, data start two
  // columns right of the name's end, length 4, help "new one".
  EXPECT_EQ(edit("<Home><F2><F9>i<Up><Up><Down><F7>NEW<Enter><Enter><Right><F8>4<Enter>new one<Enter><F10>", false), 6);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "NEW p1 n4,0 d4,4 l4", "B p1 n5,0 d5,10 l3",
                                               "C p2 n3,0 d3,10 l4", "D p2 n7,2 d7,12 l6"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"help a", "new one", "help b", "help c", "help d"}));
  expect_table_order();
}

TEST_F(DesignerTest, InsertAbandonedRemovesThePlaceAgain) {
  const char* scripts[] = {
      "<F2><F9>i<Esc><F10>",              // Esc before F7
      "<F2><F9>i<F7><Esc><F10>",          // Esc at the name
      "<F2><F9>i<F7>X<Enter><Enter><Esc><F10>",  // Esc at the data start
  };
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    load(two_pages());
    program().menu_state = MENU_CREATE;
    EXPECT_EQ(edit(std::string("<Home>") + keys, false), 5);
    EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "B p1 n5,0 d5,10 l3",
                                                 "C p2 n3,0 d3,10 l4", "D p2 n7,2 d7,12 l6"}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"help a", "help b", "help c", "help d"}));
  }
}

TEST_F(DesignerTest, InsertIntoAFullTableIsRefused) {
  test::size_form_buffers(4);  // three fields at most
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5}, {"B", 'A', 4, 0, 4, 10, 5}, {"C", 'A', 5, 0, 5, 10, 5}};
  load(form);
  program().menu_state = MENU_CREATE;
  HeadlessBackend& backend = use_script("<F9>i<snap><Space><F10>");
  EXPECT_EQ(edit_form_page(false), 4);
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Max. fields [3] defined:")), std::string::npos);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "B p1 n4,0 d4,10 l5", "C p1 n5,0 d5,10 l5"}));

  // One place left: the insert works and fills the table.
  FixtureForm two;
  two.fields = {{"A", 'A', 3, 0, 3, 10, 5}, {"B", 'A', 4, 0, 4, 10, 5}};
  load(two);
  EXPECT_EQ(edit("<F9>i<F7>N<Enter><Enter><F8>1<Enter><Enter><F10>", false), 4);
  EXPECT_EQ(field_def(2).display_name(), "N");
  EXPECT_EQ(field_def(3).display_name(), "B");
  EXPECT_EQ(field_def(4).page, 0);
}

TEST_F(DesignerTest, RedoDefinesTheFieldAgain) {
  load(two_pages());
  program().menu_state = MENU_CREATE;
  // Esc before F7 keeps the field as it was.
  EXPECT_EQ(edit("<Home><F9>r<Esc><F10>"), 5);
  EXPECT_EQ(describe(1), "A p1 n3,0 d3,10 l5");
  // In Create a new length is asked.
  EXPECT_EQ(edit("<Home><F9>r<Down><F7><F6>Q<Enter>n<Right><F8>7<Enter>h<Enter><F10>"), 5);
  EXPECT_EQ(describe(1), "Q p1 n4,0 d4,2 l7");
  EXPECT_EQ(field_def(1).type, 'N');
  EXPECT_EQ(field_text(1), "h");
  expect_table_order();
}

TEST_F(DesignerTest, RedoInModifyKeepsTheLength) {
  load(two_pages());
  EXPECT_EQ(edit("<F9>r<Down><F7>A<Enter><Enter><Right><F8><Enter><F10>"), 5);
  EXPECT_EQ(describe(1), "A p1 n4,0 d4,2 l5");
  EXPECT_EQ(field_def(1).offset, 2);  // its place in the record stays
}

// ---------------------------------------------------------------------------
// design_screen

class DesignScreenTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    program().menu_state = MENU_CREATE;
    prompt_state().screen_title = "  CREATE FILE  ";
    reset_field_table();
    form_state().form_page = 1;
    form_state().form_field = 1;
  }
};

TEST_F(DesignScreenTest, DoneAbandonAndNewPage) {
  struct Case {
    const char* keys;
    int result;
    int page;
  };
  const Case cases[] = {
      {"n<F10>", 1, 0},
      {"<Enter><F10>", 1, 0},
      {"n<Esc><Esc>", -1, 1},
      {"n<Esc>x<F10>", 1, 0},        // a second key other than Esc goes on designing
      {"n<F9><F10>", 1, 0},          // F9 does nothing before the first field
      {"n<F4>", 1, 2},
      {"n<F1><F3><PgUp><F10>", 1, 0},  // other function keys are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_field_table();
    form_state().form_page = 1;
    EXPECT_EQ(design(1, c.keys), c.result);
    EXPECT_EQ(form_state().form_page, c.page);
    EXPECT_EQ(beeps, 0);
  }
  EXPECT_EQ(design(1, "n#<F10>"), 1);
  EXPECT_EQ(beeps, 1);  // a character key
}

TEST_F(DesignScreenTest, OverlayQuestionOnlyOnANewForm) {
  // Y runs the overlay editor; abandoning it (Esc, Esc) comes back to the
  // design of page 1.
  HeadlessBackend& backend = use_script("<snap>y<Esc><Esc><snap><F10>");
  EXPECT_EQ(design_screen(1), 1);
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Make a screen overlay (Y/N)? <N>")), std::string::npos);
  EXPECT_NE(backend.snapshots()[1].find(pad("Create screen form", 28) + "R:1  C:1 "), std::string::npos);
  EXPECT_NE(backend.snapshots()[1].find("Pg1"), std::string::npos);
}

TEST_F(DesignScreenTest, PlacesFieldsAndNumbersThem) {
  HeadlessBackend& backend = use_script(
      "n<snap><Right><F7>NAME<Enter><Enter><Right><F8>5<Enter><Enter>"
      "<Enter><F7>AGE<Enter>n<Right><F8>3<Enter>years<Enter><snap><F10>");
  EXPECT_EQ(design_screen(1), 3);
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"NAME p1 n3,1 d3,6 l5", "AGE p1 n4,0 d4,4 l3"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "years"}));
  EXPECT_EQ(form_state().form_field, 3);
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_NE(backend.snapshots()[0].find(pad("Create screen form", 28) + "R:1  C:1 "), std::string::npos);
  EXPECT_NE(backend.snapshots()[0].find(pad("F4:Pg  F7:Name  F9:Edit form  F10:Done")), std::string::npos);
  EXPECT_EQ(screen_text(3), pad(" NAME [_____]"));
  EXPECT_EQ(screen_text(4), pad("AGE [___]"));
}

TEST_F(DesignScreenTest, EscInsideDefineFieldDiscardsTheEntry) {
  EXPECT_EQ(design(1, "n<F7>X<Enter><Enter><Esc>"), 1);
  EXPECT_EQ(field_def(1).page, 0);
  EXPECT_EQ(count_fields(), 1);
}

TEST_F(DesignScreenTest, KeyHelpToggles) {
  HeadlessBackend& backend = use_script("n<C-Left><snap><C-Right><snap><F10>");
  design_screen(1);
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_NE(backend.snapshots()[0].find(pad("[Esc Arr Tab Home Ret]")), std::string::npos);
  EXPECT_NE(backend.snapshots()[1].find(pad("F4:Pg  F7:Name  F9:Edit form  F10:Done")), std::string::npos);
}

TEST_F(DesignScreenTest, ContinuingAFormStartsAtTheBottomOfItsPage) {
  FixtureForm form = two_pages();
  load(form);
  program().menu_state = MENU_CREATE;
  form_state().form_page = 2;
  HeadlessBackend& backend = use_script("<snap><F10>");
  EXPECT_EQ(design_screen(5), 5);
  EXPECT_NE(backend.snapshots()[0].find("R:11 C:1"), std::string::npos);
  EXPECT_EQ(backend.snapshots()[0].find("Make a screen overlay"), std::string::npos);

  // On a new, empty page the cursor starts at the top.
  form_state().form_page = 3;
  HeadlessBackend& again = use_script("<snap><F10>");
  design_screen(5);
  EXPECT_NE(again.snapshots()[0].find("R:1  C:1"), std::string::npos);
}

TEST_F(DesignScreenTest, NewPageGetsTheFieldsDefinedThere) {
  EXPECT_EQ(design(1, "n<F7>A<Enter><Enter><Right><F8>2<Enter><Enter><F4>"), 2);
  EXPECT_EQ(form_state().form_page, 2);
  EXPECT_EQ(design(2, "<F7>B<Enter><Enter><Right><F8>2<Enter><Enter><F10>"), 3);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,2 l2", "B p2 n3,0 d3,2 l2"}));
  expect_table_order();
}

TEST_F(DesignScreenTest, F9RunsThePageEditorAndReturnsItsCount) {
  load(two_pages());
  program().menu_state = MENU_CREATE;
  form_state().form_page = 2;
  // In the page editor: delete D (the last field), then leave.
  EXPECT_EQ(design(5, "<F9><F9>d<F10>"), 4);
  EXPECT_EQ(form_state().form_page, 2);  // the page of the last field
  EXPECT_EQ(design(4, "<F9><Home><F2><F9>m+<F10>"), 4);
  EXPECT_EQ(form_state().form_page, 2);
  EXPECT_EQ(table(), (std::vector<std::string>{"A p1 n3,0 d3,10 l5", "B p2 n5,0 d5,10 l3", "C p2 n3,0 d3,10 l4"}));
}

TEST_F(DesignScreenTest, LimitsIgnoreF7AndF4) {
  test::size_form_buffers(3);  // two fields at most
  FixtureForm form;
  form.fields = {{"A", 'A', 3, 0, 3, 10, 5}, {"B", 'A', 4, 0, 4, 10, 5}};
  load(form);
  program().menu_state = MENU_CREATE;
  HeadlessBackend& backend = use_script("<F7><snap><Space><F4><Space><F10>");
  EXPECT_EQ(design_screen(3), 3);
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_NE(backend.snapshots()[0].find("Maximum fields [2] defined"), std::string::npos);
  EXPECT_EQ(count_fields(), 3);
}

}  // namespace
}  // namespace ldg

/*
 * Drives show_record_form and apply_batch_change with scripted keys over a small file set on a
 * test drive, then checks the screen snapshots, the bytes of CUST.fil and CUST.ndx, and the state
 * left in record_view_state(). The usual path is load, which writes and opens the set, then
 * fail_write if a write is to fail, then show, which reads a record into the window and runs the
 * form on it. Expected files are built by the same helpers that build the input, so one comparison
 * covers header, records and status words. State outlives a load, so tables of cases reset it and
 * close the record file in between.
 */
#include "entry/record_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "entry/field_editor.h"
#include "entry/formula.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "platform/fault_host.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

// The low part holds the number of the next deleted record: DELETED + 3 is 0x8003, a deleted
// record linked to record 3. Plain 0x8000 links to 0, which ends the chain.
constexpr int DELETED = 0x8000;  // the status word of a deleted record; + the next link

struct Rec {
  // Values in the order of the form's fields; trailing fields may be left out, as in {{"Kiwi",
  // "1"}}.
  std::vector<std::string> values;
  int status = 0;
};

// Keys that move over the form, and the field they end on.
struct MoveCase {
  // Names the case in the trace of a failed check.
  const char* what;
  const char* keys;
  // Field number counted from 1, compared with start_field after the closing F5.
  int field;
};

// An index on NAME (field 1, key length 10) whose one data block holds
// these entries in this order.
std::string name_index(const std::vector<std::pair<std::string, int>>& entries, bool not_current = false) {
  std::string owner = "CUST";
  // The owner takes eight bytes, padded with NULs, so that the mark has a fixed place: a
  // not-current index starts C U S T, three NULs, '*'.
  owner.resize(8, '\0');
  if (not_current) owner[7] = '*';
  std::vector<test::NdxEntry> block;
  // The order is kept as given and not sorted, so callers list the keys in ascending order. With
  // no entries the result is still an index with one block, an empty one, which is what remains
  // after the last key is taken out.
  for (const auto& [key, record] : entries) block.push_back({key, record});
  return test::ndx_bytes(owner, 1, 10, 20, {block});
}

// A file set CUST on drive C: with the record file held open, as the main
// loop holds it around View/Edit. The default form, all on page 1:
// NAME (A 10), QTY (N 4), PRICE (N 6), TOTAL (C 8, "[2]*[3]%2"), NOTE (A 6).
class RecordViewTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    // F8 and Up leave the form only in this menu state; a test of another state sets it after
    // load.
    program().menu_state = MENU_VIEW_EDIT;
    // The title is part of the header line that the snapshots are compared with.
    prompt_state().screen_title = "VIEW/EDIT REC'S";
    main_loop_state() = MainLoopState{};
    formula_state() = FormulaState{};
    entry_state() = EntryState{};
    reset_record_view_state();
    // Each field lists name, type, row and column of the label, row and column of the value's
    // opening bracket, and length; page, hidden flag and formula may follow. Tests with another
    // form replace these before load, because load and the expected bytes both work from this
    // member.
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10},
                   {"QTY", 'N', 4, 0, 4, 6, 4},
                   {"PRICE", 'N', 5, 0, 5, 6, 6},
                   {"TOTAL", 'C', 6, 0, 6, 6, 8, 1, false, "[2]*[3]%2"},
                   {"NOTE", 'A', 7, 0, 7, 6, 6}};
    test::size_work_buffers(4000, 8000);
    work_buffers().table = WorkBuffer{};
    work_buffers().report_form_buffer = WorkBuffer{};
  }

  void TearDown() override {
    // The plan goes first, so that a write failure still pending from a test that stopped early
    // cannot strike while the record file is closed.
    faults->set_plan({});
    close_record_file();
    formula_state() = FormulaState{};
    entry_state() = EntryState{};
    reset_record_view_state();
  }

  // Uses the form as it is at the moment of the call, so form.fields must not change between load
  // and the comparison.
  std::string record_bytes(const Rec& r) const { return test::fixture_record(form, r.values, r.status); }

  // Builds a whole record file, header included. first_deleted is the head of the deleted chain as
  // the header names it, with 0 for an empty chain; it is not worked out from the status words, so
  // the caller must keep the two in agreement.
  std::string fil_bytes(const std::vector<Rec>& records, int first_deleted = 0) const {
    test::FixtureRecordFile fil;
    fil.first_deleted = first_deleted;
    for (const Rec& r : records) fil.records.push_back(record_bytes(r));
    return test::fixture_fil_bytes(form, fil);
  }

  // Writes the file set and leaves the record file open, so a case that loads again closes it
  // first. An empty index string means a set without an index.
  bool load(const std::vector<Rec>& records, int first_deleted = 0, const std::string& index = "") {
    test::FixtureFileSet set;
    set.form = form;
    set.fil = fil_bytes(records, first_deleted);
    if (!index.empty()) set.ndx = index;
    // A case without an index must not find the one an earlier case left.
    std::remove(tmp.file("c/CUST.ndx").c_str());
    // Replaces the script of the case before with an empty one. The backend member still stands
    // for the earlier script until keys or show is called, so snapshots and beeps are to be read
    // only after that.
    use_script("");
    return test::load_fixture_set_open(dir(), set, *faults);
  }

  // Reads the file on the disk and not the record window, so it shows what was really written.
  std::string fil() const { return tmp.read_file("c/CUST.fil"); }
  std::string ndx() const { return tmp.read_file("c/CUST.ndx"); }

  // Each call starts a new script with its own snapshots, so snapshot numbers begin at 0 again.
  void keys(const std::string& script) { backend = &use_script(script); }

  // Record n as the search hands it over: its bytes in the record window.
  int show(int n, const std::string& script) {
    keys(script);
    uint8_t* record = read_record(static_cast<unsigned>(n));
    // The form's own results are 0, 1 and 2, so -1 cannot be mistaken for one of them.
    if (record == nullptr) return -1;
    // Kept so that buffer() can look at the very bytes the form worked on after it has returned.
    // It points into the record window and owns nothing, so it is good only while the window still
    // holds this record.
    shown = record;
    return show_record_form(n, record);
  }
  // The buffer the form was given, as it is now.
  std::string buffer() const {
    return std::string(reinterpret_cast<const char*>(shown), active_file().record_size);
  }

  std::string snap_row(size_t i, int row) const { return test::snapshot_line(backend, i, row); }
  bool some_snap_shows(int row, const std::string& text) const {
    // Looks only at the screens taken at the <snap> marks of the script; before the first keys
    // call there is no backend and the answer is false.
    for (size_t i = 0; backend != nullptr && i < backend->snapshots().size(); ++i)
      if (snap_row(i, row).find(text) != std::string::npos) return true;
    return false;
  }

  // Each case's keys end with F5 (the current field becomes the start
  // field) and F10, so the start field tells where the keys led.
  template <size_t N>
  void run_moves(const std::vector<Rec>& records, const MoveCase (&cases)[N]) {
    for (const MoveCase& c : cases) {
      SCOPED_TRACE(c.what);
      // A failed ASSERT returns from this helper, so the remaining cases are skipped.
      ASSERT_TRUE(load(records));
      // Without this the start field set by the F5 of the case before would decide where this one
      // opens.
      reset_record_view_state();
      EXPECT_EQ(show(1, std::string(c.keys) + "<F5><F10>"), 1);
      EXPECT_TRUE(backend->keys_used_up());
      EXPECT_EQ(record_view_state().start_field, c.field);
      close_record_file();
    }
  }

  // Makes write number n fail, counted from this call, so it comes after load and right before the
  // action under test. 0 plans no failure.
  void fail_write(unsigned long n) {
    FaultPlan plan;
    plan.write = n;
    faults->set_plan(plan);
  }

  test::FixtureForm form;
  // Set by keys, null before the first call.
  HeadlessBackend* backend = nullptr;
  const uint8_t* shown = nullptr;
};

// Twelve text fields on page 1, rows 3 to 13 and one more beside.
std::vector<test::FixtureField> twelve_fields() {
  std::vector<test::FixtureField> fields;
  for (int i = 1; i <= 12; ++i) {
    // F1 to F11 run down rows 3 to 13; for i = 12 the row is 2 + 1 = 3 again, with the label at
    // column 20 and the value at column 24.
    const int row = 2 + (i <= 11 ? i : 1);
    const int column = i <= 11 ? 0 : 20;
    fields.push_back({"F" + std::to_string(i), 'A', row, column, row, column + 4, 3});
  }
  return fields;
}

// ---------------------------------------------------------------------------
// The screen.

TEST_F(RecordViewTest, ShowsTheRecordWithItsNumberKeyHelpAndMarks) {
  ASSERT_TRUE(load({{{"Pear", "3", "1.5", "4.50", "box"}}}, 0, name_index({{"Pear", 1}})));
  // The snapshots are taken on field 1, on field 2, on field 4 after two more Enters, and once
  // more there after Ctrl-Right has switched the bottom line to the other key help.
  EXPECT_EQ(show(1, "<snap><Enter><snap><Enter><Enter><snap><C-Right><snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());

  // Field 1: the index field.
  EXPECT_EQ(snap_row(0, HEADER_ROW), "[    1]     VIEW/EDIT REC'S Pg1  Fd1");
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "                                    Idx");
  EXPECT_EQ(snap_row(0, 3), "NAME  [Pear      ]");
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "F6:Del-rec F7/F9:Edit-fld F10:Next-rec");
  // Field 2: nothing on the prompt line.
  EXPECT_EQ(snap_row(1, HEADER_ROW), "[    1]     VIEW/EDIT REC'S Pg1  Fd2");
  EXPECT_EQ(snap_row(1, PROMPT_ROW), "");
  // Field 4, calculated: its formula, no edit keys.
  EXPECT_EQ(snap_row(2, PROMPT_ROW), "[2]*[3]%2                           Cal");
  EXPECT_EQ(snap_row(2, MESSAGE_ROW), "F6:Del-rec F10:Next-rec");
  // The other key help.
  EXPECT_EQ(snap_row(3, MESSAGE_ROW), "F1:-fld Ret/F2:+fld");
}

TEST_F(RecordViewTest, OtherKeyHelpNamesOnlyTheMovesThatExist) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 3, 0, 3, 6, 3, 2}, {"C", 'A', 3, 0, 3, 6, 3, 3}};
  ASSERT_TRUE(load({{{"a", "b", "c"}}}));
  // With one field on each page, F4 walks fields 1, 2 and 3. Ctrl-Left is pressed once only: the
  // chosen key help stays while moving, and just its contents change. The first field offers no
  // way back and the last one no way on.
  EXPECT_EQ(show(1, "<C-Left><snap><F4><snap><F4><snap><F10>"), 1);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Ret/F2:+fld F4:+page");
  EXPECT_EQ(snap_row(1, MESSAGE_ROW), "F1:-fld Ret/F2:+fld F3:-page F4:+page");
  EXPECT_EQ(snap_row(2, MESSAGE_ROW), "F1:-fld F3:-page");
  EXPECT_EQ(snap_row(2, HEADER_ROW), "[    1]     VIEW/EDIT REC'S Pg3  Fd3");
  EXPECT_EQ(snap_row(2, 3), "C     [c  ]");
}

TEST_F(RecordViewTest, DeletedRecordIsMarked) {
  ASSERT_TRUE(load({{{"Gone"}, DELETED}}, 1));
  EXPECT_EQ(show(1, "<snap><F10>"), 1);
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "                                    Del");
}

TEST_F(RecordViewTest, AltF1ShowsTheStartOfField1) {
  form.fields = {{"LONG", 'A', 3, 0, 4, 0, 40}, {"B", 'A', 8, 0, 8, 6, 3}};
  ASSERT_TRUE(load({{{std::string(35, 'x') + "yyyyy", "b"}}}));
  // Enter moves to field B first, so the text on the prompt line comes from field 1 and not from
  // the current field. The space after the snapshot ends the display. The value starts with 35
  // x's, so the 30 characters kept contain no y.
  EXPECT_EQ(show(1, "<Enter><A-F1><snap> <F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  // At most 30 characters are kept.
  EXPECT_EQ(snap_row(0, PROMPT_ROW), std::string(30, 'x'));
}

// ---------------------------------------------------------------------------
// Leaving without edits.

TEST_F(RecordViewTest, LeavingKeysAndTheirResults) {
  const struct {
    const char* what;
    int menu_state;
    const char* keys;
    // 1 asks the caller for the next record, 2 for the previous one, and 0 ends View/Edit.
    int result;
  } cases[] = {
      {"F10 goes to the next record", MENU_VIEW_EDIT, "<F10>", 1},
      {"Down goes to the next record", MENU_VIEW_EDIT, "<Down>", 1},
      {"F8 goes to the previous record", MENU_VIEW_EDIT, "<F8>", 2},
      {"Up goes to the previous record", MENU_VIEW_EDIT, "<Up>", 2},
      {"Esc leaves View/Edit", MENU_VIEW_EDIT, "<Esc>", 0},
      {"F8 and Up are ignored outside View/Edit", MENU_REPORTS, "<F8><Up><F10>", 1},
      {"an unknown key beeps and stays", MENU_VIEW_EDIT, "x<F10>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1"}}}));
    program().menu_state = c.menu_state;
    const std::string before = fil();
    EXPECT_EQ(show(1, c.keys), c.result);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), before);
    // The flag reports a buffer that had been changed and was put back; looking at a record
    // without editing must not set it.
    EXPECT_FALSE(record_view_state().record_reload);
    close_record_file();
  }
}

// ---------------------------------------------------------------------------
// Moving over the fields. F5 makes the current field the start field, which
// tells where the keys led.

TEST_F(RecordViewTest, MovementOnATwelveFieldForm) {
  form.fields = twelve_fields();
  // The expected fields follow from the tab step, 1 at first, and the twelve fields. Ctrl-T 4 and
  // two Tabs give 1 + 4 + 4 = 9; step 5 from the last field back gives 12 - 5 = 7; three Tabs of 5
  // go 1, 6, 11 and then stop at 12 instead of reaching 16.
  const MoveCase cases[] = {
      {"Home on field 1 goes to the last field", "<Home>", 12},
      {"Home again goes back to field 1", "<Home><Home>", 1},
      {"Ret moves on", "<Enter><Enter>", 3},
      {"F2 moves on", "<F2>", 2},
      {"Ret stops at the last field", "<Home><Enter>", 12},
      {"F1 goes back", "<Enter><Enter><F1>", 2},
      {"F1 on field 1 stays", "<F1>", 1},
      {"Tab moves by the tab step", "<Tab><Tab>", 3},
      {"Ctrl-T sets the tab step", "<C-t>4<Enter><Tab><Tab>", 9},
      {"Ctrl-T above the field count gives the count less one", "<C-t>50<Enter><Tab>", 12},
      {"Ctrl-T 0 gives 1", "<C-t>0<Enter><Tab>", 2},
      {"Ctrl-T with Esc keeps the step", "<C-t>3<Esc><Tab>", 2},
      {"Tab stops at the last field", "<C-t>5<Enter><Tab><Tab><Tab>", 12},
      {"Shift-Tab goes back by the step", "<Home><C-t>5<Enter><S-Tab>", 7},
      {"Shift-Tab stops at field 1", "<Enter><C-t>5<Enter><S-Tab>", 1},
      {"Ctrl-F by number", "<C-f>7<Enter>", 7},
      {"Ctrl-F by name", "<C-f>f11<Enter>", 11},
      {"Ctrl-F to no field stays", "<Enter><C-f>NOPE<Enter>", 2},
      {"Ctrl-F to a number past the fields stays", "<Enter><C-f>13<Enter>", 2},
  };
  run_moves({{{"x"}}}, cases);
}

TEST_F(RecordViewTest, CtrlTSetsTheSharedTabStep) {
  form.fields = twelve_fields();
  ASSERT_TRUE(load({{{"x"}}}));
  EXPECT_EQ(show(1, "<C-t>50<Enter><F10>"), 1);
  // The movement cases cannot show this limit, because Tab stops at field 12 with a step of 50 as
  // well as with 11. The stored step is therefore checked directly: 12 fields less one.
  EXPECT_EQ(record_view_state().tab_step, 11);
}

TEST_F(RecordViewTest, MovementOverHiddenFields) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3},       {"H1", 'A', 4, 0, 4, 6, 3, 1, true},
                 {"C", 'A', 5, 0, 5, 6, 3},       {"D", 'A', 6, 0, 6, 6, 3},
                 {"H2", 'A', 7, 0, 7, 6, 3, 1, true}, {"H3", 'A', 8, 0, 8, 6, 3, 1, true}};
  // Fields 2, 5 and 6 are hidden. A move that lands on one goes on in its direction while a shown
  // field lies ahead, so Enter on 1 reaches 3. Past field 4 nothing is shown: Enter stays there,
  // and Home, aiming at 6, comes back to 4.
  const MoveCase cases[] = {
      {"Ret steps over a hidden field", "<Enter>", 3},
      {"F1 steps back over a hidden field", "<Enter><F1>", 1},
      {"Ret on the last shown field stays there", "<Enter><Enter><Enter>", 4},
      {"Home to a hidden last field ends on the last shown one", "<Home>", 4},
      {"Ctrl-F to a hidden field moves on", "<C-f>2<Enter>", 3},
  };
  run_moves({{{"a"}}}, cases);
}

TEST_F(RecordViewTest, MovementBetweenPages) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 4, 0, 4, 6, 3, 1}, {"C", 'A', 3, 0, 3, 6, 3, 2},
                 {"D", 'A', 4, 0, 4, 6, 3, 2}, {"E", 'A', 3, 0, 3, 6, 3, 3}};
  // Fields 1 and 2 are on page 1, 3 and 4 on page 2, 5 on page 3. Going forward lands on the first
  // field of a page and going back on the last, so F4, F4, F3 runs 3, 5, 4. Where there is no
  // further page the field does not change either.
  const MoveCase cases[] = {
      {"F4 goes to the first field of the next page", "<F4>", 3},
      {"PgDn acts as F4", "<PgDn><PgDn>", 5},
      {"F4 on the last page stays", "<F4><F4><F4>", 5},
      {"F3 goes to the last field of the previous page", "<F4><F4><F3>", 4},
      {"PgUp acts as F3", "<F4><PgUp>", 2},
      {"F3 on page 1 stays", "<Enter><F3>", 2},
      {"Ret goes on to the next page", "<Enter><Enter>", 3},
  };
  run_moves({{{"a"}}}, cases);
}

// ---------------------------------------------------------------------------
// Editing.

TEST_F(RecordViewTest, EditingGoesOnFromFieldToFieldAndRecalculates) {
  ASSERT_TRUE(load({{{"Kiwi", "1", "3", "3.00", "box"}}}));
  // F9 on QTY, a change and Ret: PRICE is edited next without another F9.
  EXPECT_EQ(show(1, "<Enter><F9><F6>5<Enter><F6>2<F10><snap><Enter>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Save edited record (Y/N)? <Y>");
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "5", "2", "10.00", "box"}}}));
  EXPECT_EQ(buffer(), record_bytes({{"Kiwi", "5", "2", "10.00", "box"}}));
  EXPECT_FALSE(record_view_state().record_reload);
}

TEST_F(RecordViewTest, EditingPausesOnACalculatedFieldAndResumesAfterIt) {
  ASSERT_TRUE(load({{{"Kiwi", "1", "3", "3.00", "box"}}}));
  // The keys start on PRICE: 4 makes TOTAL 1 * 4 = 4.00. The form then stops on TOTAL, which
  // cannot be edited, and the next Enter opens NOTE in the editor without another F9. There "xy"
  // is typed over the first two letters of "box", which gives "xyx".
  EXPECT_EQ(show(1, "<Enter><Enter><F9><F6>4<Enter><snap><Enter>xy<F10><Enter>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  // On TOTAL the form waits for a key with its own key help.
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "F6:Del-rec F10:Next-rec");
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "[2]*[3]%2                           Cal");
  EXPECT_EQ(snap_row(0, 6), "TOTAL [4.00    ]");
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "4", "4.00", "xyx"}}}));
}

TEST_F(RecordViewTest, EditingGoesOnOntoTheNextPage) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 5, 0, 5, 6, 3, 2}};
  ASSERT_TRUE(load({{{"a", "b"}}}));
  // A becomes x, editing goes on to B on page 2, and F3 comes back to A with the editor still
  // open; the underscores in both snapshots show that. The z then replaces the x, so only the last
  // value of A is saved.
  EXPECT_EQ(show(1, "<F9>x<Enter><snap>y<F3><snap>z<F10>Y"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, HEADER_ROW), "[    1]     VIEW/EDIT REC'S Pg2  Fd2");
  EXPECT_EQ(snap_row(0, 5), "B     [b__]");  // being edited
  EXPECT_EQ(snap_row(1, HEADER_ROW), "[    1]     VIEW/EDIT REC'S Pg1  Fd1");
  EXPECT_EQ(snap_row(1, 3), "A     [x__]");
  EXPECT_EQ(fil(), fil_bytes({{{"z", "y"}}}));
}

TEST_F(RecordViewTest, F9OnACalculatedFieldEditsNothing) {
  ASSERT_TRUE(load({{{"Kiwi", "1", "3", "3.00", "box"}}}));
  // Home and F1 lead to TOTAL, field 4. F9 and the digits have no effect there, and F10 leaves
  // without a save question because nothing changed.
  EXPECT_EQ(show(1, "<Home><F1><F9>77<F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "3", "3.00", "box"}}}));
}

TEST_F(RecordViewTest, EscFromTheEditorNotConfirmedReturnsToBrowsing) {
  ASSERT_TRUE(load({{{"Kiwi", "1"}}}));
  // Typing replaces the character at the cursor: Z over the K of Kiwi gives Ziwi. The first Esc
  // only asks for a second one, so any other key keeps the edit and ends the editor, and F10 then
  // has a change to ask about.
  EXPECT_EQ(show(1, "<F9>Z<Esc><snap>x<snap><F10>Y"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Press <Esc> again to abort:");
  EXPECT_EQ(snap_row(1, MESSAGE_ROW), "F6:Del-rec F7/F9:Edit-fld F10:Next-rec");
  // The 'x' only answered the question; the change typed stays and is saved.
  EXPECT_EQ(fil(), fil_bytes({{{"Ziwi", "1"}}}));
}

TEST_F(RecordViewTest, AbandonedEditsLeaveFileAndBufferAsTheyWere) {
  // N has two outcomes. At the question asked on leaving from browsing it drops the edits and the
  // form still ends as the key wanted, with 1 or 2. At the question asked by F10 inside the editor
  // it drops them but keeps the form open, so the last case needs an Esc and returns 0.
  const struct {
    const char* what;
    const char* keys;
    int result;
  } cases[] = {
      {"Esc twice inside the editor", "<F9>Z<Enter>9<Esc><Esc>", 0},
      {"Esc while browsing", "<F9>Z<Tab><Esc>", 0},
      {"N to the save question", "<F9>Z<Tab><F10>N", 1},
      {"Esc to the save question", "<F9>Z<Tab><Down><Esc>", 1},
      {"N to the save question, leaving backwards", "<F9>Z<Tab><F8>N", 2},
      {"N to save edited record, then Esc", "<F9>Z<F10>N<Esc>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1", "3", "3.00"}}}, 0, name_index({{"Kiwi", 1}})));
    reset_record_view_state();
    const std::string before = fil();
    EXPECT_EQ(show(1, c.keys), c.result);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), before);
    EXPECT_EQ(buffer(), record_bytes({{"Kiwi", "1", "3", "3.00"}}));
    // The buffer was changed and then restored, and the caller is told so even though the bytes
    // are the old ones again.
    EXPECT_TRUE(record_view_state().record_reload);
    // NAME is the index field, but a change that was dropped leaves the key in the index right, so
    // nothing is counted.
    EXPECT_EQ(record_view_state().missed_index_count, 0);
    close_record_file();
  }
}

TEST_F(RecordViewTest, SaveQuestionWhenLeavingWithChanges) {
  // After Tab the form is browsing with an unsaved change, and the leaving key brings up the
  // question. F10 inside the editor does it in one step: a single Y saves the record and leaves
  // the form.
  const struct {
    const char* what;
    const char* keys;
    int result;
  } cases[] = {
      {"F10, Y", "<F9>Z<Tab><F10>Y", 1},
      {"Down, Enter", "<F9>Z<Tab><Down><Enter>", 1},
      {"Up, Y", "<F9>Z<Tab><Up>Y", 2},
      {"F10 inside the editor, Y", "<F9>Z<F10>Y", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1"}}}));
    EXPECT_EQ(show(1, std::string("<snap>") + c.keys), c.result);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), fil_bytes({{{"Ziwi", "1"}}}));
    EXPECT_FALSE(record_view_state().record_reload);
    close_record_file();
  }
}

TEST_F(RecordViewTest, F10InsideTheEditorWithoutAChangeOnlyEndsEditing) {
  ASSERT_TRUE(load({{{"Kiwi", "1"}}}));
  // The first F10 closes the editor and the second leaves the form. With a change made, the first
  // one would have asked to save.
  EXPECT_EQ(show(1, "<F9><F10><snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "F6:Del-rec F7/F9:Edit-fld F10:Next-rec");
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1"}}}));
}

// The index does not follow an edit of its field; the change is counted so
// that View/Edit marks the index not current. Edits taken back cost nothing.
TEST_F(RecordViewTest, IndexFieldChangesCountAsMissedIndexUpdates) {
  const struct {
    const char* what;
    int status;
    const char* keys;
    // Counts saved changes that the index did not follow. A deleted record has no key to keep up
    // to date, so even a saved change of its NAME gives 0.
    int missed;
  } cases[] = {
      {"index field saved", 0, "<F9>Z<F10>Y", 1},
      {"index field dropped", 0, "<F9>Z<F10>N<Esc>", 0},
      {"another field saved", 0, "<Enter><F9>7<F10>Y", 0},
      {"index field of a deleted record", DELETED, "<F9>Z<Tab><F10>Y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A deleted record must be in the chain, so the header names record 1 as its head in that case
    // and 0 otherwise.
    ASSERT_TRUE(load({{{"Kiwi", "1"}, c.status}}, c.status != 0 ? 1 : 0, name_index({{"Kiwi", 1}})));
    reset_record_view_state();
    show(1, c.keys);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(record_view_state().missed_index_count, c.missed);
    close_record_file();
  }
}

TEST_F(RecordViewTest, FailedSaveEndsViewEditAndKeepsTheFile) {
  ASSERT_TRUE(load({{{"Kiwi", "1"}}}));
  // There is no index to mark first, so write 1 belongs to the record itself.
  fail_write(1);
  EXPECT_EQ(show(1, "<F9>Z<F10>Y<snap> "), 0);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Record 1 not saved:");
  faults->set_plan({});
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1"}}}));
  // The edit is taken back out of the buffer, so that the window does not show a record the file
  // lacks.
  EXPECT_EQ(buffer(), record_bytes({{"Kiwi", "1"}}));
  EXPECT_TRUE(record_view_state().record_reload);
}

// ---------------------------------------------------------------------------
// The start field.

TEST_F(RecordViewTest, F5MakesTheNextRecordsOpenOnTheSameField) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 4, 0, 4, 6, 3, 1}, {"C", 'A', 3, 0, 3, 6, 3, 2}};
  ASSERT_TRUE(load({{{"a1", "b1", "c1"}}, {{"a2", "b2", "c2"}}}));
  EXPECT_EQ(show(1, "<F4><F5><F10>"), 1);
  EXPECT_EQ(record_view_state().start_field, 3);
  // The state is not reset between the two calls: the start field chosen on record 1 must carry
  // over to record 2, together with its page.
  EXPECT_EQ(show(2, "<snap><F10>"), 1);
  EXPECT_EQ(snap_row(0, HEADER_ROW), "[    2]     VIEW/EDIT REC'S Pg2  Fd3");
  EXPECT_EQ(snap_row(0, 3), "C     [c2 ]");
}

TEST_F(RecordViewTest, StartFieldChoices) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 4, 0, 4, 6, 3, 1}, {"C", 'A', 3, 0, 3, 6, 3, 2}};
  const struct {
    const char* what;
    int start_field;
    int current_field;
    const char* header;
    // The -1 serves for one record and becomes 0 when used. A number past the form's last field
    // also opens field 1 but is left as it was.
    int start_after;
  } cases[] = {
      {"0: field 1", 0, 3, "[    1]     VIEW/EDIT REC'S Pg1  Fd1", 0},
      {"-1 keeps a field of page 1", -1, 2, "[    1]     VIEW/EDIT REC'S Pg1  Fd2", 0},
      {"-1 with a field of another page: field 1", -1, 3, "[    1]     VIEW/EDIT REC'S Pg1  Fd1", 0},
      {"a field past the form: field 1", 9, 1, "[    1]     VIEW/EDIT REC'S Pg1  Fd1", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"a", "b", "c"}}}));
    record_view_state().start_field = c.start_field;
    // Stands for the field left current by an earlier screen; only a start field of -1 makes use
    // of it.
    form_state().form_field = c.current_field;
    EXPECT_EQ(show(1, "<snap><F10>"), 1);
    EXPECT_EQ(snap_row(0, HEADER_ROW), c.header);
    EXPECT_EQ(record_view_state().start_field, c.start_after);
    close_record_file();
  }
}

// ---------------------------------------------------------------------------
// Batch changes.

TEST_F(RecordViewTest, BatchEditIsRefusedWhereItCannotWork) {
  const struct {
    const char* what;
    const char* keys;
    // This case moves to NOTE with Home first, away from the index field, so that the pending
    // table change is the only ground for refusing.
    bool table_pending;
    const char* message;
  } cases[] = {
      {"the index field", "<F7><snap> <F10>", false, "Can't batch update the index field:"},
      {"a batch change of the table pending", "<Home><F7><snap> <F10>", true, "Do batch changes from table form:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1"}}}, 0, name_index({{"Kiwi", 1}})));
    reset_record_view_state();
    record_view_state().table_batch_pending = c.table_pending;
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), c.message);
    EXPECT_EQ(backend->beeps(), 1);
    EXPECT_EQ(record_view_state().batch_field, 0);
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1"}}}));
    close_record_file();
  }
}

TEST_F(RecordViewTest, ConfirmedBatchChangeLeavesTheFormAndChangesEachRecord) {
  ASSERT_TRUE(load({{{"Kiwi", "1"}}, {{"Pear", "2", "", "", "old"}}, {{"Fig"}}}, 0,
                   name_index({{"Fig", 3}, {"Kiwi", 1}, {"Pear", 2}})));
  // Home leads to NOTE, field 5. The Enter that ends the F7 edit brings up the question, whose
  // default is No, so it takes the Y. The form then returns at once, without an F10, after
  // changing record 1 itself.
  EXPECT_EQ(show(1, "<Home><F7><F6>new<Enter><snap>Y"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Change in selected records (Y/N)<N>");
  EXPECT_EQ(test::trimmed_row(MESSAGE_ROW), "Changing selected records...");
  EXPECT_EQ(record_view_state().batch_field, 5);
  // The text is kept at the full field width: three letters and three NULs for a field of 6.
  // Writing it over "old" or over an empty field therefore leaves nothing of the earlier value
  // behind.
  const std::vector<uint8_t> text = {'n', 'e', 'w', 0, 0, 0};
  EXPECT_EQ(record_view_state().batch_text, text);

  // The search carries it on to the records found after this one.
  for (unsigned n : {2u, 3u}) EXPECT_EQ(apply_batch_change(static_cast<int>(n), read_record(n)), 1);
  // A text field feeds no formula: nothing is recalculated.
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "", "", "new"}}, {{"Pear", "2", "", "", "new"}},
                              {{"Fig", "", "", "", "new"}}}));
  // The changed field is not the one the index is built on, so the keys still match.
  EXPECT_EQ(record_view_state().missed_index_count, 0);
}

TEST_F(RecordViewTest, BatchEditNotConfirmedIsTakenBack) {
  // After the refusal the old text is back, so no save question follows: the first F10 only ends
  // the editing and the second leaves the form.
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {
      {"N", "<Home><F7><F6>new<Enter>N<F10><F10>"},
      {"Esc", "<Home><F7><F6>new<Enter><Esc><F10><F10>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1", "", "", "old"}}}));
    reset_record_view_state();
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(record_view_state().batch_field, 0);
    EXPECT_EQ(buffer(), record_bytes({{"Kiwi", "1", "", "", "old"}}));
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "", "", "old"}}}));
    close_record_file();
  }
}

// Without a batch change the F7 edit is an ordinary one: no question, and
// no batch field left behind for the search to apply.
TEST_F(RecordViewTest, F7EditsWithoutABatchChange) {
  const struct {
    const char* what;
    bool single_record;
    int status;
    const char* keys;
    const char* note;
  } cases[] = {
      {"records shown by number", true, 0, "<Home><F7><F6>new<F10>Y", "new"},
      {"a deleted record", false, DELETED, "<Home><F7><F6>new<Tab><F10>Y", "new"},
      {"the field left unchanged", false, 0, "<Home><F7><Enter><F10><F10>", "old"},
      {"the edit ended by F5", false, 0, "<Home><F7><F6>new<F5><F10>Y", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi", "1", "", "", "old"}, c.status}}, c.status != 0 ? 1 : 0));
    reset_record_view_state();
    // Set after the load and put back at the end of the case, because TearDown does not clear it.
    active_file().single_record_mode = c.single_record;
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_FALSE(some_snap_shows(PROMPT_ROW, "Change in selected"));
    EXPECT_EQ(record_view_state().batch_field, 0);
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "", "", c.note}, c.status}}, c.status != 0 ? 1 : 0));
    active_file().single_record_mode = false;
    close_record_file();
  }
}

// "#" numbers the selected records from 1 in a numeric field of at least 5
// characters, and the formulas follow; a shorter field receives "#" as text.
TEST_F(RecordViewTest, NumberedBatchChange) {
  ASSERT_TRUE(load({{{"A", "2", "9"}}, {{"B", "3", "9"}}, {{"C", "4", "9"}}}));
  EXPECT_EQ(show(1, "<Enter><Enter><F7><F6>#<Enter>Y"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  for (unsigned n : {2u, 3u}) EXPECT_EQ(apply_batch_change(static_cast<int>(n), read_record(n)), 1);
  // PRICE, 6 wide, takes the numbers 1, 2, 3 and TOTAL is recalculated each time: 2 * 1, 3 * 2 and
  // 4 * 3. The first number is given by the form, the others by apply_batch_change.
  EXPECT_EQ(fil(), fil_bytes({{{"A", "2", "1", "2.00"}}, {{"B", "3", "2", "6.00"}}, {{"C", "4", "3", "12.00"}}}));
  // Holds the next number to give out, one more than the last one written.
  EXPECT_EQ(record_view_state().sequence_counter, 4);
  close_record_file();

  // A new record shown starts the numbering again; QTY is too short for it.
  ASSERT_TRUE(load({{{"A", "2", "9"}}, {{"B", "3", "9"}}}));
  // QTY is 4 wide, below the limit of 5, so "#" is stored as it stands and the counter does not
  // move from 1. In the formula "#" counts as zero, which makes TOTAL 0 * 9 = 0.00.
  EXPECT_EQ(show(1, "<Enter><F7><F6>#<Enter>Y"), 1);
  EXPECT_EQ(record_view_state().sequence_counter, 1);
  EXPECT_EQ(apply_batch_change(2, read_record(2)), 1);
  EXPECT_EQ(fil(), fil_bytes({{{"A", "#", "9", "0.00"}}, {{"B", "#", "9", "0.00"}}}));
}

TEST_F(RecordViewTest, FailedBatchWriteLeavesTheRecordUntouched) {
  ASSERT_TRUE(load({{{"A", "2", "9"}}, {{"B", "3", "9"}}}));
  // Sets by hand what a confirmed batch change of PRICE leaves behind, so that apply_batch_change
  // can be tested without the form.
  record_view_state().batch_field = 3;
  record_view_state().batch_text = {'#', 0, 0, 0, 0, 0};
  record_view_state().sequence_counter = 5;
  const std::string before = fil();
  uint8_t* record = read_record(2);
  keys("<snap> ");
  shown = record;
  fail_write(1);
  EXPECT_EQ(apply_batch_change(2, record), 0);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Batch change stopped at record 2:");
  faults->set_plan({});
  EXPECT_EQ(fil(), before);
  EXPECT_EQ(buffer(), record_bytes({{"B", "3", "9"}}));
  // A number is used up only by a record that was written; otherwise the numbering would have a
  // gap after a failure.
  EXPECT_EQ(record_view_state().sequence_counter, 5);
}

TEST_F(RecordViewTest, FailedWriteOfAConfirmedBatchChangeStopsIt) {
  ASSERT_TRUE(load({{{"Kiwi", "1", "", "", "old"}}}));
  fail_write(1);
  EXPECT_EQ(show(1, "<Home><F7><F6>new<Enter>Y<snap> "), 0);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Batch change stopped at record 1:");
  faults->set_plan({});
  // No batch field is left for the search to carry on.
  EXPECT_EQ(record_view_state().batch_field, 0);
  EXPECT_TRUE(record_view_state().record_reload);
  EXPECT_EQ(buffer(), record_bytes({{"Kiwi", "1", "", "", "old"}}));
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1", "", "", "old"}}}));
}

TEST_F(RecordViewTest, BatchChangeWithoutAUsableFieldDoesNothing) {
  ASSERT_TRUE(load({{{"A"}}}));
  const std::string before = fil();
  // 0 means that no batch change is set, 6 is one past the five fields of the form, and -1 lies
  // below them. Each must be turned away before the record is touched.
  for (int field : {0, 6, -1}) {
    SCOPED_TRACE(field);
    record_view_state().batch_field = field;
    EXPECT_EQ(apply_batch_change(1, read_record(1)), 0);
  }
  EXPECT_EQ(apply_batch_change(1, nullptr), 0);
  EXPECT_EQ(fil(), before);
}

// ---------------------------------------------------------------------------
// Deleting.

TEST_F(RecordViewTest, DeleteLinksTheRecordIntoTheChainAndTakesOutItsKey) {
  ASSERT_TRUE(load({{{"Kiwi"}}, {{"Pear"}}}, 0, name_index({{"Kiwi", 1}, {"Pear", 2}})));
  EXPECT_EQ(show(2, "<F6><snap>Y<snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Delete this record (Y/N/A)?");
  // On the index field the record still shows that it is deleted.
  EXPECT_EQ(snap_row(1, PROMPT_ROW), "                                Idx Del");
  EXPECT_EQ(active_file().first_deleted, 2);
  // Ends the command. The delete put the not-current mark on the index before changing the record,
  // and the mark comes off only here, so the index file is compared afterwards.
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}, {{"Pear"}, DELETED}}, 2));
  // Record 1 keeps its key; the key of the deleted record is gone and the index carries no mark.
  EXPECT_EQ(ndx(), name_index({{"Kiwi", 1}}));
  EXPECT_FALSE(record_view_state().delete_all_selected);
}

TEST_F(RecordViewTest, DeletedRecordShowsDelAndCannotBeDeletedAgain) {
  ASSERT_TRUE(load({{{"Kiwi"}}, {{"Pear"}}}));
  // The second F6 asks nothing: the Del sign is still on the prompt line, and the F10 that follows
  // leaves the form instead of being taken as an answer.
  EXPECT_EQ(show(2, "<Enter><F6>Y<snap><F6><snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "                                    Del");
  EXPECT_EQ(snap_row(1, PROMPT_ROW), "                                    Del");
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}, {{"Pear"}, DELETED}}, 2));
}

TEST_F(RecordViewTest, DeleteAnswersThatChangeNothing) {
  const struct {
    const char* what;
    const char* keys;
    // In the N case with two beeps, x and F1 are refused while the small n is accepted. In the
    // cases with A both keys are accepted, so their single beep comes with the confirmation that A
    // asks for.
    int beeps;
  } cases[] = {
      {"N", "<F6>N<F10>", 0},
      {"Esc counts as N", "<F6><Esc><F10>", 0},
      {"other keys beep", "<F6>x<F1>n<F10>", 2},
      {"A, then N", "<F6>aN<F10>", 1},
      {"A, then Esc", "<F6>a<Esc><F10>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi"}}}, 0, name_index({{"Kiwi", 1}})));
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(backend->beeps(), c.beeps);
    EXPECT_FALSE(record_view_state().delete_all_selected);
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}}));
    close_record_file();
  }
}

TEST_F(RecordViewTest, DeleteAllSelectedDeletesThisRecordAndReturns) {
  enum class Index { none, current, not_current };
  const struct {
    const char* what;
    Index index;
    bool search_on_index;
    const char* keys;
    // True when the deletes that follow are to leave the index alone, either because the user
    // answered N or because the search is walking that index.
    bool skip;
    // Deletes whose key stayed in the index. An index already not current counts too, though no
    // question is asked about it; a set without an index has nothing to miss.
    int missed;
  } cases[] = {
      {"index updated", Index::current, false, "<F6>AY<snap>Y", false, 0},
      {"index not updated", Index::current, false, "<F6>AY<snap>N", true, 1},
      {"index left alone while the search walks it", Index::current, true, "<F6>AY", true, 1},
      {"no index: no question about it", Index::none, false, "<F6>AY", false, 0},
      {"index not current: no question about it", Index::not_current, false, "<F6>AY", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string index = name_index({{"Kiwi", 1}, {"Pear", 2}}, c.index == Index::not_current);
    ASSERT_TRUE(load({{{"Kiwi"}}, {{"Pear"}}}, 0, c.index != Index::none ? index : ""));
    reset_record_view_state();
    // Set after the reset above, which would clear it.
    record_view_state().index_search_running = c.search_on_index;
    // No F10 is needed: confirming A deletes the shown record and ends the form, whereas a plain Y
    // stays on the deleted record.
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_TRUE(record_view_state().delete_all_selected);
    EXPECT_EQ(record_view_state().skip_index_on_delete, c.skip);
    EXPECT_EQ(record_view_state().missed_index_count, c.missed);
    EXPECT_EQ(test::trimmed_row(MESSAGE_ROW), "Deleting selected records...");
    EXPECT_EQ(some_snap_shows(PROMPT_ROW, "Update index (Y/N)? <N>"),
              c.index == Index::current && !c.search_on_index);
    run_bookkeeping();
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}, DELETED}, {{"Pear"}}}, 1));
    // A key left behind is never in an index that claims to be current,
    // even when the search that follows never reaches its summary.
    if (c.index == Index::current) {
      // When skipped, both keys are still there and the mark stays on the file. When updated, Kiwi
      // is gone and the mark has been taken off again.
      EXPECT_EQ(ndx(), c.skip ? name_index({{"Kiwi", 1}, {"Pear", 2}}, true) : name_index({{"Pear", 2}}));
    }
    ASSERT_TRUE(open_record_file());
    close_record_file();
  }
}

// The stored record is deleted, with its stored key: edits not yet saved
// stay edits, to be saved or dropped when the form is left.
TEST_F(RecordViewTest, DeleteWritesTheStoredContentsNotPendingEdits) {
  ASSERT_TRUE(load({{{"Kiwi"}}}, 0, name_index({{"Kiwi", 1}})));
  // NAME reads Ziwi on the screen when F6 is pressed. The delete has to look up Kiwi in the index,
  // since a search for the edited name would find no key to take out. The N at the end then drops
  // the edit.
  EXPECT_EQ(show(1, "<F9>Z<Tab><F6>Y<F10>N"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}, DELETED}}, 1));
  EXPECT_EQ(ndx(), name_index({}));
  EXPECT_EQ(record_view_state().missed_index_count, 0);
}

TEST_F(RecordViewTest, FailedDeleteLeavesTheRecordLive) {
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {
      {"delete this record", "<F6>Y<snap> <snap><F10>"},
      {"delete all selected", "<F6>AY<snap> <snap><F10>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Kiwi"}}}));
    reset_record_view_state();
    // The first write of a delete sets the chain aside in the header, before the record is
    // touched, so a failure here must leave both as they were.
    fail_write(1);
    EXPECT_EQ(show(1, c.keys), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(snap_row(0, PROMPT_ROW), "Record not deleted:");
    EXPECT_EQ(snap_row(1, PROMPT_ROW), "");
    // A failed first delete must not start the run over the selected records; the form stays open
    // instead and F10 is needed to leave it.
    EXPECT_FALSE(record_view_state().delete_all_selected);
    faults->set_plan({});
    EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}}));
    EXPECT_EQ(active_file().first_deleted, 0);
    close_record_file();
  }
}

// Every write of the record form that changes a record the index holds
// puts the not-current mark on the index file first, so that a kill
// between the record and the end of the command never leaves an index that
// claims to match. The write after the mark fails here: the mark must be on
// the file already (before the end of the command would take it back).
TEST_F(RecordViewTest, EveryRecordWriteIsPrecededByTheIndexMark) {
  const struct {
    const char* what;
    std::vector<Rec> records;
    int head;
    const char* keys;
    const char* message;  // on the prompt or message row after the failure
  } cases[] = {
      {"saving an edit", {{{"Kiwi", "1"}}}, 0, "<F9>Z<F10>Y<snap> ", "Record 1 not saved:"},
      {"un-deleting", {{{"Kiwi", "1"}}, {{"Old"}, DELETED}}, 2, "<C-u><snap> <F10>", "Bad Un-delete:"},
      {"a confirmed batch change", {{{"Kiwi", "1"}}}, 0, "<Home><F7><F6>new<Enter>Y<snap> ",
       "Batch change stopped at record 1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load(c.records, c.head, name_index({{"Kiwi", 1}})));
    reset_record_view_state();
    const std::string fil_before = fil();
    // Write 1 is the mark on the index and write 2 the first one after it. Bookkeeping is not run
    // here, so the index file is seen as a kill at that moment would leave it.
    fail_write(2);
    // Only the un-delete case has two records, and its deleted one is record 2.
    show(c.records.size() == 2 ? 2 : 1, c.keys);
    faults->set_plan({});
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_TRUE(some_snap_shows(MESSAGE_ROW, c.message) || some_snap_shows(PROMPT_ROW, c.message));
    EXPECT_EQ(fil(), fil_before);
    EXPECT_EQ(ndx(), name_index({{"Kiwi", 1}}, true));
    close_record_file();
  }
}

// An index file that refuses every write: the delete (or the un-delete) is
// refused each time, the second one too, although after the first failure
// the index counts as not current in RAM; the file keeps claiming to be
// current, so no record may change behind it.
TEST_F(RecordViewTest, DeleteAndUndeleteAreRefusedEveryTimeTheIndexCannotBeMarked) {
  const struct {
    const char* what;
    const char* key;
    const char* notice;
  } cases[] = {
      {"delete", "<F6>Y", "Record not deleted:"},
      {"un-delete", "<C-u>", "Bad Un-delete:"},
  };
  // Stands in front of the real host and can refuse writes to the index file.
  test::ReadOnlyIndexHost locked(*posix);
  set_host(&locked);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kiwi live, Pear deleted (the chain's head); the index holds Kiwi.
    const std::vector<Rec> records = {{{"Kiwi"}}, {{"Pear"}, DELETED}};
    const std::string index = name_index({{"Kiwi", 1}});
    // Opened for the load, which has to write the index file itself, and locked again before the
    // form runs.
    locked.locked = false;
    ASSERT_TRUE(load(records, 2, index));
    reset_record_view_state();
    locked.locked = true;
    // One attempt shows two messages, the index error and then the notice of the command, each
    // with a snapshot and a space to dismiss it. Two attempts give snapshots 0 and 1, then 2 and
    // 3, which is why the loop below takes i = 0 and 2.
    const std::string once = std::string(c.key) + "<snap> <snap> ";
    EXPECT_EQ(show(std::string(c.what) == "delete" ? 1 : 2, once + once + "<F10>"), 1);
    EXPECT_TRUE(backend->keys_used_up());
    for (size_t i : {0, 2}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(snap_row(i, MESSAGE_ROW), "ERROR [Index not marked. :4-16]:");
      EXPECT_EQ(snap_row(i + 1, PROMPT_ROW), c.notice);
    }
    run_bookkeeping();
    EXPECT_EQ(fil(), fil_bytes(records, 2));
    EXPECT_EQ(ndx(), index);
    EXPECT_EQ(active_file().first_deleted, 2);
    close_record_file();
  }
  // The locked host is a local object and ends with this test, so the fixture's host must be back
  // in place before TearDown uses it.
  set_host(faults.get());
}

// The record reached the disk deleted but the header kept the old head: the
// record is outside the chain until the main loop rebuilds it.
TEST_F(RecordViewTest, DeleteWhoseHeaderWriteFailsAsksForAChainRebuild) {
  ASSERT_TRUE(load({{{"Kiwi"}}, {{"Pear"}}}));
  fail_write(4);  // the chain set aside, the record's body and status word, then the header fails
  EXPECT_EQ(show(2, "<F6>Y<F10>"), 1);
  faults->set_plan({});
  // The head still says 0 although record 2 is deleted on the disk. The count of 1 is what makes
  // run_bookkeeping rebuild the chain, after which the header names record 2.
  EXPECT_EQ(active_file().first_deleted, 0);
  EXPECT_EQ(active_file().undelete_count, 1);
  keys(" ");  // "Deleted record count: 1"
  run_bookkeeping();
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}, {{"Pear"}, DELETED}}, 2));
}

// ---------------------------------------------------------------------------
// Undeleting.

std::vector<Rec> eight_with_chain_7_3() {
  std::vector<Rec> records;
  for (int i = 1; i <= 8; ++i) records.push_back({{"R" + std::to_string(i)}});
  records[2].status = DELETED;      // record 3 ends the chain
  // The records alone do not say where the chain starts, so tests pass 7 as its head to load.
  records[6].status = DELETED + 3;  // record 7 -> 3
  return records;
}

TEST_F(RecordViewTest, UndeletingTheChainHeadNamesTheNextOne) {
  std::vector<Rec> records = eight_with_chain_7_3();
  std::vector<std::pair<std::string, int>> keys_before;
  for (int i : {1, 2, 4, 5, 6, 8}) keys_before.push_back({"R" + std::to_string(i), i});
  ASSERT_TRUE(load(records, 7, name_index(keys_before)));
  EXPECT_EQ(show(7, "<C-u><snap> <snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Next deleted rec: [3]:");
  EXPECT_EQ(snap_row(1, PROMPT_ROW), "                                    Idx");
  EXPECT_EQ(active_file().first_deleted, 3);
  // Taking off the head leaves a whole chain, 3 alone, so no rebuild is asked for.
  EXPECT_EQ(active_file().undelete_count, 0);
  run_bookkeeping();
  records[6].status = 0;
  EXPECT_EQ(fil(), fil_bytes(records, 3));
  // The keys were R1, R2, R4, R5, R6, R8; position 5 is just before R8, where R7 belongs in key
  // order.
  keys_before.insert(keys_before.begin() + 5, {"R7", 7});
  EXPECT_EQ(ndx(), name_index(keys_before));
}

TEST_F(RecordViewTest, UndeletingTheLastOfTheChainEmptiesIt) {
  std::vector<Rec> records = {{{"A"}}, {{"B"}, DELETED}};
  ASSERT_TRUE(load(records, 2));
  EXPECT_EQ(show(2, "<C-u><snap><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  // The head linked to 0, so there is no next deleted record to name and no message to dismiss.
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "");
  records[1].status = 0;
  EXPECT_EQ(fil(), fil_bytes(records, 0));
}

TEST_F(RecordViewTest, UndeletingOutOfChainOrderIsCountedForTheRepair) {
  std::vector<Rec> records = eight_with_chain_7_3();
  ASSERT_TRUE(load(records, 7));
  EXPECT_EQ(show(3, "<C-u><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(active_file().undelete_count, 1);
  // Until the rebuild the chain is set aside (head -1): the old chain from
  // 7 would run through record 3, which is live now.
  EXPECT_EQ(active_file().first_deleted, DELETED_NOT_FILLED);
  records[2].status = 0;
  EXPECT_EQ(fil(), fil_bytes(records, DELETED_NOT_FILLED));
  // The main loop rebuilds the chain: only 7 is left in it.
  keys(" ");  // "Deleted record count: 1"
  run_bookkeeping();
  EXPECT_TRUE(backend->keys_used_up());
  // Record 7 loses its link to 3 and becomes the end of the chain, so its word changes from 0x8003
  // to 0x8000.
  records[6].status = DELETED;
  EXPECT_EQ(fil(), fil_bytes(records, 7));
}

TEST_F(RecordViewTest, ChainHeadLinkingPastTheFileLeavesAnEmptyChainToRebuild) {
  // The link of 40 points far past a file of two records. It cannot become the new head, so the
  // chain is emptied and the count asks for a rebuild.
  std::vector<Rec> records = {{{"A"}}, {{"B"}, DELETED + 40}};
  ASSERT_TRUE(load(records, 2));
  EXPECT_EQ(show(2, "<C-u><F10>"), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(active_file().first_deleted, 0);
  EXPECT_EQ(active_file().undelete_count, 1);
}

TEST_F(RecordViewTest, UndeleteMessages) {
  const struct {
    const char* what;
    int status;
    unsigned long failing_write;
    const char* message;
  } cases[] = {
      {"a live record", 0, 0, "No deleted records indicated:"},
      {"the write fails", DELETED, 1, "Bad Un-delete:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rec> records = {{{"A"}, c.status}};
    ASSERT_TRUE(load(records, c.status != 0 ? 1 : 0));
    // For the live record this is 0 and plans no failure; there the un-delete is refused because
    // the record is not deleted.
    fail_write(c.failing_write);
    EXPECT_EQ(show(1, "<C-u><snap> <snap><F10>"), 1);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(snap_row(0, PROMPT_ROW), c.message);
    // After the failed write the record still counts as deleted and shows Del again once the
    // message is dismissed.
    EXPECT_EQ(snap_row(1, PROMPT_ROW), c.status != 0 ? "                                    Del" : "");
    faults->set_plan({});
    EXPECT_EQ(fil(), fil_bytes(records, c.status != 0 ? 1 : 0));
    close_record_file();
  }
}

// ---------------------------------------------------------------------------
// Odd callers.

// A caller that hands over a copy of the record: the window still shows
// what was written, so later reads through it see the saved record.
TEST_F(RecordViewTest, SavingFromABufferOfItsOwnKeepsTheWindowInStep) {
  ASSERT_TRUE(load({{{"Kiwi", "1"}}, {{"Pear", "2"}}}));
  // A copy outside the window, so a save that changed only the caller's buffer would leave the
  // window with the old Pear.
  std::vector<uint8_t> copy(read_record(2), read_record(2) + active_file().record_size);
  keys("<F9>Z<F10>Y");
  EXPECT_EQ(show_record_form(2, copy.data()), 1);
  const std::string saved = record_bytes({{"Zear", "2"}});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read_record(2)), saved.size()), saved);
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1"}}, {{"Zear", "2"}}}));
}

TEST_F(RecordViewTest, NoRecordBufferShowsAMessage) {
  ASSERT_TRUE(load({{{"A"}}}));
  keys("<snap> ");
  EXPECT_EQ(show_record_form(1, nullptr), 0);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "No record to show:");
}

TEST_F(RecordViewTest, EditorWorksAsInViewEditWhateverTheCallerLeftSet) {
  ASSERT_TRUE(load({{{"Kiwi", "1", "3", "3.00"}}}));
  // The form has to put this aside while its own editor runs and give it back on return. With QTY
  // 2 and PRICE 3 the recalculated TOTAL is 6.00.
  entry_state().adding_records = true;
  // Adding records would not recalculate after the change of QTY.
  EXPECT_EQ(show(1, "<Enter><F9><F6>2<F10>Y"), 1);
  EXPECT_TRUE(entry_state().adding_records);
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "2", "3", "6.00"}}}));
}
// ---------------------------------------------------------------------------
// Any keys at all.

// Random keys over a form with every kind of field, a deleted chain and an
// index, and now and then a write that fails: the form always comes back
// with a result, and the caller's buffer then holds exactly what the file
// holds for the record.
TEST_F(RecordViewTest, RandomKeysAlwaysLeaveBufferAndFileInStep) {
  form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10},
                 {"QTY", 'N', 4, 0, 4, 6, 5},
                 {"HID", 'A', 5, 0, 5, 6, 4, 1, true},
                 {"TOTAL", 'C', 6, 0, 6, 6, 8, 1, false, "[2]*2"},
                 {"NOTE", 'A', 3, 0, 3, 6, 6, 2, false, "A note"},
                 {"LAST", 'N', 4, 0, 4, 6, 6, 2}};
  const char* alphabet[] = {"a", "Z", "7", "#", " ", "Y", "N", "A", "y", "<Enter>", "<Esc>", "<Tab>",
                            "<S-Tab>", "<BS>", "<F1>", "<F2>", "<F3>", "<F4>", "<F5>", "<F6>", "<F7>",
                            "<F8>", "<F9>", "<F10>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<Up>", "<Down>",
                            "<C-t>", "<C-f>", "<C-u>", "<C-Left>", "<A-F1>", "<Del>", "<Ins>"};
  // The seed is fixed, so each run number gives the same keys every time and a failure can be
  // repeated.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits from the upper half, because the low bits of a generator of this kind repeat
    // after short periods.
    return (seed >> 16) & 0x7fff;
  };
  int results[3] = {};
  for (int run = 0; run < 150; ++run) {
    SCOPED_TRACE(run);
    const std::vector<Rec> records = {{{"Kiwi", "1", "h", "2"}}, {{"Pear", "2"}, DELETED}, {{"Fig", "3"}}};
    ASSERT_TRUE(load(records, 2, name_index({{"Fig", 3}, {"Kiwi", 1}})));
    reset_record_view_state();
    std::string script;
    // Between 5 and 44 random keys.
    const int length = 5 + static_cast<int>(next() % 40);
    for (int k = 0; k < length; ++k) script += alphabet[next() % std::size(alphabet)];
    // Wherever the random keys end, in a question, the editor or browsing, these lead out of the
    // form.
    for (int k = 0; k < 12; ++k) script += "<Esc>";
    const int n = 1 + static_cast<int>(next() % 3);
    // 1 to 7 hits one of the first seven writes, which may be the index mark, the record or the
    // header; a script with fewer writes runs without a failure.
    fail_write(next() % 8);  // 0: none
    const int result = show(n, script);
    EXPECT_TRUE(result >= 0 && result <= 2) << script;
    faults->set_plan({});
    ++results[result];
    const std::string file = fil();
    const size_t size = active_file().record_size;
    ASSERT_GE(file.size(), (static_cast<size_t>(n) + 1) * size);
    // The header takes the space of one record, so record n starts at n * size; record 3 ends at 4
    // * size, which the size check above makes sure of.
    EXPECT_EQ(buffer(), file.substr(static_cast<size_t>(n) * size, size)) << script;
    EXPECT_EQ(active_file().record_count, 3);
    // A batch field is left only after a confirmed batch change was written.
    if (record_view_state().batch_field != 0) {
      EXPECT_EQ(result, 1) << script;
    }
    close_record_file();
  }
  // The runs reach every way out.
  for (int count : results) EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace ldg

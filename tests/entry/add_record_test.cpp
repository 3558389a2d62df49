#include "entry/add_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "entry/field_editor.h"
#include "entry/order_set.h"
#include "entry/formula.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "platform/fault_host.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "fileset/check_file_set.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

constexpr int DELETED = 0x8000;  // the status word of a deleted record; + the next link

// An index file written byte by byte: the 18-byte header, the directory
// block (block 0) and one data block with these entries in this order.
struct Ndx {
  int field = 1;
  int key_length = 10;
  int entries_per_block = 20;
  std::vector<std::pair<std::string, int>> entries;  // key (NUL-padded), record number
  bool not_current = false;

  std::string bytes() const {
    // The owner "CUST"; a '*' in its last byte marks the index not current.
    std::string owner = "CUST";
    owner.resize(8, '\0');
    if (not_current) owner[7] = '*';
    std::vector<test::NdxEntry> block;
    for (const auto& [key, record] : entries) block.push_back({key, record});
    return test::ndx_bytes(owner, field, key_length, entries_per_block, {block});
  }
};

using Rec = test::OrderRecord;

// The order set with QTY of 4 digits (records of 36 bytes), in menu state
// Add. The index is on NAME, key length 10, 20 entries a block.
class AddRecordTest : public test::OrderSetTest {
 protected:
  AddRecordTest() : OrderSetTest(4, 8000) {}

  void SetUp() override {
    OrderSetTest::SetUp();
    program().menu_state = MENU_ADD;
  }

  // What the main loop does after the command: record file closed, the
  // index directory and header written, the set loaded again.
  static void finish_command() { run_bookkeeping(); }

  bool some_snap_shows(int row, const std::string& text) const {
    for (size_t i = 0; i < snapshot_count(); ++i)
      if (snap_row(i, row).find(text) != std::string::npos) return true;
    return false;
  }

  void fail_write(unsigned long n) {
    FaultPlan plan;
    plan.write = n;
    faults->set_plan(plan);
  }
};

const Ndx EMPTY_NAME_INDEX{};

// ---------------------------------------------------------------------------
// Appending and the index.

TEST_F(AddRecordTest, AppendsRecordsAndPutsTheirKeysIntoTheIndex) {
  Ndx index;
  index.entries = {{"Kiwi", 1}};
  ASSERT_TRUE(load({{{"Kiwi", "1"}}}, 0, index.bytes()));

  keys("Pear<Enter>3<Enter>1.5<Enter>box<F10>");
  EXPECT_EQ(add_record(), 2u);
  EXPECT_TRUE(backend->keys_used_up());
  keys("Apple<Enter>2<F10>");
  EXPECT_EQ(add_record(), 3u);
  EXPECT_EQ(active_file().record_count, 3);
  EXPECT_FALSE(entry_state().adding_records);
  finish_command();

  // TOTAL is computed when the record is stored; Ret in PRICE stepped over
  // it to NOTE.
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi", "1"}}, {{"Pear", "3", "1.5", "4.50", "box"}}, {{"Apple", "2", "", "!N/A"}}}));
  Ndx expected;
  expected.entries = {{"Apple", 3}, {"Kiwi", 1}, {"Pear", 2}};
  EXPECT_EQ(ndx(), expected.bytes());
  EXPECT_EQ(active_file().record_count, 3);
}

// The ditto key (a backslash at the first position) copies the field from the
// record stored last.
TEST_F(AddRecordTest, StoredRecordBecomesTheSourceOfDitto) {
  ASSERT_TRUE(load({}));
  keys("Plum<Enter>7<F10>");
  ASSERT_EQ(add_record(), 1u);
  const std::string stored = record_bytes({{"Plum", "7", "", "!N/A"}});
  EXPECT_EQ(entry_state().previous_record, std::vector<uint8_t>(stored.begin(), stored.end()));
  keys("\\<Enter>8<F10>");
  ASSERT_EQ(add_record(), 2u);
  EXPECT_EQ(fil(), fil_bytes({{{"Plum", "7", "", "!N/A"}}, {{"Plum", "8", "", "!N/A"}}}));
}

TEST_F(AddRecordTest, FirstRecordOfAnEmptyFile) {
  ASSERT_TRUE(load({}, 0, EMPTY_NAME_INDEX.bytes()));
  keys("Fig<F10>");
  EXPECT_EQ(add_record(), 1u);
  finish_command();
  EXPECT_EQ(fil(), fil_bytes({{{"Fig", "", "", "!N/A"}}}));
  Ndx expected;
  expected.entries = {{"Fig", 1}};
  EXPECT_EQ(ndx(), expected.bytes());
}

// ---------------------------------------------------------------------------
// Choosing the record number.

// Chain 7 -> 3: record 7 is filled first, then 3, then the file grows.
TEST_F(AddRecordTest, ReusesTheDeletedChainFromItsHead) {
  std::vector<Rec> records;
  for (int i = 1; i <= 8; ++i) records.push_back({{"R" + std::to_string(i)}});
  records[2].status = DELETED;      // record 3 ends the chain
  records[6].status = DELETED + 3;  // record 7 -> 3
  ASSERT_TRUE(load(records, 7));

  keys("Seven<F10>");
  EXPECT_EQ(add_record(), 7u);
  EXPECT_EQ(active_file().first_deleted, 3);
  EXPECT_EQ(active_file().record_count, 8);
  records[6] = {{"Seven", "", "", "!N/A"}};
  EXPECT_EQ(fil(), fil_bytes(records, 3));

  keys("Three<F10>");
  EXPECT_EQ(add_record(), 3u);
  records[2] = {{"Three", "", "", "!N/A"}};
  EXPECT_EQ(fil(), fil_bytes(records, 0));

  keys("Nine<F10>");
  EXPECT_EQ(add_record(), 9u);
  records.push_back({{"Nine", "", "", "!N/A"}});
  EXPECT_EQ(fil(), fil_bytes(records, 0));
}

TEST_F(AddRecordTest, ReusedRecordGoesIntoTheIndexWithItsNewContents) {
  // Record 2 was deleted (its key taken out of the index); the window holds
  // its old image when the batch update reads it back.
  std::vector<Rec> records = {{{"Able"}}, {{"Zulu"}, DELETED}};
  Ndx index;
  index.entries = {{"Able", 1}};
  ASSERT_TRUE(load(records, 2, index.bytes()));
  settings().index_update_count = 5;
  settings().deferred_index_update = true;
  keys("Bravo<F10>");
  ASSERT_EQ(add_record(), 2u);
  main_loop_state().batch = {2};
  finish_command();
  Ndx expected;
  expected.entries = {{"Able", 1}, {"Bravo", 2}};
  EXPECT_EQ(ndx(), expected.bytes());
}

TEST_F(AddRecordTest, FillingSwitchedOffAppendsDespiteDeletedRecords) {
  std::vector<Rec> records = {{{"A"}}, {{"B"}, 0xFFFF}};
  ASSERT_TRUE(load(records, -1));
  keys("C<F10>");
  EXPECT_EQ(add_record(), 3u);
  records.push_back({{"C", "", "", "!N/A"}});
  EXPECT_EQ(fil(), fil_bytes(records, -1));
}

// A chain head that is no deleted record of the file is refused with a
// message, and nothing is written: filling it would overwrite a live record
// or a slot outside the file.
TEST_F(AddRecordTest, RefusesAChainHeadThatIsNoDeletedRecord) {
  const struct {
    const char* what;
    int head;
  } cases[] = {
      {"head names a live record", 2},
      {"head past the last record", 9},
      {"head below -1", -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rec> records = {{{"A"}}, {{"B"}}, {{"C"}, DELETED}};
    ASSERT_TRUE(load(records, c.head));
    keys("<snap> ");
    EXPECT_EQ(add_record(), 0u);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), "ERROR [The chain is corrupt:3-23]:");
    EXPECT_EQ(fil(), fil_bytes(records, c.head));
    EXPECT_FALSE(entry_state().adding_records);
    close_record_file();
  }
}

TEST_F(AddRecordTest, RecordLimitAddsNothing) {
  std::vector<Rec> records;
  for (int i = 1; i <= 10; ++i) records.push_back({{"R" + std::to_string(i)}});
  ASSERT_TRUE(load(records));
  active_file().max_records = 10;
  keys("<snap> ");
  EXPECT_EQ(add_record(), 0u);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Record limit (10) reached:");
  EXPECT_EQ(backend->beeps(), 1);
  EXPECT_EQ(fil(), fil_bytes(records));
  EXPECT_FALSE(entry_state().adding_records);
}

TEST_F(AddRecordTest, FullFileStillFillsADeletedRecord) {
  std::vector<Rec> records;
  for (int i = 1; i <= 10; ++i) records.push_back({{"R" + std::to_string(i)}});
  records[4].status = DELETED;
  ASSERT_TRUE(load(records, 5));
  active_file().max_records = 10;
  keys("Five<F10>");
  EXPECT_EQ(add_record(), 5u);
  records[4] = {{"Five", "", "", "!N/A"}};
  EXPECT_EQ(fil(), fil_bytes(records, 0));
}

// ---------------------------------------------------------------------------
// Calculated fields.

TEST_F(AddRecordTest, CalculatedFieldsAreStoredCutToTheirLength) {
  form.fields = {{"QTY", 'N', 3, 0, 3, 6, 4},
                 {"SHORT", 'C', 4, 0, 4, 6, 3, 1, false, "[1]*2.5%2"},  // "12.50" -> "12."
                 {"LONG", 'C', 5, 0, 5, 6, 24, 1, false, "[1]*100000000000%9"},
                 {"NOTE", 'A', 8, 0, 8, 6, 4}};
  ASSERT_TRUE(load({}));
  keys("5<Enter>ok<F10>");
  EXPECT_EQ(add_record(), 1u);
  // A stored calculated field receives at most 20 characters.
  EXPECT_EQ(fil(), fil_bytes({{{"5", "12.", "500000000000.0000000", "ok"}}}));
}

// ---------------------------------------------------------------------------
// Movement over the form. Each letter typed marks the field the cursor was
// in; the stored record shows where the keys led.

struct MoveCase {
  const char* what;
  const char* keys;
  std::vector<std::string> values;  // the fields' stored values, calculated ones included
};

// Fields 2 and 3 calculated, 5 hidden.
TEST_F(AddRecordTest, MovementOverCalculatedAndHiddenFields) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3},
                 {"C1", 'C', 4, 0, 4, 6, 3, 1, false, "1"},
                 {"C2", 'C', 5, 0, 5, 6, 3, 1, false, "2"},
                 {"D", 'A', 6, 0, 6, 6, 3},
                 {"H", 'A', 7, 0, 7, 6, 3, 1, true},
                 {"F", 'A', 8, 0, 8, 6, 3}};
  const MoveCase cases[] = {
      {"Ret in field 1 goes to field 4", "a<Enter>b<F10>", {"a", "1", "2", "b"}},
      {"F1 in field 4 goes back to field 1", "a<Enter><F1>b<F10>", {"b", "1", "2"}},
      {"F1 in field 1 stays", "<F1>a<F10>", {"a", "1", "2"}},
      {"Ret in the last field goes to field 1", "a<Enter>b<Enter>c<Enter>d<F10>", {"d", "1", "2", "b", "", "c"}},
      {"F1 steps back over the hidden field", "a<Enter>b<Enter>c<F1>x<F10>", {"a", "1", "2", "x", "", "c"}},
      {"Tab, Shift-Tab and Ctrl-T go forward", "<Tab>a<S-Tab>b<C-t>c<F10>", {"c", "1", "2", "a", "", "b"}},
      {"F2 goes forward", "<F2>a<F10>", {"", "1", "2", "a"}},
      {"F5 stays", "a<F5>b<F10>", {"b", "1", "2"}},
      {"F9 stays", "<Enter>x<F9>Ny<F10>", {"", "1", "2", "y"}},
      {"Ctrl-F jumps to the field named", "<C-f>6<Enter>z<F10>", {"", "1", "2", "", "", "z"}},
      {"Ctrl-F to a calculated field moves on", "<C-f>C2<Enter>z<F10>", {"", "1", "2", "z"}},
      {"Ctrl-F to a hidden field moves on", "<C-f>5<Enter>z<F10>", {"", "1", "2", "", "", "z"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({}));
    keys(c.keys);
    EXPECT_EQ(add_record(), 1u);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), fil_bytes({{c.values}}));
    close_record_file();
  }
}

// Page 1: fields 1, 2; page 2: fields 3, 4; page 3: field 5.
TEST_F(AddRecordTest, MovementBetweenPages) {
  const std::vector<test::FixtureField> paged = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 4, 0, 4, 6, 3, 1},
                                                 {"C", 'A', 3, 0, 3, 6, 3, 2}, {"D", 'A', 4, 0, 4, 6, 3, 2},
                                                 {"E", 'A', 3, 0, 3, 6, 3, 3}};
  const MoveCase cases[] = {
      {"F4 goes to the first field of the next page", "<F4>a<F10>", {"", "", "a"}},
      {"PgDn acts as F4", "<PgDn>a<F10>", {"", "", "a"}},
      {"F3 on page 1 does not move", "<F3>a<F10>", {"a"}},
      {"F3 goes to the last field of the previous page", "<F4><F3>a<F10>", {"", "a"}},
      {"PgUp acts as F3", "<F4><F4><PgUp>a<F10>", {"", "", "", "a"}},
      {"F4 on the last page does not move", "<F4><F4>a<F4>b<F10>", {"", "", "", "", "b"}},
      {"Ret from the last field wraps to page 1", "<F4><F4>e<Enter>a<F10>", {"a", "", "", "", "e"}},
      {"Ret at the end of a page goes on to the next", "<Enter>b<Enter>c<F10>", {"", "b", "c"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    form.fields = paged;
    ASSERT_TRUE(load({}));
    keys(c.keys);
    EXPECT_EQ(add_record(), 1u);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), fil_bytes({{c.values}}));
    close_record_file();
  }
}

TEST_F(AddRecordTest, HeaderShowsThePageBeingFilled) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"C", 'A', 3, 0, 3, 6, 3, 2}};
  ASSERT_TRUE(load({}));
  keys("<snap><F4><snap>x<F10>");
  EXPECT_EQ(add_record(), 1u);
  EXPECT_EQ(snap_row(0, HEADER_ROW), "CUST          ADD RECORDS   Pg1  Fd1");
  EXPECT_EQ(snap_row(1, HEADER_ROW), "CUST          ADD RECORDS   Pg2  Fd2");
}

// A page key remembers its direction: a calculated field reached by it
// passes the movement on the same way.
TEST_F(AddRecordTest, PageKeysSetTheDirectionForCalculatedFields) {
  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"B", 'A', 4, 0, 4, 6, 3, 1},
                 {"C", 'C', 3, 0, 3, 6, 3, 2, false, "7"}, {"D", 'A', 4, 0, 4, 6, 3, 2}};
  ASSERT_TRUE(load({}));
  // F4 lands on the calculated field 3, which moves forward to field 4;
  // F1 back onto it moves further back, to field 2.
  keys("<F4>d<F1>b<F10>");
  EXPECT_EQ(add_record(), 1u);
  EXPECT_EQ(fil(), fil_bytes({{{"", "b", "7", "d"}}}));
}

// Turning forward at a calculated field 1, and F3 onto a hidden last
// field of the previous page, would otherwise stall or bounce back.
TEST_F(AddRecordTest, BackwardMovesNeverStallOnFieldsThatCannotBeEdited) {
  form.fields = {{"C", 'C', 3, 0, 3, 6, 3, 1, false, "9"}, {"A", 'A', 4, 0, 4, 6, 3, 1}};
  ASSERT_TRUE(load({}));
  keys("a<F1>b<F10>");
  EXPECT_EQ(add_record(), 1u);
  EXPECT_EQ(fil(), fil_bytes({{{"9", "b"}}}));
  close_record_file();

  form.fields = {{"A", 'A', 3, 0, 3, 6, 3, 1}, {"H", 'A', 4, 0, 4, 6, 3, 1, true}, {"C", 'A', 3, 0, 3, 6, 3, 2}};
  ASSERT_TRUE(load({}));
  keys("<F4><F3>a<F10>");
  EXPECT_EQ(add_record(), 1u);
  EXPECT_EQ(fil(), fil_bytes({{{"a"}}}));
}

TEST_F(AddRecordTest, FormWithoutFieldsToFillAddsNothing) {
  form.fields = {{"C", 'C', 3, 0, 3, 6, 3, 1, false, "9"}, {"H", 'A', 4, 0, 4, 6, 3, 1, true}};
  ASSERT_TRUE(load({}));
  keys("<snap> ");
  EXPECT_EQ(add_record(), 0u);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "No fields to fill in:");
  EXPECT_EQ(fil(), fil_bytes({}));
}

// ---------------------------------------------------------------------------
// Ending a record without storing it.

TEST_F(AddRecordTest, NothingIsStoredWithoutData) {
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {
      {"F10 at once", "<F10>"},
      {"F10 after moving through empty fields", "<Enter><Enter><F10>"},
      {"F10 after the typed text was cleared again", "abc<Enter><F1><F6><F10>"},
      {"Esc confirmed", "abc<Esc><Esc>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{{"Old"}}}));
    keys(c.keys);
    EXPECT_EQ(add_record(), 0u);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), fil_bytes({{{"Old"}}}));
    EXPECT_EQ(active_file().record_count, 1);
    EXPECT_FALSE(active_file().reload);
    close_record_file();
  }
}

TEST_F(AddRecordTest, EscFollowedByAnotherKeyGoesOnWithTheSameRecord) {
  ASSERT_TRUE(load({}));
  keys("Lime<Esc><snap>x4<F10>");
  EXPECT_EQ(add_record(), 1u);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Press <Esc> again to abort:");
  // The key after Esc only answers the question; editing goes on in the
  // next field with the text already typed kept.
  EXPECT_EQ(fil(), fil_bytes({{{"Lime", "4", "", "!N/A"}}}));
}

// ---------------------------------------------------------------------------
// Failures while storing.

TEST_F(AddRecordTest, WriteFailureLeavesFileHeaderAndIndexAsTheyWere) {
  const struct {
    const char* what;
    int head;
    // 1 is always the index's mark. Appending: 2 the record's body, 3 its
    // status word, 4 the header. Filling a deleted record: 2 the header
    // that sets the chain aside, then 3, 4 the record and 5 the header.
    unsigned long failing_write;
  } cases[] = {
      {"appending, the record's body fails", 0, 2},
      {"appending, its status word fails", 0, 3},
      {"appending, the header write fails", 0, 4},
      {"filling a deleted record, the chain cannot be set aside", 2, 2},
      {"filling a deleted record, the record's body fails", 2, 3},
      {"filling a deleted record, its status word fails", 2, 4},
      {"filling a deleted record, the header write fails", 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rec> records = {{{"Kiwi"}}, {{"Gone"}, c.head == 2 ? DELETED : 0}};
    Ndx index;  // a deleted record has no key
    index.entries = {{"Kiwi", 1}};
    if (c.head == 0) index.entries = {{"Gone", 2}, {"Kiwi", 1}};
    ASSERT_TRUE(load(records, c.head, index.bytes()));
    const std::string fil_before = fil();
    const std::string ndx_before = ndx();
    fail_write(c.failing_write);
    keys("Melon<F10><snap> ");
    EXPECT_EQ(add_record(), 0u);
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), "ERROR [Record not added. :3-23]:");
    // Not a byte of the file changed: an append that reached the disk is
    // cut off again, a reused record gets its deleted image back.
    EXPECT_EQ(fil(), fil_before);
    EXPECT_EQ(active_file().record_count, 2);
    EXPECT_EQ(active_file().first_deleted, c.head);
    // The index file carries the not-current mark from before the record
    // write until the end of the command puts it back.
    EXPECT_NE(ndx(), ndx_before);
    faults->set_plan({});
    finish_command();
    EXPECT_EQ(ndx(), ndx_before);

    // The next record goes where this one should have gone.
    ASSERT_TRUE(open_record_file());
    keys("Peach<F10>");
    EXPECT_EQ(add_record(), c.head == 2 ? 2u : 3u);
    finish_command();
  }
}

// The index's not-current mark cannot be written before the record: the
// record is not stored, and the index counts as not current from then on
// (the program has told the user).
TEST_F(AddRecordTest, AnIndexThatCannotBeMarkedStopsTheAdd) {
  Ndx index;
  index.entries = {{"Kiwi", 1}};
  ASSERT_TRUE(load({{{"Kiwi"}}}, 0, index.bytes()));
  const std::string fil_before = fil();
  fail_write(1);
  keys("Melon<F10><snap> <snap> ");
  EXPECT_EQ(add_record(), 0u);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "ERROR [Index not marked. :3-16]:");
  EXPECT_EQ(snap_row(1, MESSAGE_ROW), "ERROR [Record not added. :3-23]:");
  EXPECT_EQ(fil(), fil_before);
  EXPECT_TRUE(index_not_current());
  faults->set_plan({});
  finish_command();
  EXPECT_TRUE(index_not_current());
}

TEST_F(AddRecordTest, FailedIndexInsertionKeepsTheRecordAndMarksTheIndex) {
  Ndx index;
  index.entries = {{"Kiwi", 1}};
  ASSERT_TRUE(load({{{"Kiwi"}}}, 0, index.bytes()));
  fail_write(5);  // the index's mark, the record's body and word, the header, then the index's data block
  keys("Melon<F10>");
  EXPECT_EQ(add_record(), 0u);
  EXPECT_TRUE(index_state().not_current);
  faults->set_plan({});
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}, {{"Melon", "", "", "!N/A"}}}));
  EXPECT_EQ(ndx()[7], '*');
}

// The disk fills up in the middle of the index block written for the new
// key (the write comes out short), and the not-current mark can then no
// longer be written either. Since the mark went into the file before the
// record and the block, the index on disk is not current all the same, and
// the file set passes the check.
TEST_F(AddRecordTest, AGarbledIndexBlockIsNeverInAnIndexMarkedCurrent) {
  Ndx index;
  index.entries = {{"Kiwi", 1}};
  ASSERT_TRUE(load({{{"Kiwi"}}}, 0, index.bytes()));
  // The index's mark, the record's body and word, the file header, then
  // the block; the next write would be the mark that the failure writes.
  FaultPlan plan;
  plan.short_write = 5;
  plan.write = 6;
  faults->set_plan(plan);
  keys("Melon<F10>" + std::string(8, ' '));
  add_record();
  finish_command();
  faults->set_plan({});
  EXPECT_EQ(ndx()[7], '*');
  const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
  EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
}

// The end-of-command write of the directory or the header fails: the index
// on disk would claim to be current with a stale directory or key count.
// It is marked not current instead; when the stale directory no longer fits
// the header, the reload refuses it outright ("Improper index").
TEST_F(AddRecordTest, AFailedEndOfCommandIndexWriteMarksTheIndexNotCurrent) {
  const struct {
    const char* what;
    // the index's not-current mark, record body and word, file header,
    // data block, then these
    unsigned long failing_write;
    const char* reload_keys;
    bool loads;
  } cases[] = {
      {"the directory write fails", 6, "<snap> ", false},
      {"the index header write fails", 7, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({}, 0, EMPTY_NAME_INDEX.bytes()));
    fail_write(c.failing_write);
    // The failure is said before anything else.
    keys(std::string("Fig<F10><snap> ") + c.reload_keys);
    EXPECT_EQ(add_record(), 1u);
    finish_command();
    EXPECT_TRUE(backend->keys_used_up());
    faults->set_plan({});
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), "ERROR [Index not saved. :3-16]:");
    EXPECT_EQ(ndx()[7], '*');
    EXPECT_EQ(index_active(), c.loads);
    if (c.loads) {
      EXPECT_TRUE(index_not_current());
    } else {
      EXPECT_EQ(snap_row(1, MESSAGE_ROW), "Improper index:");
    }
  }
}

// ---------------------------------------------------------------------------
// Fault sweeps: every write of a command fails in turn or comes out short,
// and then the disk fills up after every byte it writes. After each run the file set passes
// the check (an index may be marked not current) and every record that was
// live before is still there with its old bytes.

struct SweepCase {
  const char* what;
  std::vector<Rec> records;
  int head;
  std::vector<std::pair<std::string, int>> keys;  // the index before
  bool undelete;                                  // Un-delete instead of Add
};

const SweepCase SWEEP_CASES[] = {
    {"append", {{{"Kiwi"}}, {{"Gone"}}}, 0, {{"Gone", 2}, {"Kiwi", 1}}, false},
    // Record 3 is reused; its link names record 2, so a status word that
    // changed only half would cut the chain.
    {"reuse", {{{"Kiwi"}}, {{"Old"}, DELETED}, {{"Gone"}, DELETED + 2}}, 3, {{"Kiwi", 1}}, false},
    {"undelete", {{{"Kiwi"}}, {{"Old"}, DELETED}, {{"Gone"}, DELETED + 2}}, 3, {{"Kiwi", 1}}, true},
};

class AddSweepTest : public AddRecordTest {
 protected:
  // Runs the command once under `plan`, the way the main loop runs it.
  void run(const SweepCase& c, const FaultPlan& plan) {
    Ndx index;
    index.entries = c.keys;
    ASSERT_TRUE(load(c.records, c.head, index.bytes()));
    faults->set_plan(plan);
    if (c.undelete) {
      keys("N<Enter>" + std::string(8, ' '));
      undelete_all();
    } else {
      keys("Melon<F10>" + std::string(8, ' '));
      add_record();
    }
    finish_command();
    faults->set_plan({});
  }

  void expect_nothing_lost(const SweepCase& c, const std::string& what) {
    SCOPED_TRACE(what);
    const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
    EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
    const std::string now = fil();
    const size_t size = record_bytes(c.records[0]).size();
    for (size_t n = 0; n < c.records.size(); ++n) {
      if (c.records[n].status != 0) continue;
      const size_t at = (n + 1) * size;
      EXPECT_EQ(now.size() >= at + size ? now.substr(at, size) : "", record_bytes(c.records[n])) << "record " << n + 1;
    }
  }
};

TEST_F(AddSweepTest, EachFailingWriteAndEveryFullDiskLeavesASoundSet) {
  for (const SweepCase& c : SWEEP_CASES) {
    SCOPED_TRACE(c.what);
    run(c, {});
    faults->set_plan({});
    // A run without faults, to learn how much the command writes.
    FaultHost counter(*faults);
    set_host(&counter);
    run(c, {});
    set_host(faults.get());
    // Only bytes past the end of a file can meet a full disk.
    const uint64_t bytes = counter.bytes_written();
    for (unsigned long n = 1; n <= 12; ++n) {
      FaultPlan plan;
      plan.write = n;
      run(c, plan);
      expect_nothing_lost(c, "write " + std::to_string(n));
      // The same write comes out short instead: only half of it is on disk.
      plan = FaultPlan{};
      plan.short_write = n;
      run(c, plan);
      expect_nothing_lost(c, "short write " + std::to_string(n));
    }
    for (uint64_t limit = 0; limit <= bytes; ++limit) {
      FaultPlan plan;
      plan.disk_limit = limit;
      run(c, plan);
      expect_nothing_lost(c, "disk " + std::to_string(limit));
    }
  }
}

// Adding in batches: the index is updated every 3 records (deferred), so
// keys wait in the batch while records are already written; one record
// reuses the deleted record 2, the others are appended, and the last batch
// is merged at the end of the command. The same faults as above, anywhere
// in the run.
TEST_F(AddSweepTest, AddingInBatchesLeavesASoundSetWhateverWriteFails) {
  const SweepCase c = {"batch", {{{"Kiwi"}}, {{"Old"}, DELETED}}, 2, {{"Kiwi", 1}}, false};
  const auto add_batch = [&](const FaultPlan& plan) {
    Ndx index;
    index.entries = c.keys;
    ASSERT_TRUE(load(c.records, c.head, index.bytes()));
    settings().index_update_count = 3;
    settings().deferred_index_update = true;
    settings().header_update_count = 20;
    main_loop_state() = MainLoopState{};
    faults->set_plan(plan);
    for (const char* name : {"Melon", "Fig", "Date", "Lime"}) {
      keys(std::string(name) + "<F10>" + std::string(8, ' '));
      const unsigned added = add_record();
      if (added != 0) count_added_record(added);
    }
    finish_command();
    faults->set_plan({});
    main_loop_state() = MainLoopState{};
  };
  add_batch({});
  expect_nothing_lost(c, "no fault");
  EXPECT_EQ(active_file().record_count, 5);
  EXPECT_FALSE(index_not_current());
  EXPECT_EQ(index_state().key_count, 5);
  FaultHost counter(*faults);
  set_host(&counter);
  add_batch({});
  set_host(faults.get());
  const uint64_t bytes = counter.bytes_written();
  for (unsigned long n = 1; n <= 24; ++n) {
    FaultPlan plan;
    plan.write = n;
    add_batch(plan);
    expect_nothing_lost(c, "write " + std::to_string(n));
    plan = FaultPlan{};
    plan.short_write = n;
    add_batch(plan);
    expect_nothing_lost(c, "short write " + std::to_string(n));
  }
  for (uint64_t limit = 0; limit <= bytes; ++limit) {
    FaultPlan plan;
    plan.disk_limit = limit;
    add_batch(plan);
    expect_nothing_lost(c, "disk " + std::to_string(limit));
  }
}

// ---------------------------------------------------------------------------
// Index update modes.

TEST_F(AddRecordTest, DeferredUpdateLeavesTheIndexToTheBatch) {
  ASSERT_TRUE(load({}, 0, EMPTY_NAME_INDEX.bytes()));
  settings().index_update_count = 5;
  settings().deferred_index_update = true;
  keys("Fig<F10>");
  EXPECT_EQ(add_record(), 1u);
  // No key went in yet, but the file carries the not-current mark from
  // before the record was written.
  EXPECT_TRUE(index_state().index_touched);
  Ndx marked = EMPTY_NAME_INDEX;
  marked.not_current = true;
  EXPECT_EQ(ndx(), marked.bytes());
  // The add loop would have put record 1 into the batch, merged before the
  // set is loaded again; without it the reload finds the index one key
  // short and marks it not current.
  finish_command();
  Ndx expected = EMPTY_NAME_INDEX;
  expected.not_current = true;
  EXPECT_EQ(ndx(), expected.bytes());
}

TEST_F(AddRecordTest, NoIndexUpdateMarksTheIndexNotCurrent) {
  ASSERT_TRUE(load({}, 0, EMPTY_NAME_INDEX.bytes()));
  settings().index_update_count = 0;
  settings().deferred_index_update = true;
  keys("Fig<F10>");
  EXPECT_EQ(add_record(), 1u);
  Ndx expected = EMPTY_NAME_INDEX;
  expected.not_current = true;
  EXPECT_EQ(ndx(), expected.bytes());
}

TEST_F(AddRecordTest, IndexNotCurrentIsLeftAlone) {
  Ndx index;
  index.not_current = true;
  ASSERT_TRUE(load({}, 0, index.bytes()));
  keys("Fig<F10>");
  EXPECT_EQ(add_record(), 1u);
  finish_command();
  EXPECT_EQ(ndx(), index.bytes());
}

// ---------------------------------------------------------------------------
// The add loop of the main loop: index updated in batches of 5, header every
// 20 records. 12 records: two full batches, each merged and followed at once
// by a header update ("Updating...", the set reloaded, Add entered again);
// the last two are merged when the user stops.

TEST_F(AddRecordTest, AddLoopMergesBatchesAndUpdatesTheHeader) {
  ASSERT_TRUE(load({}, 0, EMPTY_NAME_INDEX.bytes()));
  close_record_file();
  settings().index_update_count = 5;
  settings().deferred_index_update = true;
  settings().header_update_count = 20;
  program().menu_state = MENU_QUIT;
  set_main_menu_labels();

  const std::vector<std::string> names = {"Lemon", "Fig",  "Kiwi", "Apple", "Date",  "Melon",
                                          "Grape", "Cherry", "Plum", "Lime", "Banana", "Olive"};
  std::string script = "/aN";
  for (size_t i = 0; i < names.size(); ++i) {
    script += names[i] + "<F10>";
  }
  script += "<Esc><Esc>";
  keys(script);
  run_menu_pass();
  EXPECT_TRUE(backend->keys_used_up());

  // Two header updates set the add counter back to 0; the last two
  // records count from there, and their batch was merged at the end.
  EXPECT_EQ(main_loop_state().add_counter, 2);
  EXPECT_TRUE(main_loop_state().batch.empty());

  std::vector<Rec> records;
  for (const std::string& n : names) records.push_back({{n, "", "", "!N/A"}});
  EXPECT_EQ(fil(), fil_bytes(records));
  std::vector<std::pair<std::string, int>> sorted;
  for (size_t i = 0; i < names.size(); ++i) sorted.push_back({names[i], static_cast<int>(i + 1)});
  std::sort(sorted.begin(), sorted.end());
  Ndx expected;
  expected.entries = sorted;
  EXPECT_EQ(ndx(), expected.bytes());
  EXPECT_EQ(active_file().record_count, 12);
  EXPECT_EQ(index_state().key_count, 12);
}

}  // namespace
}  // namespace ldg

/*
 * Drives the create-index dialog with scripted keys and checks what it shows, what it writes to
 * disk and what it leaves in the active file state. Each test starts from a loaded five-record set
 * whose own index is empty and marked not current, so a completed build shows up in the file.
 * Questions come in a fixed order: name, max records, field, key length, confirmation; a script
 * has to supply keys in that order, including one for each message that waits. The last tests go
 * through the Create menu, where a failed dialog shows in the active index name.
 */
#include "fileset/create_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileset/new_file_set.h"
#include "index/index_bed.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "shell/commands.h"

namespace ldg {
namespace {

using test::BuildTest;
using test::NdxFile;
using test::empty_ndx;
using test::read_ndx;

// Row `row` of a snapshot, trailing blanks dropped.
std::string snap_row(const std::string& snapshot, int row) { return test::trimmed(test::snapshot_row(snapshot, row)); }

class CreateIndexTest : public BuildTest {
 protected:
  // Five records: names in reverse order, amounts 5..1. The set's index is
  // an empty CUST.ndx of 20 entries a block (max records 198), marked not
  // current.
  void SetUp() override {
    // Has to run first: it fills in the form that record() lays records out by, and sizes the
    // buffers the set is loaded into.
    BuildTest::SetUp();
    std::vector<std::string> records;
    for (int i = 1; i <= 5; ++i) {
      // Record 1 is "ename" with amount 5 and record 5 is "aname" with amount 1, so sorting by
      // either field reverses the record order and an unsorted build cannot pass.
      records.push_back(record(std::string(1, static_cast<char>('f' - i)) + "name", std::to_string(6 - i)));
    }
    write_and_load(records, empty_ndx(test::NAME_FIELD, 4, 20, '*'));
  }

  // Runs the dialog with these keys; the snapshots taken at <snap>.
  bool run(const std::string& keys, std::string_view target = {}) {
    HeadlessBackend& console = use_script(keys);
    const bool result = create_index(target);
    snaps = console.snapshots();
    beeps = console.beeps();
    return result;
  }

  // A dialog that ends early takes fewer snapshots; the placeholder turns that into a failed
  // comparison instead of a read past the vector.
  std::string snap(size_t i, int row) const { return i < snaps.size() ? snap_row(snaps[i], row) : "<no snapshot>"; }

  std::vector<std::string> snaps;
  int beeps = 0;
};

// Enter at max records accepts the default 198, which is what 20 entries a block hold: 20 x 10 -
// 2. The lone space answers "Press a key for rest", and Y confirms. The name typed in lower case
// comes out as ALT.
TEST_F(CreateIndexTest, NewIndexFromTheMenuIsWrittenAndBuilt) {
  // Esc in the name picker switches to typing.
  ASSERT_TRUE(run("<Esc>alt<Enter><snap><Enter><snap>NAME<Enter><snap>5<Enter><snap> <snap>Y"));
  EXPECT_EQ(snap(0, 0).substr(12), " CREATE INDEX");
  EXPECT_EQ(snap(0, 1), "Max records (48-32766) <198>:");
  EXPECT_EQ(snap(0, 3), " #   Field name     Size");
  EXPECT_EQ(snap(1, 1), "Enter field for index:");
  EXPECT_EQ(snap(2, 1), "Enter # chars for index (1-12):");
  EXPECT_EQ(snap(3, 1), "Index: Name=ALT  Field=1");
  EXPECT_EQ(snap(3, 15), "Press a key for rest:");
  EXPECT_EQ(snap(4, 1), "Chars=5  Max. records=198");
  EXPECT_EQ(snap(4, 15), "Is that correct (Y/N/Esc)?");

  EXPECT_EQ(active_file().index_name, "ALT");
  EXPECT_EQ(active_file().index_file_name, "C:ALT.ndx");
  EXPECT_TRUE(active_file().reload);
  const NdxFile f = read_ndx(index_file("ALT"));
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.owner, std::string("CUST\0\0\0\0", 8));
  EXPECT_EQ(f.field, 1);
  EXPECT_EQ(f.key_length, 5);
  EXPECT_EQ(f.entries_per_block, 20);
  EXPECT_EQ(f.key_count, 5);
  ASSERT_EQ(f.in_order.size(), 5u);
  EXPECT_EQ(f.in_order.front().key, "aname");
  EXPECT_EQ(f.in_order.front().record, 5);
  EXPECT_EQ(f.in_order.back().key, "ename");
  // The set's own index is untouched; the criteria list is cleared.
  EXPECT_TRUE(read_ndx(index_file()).current_mark_is_star());
  for (const uint8_t b : work_buffers().search_criteria.bytes) ASSERT_EQ(b, 0);
}

TEST_F(CreateIndexTest, SameNameWithoutModificationsRebuildsTheIndexAsItIs) {
  // Enter picks CUST from the listing; N (and Enter, the default) rebuild.
  for (const char* answer : {"N", "<Enter>"}) {
    // Both rounds need the empty, starred index back on disk and its header reloaded, since the
    // first round leaves a built one that would satisfy the checks by itself.
    SCOPED_TRACE(answer);
    test::write_fixture_ndx(dir(), "CUST", empty_ndx(test::NAME_FIELD, 4, 20, '*'));
    ASSERT_TRUE(open_index());
    ASSERT_TRUE(run(std::string("<Enter><snap>") + answer));
    EXPECT_EQ(snap(0, 15), "Any modifications (Y/N) <N>");
    const NdxFile f = read_ndx(index_file());
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.current_mark_is_star());
    EXPECT_EQ(f.key_length, 4);
    EXPECT_EQ(f.entries_per_block, 20);
    EXPECT_EQ(f.key_count, 5);
    EXPECT_EQ(active_file().index_name, "CUST");
  }
}

// Esc leaves the listing for the typed name, and Enter on the empty line takes the name shown in
// brackets. As that is the current index, the modifications question follows.
TEST_F(CreateIndexTest, EmptyNameTakesTheCurrentIndexName) {
  ASSERT_TRUE(run("<Esc><Enter><snap>N"));
  EXPECT_EQ(snap(0, 1), "Enter name:[CUST    ]");
  EXPECT_EQ(read_ndx(index_file()).key_count, 5);
}

// Stopping here still returns true, unlike Esc at the other questions, so the result alone does
// not tell that an index was built; the file's bytes do.
TEST_F(CreateIndexTest, EscAtAnyModificationsStopsWithSuccessAndBuildsNothing) {
  const std::string before = index_file();
  EXPECT_TRUE(run("<Enter><Esc>"));
  EXPECT_EQ(index_file(), before);
}

TEST_F(CreateIndexTest, YesToModificationsAsksForTheNewIndex) {
  // The field is given by its number, 2. Being numeric it brings no key length question, so the
  // space after it already answers "Press a key for rest".
  ASSERT_TRUE(run("<Enter>Y<Enter>2<Enter> Y"));
  const NdxFile f = read_ndx(index_file());
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.field, 2);
  EXPECT_EQ(f.key_length, 8);
  ASSERT_EQ(f.in_order.size(), 5u);
  EXPECT_EQ(f.in_order.front().record, 5);  // amount 1
  EXPECT_EQ(f.in_order.back().record, 1);   // amount 5
}

// Each script gets one question further before Esc. ALT.ndx must be absent even after the last
// one, because nothing is written before the final Y.
TEST_F(CreateIndexTest, EscAtEachQuestionStops) {
  const char* scripts[] = {
      "<Esc><Esc>",                                  // the typed name
      "<Esc>ALT<Enter><Esc>",                        // max records
      "<Esc>ALT<Enter><Enter><Esc>",                 // field
      "<Esc>ALT<Enter><Enter>NAME<Enter><Esc>",      // key length
      "<Esc>ALT<Enter><Enter>NAME<Enter>3<Enter> <Esc>",  // the final question
  };
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    EXPECT_FALSE(run(keys));
    EXPECT_FALSE(tmp.exists("c/ALT.ndx"));
  }
}

TEST_F(CreateIndexTest, MaxRecordsOutsideTheLimitsIsAskedAgain) {
  // 47 is one below the range, 32767 one above, and "1-2" is no number, which makes the three
  // beeps. 60 is accepted and clears the message; it takes 12 entries a block (12 x 6 - 2 = 70),
  // as 10 would hold just 48.
  ASSERT_TRUE(run("<Esc>ALT<Enter>47<Enter><snap>32767<Enter>1-2<Enter>60<Enter><snap>NAME<Enter>3<Enter> Y"));
  EXPECT_EQ(snap(0, 15), "Please stay within limits.");
  EXPECT_EQ(snap(0, 1), "Max records (48-32766) <198>:");
  EXPECT_EQ(snap(1, 15), "");
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(read_ndx(index_file("ALT")).entries_per_block, 12);
}

// With more than 48 records the count itself becomes the lower limit, so 149 is refused and 150
// taken. That needs 18 entries a block (18 x 9 - 2 = 160, where 16 give 126), yet the summary
// shows the 150 typed, not the 160 that fit.
TEST_F(CreateIndexTest, LowerLimitIsTheRecordCount) {
  std::vector<std::string> records(150, record("x"));
  write_and_load(records, empty_ndx(test::NAME_FIELD, 4, 20, '*'));
  ASSERT_TRUE(run("<Esc>ALT<Enter><snap>149<Enter>150<Enter>NAME<Enter>3<Enter> <snap>Y"));
  EXPECT_EQ(snap(0, 1), "Max records (150-32766) <198>:");
  EXPECT_EQ(snap(1, 1), "Chars=3  Max. records=150");
  EXPECT_EQ(read_ndx(index_file("ALT")).entries_per_block, 18);
  EXPECT_EQ(read_ndx(index_file("ALT")).key_count, 150);
}

TEST_F(CreateIndexTest, UnsuitableFieldsAreRefusedUntilOneFits) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"9", "Not a valid field:"},
      {"0", "Not a valid field:"},
      {"-1", "Not a valid field:"},
      {"nosuch", "Not a valid field:"},
      {"", "Not a valid field:"},
      {"TOTAL", "Can't use a calculated field:"},
      {"3", "Can't use a calculated field:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The round before left ALT as the current index. Without going back to CUST, typing ALT would
    // name the current index and bring up the modifications question, and the Enter meant for max
    // records would answer that instead.
    active_file().index_name = "CUST";
    build_file_names();
    ASSERT_TRUE(open_index());
    // The space after the snapshot dismisses the message; the field is then asked again, and
    // "name" in lower case finds NAME.
    ASSERT_TRUE(run(std::string("<Esc>ALT<Enter><Enter>") + c.typed + "<Enter><snap> name<Enter>2<Enter> Y"));
    EXPECT_EQ(snap(0, 15), c.message);
    EXPECT_EQ(read_ndx(index_file("ALT")).key_length, 2);
  }
}

TEST_F(CreateIndexTest, NumericFieldGetsEightBytesWithoutAQuestion) {
  ASSERT_TRUE(run("<Esc>NUM<Enter><Enter>AMOUNT<Enter><snap> Y"));
  EXPECT_EQ(snap(0, 1), "Index: Name=NUM  Field=2");
  const NdxFile f = read_ndx(index_file("NUM"));
  EXPECT_EQ(f.key_length, 8);
  EXPECT_EQ(f.key_count, 5);
}

// A numeric field needs 8 bytes and just 1 is available, so it is refused and the field asked
// again; NAME then passes with a one-byte key. 46 entries a block come from 46 x 23 - 2 = 1056, as
// 44 would hold 966.
TEST_F(CreateIndexTest, NumericFieldNeedsRoomForEightByteKeys) {
  // 1000 records give 46 entries a block; 600 bytes of index RAM allow keys
  // of (600 - 82) div 138 - 2 = 1 byte.
  size_buffers(4000, 600);
  write_and_load({record("a", "1")}, empty_ndx(test::NAME_FIELD, 1, 10, '*'));
  ASSERT_TRUE(run("<Esc>NUM<Enter>1000<Enter>AMOUNT<Enter><snap> NAME<Enter><snap>1<Enter> Y"));
  EXPECT_EQ(snap(0, 15), "Index space too small to index N field:");
  EXPECT_EQ(snap(1, 1), "Enter # chars for index (1-1):");
  // 46 entries of 3 bytes: index RAM holds (600 - 22) div 138 = 4 blocks,
  // enough for directory, window and scratch.
  EXPECT_EQ(read_ndx(index_file("NUM")).key_count, 1);
}

TEST_F(CreateIndexTest, KeyLengthOutsideOneToTheFieldSizeIsAskedAgain) {
  // 0, 13 and an empty answer are each refused with a message that takes one space; 12, the full
  // size of NAME, is the largest length accepted.
  ASSERT_TRUE(run("<Esc>ALT<Enter><Enter>NAME<Enter>0<Enter><snap> 13<Enter> <Enter> 12<Enter> Y"));
  EXPECT_EQ(snap(0, 15), "Not a valid size:");
  EXPECT_EQ(read_ndx(index_file("ALT")).key_length, 12);
}

// The final question has no default, hence a beep for each Enter. N starts over at max records,
// which now offers the 100 typed before, and the field and key length have to be given again.
TEST_F(CreateIndexTest, EnterAtTheFinalQuestionOnlyBeepsAndNGoesBackToMaxRecords) {
  ASSERT_TRUE(run("<Esc>ALT<Enter>100<Enter>NAME<Enter>3<Enter> <Enter><Enter>N<snap><Enter>NAME<Enter>4<Enter> Y"));
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(snap(0, 1), "Max records (48-32766) <100>:");
  const NdxFile f = read_ndx(index_file("ALT"));
  EXPECT_EQ(f.key_length, 4);
  EXPECT_EQ(f.entries_per_block, 16);  // 100 records: 16 x 8 - 2 = 126
}

// With a target the name question is skipped and the answers end up in the header in memory,
// describing an empty index of one data block. The files on disk, the current index name and the
// reload flag stay as they were.
TEST_F(CreateIndexTest, TargetOnlyPreparesTheHeader) {
  active_file().reload = false;
  const std::string before = index_file();
  ASSERT_TRUE(run("<snap>1000<Enter>NAME<Enter>7<Enter> Y", "NEWFILE"));
  EXPECT_EQ(snap(0, 1), "Max records (48-32766) <198>:");
  const IndexHeader header = index_header();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.owner), 8), std::string("CUST\0\0\0\0", 8));
  EXPECT_EQ(header.index_field, 1);
  EXPECT_EQ(header.key_length, 7);
  EXPECT_EQ(header.entries_per_block, 46);
  EXPECT_EQ(header.block_count, 1);
  EXPECT_EQ(header.key_count, 0);
  EXPECT_EQ(index_file(), before);
  EXPECT_FALSE(tmp.exists("c/NEWFILE.ndx"));
  EXPECT_FALSE(active_file().reload);
  EXPECT_EQ(active_file().index_name, "CUST");
}

TEST_F(CreateIndexTest, NoActiveFile) {
  active_file().base_name.clear();
  // The single space acknowledges the error message; no question is reached.
  EXPECT_FALSE(run(" "));
  // The line keeps the codes and clips the message.
  EXPECT_EQ(message_line(), "ERROR [A file must be active firs:1-40]:");
}

TEST_F(CreateIndexTest, IndexRamWithoutRoomForAnyTextKey) {
  // 256 entries a block leave no key length at all in 600 bytes of index
  // RAM: (600 - 82) div 768 - 2 is below 1, so the dialog ends instead of
  // asking a question that has no valid answer.
  size_buffers(4000, 600);
  write_and_load({record("a", "1")}, empty_ndx(test::NAME_FIELD, 1, 10, '*'));
  // 32766 is the top of the range and needs 256 entries a block (256 x 128 - 2). A one-byte key
  // makes each entry 3 bytes, hence the 768.
  EXPECT_FALSE(run("<Esc>ALT<Enter>32766<Enter>NAME<Enter> "));
  EXPECT_EQ(message_line(), "ERROR [Max index RAM too small:1-56]:");
  EXPECT_FALSE(tmp.exists("c/ALT.ndx"));
}

TEST_F(CreateIndexTest, FailedWriteOfTheNewIndex) {
  program().debug_mode = true;
  FaultPlan plan;
  plan.create = 1;
  // Set after SetUp has written and loaded the fixture, so that the fault meets the dialog's own
  // file creation. All questions are answered, and the result is still false.
  faults->set_plan(plan);
  EXPECT_FALSE(run("<Esc>ALT<Enter><Enter>NAME<Enter>3<Enter> Y  "));
  EXPECT_EQ(message_line(), "ERROR [ :1-5]:");
}

// The Create menu's Index item.
class CreateMenuTest : public CreateIndexTest {};

TEST_F(CreateMenuTest, AFailedAlternativeIndexIsDropped) {
  // Esc comes at max records, after ALT has been accepted as the name. The menu then leaves no
  // index name at all rather than one whose file was not built.
  use_script("<Esc>ALT<Enter><Esc>");
  run_create_menu('2');
  EXPECT_EQ(active_file().index_name, "");
  EXPECT_EQ(prompt_state().screen_title, " CREATE INDEX  ");
}

TEST_F(CreateMenuTest, AFailedDialogKeepsTheFilesOwnIndex) {
  // Here Esc comes at the name itself, before another name is taken, so CUST stays current.
  use_script("<Esc><Esc>");
  run_create_menu('2');
  EXPECT_EQ(active_file().index_name, "CUST");
}

TEST_F(CreateMenuTest, ZeroGoesBackToTheMainMenu) {
  program().menu_state = MENU_CREATE;
  run_create_menu('0');
  EXPECT_EQ(program().menu_state, MENU_QUIT);
}

}  // namespace
}  // namespace ldg

#include "store/deleted_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "platform/fault_host.h"
#include "platform/host.h"
#include "platform/posix_host.h"
#include "shell/commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/le_bytes.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"
#include "view/view_edit_menu.h"

namespace ldg {
namespace {

// ---------------------------------------------------------------------------
// Status words: the bytes as stored and what they mean.

struct StatusCase {
  uint8_t low, high;  // the record's first two bytes
  bool live, marked;
  uint16_t link;
};

TEST(StatusWord, DecodesTheFirstTwoBytesLittleEndian) {
  const StatusCase cases[] = {
      {0x00, 0x00, true, false, 0},          // live
      {0x00, 0x80, false, true, 0},          // deleted, end of chain
      {0x09, 0x80, false, true, 9},          // deleted, next is 9 (not 0x0980)
      {0x07, 0x81, false, true, 0x107},      // link uses bits 8-14 as well
      {0xFF, 0xFF, false, true, 0x7FFF},     // deleted while reuse was off
      {0x05, 0x00, false, false, 5},         // damage: neither live nor chained
  };
  for (const StatusCase& c : cases) {
    const std::array<uint8_t, 14> record{c.low, c.high, 'A', 'B'};
    StatusWord word;
    ASSERT_TRUE(decode_status_word(record.data(), record.size(), word));
    SCOPED_TRACE(word.value);
    EXPECT_EQ(word.live(), c.live);
    EXPECT_EQ(word.marked_deleted(), c.marked);
    EXPECT_EQ(word.link(), c.link);
  }
}

TEST(StatusWord, EncodingTouchesOnlyTheFirstTwoBytes) {
  std::array<uint8_t, 6> record{0x11, 0x22, 'x', 'y', 'z', 0};
  ASSERT_TRUE(encode_status_word(record.data(), record.size(), StatusWord::deleted(0x0203)));
  EXPECT_EQ(record, (std::array<uint8_t, 6>{0x03, 0x82, 'x', 'y', 'z', 0}));
  ASSERT_TRUE(encode_status_word(record.data(), record.size(), StatusWord::live_word()));
  EXPECT_EQ(record, (std::array<uint8_t, 6>{0, 0, 'x', 'y', 'z', 0}));
}

TEST(StatusWord, DeletedWordKeepsOnlyFifteenLinkBits) {
  // A head of -1 (reuse off) gives the unchained mark, as records deleted in
  // that state must carry.
  EXPECT_EQ(StatusWord::deleted(static_cast<uint16_t>(-1)).value, StatusWord::UNCHAINED);
  EXPECT_EQ(StatusWord::deleted(0).value, 0x8000);
  EXPECT_EQ(StatusWord::deleted(32767).value, 0xFFFF);
  EXPECT_EQ(StatusWord::deleted(0x8003).link(), 3);
}

TEST(StatusWord, RecordsTooShortHaveNoStatusWord) {
  std::array<uint8_t, 2> record{0x34, 0x12};
  StatusWord word{0x5555};
  EXPECT_FALSE(decode_status_word(record.data(), 1, word));
  EXPECT_TRUE(word.live());
  EXPECT_FALSE(decode_status_word(nullptr, 14, word));
  EXPECT_FALSE(encode_status_word(record.data(), 1, StatusWord::deleted(1)));
  EXPECT_FALSE(encode_status_word(nullptr, 14, StatusWord::deleted(1)));
  EXPECT_EQ(record, (std::array<uint8_t, 2>{0x34, 0x12}));
}

// ---------------------------------------------------------------------------
// The operations on a real file set: CUST.scn, CUST.fil and, where a test
// needs one, CUST.ndx in a temporary drive C:, loaded as the program loads
// them. Records have one 10-character field, so S = 14.

constexpr int RECORD_SIZE = 14;
constexpr uint16_t LIVE = 0;
constexpr uint16_t UNCHAINED = 0xFFFF;
uint16_t link_to(int next) { return static_cast<uint16_t>(0x8000 | next); }

struct Rec {
  std::string name;
  uint16_t status = LIVE;
};

// Ten records named R1..R10, with the given status words by record number.
std::vector<Rec> ten_records(std::vector<std::pair<int, uint16_t>> marks = {}) {
  std::vector<Rec> records;
  for (int n = 1; n <= 10; ++n) records.push_back({"R" + std::to_string(n), LIVE});
  for (const auto& [n, word] : marks) records[static_cast<size_t>(n - 1)].status = word;
  return records;
}

using test::le16_at;
using test::trimmed;

class ChainTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    main_menu() = MainMenu{};
    screen_marks() = ScreenMarks{};
    main_loop_state() = MainLoopState{};
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10}};
    give_buffers(4000);
  }

  void TearDown() override {
    faults->set_plan({});
    close_record_file();
  }

  // Every work buffer, sized as the default settings size them; the file
  // RAM window as given (90 bytes hold a window of 3 records).
  static void give_buffers(size_t file_ram) {
    test::size_work_buffers(file_ram, 4000);
    work_buffers().table = WorkBuffer{};
    work_buffers().report_form_buffer = WorkBuffer{};
  }

  std::string fil_bytes(const std::vector<Rec>& records, int head) const {
    test::FixtureRecordFile fil;
    fil.first_deleted = head;
    for (const Rec& r : records) fil.records.push_back(test::fixture_record(form, {r.name}, r.status));
    return test::fixture_fil_bytes(form, fil);
  }

  // Writes the set and loads it with the record file held open, as the main
  // loop holds it around a command.
  bool load(const std::vector<Rec>& records, int head) {
    test::FixtureFileSet set;
    set.form = form;
    set.fil = fil_bytes(records, head);
    // A head of -1 is announced at load and waits for a key.
    use_script(head == -1 ? " " : "");
    return test::load_fixture_set_open(dir(), set, *faults) && active_file().record_size == RECORD_SIZE;
  }

  // A current index on NAME with 4-byte keys and 10 entries a block that
  // holds exactly these (key, record) pairs, already in key order.
  void write_index(const std::vector<std::pair<std::string, int>>& keys, bool current = true) {
    std::vector<test::NdxEntry> block;
    for (const auto& [key, record] : keys) block.push_back({key, record});
    // Field 1, 4-byte keys, 10 entries a block; "*" ends the owner name of
    // an index that is not current.
    std::string bytes = test::ndx_bytes("CUST", 1, 4, 10, {block});
    bytes[7] = current ? '\0' : '*';
    test::write_fixture_ndx(dir(), "CUST", bytes);
  }

  std::string ndx() const { return tmp.read_file("c/CUST.ndx"); }
  // Block 1 of the index file as "KEY/record" items.
  std::string disk_block1() const {
    const std::string bytes = ndx();
    std::string out;
    for (int i = 0; i < 10; ++i) {
      const size_t at = 18 + 60 + static_cast<size_t>(i) * 6;
      const uint16_t record = le16_at(bytes, at + 4);
      if (record == 0) break;
      if (!out.empty()) out += " ";
      out += bytes.substr(at, 4) + "/" + std::to_string(record);
    }
    return out;
  }

  std::string fil() const { return tmp.read_file("c/CUST.fil"); }
  int disk_head() const { return static_cast<int16_t>(le16_at(fil(), 4)); }
  uint16_t disk_status(int n) const { return le16_at(fil(), static_cast<size_t>(n) * RECORD_SIZE); }

  void keys(const std::string& script) { backend = &use_script(script); }
  // Row `row` of snapshot `i`, trailing blanks dropped.
  std::string snap_row(size_t i, int row) const { return test::snapshot_line(backend, i, row); }
  std::string prompt_in(size_t i) const { return snap_row(i, PROMPT_ROW); }
  std::string message_in(size_t i) const { return snap_row(i, MESSAGE_ROW); }

  test::FixtureForm form;
  HeadlessBackend* backend = nullptr;
};

// ---------------------------------------------------------------------------
// Autofill.

TEST_F(ChainTest, AutofillOnChainsEveryDeletedRecordHighestFirst) {
  ASSERT_TRUE(load(ten_records({{3, UNCHAINED}, {7, UNCHAINED}, {9, UNCHAINED}}), -1));
  keys("<snap>Y<snap> ");
  toggle_fill_deleted();

  EXPECT_EQ(message_in(0), "Fill deleted records (Y/N)? <N>");
  EXPECT_EQ(prompt_in(1), "Deleted record count: 3:");
  EXPECT_FALSE(active_file().deleted_not_filled);
  EXPECT_EQ(active_file().first_deleted, 9);
  // Only the status words of the deleted records and the head changed.
  EXPECT_EQ(fil(), fil_bytes(ten_records({{3, link_to(0)}, {7, link_to(3)}, {9, link_to(7)}}), 9));
}

TEST_F(ChainTest, AutofillOffWritesMinusOneAndKeepsTheRecords) {
  const auto records = ten_records({{3, link_to(0)}, {7, link_to(3)}, {9, link_to(7)}});
  ASSERT_TRUE(load(records, 9));
  keys("<snap>N");
  toggle_fill_deleted();

  EXPECT_EQ(message_in(0), "Fill deleted records (Y/N)? <Y>");
  EXPECT_TRUE(active_file().deleted_not_filled);
  EXPECT_EQ(active_file().first_deleted, -1);
  EXPECT_EQ(fil(), fil_bytes(records, -1));
}

TEST_F(ChainTest, AutofillChangesNothingUnlessTheAnswerChangesTheState) {
  struct Case {
    int head;
    const char* answer;
  };
  // Enter takes the current state; Esc leaves the switch alone.
  const Case cases[] = {{9, "<Enter>"}, {9, "Y"}, {9, "<Esc>"}, {-1, "<Enter>"}, {-1, "N"}, {-1, "<Esc>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.head) + " " + c.answer);
    const auto records = ten_records({{3, link_to(0)}, {7, link_to(3)}, {9, c.head == -1 ? UNCHAINED : link_to(7)}});
    ASSERT_TRUE(load(records, c.head));
    const std::string before = fil();
    keys(c.answer);
    toggle_fill_deleted();
    EXPECT_EQ(fil(), before);
    EXPECT_EQ(active_file().deleted_not_filled, c.head == -1);
    EXPECT_EQ(active_file().first_deleted, c.head);
    close_record_file();
  }
}

TEST_F(ChainTest, AutofillOffKeepsReuseWhenTheHeaderCannotBeWritten) {
  const auto records = ten_records({{7, link_to(0)}, {9, link_to(7)}});
  ASSERT_TRUE(load(records, 9));
  FaultPlan plan;
  plan.write = 1;
  faults->set_plan(plan);
  keys("N<snap> ");
  toggle_fill_deleted();

  EXPECT_EQ(prompt_in(0), "Problem reading/writing records:");
  EXPECT_FALSE(active_file().deleted_not_filled);
  EXPECT_EQ(active_file().first_deleted, 9);
  EXPECT_EQ(window_header().first_deleted, 9);  // the slot written back later
  EXPECT_EQ(fil(), fil_bytes(records, 9));
}

// ---------------------------------------------------------------------------
// Rebuilding the chain.

TEST_F(ChainTest, RebuildIgnoresOldLinksAndRepairsDamagedWords) {
  // Record 3 links to a live record, 7 was deleted while reuse was off, 9
  // holds a word no program writes, and the head names record 3.
  ASSERT_TRUE(load(ten_records({{3, link_to(5)}, {7, UNCHAINED}, {9, 0x0001}}), 3));
  active_file().undelete_count = 4;
  keys("<snap> ");
  establish_deleted_chain();

  EXPECT_EQ(prompt_in(0), "Deleted record count: 3:");
  EXPECT_EQ(active_file().undelete_count, 0);
  EXPECT_EQ(active_file().first_deleted, 9);
  EXPECT_EQ(fil(), fil_bytes(ten_records({{3, link_to(0)}, {7, link_to(3)}, {9, link_to(7)}}), 9));
}

TEST_F(ChainTest, RebuildWithoutDeletedRecordsEmptiesTheHead) {
  ASSERT_TRUE(load(ten_records(), 6));  // a stale head naming a live record
  keys("<snap> ");
  establish_deleted_chain();
  EXPECT_EQ(prompt_in(0), "Deleted record count: 0:");
  EXPECT_EQ(fil(), fil_bytes(ten_records(), 0));
}

TEST_F(ChainTest, RebuildRefusesWhileReuseIsOff) {
  const auto records = ten_records({{3, UNCHAINED}});
  ASSERT_TRUE(load(records, -1));
  active_file().undelete_count = 2;
  keys("<snap> ");
  establish_deleted_chain();
  EXPECT_EQ(prompt_in(0), "Autofill must be on for new chain:");
  EXPECT_EQ(fil(), fil_bytes(records, -1));
  EXPECT_EQ(active_file().undelete_count, 2);
}

TEST_F(ChainTest, RebuildWithoutALoadedFileDoesNothing) {
  // The main loop asks after every command, also when no set could be loaded.
  active_file().undelete_count = 3;
  keys("");
  establish_deleted_chain();
  EXPECT_EQ(active_file().undelete_count, 0);
  EXPECT_FALSE(tmp.exists("c/CUST.fil"));
}

TEST_F(ChainTest, RebuildStoppedByAWriteFailureLeavesASoundShortChain) {
  ASSERT_TRUE(load(ten_records({{3, link_to(5)}, {7, UNCHAINED}, {9, UNCHAINED}}), 3));
  FaultPlan plan;
  plan.write = 3;  // record 3 is written (body, status word), record 7's body is not
  faults->set_plan(plan);
  keys("<snap> ");
  establish_deleted_chain();

  EXPECT_EQ(prompt_in(0), "Problem reading/writing records:");
  EXPECT_EQ(disk_head(), 3);
  EXPECT_EQ(disk_status(3), link_to(0));
  EXPECT_EQ(disk_status(7), UNCHAINED);
  EXPECT_EQ(disk_status(9), UNCHAINED);
  // The window does not claim the link that never reached the file.
  StatusWord word;
  ASSERT_TRUE(decode_status_word(read_record(7), RECORD_SIZE, word));
  EXPECT_EQ(word.value, UNCHAINED);
}

TEST_F(ChainTest, RebuildWhoseHeaderCannotBeWrittenKeepsTheOldHead) {
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}, {7, UNCHAINED}}), 3));
  FaultPlan plan;
  plan.write = 5;  // both records are written (two writes each), the header is not
  faults->set_plan(plan);
  keys("<snap> ");
  establish_deleted_chain();

  EXPECT_EQ(prompt_in(0), "Problem reading/writing records:");
  EXPECT_EQ(active_file().first_deleted, 3);
  EXPECT_EQ(window_header().first_deleted, 3);
  EXPECT_EQ(disk_head(), 3);
  EXPECT_EQ(disk_status(7), link_to(3));
}

TEST_F(ChainTest, RebuildStoppedByAReadFailureChainsWhatWasRead) {
  give_buffers(90);  // a window of 3 records: record 4 needs a read
  ASSERT_TRUE(load(ten_records({{2, UNCHAINED}, {6, UNCHAINED}}), 0));
  ASSERT_EQ(active_file().window_capacity, 3);
  FaultPlan plan;
  plan.read = 2;  // record 2's old image is read before it is written, then the window at record 4
  faults->set_plan(plan);
  keys("<snap> ");
  establish_deleted_chain();

  EXPECT_EQ(prompt_in(0), "Problem reading/writing records:");
  EXPECT_EQ(disk_head(), 2);
  EXPECT_EQ(disk_status(2), link_to(0));
  EXPECT_EQ(disk_status(6), UNCHAINED);
}

// ---------------------------------------------------------------------------
// Counting the chain.

TEST_F(ChainTest, CountingWalksEveryChainToAnEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint16_t>> marks;
    int head;
    int count;
    bool corrupt;
  };
  std::vector<std::pair<int, uint16_t>> all_down, all_round;
  for (int n = 1; n <= 10; ++n) all_down.push_back({n, link_to(n - 1)});
  for (int n = 1; n <= 10; ++n) all_round.push_back({n, link_to(n % 10 + 1)});
  const Case cases[] = {
      {"sound", {{3, link_to(0)}, {7, link_to(3)}, {9, link_to(7)}}, 9, 3, false},
      {"every record", all_down, 10, 10, false},
      {"cycle", {{7, link_to(9)}, {9, link_to(7)}}, 9, 2, true},
      {"cycle through every record", all_round, 1, 10, true},
      {"self loop", {{5, link_to(5)}}, 5, 1, true},
      {"link past the end", {{9, link_to(50)}}, 9, 1, true},
      {"live record inside", {{9, link_to(4)}}, 9, 1, true},
      {"damaged word inside", {{9, link_to(4)}, {4, 0x0002}}, 9, 1, true},
      {"head past the end", {}, 60, 0, true},
      {"head below -1", {}, -5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load(ten_records(c.marks), c.head));
    const std::string before = fil();
    keys(std::string(c.corrupt ? "<snap> " : "") + "<snap> <snap>N");
    EXPECT_EQ(count_deleted_chain(), c.count);

    size_t i = 0;
    if (c.corrupt) {
      EXPECT_EQ(prompt_in(i++), "The chain is corrupt:");
    }
    EXPECT_EQ(prompt_in(i++), "Deleted records in the chain: " + std::to_string(c.count) + ":");
    EXPECT_EQ(prompt_in(i++), "Establish a new deleted chain (Y/N)<N>");
    EXPECT_EQ(fil(), before);  // counting only reports
    EXPECT_FALSE(active_file().window_backwards);
    close_record_file();
  }
}

TEST_F(ChainTest, CountingOffersToRepairTheChain) {
  ASSERT_TRUE(load(ten_records({{7, link_to(9)}, {9, link_to(7)}}), 9));
  keys("  Y<snap> ");
  EXPECT_EQ(count_deleted_chain(), 2);
  EXPECT_EQ(prompt_in(0), "Deleted record count: 2:");
  EXPECT_EQ(fil(), fil_bytes(ten_records({{7, link_to(0)}, {9, link_to(7)}}), 9));
}

TEST_F(ChainTest, CountingNeedsAChain) {
  ASSERT_TRUE(load(ten_records({{4, UNCHAINED}}), -1));
  keys("<snap> ");
  EXPECT_EQ(count_deleted_chain(), 0);
  EXPECT_EQ(prompt_in(0), "No chain present when Autofill is off:");
  close_record_file();

  ASSERT_TRUE(load(ten_records({{4, link_to(0)}}), 0));
  keys("<snap> ");
  EXPECT_EQ(count_deleted_chain(), 0);
  EXPECT_EQ(prompt_in(0), "No deleted records:");
}

TEST_F(ChainTest, CountingRefillsTheWindowTowardsLowerNumbers) {
  give_buffers(90);  // a window of 3 records
  std::vector<std::pair<int, uint16_t>> all_down;
  for (int n = 1; n <= 10; ++n) all_down.push_back({n, link_to(n - 1)});
  ASSERT_TRUE(load(ten_records(all_down), 10));
  // Walking down from 10 with refills that end at the record asked for
  // takes four reads (8-10, 5-7, 2-4, 1-3); refills starting there would
  // take eight, and the fifth read fails.
  FaultPlan plan;
  plan.read = 5;
  faults->set_plan(plan);
  keys("  N");
  EXPECT_EQ(count_deleted_chain(), 10);
  EXPECT_FALSE(active_file().damaged);
}

TEST_F(ChainTest, CountingStopsAtARecordThatCannotBeRead) {
  give_buffers(90);
  std::vector<std::pair<int, uint16_t>> all_down;
  for (int n = 1; n <= 10; ++n) all_down.push_back({n, link_to(n - 1)});
  ASSERT_TRUE(load(ten_records(all_down), 10));
  FaultPlan plan;
  plan.read = 2;  // records 10, 9 and 8 come in; 7 does not
  faults->set_plan(plan);
  keys("<snap> N");
  EXPECT_EQ(count_deleted_chain(), 3);
  EXPECT_EQ(prompt_in(0), "Deleted records in the chain: 3:");
  EXPECT_FALSE(active_file().window_backwards);
}

// ---------------------------------------------------------------------------
// Un-delete.

TEST_F(ChainTest, UndeleteRecoversEveryDeletedRecord) {
  // Record 5 holds a damaged word: it is not live, so it is recovered too.
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}, {5, 0x0040}, {7, link_to(3)}, {9, link_to(7)}}), 9));
  keys("<snap>N<snap><Enter><snap> ");
  EXPECT_EQ(undelete_all(), 4);

  EXPECT_EQ(prompt_in(0), "Count deleted chain records (Y/N)?<N>");
  EXPECT_EQ(prompt_in(1), "Recover deleted records (Y/N)? <Y>");
  EXPECT_EQ(prompt_in(2), "Records recovered = 4:");
  EXPECT_EQ(active_file().first_deleted, 0);
  EXPECT_EQ(fil(), fil_bytes(ten_records(), 0));
}

TEST_F(ChainTest, UndeleteCanCountFirst) {
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}, {7, link_to(3)}}), 7));
  keys("Y<snap> N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 2);
  EXPECT_EQ(prompt_in(0), "Deleted records in the chain: 2:");
  EXPECT_EQ(prompt_in(1), "Records recovered = 2:");
  EXPECT_EQ(fil(), fil_bytes(ten_records(), 0));
}

TEST_F(ChainTest, UndeleteDeclinedChangesNothing) {
  for (const char* answer : {"N", "<Esc>"}) {
    SCOPED_TRACE(answer);
    const auto records = ten_records({{3, link_to(0)}, {7, link_to(3)}});
    ASSERT_TRUE(load(records, 7));
    keys(std::string("N") + answer);
    EXPECT_EQ(undelete_all(), 0);
    EXPECT_EQ(fil(), fil_bytes(records, 7));
    close_record_file();
  }
}

TEST_F(ChainTest, UndeleteWithAnEmptyHeadOffersACheck) {
  // Marked records that no chain holds: the check finds and chains them.
  const auto records = ten_records({{4, UNCHAINED}, {8, link_to(0)}});
  ASSERT_TRUE(load(records, 0));
  keys("<snap>Y<snap> ");
  EXPECT_EQ(undelete_all(), 0);
  EXPECT_EQ(prompt_in(0), "No deleted records. Check (Y/N)? <N>");
  EXPECT_EQ(prompt_in(1), "Deleted record count: 2:");
  EXPECT_EQ(fil(), fil_bytes(ten_records({{4, link_to(0)}, {8, link_to(4)}}), 8));
  close_record_file();

  for (const char* answer : {"N", "<Enter>", "<Esc>"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(load(records, 0));
    keys(answer);
    EXPECT_EQ(undelete_all(), 0);
    EXPECT_EQ(fil(), fil_bytes(records, 0));
    close_record_file();
  }
}

TEST_F(ChainTest, UndeleteKeepsTheChoiceNotToReuse) {
  ASSERT_TRUE(load(ten_records({{3, UNCHAINED}, {7, UNCHAINED}}), -1));
  keys("N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 2);
  EXPECT_EQ(prompt_in(0), "Records recovered = 2:");
  EXPECT_TRUE(active_file().deleted_not_filled);
  EXPECT_EQ(fil(), fil_bytes(ten_records(), -1));
  EXPECT_EQ(active_file().undelete_count, 0);
}

TEST_F(ChainTest, UndeletePutsTheKeysBackIntoACurrentIndex) {
  write_index({{"ADAM", 2}, {"BAKE", 1}});
  ASSERT_TRUE(load({{"BAKER"}, {"ADAMS"}, {"CLARK", link_to(0)}, {"ABEL", link_to(3)}}, 4));
  ASSERT_TRUE(index_active());
  keys("N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 2);

  EXPECT_EQ(prompt_in(0), "Records recovered = 2:");
  EXPECT_EQ(index_header().key_count, 4);
  EXPECT_FALSE(index_not_current());
  EXPECT_EQ(disk_block1(), "ABEL/4 ADAM/2 BAKE/1 CLAR/3");
}

TEST_F(ChainTest, UndeleteLeavesANotCurrentIndexAlone) {
  write_index({{"ADAM", 2}, {"BAKE", 1}}, false);
  ASSERT_TRUE(load({{"BAKER"}, {"ADAMS"}, {"CLARK", link_to(0)}}, 3));
  const std::string index_before = ndx();
  keys("N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 1);

  EXPECT_EQ(prompt_in(0), "Records recovered = 1:");
  EXPECT_EQ(index_header().key_count, 2);
  EXPECT_EQ(ndx(), index_before);
  EXPECT_EQ(disk_status(3), LIVE);
}

TEST_F(ChainTest, UndeleteMarksTheIndexWhenAKeyCannotBePutBack) {
  write_index({{"ADAM", 2}, {"BAKE", 1}});
  ASSERT_TRUE(load({{"BAKER"}, {"ADAMS"}, {"CLARK", link_to(0)}}, 3));
  FaultPlan plan;
  plan.write = 5;  // the index's mark, the set-aside head and record 3 (body, word), then the index block fails
  faults->set_plan(plan);
  keys("N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 1);

  EXPECT_EQ(prompt_in(0), "Records recovered = 1 (Bad Index):");
  EXPECT_TRUE(index_not_current());
  EXPECT_TRUE(index_state().not_current);
  EXPECT_EQ(ndx().substr(7, 1), "*");
  EXPECT_EQ(disk_status(3), LIVE);
  EXPECT_EQ(disk_head(), 0);
}

// The index cannot be marked not current before the first record is made
// live: nothing is recovered, and the index counts as not current.
TEST_F(ChainTest, UndeleteWhoseIndexCannotBeMarkedChangesNothing) {
  write_index({{"ADAM", 2}, {"BAKE", 1}});
  ASSERT_TRUE(load({{"BAKER"}, {"ADAMS"}, {"CLARK", link_to(0)}}, 3));
  const std::string fil_before = fil();
  FaultPlan plan;
  plan.write = 1;
  faults->set_plan(plan);
  keys("N<Enter><snap> ");
  EXPECT_EQ(undelete_all(), 0);
  EXPECT_EQ(message_in(0), "ERROR [Index not marked. :0-16]:");
  EXPECT_EQ(fil(), fil_before);
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(active_file().undelete_count, 0);
}

TEST_F(ChainTest, FailedUndeleteLeavesNoLiveRecordInTheChain) {
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}, {7, link_to(3)}, {9, link_to(7)}}), 9));
  FaultPlan plan;
  plan.write = 4;  // the chain set aside, record 3 recovered (body, word), then record 7's body fails
  faults->set_plan(plan);
  keys("N<Enter><snap> <snap> ");
  EXPECT_EQ(undelete_all(), 1);

  EXPECT_EQ(message_in(0), "Problem loading or saving records:");
  EXPECT_EQ(prompt_in(1), "Records recovered = 1:");
  EXPECT_EQ(disk_status(3), LIVE);
  EXPECT_EQ(disk_status(7), link_to(3));
  EXPECT_EQ(disk_head(), -1);  // the chain is set aside, so it names no live record
  EXPECT_EQ(active_file().undelete_count, 1);

  // The main loop's bookkeeping after the command rebuilds the chain.
  faults->set_plan({});
  keys("<snap> ");
  run_bookkeeping();
  EXPECT_EQ(prompt_in(0), "Deleted record count: 2:");
  EXPECT_EQ(active_file().undelete_count, 0);
  EXPECT_EQ(fil(), fil_bytes(ten_records({{7, link_to(0)}, {9, link_to(7)}}), 9));
}

TEST_F(ChainTest, UndeleteWhoseHeaderCannotBeWrittenHasTheChainRebuilt) {
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}, {7, link_to(3)}}), 7));
  FaultPlan plan;
  plan.write = 6;  // the chain set aside, both records recovered (two writes each), the empty head fails
  faults->set_plan(plan);
  keys("N<Enter><snap> <snap> ");
  EXPECT_EQ(undelete_all(), 2);
  EXPECT_EQ(message_in(0), "Problem loading or saving records:");
  EXPECT_EQ(prompt_in(1), "Records recovered = 2:");
  EXPECT_EQ(disk_head(), -1);
  EXPECT_EQ(active_file().undelete_count, 2);

  faults->set_plan({});
  keys(" ");
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes(ten_records(), 0));
}

// ---------------------------------------------------------------------------
// The View/Edit command.

TEST_F(ChainTest, ViewEditUndeleteItemRunsTheRecovery) {
  ASSERT_TRUE(load(ten_records({{3, link_to(0)}}), 3));
  screen_marks().menu_drawn = true;
  keys("N<Enter> ");
  run_view_edit_menu('3');
  EXPECT_EQ(disk_status(3), LIVE);
  EXPECT_FALSE(screen_marks().menu_drawn);  // the status line must come back

  // Resetting the table form and going back read no key and change no record.
  const std::string before = fil();
  keys("");
  for (int key : {'5', '0'}) run_view_edit_menu(key);
  EXPECT_EQ(fil(), before);
}

}  // namespace
}  // namespace ldg

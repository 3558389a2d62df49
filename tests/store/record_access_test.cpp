#include "store/record_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/screen_marks.h"
#include "fileset/load_file_set.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "store/file_set.h"
#include "fileset/check_file_set.h"
#include "store_fixture.h"
#include "support/fault_sweep.h"
#include "support/param_names.h"

namespace ldg {
namespace {

using test::fault_plan;
using test::message_line;
using test::snapshot_message;

// A loaded CUST set whose records each hold their own number.
class RecordAccess : public test::StoreTest {
 protected:
  // W = (file RAM - 6) / 20 - 3.
  void load(int records, int window = 100, test::FixtureRecordFile fil = {}) {
    size_buffers(static_cast<size_t>(window + 3) * 20 + 6, 8000);
    write_set(records, fil);
    select_set();
    ASSERT_TRUE(load_file_set());
    ASSERT_EQ(active_file().window_capacity, window);
  }

  // Messages shown while `action` runs (debug mode shows the blank-prefixed
  // ones); `keys` must hold one key per message.
  template <typename Action>
  std::vector<std::string> messages_of(int keys, Action action) {
    std::string script;
    for (int i = 0; i < keys; ++i) script += "<snap><Enter>";
    HeadlessBackend& backend = use_script(script);
    action();
    std::vector<std::string> out;
    for (const std::string& s : backend.snapshots()) out.push_back(snapshot_message(s));
    return out;
  }

  std::string record_on_disk(int n) const { return record_file().substr(static_cast<size_t>(n) * 20, 20); }
};

// ---------------------------------------------------------------------------
// The window.

struct WindowCase {
  const char* name;
  int records, window;
  std::vector<int> forward_reads;  // read first, forwards
  int read;                        // then this one
  bool backwards;
  int first, last;                 // the window afterwards
  int direction;                   // of the last refill: 1, -1, or 0 when none was needed
};

class WindowRefill : public RecordAccess, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowRefill, HoldsTheRecordsTheRulesGive) {
  const WindowCase& c = GetParam();
  load(c.records, c.window);
  for (int n : c.forward_reads) ASSERT_EQ(number_in(read_record(static_cast<unsigned>(n))), n);
  active_file().window_backwards = c.backwards;
  const uint8_t* record = read_record(static_cast<unsigned>(c.read));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(number_in(record), c.read);
  EXPECT_EQ(active_file().window_first, c.first);
  EXPECT_EQ(active_file().window_last, c.last);
  EXPECT_EQ(active_file().window_direction, c.direction);
  // Every record of the window is in its place.
  for (int n = c.first; n <= c.last; ++n) {
    const uint8_t* at = work_buffers().file_ram.data() + static_cast<size_t>(n - c.first + 1) * 20;
    ASSERT_EQ(number_in(at), n);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRefill,
    ::testing::Values(WindowCase{"clipped_at_the_end", 250, 100, {}, 240, false, 151, 250, 1},
                      WindowCase{"forward_from_the_record", 250, 100, {}, 120, false, 120, 219, 1},
                      WindowCase{"backward_clipped_at_one", 250, 100, {240}, 50, true, 1, 100, -1},
                      WindowCase{"backward_ends_at_the_record", 250, 100, {}, 200, true, 101, 200, -1},
                      WindowCase{"backward_near_the_end", 250, 100, {}, 249, true, 150, 249, -1},
                      WindowCase{"inside_the_window_backwards", 250, 100, {}, 60, true, 1, 100, 0},
                      WindowCase{"window_larger_than_file", 30, 100, {}, 17, false, 1, 30, 0},
                      WindowCase{"window_of_one", 5, 1, {2}, 4, false, 4, 4, 1}),
    test::named_by<&WindowCase::name>);

// Records read in key order jump about the file: after a few refills of
// which only the requested record was used, a jump reads that record alone;
// the next record past the window (a run) brings whole refills back.
TEST_F(RecordAccess, ScatteredReadsReadOneRecordUntilARunStarts) {
  load(250, 100);
  struct Step {
    int read, first, last;
  };
  const Step steps[] = {
      {200, 151, 250},  // jumps refill the whole window at first
      {120, 120, 219},
      {30, 30, 30},     // the third jump in a row reads the record alone
      {240, 240, 240},
      {241, 151, 250},  // the next record: a forward run, the whole window again
      {160, 151, 250},  // inside the window
      {20, 20, 119},    // the window was used: a jump refills it whole
  };
  for (const Step& s : steps) {
    ASSERT_EQ(number_in(read_record(static_cast<unsigned>(s.read))), s.read) << s.read;
    EXPECT_EQ(active_file().window_first, s.first) << s.read;
    EXPECT_EQ(active_file().window_last, s.last) << s.read;
    for (int n = s.first; n <= s.last; ++n)
      ASSERT_EQ(number_in(work_buffers().file_ram.data() + static_cast<size_t>(n - s.first + 1) * 20), n);
  }
  // Backwards, the record before the window is the run.
  for (int n : {90, 10, 200, 30, 180}) ASSERT_EQ(number_in(read_record(static_cast<unsigned>(n))), n);
  EXPECT_EQ(active_file().window_first, 180);
  EXPECT_EQ(active_file().window_last, 180);
  active_file().window_backwards = true;
  ASSERT_EQ(number_in(read_record(179)), 179);
  EXPECT_EQ(active_file().window_first, 80);
  EXPECT_EQ(active_file().window_last, 179);
}

// Once reads jump about a held record file, the host answers them from a
// copy; a record written in between is read back as written, and the copy
// goes with the handle.
TEST_F(RecordAccess, ScatteredReadsOfAHeldFileSeeEveryWrite) {
  load(250, 100);
  ASSERT_TRUE(open_record_file());
  for (int n : {200, 120, 30, 77, 240}) ASSERT_EQ(number_in(read_record(static_cast<unsigned>(n))), n);
  EXPECT_TRUE(active_file().record_copy_asked);
  std::vector<uint8_t> changed(read_record(77), read_record(77) + 20);
  std::memcpy(changed.data() + 2, "99", 2);
  ASSERT_EQ(number_in(read_record(10)), 10);  // the window no longer holds 77
  ASSERT_TRUE(write_record(77, changed.data()));
  EXPECT_EQ(record_on_disk(77).substr(2, 2), "99");
  EXPECT_EQ(number_in(read_record(77)), 99) << "read back as written";
  EXPECT_EQ(active_file().window_first, 77);
  EXPECT_EQ(active_file().window_last, 77);
  close_record_file();
  EXPECT_FALSE(active_file().record_copy_asked);

  // Not held, every read opens the file: a change made outside shows.
  std::string bytes = record_file();
  bytes.replace(30 * 20 + 2, 2, "55");
  tmp.write_file("c/CUST.fil", bytes);
  for (int n : {200, 120, 40}) ASSERT_EQ(number_in(read_record(static_cast<unsigned>(n))), n);
  EXPECT_EQ(number_in(read_record(30)), 55);
  EXPECT_FALSE(active_file().record_copy_asked);
}

TEST_F(RecordAccess, ReadsInsideTheWindowNeedNoDisk) {
  load(250);
  faults->set_plan(fault_plan("open=1,seek=1,read=1"));
  for (unsigned n : {1u, 50u, 100u}) EXPECT_EQ(number_in(read_record(n)), static_cast<int>(n));
  EXPECT_EQ(read_record(0), work_buffers().file_ram.data());  // the header
  EXPECT_FALSE(active_file().damaged);
}

TEST_F(RecordAccess, ReloadReadsTheFileEvenInsideTheWindow) {
  load(10);
  std::string bytes = record_file();
  bytes.replace(3 * 20 + 2, 2, "77");
  tmp.write_file("c/CUST.fil", bytes);
  EXPECT_EQ(number_in(read_record(3)), 3);
  EXPECT_EQ(number_in(read_record(3, true)), 77);
}

TEST_F(RecordAccess, SingleRecordModeLeavesTheWindowAlone) {
  load(250);
  active_file().single_record_mode = true;
  const uint8_t* record = read_record(200);
  EXPECT_EQ(record, work_buffers().record_buffer.data());
  EXPECT_EQ(number_in(record), 200);
  EXPECT_EQ(active_file().window_first, 1);
  EXPECT_EQ(active_file().window_last, 100);
  EXPECT_EQ(number_in(read_record(20)), 20);  // still served from the window
  EXPECT_NE(read_record(20), work_buffers().record_buffer.data());
}

// held_record hands out the window's copy without ever reading: records
// outside the window, the header slot and a number past the count give none.
TEST_F(RecordAccess, HeldRecordIsTheWindowsCopyOrNone) {
  load(250);
  ASSERT_NE(read_record(120), nullptr);  // window 120 .. 219
  faults->set_plan(fault_plan("open=1,seek=1,read=1"));
  EXPECT_EQ(held_record(120), read_record(120));
  EXPECT_EQ(held_record(219), read_record(219));
  for (unsigned n : {0u, 1u, 119u, 220u, 251u}) EXPECT_EQ(held_record(n), nullptr) << n;
  EXPECT_EQ(active_file().window_first, 120);
  EXPECT_FALSE(active_file().damaged);
}

TEST_F(RecordAccess, NumbersPastTheCountAreRefused) {
  load(5);
  program().debug_mode = true;
  const auto messages = messages_of(1, [] { EXPECT_EQ(read_record(6), nullptr); });
  EXPECT_EQ(messages, std::vector<std::string>{"ERROR [ record # too big. :0-18]:"});
  EXPECT_FALSE(active_file().damaged);
}

TEST_F(RecordAccess, NothingIsReadWithoutALoadedSet) {
  select_set();
  active_file().record_count = 5;  // a count without a window
  active_file().record_size = 20;
  EXPECT_EQ(read_record(1), nullptr);
  EXPECT_EQ(spare_record_area(), nullptr);
}

TEST_F(RecordAccess, UsesTheHeldHandleWhenTheFileIsOpen) {
  load(250);
  ASSERT_TRUE(open_record_file());
  faults->set_plan(fault_plan("open=1"));  // a new open would fail
  EXPECT_EQ(number_in(read_record(180)), 180);
  close_record_file();
}

// ---------------------------------------------------------------------------
// Failed reads and the damaged file.

struct ReadFault {
  const char* name;
  const char* plan;
  std::vector<std::string> messages;  // debug mode
  bool damages;
};

class ReadFaults : public RecordAccess, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaults, AreReportedWithTheirPlaceCodes) {
  const ReadFault& c = GetParam();
  load(250);
  program().debug_mode = true;
  faults->set_plan(fault_plan(c.plan));
  const auto messages =
      messages_of(static_cast<int>(c.messages.size()), [] { EXPECT_EQ(read_record(200), nullptr); });
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(active_file().damaged, c.damages);
  // Outside debug mode the same failure shows nothing at all.
  fresh_console();
  faults->reset();
  program().debug_mode = false;
  active_file().damaged = false;
  EXPECT_EQ(read_record(201), nullptr);
  EXPECT_EQ(message_line(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFaults,
    ::testing::Values(ReadFault{"open", "open=1", {"ERROR [ Can't open file. :0-19]:"}, false},
                      ReadFault{"seek",
                                "seek=1",
                                {"ERROR [ Seek error in read.:0-21]:", "ERROR [ Possible damaged file. :0-20]:"},
                                true},
                      ReadFault{"read",
                                "read=1",
                                {"ERROR [ Read error.:0-21]:", "ERROR [ Possible damaged file. :0-20]:"},
                                true}),
    test::named_by<&ReadFault::name>);

TEST_F(RecordAccess, ADamagedFileFailsEveryReadOutsideTheWindowUntilChecked) {
  load(250);
  faults->set_plan(fault_plan("read=1"));
  EXPECT_EQ(read_record(200), nullptr);
  ASSERT_TRUE(active_file().damaged);
  faults->set_plan({});
  // The fault is gone, but the file stays suspect.
  EXPECT_EQ(read_record(150), nullptr);
  EXPECT_EQ(read_record(250), nullptr);
  // The failed refill left nothing in the window that could be trusted.
  EXPECT_EQ(active_file().window_last, 0);
  EXPECT_EQ(read_record(50), nullptr);
  // The header check of the next main-loop pass finds all records, asks
  // nothing and clears the mark.
  screen_marks().menu_drawn = true;
  check_file_header();
  EXPECT_FALSE(active_file().damaged);
  EXPECT_FALSE(screen_marks().menu_drawn);
  EXPECT_FALSE(active_file().record_file_open);
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(number_in(read_record(250)), 250);
}

TEST_F(RecordAccess, AFileShorterThanItsCountNeverServesStaleBytes) {
  test::FixtureRecordFile fil;
  fil.record_count = 250;
  load(180, 100, fil);  // the header counts 250, the file holds 180
  program().debug_mode = true;
  // The refill brings 151..180; the rest of the window is empty, and 240
  // is not there.
  const auto messages = messages_of(2, [] { EXPECT_EQ(read_record(240), nullptr); });
  EXPECT_EQ(messages, (std::vector<std::string>{"ERROR [ Read error.:0-21]:", "ERROR [ Possible damaged file. :0-20]:"}));
  EXPECT_TRUE(active_file().damaged);
  EXPECT_EQ(active_file().window_first, 151);
  EXPECT_EQ(active_file().window_last, 180);
  const WorkBuffer& ram = work_buffers().file_ram;
  for (size_t at = 31 * 20; at < 101 * 20; ++at) ASSERT_EQ(ram.get(at), 0) << at;
  EXPECT_EQ(number_in(read_record(175)), 175);
}

// ---------------------------------------------------------------------------
// check_file_header.

class FileHeaderCheck : public RecordAccess {
 protected:
  void SetUp() override {
    RecordAccess::SetUp();
    test::FixtureRecordFile fil;
    fil.record_count = 10;
    load(6, 4, fil);
    active_file().damaged = true;
  }
};

TEST_F(FileHeaderCheck, ReportsTheRecordsFoundAndKeepsTheHeaderOnNo) {
  const std::string before = record_file();
  HeadlessBackend& backend = use_script("<snap><Enter><snap>n");
  check_file_header();
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR: Only 6 records found:");
  EXPECT_EQ(snapshot_message(backend.snapshots()[1]), "Modify file header (Y/N) <N>");
  EXPECT_GE(backend.beeps(), 1);
  EXPECT_EQ(record_file(), before);
  EXPECT_EQ(active_file().record_count, 10);
  EXPECT_FALSE(active_file().damaged);
}

TEST_F(FileHeaderCheck, EnterTakesTheDefaultNo) {
  const std::string before = record_file();
  use_script("<Enter><Enter>");
  check_file_header();
  EXPECT_EQ(record_file(), before);
}

TEST_F(FileHeaderCheck, YesLowersTheCountInTheHeaderAndOnDisk) {
  use_script("<Enter>y");
  check_file_header();
  EXPECT_EQ(active_file().record_count, 6);
  EXPECT_EQ(window_header().record_count, 6);
  const std::string on_disk = record_file();
  EXPECT_EQ(static_cast<uint8_t>(on_disk[2]), 6);
  EXPECT_EQ(static_cast<uint8_t>(on_disk[3]), 0);
  EXPECT_EQ(on_disk.size(), 7u * 20u);  // records untouched
  EXPECT_FALSE(active_file().damaged);
  EXPECT_EQ(number_in(read_record(6)), 6);
}

TEST_F(FileHeaderCheck, AFileThatCannotBeOpenedIsNotEmptied) {
  faults->set_plan(fault_plan("open=1"));
  const std::string before = record_file();
  use_script("<Enter>");  // "Can't open record file. " only
  check_file_header();
  EXPECT_EQ(record_file(), before);
  EXPECT_EQ(active_file().record_count, 10);
  EXPECT_FALSE(active_file().damaged);
}

// A read that fails once is no evidence that records are missing: with the
// whole file there, nothing is offered and the count stays.
TEST_F(RecordAccess, AFailedReadNeverLowersTheCountOfAWholeFile) {
  load(10, 4);
  active_file().damaged = true;
  const std::string before = record_file();
  faults->set_plan(fault_plan("read=1"));
  HeadlessBackend& backend = use_script("<snap><Enter><snap>y");
  check_file_header();
  ASSERT_GE(backend.snapshots().size(), 1u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR: Can't read record 1:");
  for (const std::string& snap : backend.snapshots())
    EXPECT_EQ(snapshot_message(snap).find("Modify file header"), std::string::npos);
  EXPECT_EQ(active_file().record_count, 10);
  EXPECT_EQ(record_file(), before);
  EXPECT_FALSE(active_file().damaged);
}

// When records are really missing and a read also fails early, the count
// offered is what the file's size holds, not the records read before the
// failure.
TEST_F(FileHeaderCheck, TheCountOfferedIsWhatTheFileHolds) {
  faults->set_plan(fault_plan("read=2"));
  HeadlessBackend& backend = use_script("<snap><Enter>y");
  check_file_header();
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR: Only 6 records found:");
  EXPECT_EQ(active_file().record_count, 6);
  EXPECT_EQ(static_cast<uint8_t>(record_file()[2]), 6);
}

// A short file (the header counts 10, the file holds 6 whole records) whose
// load and header check meet one failing read or seek, wherever it falls:
// whatever is offered and answered, the count on disk is never lowered
// below the 6 records the file really holds, and their bytes stay.
TEST_F(RecordAccess, NoFailedReadOrSeekLowersTheCountBelowWhatTheFileHolds) {
  int lowered = 0;
  for (const char* op : {"read", "seek", "open"}) {
    for (int n = 1; n <= 24; ++n) {
      const std::string plan = std::string(op) + "=" + std::to_string(n);
      SCOPED_TRACE(plan);
      if (active_file().record_file_open) close_record_file();
      active_file() = ActiveFile{};
      test::FixtureRecordFile fil;
      fil.record_count = 10;
      size_buffers(7 * 20 + 6, 8000);
      write_set(6, fil);
      const std::string records_before = record_file().substr(20);
      select_set();
      faults->set_plan(fault_plan(plan.c_str()));
      // A blank acknowledges each message (a letter does not); the question
      // beeps at the blank and takes the Y.
      std::string keys;
      for (int k = 0; k < 40; ++k) keys += "<snap> y";
      use_script(keys);
      if (load_file_set() && (active_file().short_file || active_file().damaged)) check_file_header();
      faults->set_plan({});
      close_record_file();
      const std::string now = record_file();
      ASSERT_GE(now.size(), 20u);
      const int count = static_cast<uint8_t>(now[2]) | (static_cast<uint8_t>(now[3]) << 8);
      EXPECT_TRUE(count == 10 || count == 6) << "count " << count;
      if (count == 6) ++lowered;
      EXPECT_EQ(now.substr(20), records_before);
    }
  }
  EXPECT_GT(lowered, 0);  // the sweep did reach the question
}

// After the count is lowered the index may hold keys of records given up:
// the check says so, for its caller to mark the index not current (the
// main loop's marking is followed through in tests/e2e/store_short_file_count_failed,
// where the load cannot mark the index itself).
// Declining changes nothing.
TEST_F(RecordAccess, CorrectingTheCountIsReportedForTheIndex) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Y" : "N");
    test::FixtureRecordFile fil;
    fil.record_count = 5;
    size_buffers(20 * 20, 8000);
    write_set(3, fil);
    // A current index holding the keys of the three records there.
    const std::string ndx = test::ndx_bytes("CUST", 1, 4, 256, {{{"1", 1}, {"2", 2}, {"3", 3}}});
    test::write_fixture_ndx(dir(), "CUST", ndx);
    select_set();
    ASSERT_TRUE(load_file_set());
    ASSERT_FALSE(index_not_current());
    EXPECT_TRUE(active_file().short_file);  // found at load
    use_script(yes ? "<Enter>y" : "<Enter>n");
    // The main loop marks the index when the check reports a lowered count.
    EXPECT_EQ(check_file_header(), yes);
    EXPECT_FALSE(active_file().short_file);
    EXPECT_EQ(active_file().record_count, yes ? 3 : 5);
  }
}

// Bytes past the last counted record are what an append leaves when the
// program is killed before its header: loading cuts them off (they were
// never counted), and the records the header counts stay as they were.
TEST_F(RecordAccess, BytesPastTheCountAreCutOffAtLoad) {
  for (const size_t extra : {size_t{7}, size_t{20}, size_t{47}}) {
    SCOPED_TRACE(extra);
    test::FixtureRecordFile fil;
    fil.record_count = 4;
    size_buffers(103 * 20 + 6, 8000);
    write_set(6, fil);  // records 5 and 6 lie past the count
    const std::string whole = record_file();
    tmp.write_file("c/CUST.fil", whole.substr(0, 5 * 20 + extra));
    select_set();
    ASSERT_TRUE(load_file_set());
    EXPECT_FALSE(active_file().short_file);
    EXPECT_EQ(record_file(), whole.substr(0, 5 * 20));
  }
}

TEST_F(RecordAccess, AWholeFileIsNotTakenForAShortOne) {
  load(5);
  EXPECT_FALSE(active_file().short_file);
}

// ---------------------------------------------------------------------------
// write_record.

// A file shorter than its header's count: a write past its end would leave
// a hole of records never written (and read back as blank live records).
TEST_F(RecordAccess, NoRecordIsWrittenPastTheEndOfAShortFile) {
  test::FixtureRecordFile fil;
  fil.record_count = 10;
  load(6, 100, fil);  // records 1..6 on disk
  active_file().short_file = false;
  const std::string before = record_file();
  const std::string record = numbered_record(11);
  HeadlessBackend& backend = use_script("<snap><Enter><Enter>");
  for (const unsigned n : {11u, 8u}) {
    EXPECT_FALSE(write_record(n, reinterpret_cast<const uint8_t*>(record.data()))) << n;
  }
  EXPECT_EQ(record_file(), before);
  ASSERT_GE(backend.snapshots().size(), 1u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR [Record file too short. :0-25]:");
  EXPECT_TRUE(active_file().short_file);  // the next pass offers the correction
  // Right at the end nothing is skipped: record 7 follows record 6.
  ASSERT_TRUE(write_record(7, reinterpret_cast<const uint8_t*>(record.data())));
  EXPECT_EQ(record_file().size(), 8u * 20u);
}


TEST_F(RecordAccess, WritesOneRecordInPlace) {
  load(5);
  std::string before = record_file();
  uint8_t* record = read_record(3);
  ASSERT_NE(record, nullptr);
  std::memcpy(record + 2, "333", 3);
  ASSERT_TRUE(write_record(3, record));
  const std::string after = record_file();
  EXPECT_EQ(after.substr(60, 20), std::string(reinterpret_cast<char*>(record), 20));
  before.replace(60, 20, after.substr(60, 20));
  EXPECT_EQ(after, before);  // nothing else changed
}

TEST_F(RecordAccess, AppendsOneRecordAndLeavesTheCountToTheCaller) {
  load(5);
  const std::string record = numbered_record(6);
  ASSERT_TRUE(write_record(6, reinterpret_cast<const uint8_t*>(record.data())));
  EXPECT_EQ(active_file().record_count, 5);
  EXPECT_EQ(record_on_disk(6), record);

  const std::string before = record_file();
  use_script("<Enter>");
  program().debug_mode = true;
  EXPECT_FALSE(write_record(7, reinterpret_cast<const uint8_t*>(record.data())));
  EXPECT_EQ(message_line(), "ERROR [ Record # too big. :0-25]:");
  EXPECT_EQ(record_file(), before);
}

TEST_F(RecordAccess, RecordZeroWritesTheHeaderSlot) {
  load(5);
  active_file().record_count = 6;
  ASSERT_TRUE(write_file_header());
  const std::string on_disk = record_file();
  EXPECT_EQ(static_cast<uint8_t>(on_disk[2]), 6);
  EXPECT_EQ(on_disk.substr(0, 20),
            std::string(reinterpret_cast<const char*>(work_buffers().file_ram.data()), 20));
}

struct WriteFault {
  const char* name;
  const char* plan;
  bool debug;
  const char* message;  // "" when nothing is shown
};

class WriteFaults : public RecordAccess, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaults, FailWithTheirPlaceCodesAndLeaveTheFile) {
  const WriteFault& c = GetParam();
  load(5);
  program().debug_mode = c.debug;
  const std::string before = record_file();
  const std::string record = numbered_record(9);
  faults->set_plan(fault_plan(c.plan));
  if (*c.message != 0) use_script("<Enter>");
  EXPECT_FALSE(write_record(2, reinterpret_cast<const uint8_t*>(record.data())));
  EXPECT_EQ(message_line(), c.message);
  // A write that came out short is taken back.
  EXPECT_EQ(record_file(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFaults,
    ::testing::Values(WriteFault{"open", "open=1", true, "ERROR [ Open file. :0-26]:"},
                      WriteFault{"open_quiet", "open=1", false, ""},
                      WriteFault{"seek", "seek=1", false, "ERROR [Bad lseek. :0-28]:"},
                      WriteFault{"disk_full", "short=1", false, "ERROR [No space on disk. :0-27]:"},
                      WriteFault{"disk_full_at_the_status_word", "short=2", false,
                                 "ERROR [No space on disk. :0-27]:"},
                      WriteFault{"write_error", "write=1", true, ""}),
    test::named_by<&WriteFault::name>);

// ---------------------------------------------------------------------------
// write_file_block and write_new_record_file.

class BlockWriter : public test::StoreTest {};

TEST_F(BlockWriter, CreatesOrWritesAtAnOffset) {
  ASSERT_TRUE(write_file_block(true, "C:NEW.bin", "abcdef", 6, 0));
  EXPECT_EQ(tmp.read_file("c/NEW.bin"), "abcdef");
  ASSERT_TRUE(write_file_block(false, "C:NEW.bin", "XY", 2, 2));
  EXPECT_EQ(tmp.read_file("c/NEW.bin"), "abXYef");
  ASSERT_TRUE(write_file_block(true, "C:NEW.bin", "z", 1, 0));  // truncated first
  EXPECT_EQ(tmp.read_file("c/NEW.bin"), "z");
}

struct BlockWriteFault {
  const char* name;
  bool create;
  const char* plan;
  const char* message;  // debug mode
  const char* quiet;    // without debug mode
};

class BlockWriteFaults : public test::StoreTest, public ::testing::WithParamInterface<BlockWriteFault> {};

TEST_P(BlockWriteFaults, FailWithTheirPlaceCodes) {
  const BlockWriteFault& c = GetParam();
  tmp.write_file("c/OLD.bin", "0123456789");
  for (bool debug : {true, false}) {
    program().debug_mode = debug;
    faults->set_plan(fault_plan(c.plan));
    const char* expected = debug ? c.message : c.quiet;
    if (*expected != 0) use_script("<Enter>");
    EXPECT_FALSE(write_file_block(c.create, "C:OLD.bin", "abcdef", 6, 4));
    EXPECT_EQ(message_line(), expected);
    fresh_console();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockWriteFaults,
    ::testing::Values(BlockWriteFault{"create", true, "create=1", "ERROR [ :0-1]:", ""},
                      BlockWriteFault{"open", false, "open=1", "ERROR [ :0-1]:", ""},
                      BlockWriteFault{"seek", false, "seek=1", "ERROR [ Seek error. :0-2]:", ""},
                      BlockWriteFault{"disk_full", false, "short=1", "ERROR [Disk space error.:0-2]:",
                                      "ERROR [Disk space error.:0-2]:"},
                      BlockWriteFault{"write", false, "write=1", "ERROR [ File write error.:0-31]:", ""},
                      BlockWriteFault{"close", false, "close=1", "ERROR [ File write error.:0-31]:", ""}),
    test::named_by<&BlockWriteFault::name>);

TEST_F(BlockWriter, ANewRecordFileHoldsOnlyItsHeaderSlot) {
  select_set();
  ActiveFile& f = active_file();
  f.record_size = 20;
  f.record_count = 7;
  f.first_deleted = -1;
  f.deleted_not_filled = true;
  f.password = "KEY";
  work_buffers().file_ram.bytes.assign(200, 0xEE);  // left over from another set
  ASSERT_TRUE(write_new_record_file());
  const std::string on_disk = record_file();
  ASSERT_EQ(on_disk.size(), 20u);
  const auto stored = encode_password("KEY");
  std::string expected = std::string("\x14\x00\x00\x00\x00\x00", 6);
  expected.append(reinterpret_cast<const char*>(stored.data()), 8);
  expected.append(6, '\0');
  EXPECT_EQ(on_disk, expected);
  EXPECT_EQ(f.record_count, 0);
  EXPECT_EQ(f.first_deleted, 0);
  EXPECT_FALSE(f.deleted_not_filled);
}

// A new file set as Create builds it in memory: one field of 18 characters,
// S = 20, and an index over it with one empty data block.
class NewFileSet : public test::StoreTest {
 protected:
  void SetUp() override {
    test::StoreTest::SetUp();
    select_set();
    reset_field_table();
    FieldDef def = field_def(0);
    def.page = 1;
    def.set_name("NUMBER");
    def.type = 'A';
    def.name_row = def.data_row = 3;
    def.data_col = 8;
    def.length = NUMBER_LENGTH;
    ASSERT_TRUE(set_field_def(1, def));
    ASSERT_EQ(compute_record_layout(2, 1), 20);
    active_file().record_size = 20;
    active_file().password = "PW";
    IndexHeader header;
    std::memcpy(header.owner, "CUST", 4);
    header.index_field = 1;
    header.key_length = 4;
    header.entries_per_block = 10;
    header.block_count = 1;
    set_index_header(header);
  }
};

TEST_F(NewFileSet, WritesAllThreeFilesAndLoadsBack) {
  ASSERT_TRUE(write_new_file_set(2));
  EXPECT_TRUE(tmp.exists("c/CUST.scn"));
  EXPECT_EQ(tmp.read_file("c/CUST.ndx").size(), 18u + 2u * 60u);
  EXPECT_EQ(record_file().size(), 20u);
  active_file().password.clear();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().record_count, 0);
  EXPECT_EQ(active_file().password, "PW");
  EXPECT_EQ(active_file().max_records, 48);
  EXPECT_EQ(active_file().index_name, "CUST");
}

TEST_F(NewFileSet, StopsAtTheFirstFileThatFails) {
  faults->set_plan(fault_plan("create=1"));  // the screen form (shown, always)
  use_script("<Enter>");
  EXPECT_FALSE(write_new_file_set(2));
  EXPECT_FALSE(tmp.exists("c/CUST.scn"));
  EXPECT_FALSE(tmp.exists("c/CUST.ndx"));
  EXPECT_FALSE(tmp.exists("c/CUST.fil"));

  faults->set_plan(fault_plan("create=2"));  // the index
  use_script("<Enter>");
  EXPECT_FALSE(write_new_file_set(2));
  EXPECT_TRUE(tmp.exists("c/CUST.scn"));
  EXPECT_FALSE(tmp.exists("c/CUST.fil"));
}

// Writing a new set with every fault of the sweep: each of its three
// files is either missing or whole, never cut short, and no scratch file
// stays. The record file comes last, so where it exists the set is sound.
TEST_F(NewFileSet, AWriteThatFailsAnywhereLeavesNoFileCutShort) {
  const char* names[] = {"c/CUST.scn", "c/CUST.ndx", "c/CUST.fil"};
  std::vector<std::string> whole;
  // A failed index write empties the counts in RAM: each run starts afresh.
  const IndexHeader defined = index_header();
  test::sweep_faults(
      *faults,
      [&] {
        set_index_header(defined);
        for (const char* name : names) std::remove(tmp.file(name).c_str());
        use_script(std::string(4, ' '));
        write_new_file_set(2);
      },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        for (size_t i = 0; i < 3; ++i) {
          const bool there = tmp.exists(names[i]);
          if (whole.size() < 3) {
            ASSERT_TRUE(there);  // the fault-free run comes first
            whole.push_back(tmp.read_file(names[i]));
          } else if (there) {
            EXPECT_EQ(tmp.read_file(names[i]), whole[i]) << names[i];
          }
        }
        EXPECT_FALSE(tmp.exists("c/CUST.$$$"));
        if (tmp.exists(names[2])) {
          EXPECT_TRUE(tmp.exists(names[0]) && tmp.exists(names[1]));
          const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
          EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
        }
      });
}

TEST_F(BlockWriter, ANewRecordFileNeedsASoundRecordSize) {
  select_set();
  active_file().record_size = 12;
  EXPECT_FALSE(write_new_record_file());
  EXPECT_FALSE(tmp.exists("c/CUST.fil"));
}

}  // namespace
}  // namespace ldg

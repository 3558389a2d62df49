// Deleting all selected records on a real file set: through the index the
// index is left alone (its entries must not vanish under the walk), the
// misses are reported and the index is marked not current before the first
// record changes; a failed write leaves that record as it was and the others
// deleted. A batch change of the index field runs under the same sweep: it
// too leaves keys behind that only the end of the search used to mark.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "entry/record_view.h"
#include "fileset/check_file_set.h"
#include "platform/fault_host.h"
#include "shell/main_loop.h"
#include "index/index_file.h"
#include "core/program.h"
#include "store/active_file.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "view/search.h"

namespace ldg {
namespace {

class MassDeleteTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    test::size_work_buffers(4000, 8000);
    program().menu_state = MENU_VIEW_EDIT;
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    reset_selection_hooks();
    form.fields = {test::text_field("NAME", 8, 4)};
  }
  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    test::clear_work_buffers();
  }

  // Records smith, jones, smith, brown, smith; with an index on NAME.
  void load(bool with_index) { load_into(*faults, with_index); }
  void load_into(FaultHost& host_to_use, bool with_index = true) {
    test::FixtureRecordFile fil;
    for (const char* name : {"smith", "jones", "smith", "brown", "smith"})
      fil.records.push_back(test::fixture_record(form, {name}));
    test::FixtureFileSet set;
    set.form = form;
    set.fil = test::fixture_fil_bytes(form, fil);
    if (with_index)
      set.ndx = test::ndx_bytes("CUST", 1, 8, 10,
                                {{{"brown", 4}, {"jones", 2}}, {{"smith", 1}, {"smith", 3}}, {{"smith", 5}}});
    ASSERT_TRUE(test::load_fixture_set_open(dir(), set, host_to_use));
  }

  // The status words of the five records on disk, 1 for deleted.
  std::string deleted_on_disk() const {
    const std::string fil = tmp.read_file("c/CUST.fil");
    const size_t size = static_cast<size_t>(test::fixture_record_size(form));
    std::string out;
    for (size_t n = 1; n <= 5; ++n) out += (static_cast<uint8_t>(fil[n * size + 1]) & 0x80) != 0 ? '1' : '0';
    return out;
  }

  void search_smith() {
    SearchCriteria& c = search_criteria();
    clear_search_criteria(active_file().record_size, 2);
    std::memcpy(c.image1.data() + 2, "smith", 5);
    record_view_state().delete_all_selected = true;
    use_script("<Space><Space><Space>");
    run_search();
  }

  test::FixtureForm form;
};

TEST_F(MassDeleteTest, ThroughTheIndexTheIndexIsLeftAloneAndMarked) {
  load(true);
  search_smith();
  EXPECT_EQ(deleted_on_disk(), "10101");
  // Every key is still there; the index says it is not current.
  EXPECT_EQ(index_header().key_count, 5);
  EXPECT_EQ(record_view_state().missed_index_count, 3);
  EXPECT_EQ(test::trimmed_row(1), "CAUTION: Index [CUST] not current");
  EXPECT_EQ(test::message_line(), "Records found = 3:");
  EXPECT_EQ(tmp.read_file("c/CUST.ndx")[7], '*');
}

TEST_F(MassDeleteTest, ScanWithIndexUpdatesKeepsTheIndexCurrent) {
  load(true);
  // A criterion the index cannot serve: the scan deletes and updates.
  SearchCriteria& c = search_criteria();
  clear_search_criteria(active_file().record_size, 2);
  std::memcpy(c.image1.data() + 2, "*mit", 4);
  record_view_state().delete_all_selected = true;
  use_script("<Space>");
  run_search();
  EXPECT_EQ(deleted_on_disk(), "10101");
  EXPECT_EQ(index_header().key_count, 2);
  EXPECT_EQ(record_view_state().missed_index_count, 0);
  EXPECT_FALSE(index_not_current());
}

TEST_F(MassDeleteTest, FailedWriteLeavesThatRecordAndTheRestGoOn) {
  load(false);
  // Each deletion sets the chain aside (a header write), writes the record
  // (body, then status word), then the header with the new chain head: the
  // sixth write is record 3's body.
  FaultPlan plan;
  plan.write = 6;
  faults->set_plan(plan);
  search_smith();
  EXPECT_EQ(deleted_on_disk(), "10001");
  EXPECT_GE(record_view_state().missed_index_count, 1);
}

// A batch change of the index field leaves the keys behind: when a failed
// write stops it, the search ends without its summary, and the records
// changed before must still leave the index marked not current, not put
// back to current by the end of the command.
TEST_F(MassDeleteTest, BatchChangeStoppedByAFailedWriteLeavesTheIndexMarked) {
  const struct {
    const char* name;
    const char* pattern;
    unsigned long failing_write;  // the second record's body
  } paths[] = {
      {"scan", "*mit", 4},
      {"through the index", "smith", 4},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    load(true);
    SearchCriteria& c = search_criteria();
    clear_search_criteria(active_file().record_size, 2);
    std::memcpy(c.image1.data() + 2, path.pattern, std::strlen(path.pattern));
    record_view_state().batch_field = 1;
    record_view_state().batch_text.assign({'s', 'm', 'y', 't', 'h'});
    FaultPlan plan;
    plan.write = path.failing_write;
    faults->set_plan(plan);
    use_script(std::string(8, ' '));
    run_search();
    faults->set_plan({});
    run_bookkeeping();
    const std::string fil = tmp.read_file("c/CUST.fil");
    const size_t size = static_cast<size_t>(test::fixture_record_size(form));
    EXPECT_EQ(fil.substr(size + 2, 5), "smyth");
    EXPECT_EQ(fil.substr(3 * size + 2, 5), "smith");
    EXPECT_EQ(tmp.read_file("c/CUST.ndx")[7], '*');
    const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
    EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
  }
}

// Counts the calls the sweep fails in turn, so that every one of them is
// tried, however many a run makes.
class CountingHost : public FaultHost {
 public:
  using FaultHost::FaultHost;
  struct Counts {
    unsigned long open = 0, read = 0, write = 0, seek = 0;
  };
  Counts counts;
  void set_plan(const FaultPlan& plan) {
    FaultHost::set_plan(plan);
    counts = Counts{};
  }
  FileHandle open(const std::string& dos_path, OpenMode mode) override {
    ++counts.open;
    return FaultHost::open(dos_path, mode);
  }
  long read(FileHandle h, void* buffer, size_t count) override {
    ++counts.read;
    return FaultHost::read(h, buffer, count);
  }
  long write(FileHandle h, const void* buffer, size_t count) override {
    ++counts.write;
    return FaultHost::write(h, buffer, count);
  }
  long seek(FileHandle h, long offset, SeekFrom from) override {
    ++counts.seek;
    return FaultHost::seek(h, offset, from);
  }
};

// When the not-current mark cannot be written, no record is deleted: not
// the first, and not the ones after it either, although the index counts as
// not current in RAM from the first failure on. The mass delete ends at the
// first refusal, as Esc ends it: one error to acknowledge, and the records
// found go to the record form (F10 each) instead.
TEST_F(MassDeleteTest, AnIndexThatCannotBeMarkedStopsEveryDeletion) {
  const struct {
    const char* name;
    const char* pattern;
    bool skip_index;
  } paths[] = {
      {"through the index", "smith", false},
      {"scan with index updates", "*mit", false},
      {"scan, index update declined", "*mit", true},
  };
  test::ReadOnlyIndexHost host_with_lock(*posix);
  set_host(&host_with_lock);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    host_with_lock.locked = false;
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    load_into(host_with_lock);
    const std::string fil_before = tmp.read_file("c/CUST.fil");
    const std::string ndx_before = tmp.read_file("c/CUST.ndx");
    host_with_lock.locked = true;
    SearchCriteria& c = search_criteria();
    clear_search_criteria(active_file().record_size, 2);
    std::memcpy(c.image1.data() + 2, path.pattern, std::strlen(path.pattern));
    record_view_state().delete_all_selected = true;
    record_view_state().skip_index_on_delete = path.skip_index;
    HeadlessBackend& keys = use_script("<snap> <snap><F10><F10><F10><snap> ");
    run_search();
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, MESSAGE_ROW), "ERROR [Index not marked. :4-16]:");
    // Record 1, the first found, on the form.
    EXPECT_EQ(test::snapshot_line(&keys, 1, 0).substr(0, 7), "[    1]");
    EXPECT_EQ(test::snapshot_line(&keys, 1, 4), "NAME    [smith   ]");
    EXPECT_EQ(test::snapshot_line(&keys, 2, MESSAGE_ROW), "Records found = 3:");
    run_bookkeeping();
    EXPECT_EQ(deleted_on_disk(), "00000");
    EXPECT_EQ(tmp.read_file("c/CUST.fil"), fil_before);
    EXPECT_EQ(tmp.read_file("c/CUST.ndx"), ndx_before);
    EXPECT_TRUE(index_not_current());
    host_with_lock.locked = false;
    const FileSetCheck check = verify_file_set(host_with_lock, "C:", "CUST");
    EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
  }
  if (active_file().record_file_open) host().close(active_file().record_handle);
  active_file() = ActiveFile{};
  set_host(faults.get());
}

// Every call of each file operation that the command makes (its writes at
// the end of the command included) failing in turn, and a disk that fills
// after every few bytes, on each way a mass delete runs: through the index
// (the keys stay behind), the scan that keeps the index up to date, and the
// scan whose user declined the index update; the first two also with index
// RAM that holds one data block at a time, so that the walk and the key
// removal read blocks while records are being deleted. A batch change of the
// index field, through the index and by the scan, goes the same way. After
// each run the set still checks sound (the index may be marked not current),
// jones and brown are untouched, and each smith is either as it was or
// deleted (its body never changed), or wholly changed.
TEST_F(MassDeleteTest, EveryFaultLeavesASoundSetAndWholeRecords) {
  // 18 header bytes, the directory, the split's scratch block and one
  // window block of 100 bytes each, and the spare bytes.
  constexpr size_t ONE_BLOCK_WINDOW = 18 + 3 * 100 + 4;
  const struct {
    const char* name;
    const char* pattern;
    bool skip_index;
    size_t index_ram;
    bool batch_change = false;  // "smith" becomes "smyth" instead of being deleted
  } paths[] = {
      {"through the index", "smith", false, 8000},
      {"scan with index updates", "*mit", false, 8000},
      {"scan, index update declined", "*mit", true, 8000},
      {"through the index, one-block window", "smith", false, ONE_BLOCK_WINDOW},
      {"scan with index updates, one-block window", "*mit", false, ONE_BLOCK_WINDOW},
      {"batch change of the index field, through the index", "smith", false, 8000, true},
      {"batch change of the index field, scan", "*mit", false, 8000, true},
  };
  CountingHost counting(*posix);
  set_host(&counting);
  const size_t size = static_cast<size_t>(test::fixture_record_size(form));
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    // The first run has no fault and counts the calls; then each call of
    // each operation fails in turn (a write also comes out short), and the
    // disk fills up after every few bytes.
    std::vector<std::pair<std::string, FaultPlan>> plans = {{"no fault", FaultPlan{}}};
    for (size_t i = 0; i < plans.size(); ++i) {
      SCOPED_TRACE(plans[i].first);
      counting.set_plan({});
      if (active_file().record_file_open) host().close(active_file().record_handle);
      active_file() = ActiveFile{};
      selection() = SelectionState{};
      record_view_state() = RecordViewState{};
      test::size_work_buffers(4000, path.index_ram);
      load_into(counting);
      ASSERT_TRUE(index_active());
      ASSERT_FALSE(index_not_current());
      if (i == 0) {
        // The fixture itself must check sound, or every finding below would
        // be its own.
        const FileSetCheck fixture = verify_file_set(counting, "C:", "CUST");
        ASSERT_EQ(fixture.exit_status(), CHECK_STATUS_SOUND) << (fixture.problems.empty() ? "" : fixture.problems[0]);
      }
      const std::string before = tmp.read_file("c/CUST.fil");
      counting.set_plan(plans[i].second);
      SearchCriteria& c = search_criteria();
      clear_search_criteria(active_file().record_size, 2);
      std::memcpy(c.image1.data() + 2, path.pattern, std::strlen(path.pattern));
      if (path.batch_change) {
        record_view_state().batch_field = 1;
        record_view_state().batch_text.assign({'s', 'm', 'y', 't', 'h'});
      } else {
        record_view_state().delete_all_selected = true;
        record_view_state().skip_index_on_delete = path.skip_index;
      }
      // Esc acknowledges a message, and leaves the record form (and then
      // the search) that the found records go to when a refused index mark
      // ends the mass delete.
      std::string script;
      for (int k = 0; k < 16; ++k) script += "<Esc>";
      use_script(script);
      run_search();
      run_bookkeeping();
      const CountingHost::Counts calls = counting.counts;
      counting.set_plan({});
      if (i == 0) {
        EXPECT_EQ(deleted_on_disk(), path.batch_change ? "00000" : "10101");
        const std::pair<const char*, unsigned long FaultPlan::*> operations[] = {
            {"read", &FaultPlan::read}, {"write", &FaultPlan::write}, {"seek", &FaultPlan::seek},
            {"short", &FaultPlan::short_write}, {"open", &FaultPlan::open}};
        for (const auto& [name, operation] : operations) {
          const unsigned long count = operation == &FaultPlan::read    ? calls.read
                                      : operation == &FaultPlan::seek  ? calls.seek
                                      : operation == &FaultPlan::open  ? calls.open
                                                                       : calls.write;
          for (unsigned long n = 1; n <= count; ++n) {
            FaultPlan plan;
            plan.*operation = n;
            plans.push_back({std::string(name) + "=" + std::to_string(n), plan});
          }
        }
        for (uint64_t bytes = 0; bytes <= 64; bytes += 2) {
          FaultPlan plan;
          plan.disk_limit = bytes;
          plans.push_back({"disk=" + std::to_string(bytes), plan});
        }
      }
      const FileSetCheck check = verify_file_set(counting, "C:", "CUST");
      EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
      const std::string after = tmp.read_file("c/CUST.fil");
      ASSERT_EQ(after.size(), before.size());
      for (size_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::string old_record = before.substr(n * size, size);
        const std::string new_record = after.substr(n * size, size);
        if (n == 2 || n == 4) {
          EXPECT_EQ(new_record, old_record);
        } else if (path.batch_change) {
          std::string changed = old_record;
          changed.replace(2, 5, "smyth");
          EXPECT_TRUE(new_record == old_record || new_record == changed);
          if (i == 0) {
            EXPECT_EQ(new_record, changed);
          }
        } else {
          EXPECT_EQ(new_record.substr(2), old_record.substr(2));
          EXPECT_TRUE(new_record == old_record || (static_cast<uint8_t>(new_record[1]) & 0x80) != 0);
        }
      }
    }
  }
  if (active_file().record_file_open) host().close(active_file().record_handle);
  active_file() = ActiveFile{};
  set_host(faults.get());
}

}  // namespace
}  // namespace ldg


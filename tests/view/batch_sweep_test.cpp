// Fault sweeps of the commands of View/Edit that rewrite records in place:
// the table view's cell edit and batch update, and the record form's batch
// change. Each runs the way View/Edit runs it (the search, the table or the
// form, the end of the command) once for every call of each file operation
// failing and every write coming out short (a full disk they never meet:
// rewriting records in place takes no new space); after each run the set
// passes the check (an index at most marked not current, never falsely
// current), every record the command changes is its old or its new image
// and no other record changes, and a command that did not get through told
// the user so on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/headless.h"
#include "core/index_state.h"
#include "entry/order_set.h"
#include "entry/record_view.h"
#include "fileset/check_file_set.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fault_sweep.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "view/search.h"
#include "view/search_criteria.h"
#include "view/table_form.h"
#include "view/table_list.h"

namespace ldg {
namespace {

constexpr int DELETED = 0x8000;  // a deleted record at the end of the chain
constexpr int TABLE_SIZE = 20;
constexpr int CHAIN_HEAD = 3;  // the deleted record of ORDERS
constexpr size_t RECORD_SIZE = 38;  // 37 bytes of fields and a pad byte

using Rec = test::OrderRecord;

// Five live records and a deleted one between them, which no command here
// may touch.
const std::vector<Rec> ORDERS = {
    {{"Pen", "3", "1.5", "4.50", "a"}},
    {{"Ink", "5", "4", "20.00", "b"}},
    {{"Old", "9", "9", "81.00", "gone"}, DELETED},
    {{"Cup", "4", "2", "8.00", "c"}},
    {{"Jar", "1", "3", "3.00", "d"}},
    {{"Box", "7", "1", "7.00", "e"}},
};

// The index on NAME (key length 10, ten entries a block) of ORDERS' live
// records, over two blocks.
std::string name_index() {
  std::string owner = "CUST";
  owner.resize(8, '\0');
  return test::ndx_bytes(owner, 1, 10, 10, {{{"Box", 6}, {"Cup", 4}, {"Ink", 2}}, {{"Jar", 5}, {"Pen", 1}}});
}

// How the command is reached.
enum class Via {
  table,        // "Table form": a scan fills the table, the keys act on it
  table_index,  // the same, the table filled in key order by the index walk
  form_scan,    // "Screen form", the records read in file order
  form_index,   // "Screen form", the search walking the index ("*" on NAME)
};

struct SweepCase {
  const char* what;
  Via via;
  bool with_index;
  // The keys of the command; the sweep adds what ends the search whatever
  // a failure asked in between.
  const char* keys;
  std::set<size_t> changed;  // the records (from 1) a run without faults changes
  // A record window of three records, so that the command reads records
  // from the file as it goes (and such a read can fail too).
  bool small_window = false;
};

// The table shows NAME, QTY and NOTE; the cursor starts on record 1's NAME.
const SweepCase CASES[] = {
    {"cell edit of a text", Via::table, false, "<F9><F6>Zed<F10>Y", {1}},
    {"cell edit of the indexed field", Via::table, true, "<F9><F6>Zed<F10>Y", {1}},
    {"cell edit of a number the total follows, index beside it", Via::table, true, "<Right><F9><F6>6<F10>Y", {1}},
    {"batch update of a text", Via::table, false, "<Right><Right><F7><F6>new<F10>Y", {1, 2, 4, 5, 6}},
    {"numbered batch update, index beside it", Via::table, true, "<Right><F7><F6>#<F10>Y", {1, 2, 4, 5, 6}},
    // Key order puts Box (record 6) on the first row.
    {"cell edit of the indexed field, table in key order", Via::table_index, true, "<F9><F6>Zed<F10>Y", {6}},
    {"batch update of a table in key order", Via::table_index, true, "<Right><Right><F7><F6>new<F10>Y",
     {1, 2, 4, 5, 6}, true},
    {"form batch change of a text", Via::form_scan, false, "<Home><F7><F6>new<Enter>Y", {1, 2, 4, 5, 6}},
    {"form numbered batch change, index beside it", Via::form_scan, true, "<Enter><F7><F6>#<Enter>Y",
     {1, 2, 4, 5, 6}},
    {"form batch change through the index", Via::form_index, true, "<Home><F7><F6>new<Enter>Y", {1, 2, 4, 5, 6}},
    {"batch update, records read as it goes", Via::table, true, "<Right><Right><F7><F6>new<F10>Y", {1, 2, 4, 5, 6},
     true},
    {"form batch change, records read as it goes", Via::form_scan, false, "<Home><F7><F6>new<Enter>Y",
     {1, 2, 4, 5, 6}, true},
    {"form batch change through the index, records read as it goes", Via::form_index, true,
     "<Home><F7><F6>new<Enter>Y", {1, 2, 4, 5, 6}, true},
    // The shown record's indexed field changed as well: the index does not
    // follow it, and must not say it does, however far the change got.
    {"form batch change with the indexed field changed", Via::form_scan, true,
     "<F9><F6>Zed<F10>N<Home><F7><F6>new<Enter>Y", {1, 2, 4, 5, 6}},
};

// A snapshot before every key of a script, so that what a failure showed
// can be found afterwards.
std::string snap_each(const std::string& script) {
  std::string out;
  for (size_t i = 0; i < script.size();) {
    const size_t end = script[i] == '<' ? script.find('>', i) + 1 : i + 1;
    out += "<snap>" + script.substr(i, end - i);
    i = end;
  }
  return out;
}

// Ends the table view, the form and the summary whatever waits for keys:
// an Esc answers any message, a second one leaves the table.
std::string tail() {
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "<Esc>";
  return snap_each(keys);
}

// What a failure of these commands says on the message or the prompt line.
const char* const FAILURE_TEXTS[] = {"ERROR [", "Batch change stopped", "Read error", "not saved", "CAUTION: Index"};

class BatchSweepTest : public test::OrderSetTest {
 protected:
  BatchSweepTest() : OrderSetTest(5, 8000) {}

  void TearDown() override {
    OrderSetTest::TearDown();
    selection() = SelectionState{};
    table_list_clear();
    table_form_state() = TableFormState{};
    set_table_form_defined(false);
    work_buffers().table = WorkBuffer{};
    settings().table_size = 0;
  }

  // A freshly loaded set and the keys of the command, without faults.
  void prepare(const SweepCase& c) {
    close_record_file();
    active_file() = ActiveFile{};
    reset_record_view_state();
    selection() = SelectionState{};
    main_loop_state() = MainLoopState{};
    program().menu_state = MENU_VIEW_EDIT;
    settings().table_size = TABLE_SIZE;
    work_buffers().table.bytes.assign(2 * TABLE_SIZE, 0);
    table_list_clear();
    // The loader keeps room for three records besides the window.
    work_buffers().file_ram.bytes.assign(c.small_window ? (3 + 3) * RECORD_SIZE + 6 : 4000, 0);
    std::remove(tmp.file("c/CUST.ndx").c_str());
    ASSERT_TRUE(load(ORDERS, CHAIN_HEAD, c.with_index ? name_index() : ""));
    ASSERT_EQ(active_file().record_size, RECORD_SIZE);

    SearchCriteria& criteria = search_criteria();
    clear_search_criteria(RECORD_SIZE, count_fields());
    if (c.via == Via::form_index || c.via == Via::table_index) criteria.image1[2] = '*';
    if (c.via == Via::table || c.via == Via::table_index) {
      table_form_state() = TableFormState{};
      const int columns[][2] = {{1, 8}, {2, 5}, {5, 6}};
      for (size_t k = 0; k < 3; ++k) {
        table_form().field[k] = columns[k][0];
        table_form().width[k] = columns[k][1];
      }
      set_table_form_defined(true);
      selection().table_mode = true;
    }
    keys(snap_each(c.keys) + tail());
  }

  // The command as View/Edit runs it, to the end of the main loop's pass.
  void attempt() {
    run_search();
    run_bookkeeping();
    writes_made = faults->calls_of("write");
  }

  // Whether the fault, "write=N" or "short=N", met a write of the run.
  bool write_failed(const std::string& fault) const {
    for (const char* name : {"write=", "short="}) {
      if (fault.rfind(name, 0) == 0) return std::stoul(fault.substr(std::strlen(name))) <= writes_made;
    }
    return false;
  }

  unsigned long writes_made = 0;  // by the last run

  // Whether any screen of the run showed a failure.
  bool told() const {
    for (size_t i = 0; i < snapshot_count(); ++i) {
      for (int row : {PROMPT_ROW, MESSAGE_ROW}) {
        const std::string line = snap_row(i, row);
        for (const char* text : FAILURE_TEXTS)
          if (line.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  void expect_sound(const SweepCase& c, const std::string& before, const std::string& after,
                    const std::string& fault) {
    SCOPED_TRACE(fault);
    const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
    EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
    const std::string now = fil();
    const size_t size = RECORD_SIZE;
    ASSERT_EQ(now.size(), before.size());
    for (size_t n = 0; n * size < now.size(); ++n) {
      const std::string was = before.substr(n * size, size);
      const std::string is = now.substr(n * size, size);
      if (c.changed.count(n) == 0) {
        EXPECT_EQ(is, was) << "record " << n << " is not the command's to change";
      } else {
        EXPECT_TRUE(is == was || is == after.substr(n * size, size)) << "record " << n << " is neither old nor new";
      }
    }
    EXPECT_TRUE(now == after || told()) << "the command stopped short without a word";
    EXPECT_TRUE(!write_failed(fault) || told()) << "a write failed without a word";
  }
};

// One sweep for each case, so that each is a test of its own.
class BatchSweepCase : public BatchSweepTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BatchSweepCase, EveryFaultLeavesASoundSetAndEachRecordOldOrNew) {
  const SweepCase& c = CASES[GetParam()];
  SCOPED_TRACE(c.what);
  const std::string before = fil_bytes(ORDERS, CHAIN_HEAD);
  // A run without faults gives the new image of every record.
  prepare(c);
  attempt();
  const std::string after = fil();
  ASSERT_EQ(after.size(), before.size());
  for (size_t n = 1; n <= ORDERS.size(); ++n) {
    const bool differs = before.substr(n * RECORD_SIZE, RECORD_SIZE) != after.substr(n * RECORD_SIZE, RECORD_SIZE);
    EXPECT_EQ(differs, c.changed.count(n) == 1) << "record " << n;
  }

  test::SweepLimits limits;
  limits.every_call = true;
  limits.operations = {"read", "write", "short", "seek", "open", "close"};
  prepare(c);
  test::sweep_faults(
      *faults, [&] { attempt(); },
      [&](const std::string& fault) {
        expect_sound(c, before, after, fault);
        prepare(c);
      },
      limits);
}

// The case's description as a test name: "cell edit of a text" gives
// "cell_edit_of_a_text".
std::string case_name(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (const char* p = CASES[info.param].what; *p != '\0'; ++p) {
    const bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    if (word) name += *p;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchSweepCase, ::testing::Range<size_t>(0, std::size(CASES)), case_name);

// A batch change of the record form that stops part way ends the search
// without its summary; a change the index did not follow (the shown
// record's indexed field) must still leave the index marked not current.
TEST_F(BatchSweepTest, AStoppedFormBatchChangeLeavesTheIndexNotCurrent) {
  const SweepCase& c = *std::find_if(std::begin(CASES), std::end(CASES), [](const SweepCase& k) {
    return std::string(k.what) == "form batch change with the indexed field changed";
  });
  prepare(c);
  // The mark, record 1 (body, word), record 2's body.
  FaultPlan plan;
  plan.write = 4;
  faults->set_plan(plan);
  attempt();
  faults->set_plan({});
  EXPECT_EQ(ndx().at(7), '*');
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(fil().substr(2 * RECORD_SIZE, RECORD_SIZE), fil_bytes(ORDERS, CHAIN_HEAD).substr(2 * RECORD_SIZE, RECORD_SIZE));
  const FileSetCheck check = verify_file_set(*faults, "C:", "CUST");
  EXPECT_EQ(check.exit_status(), CHECK_STATUS_SOUND) << (check.problems.empty() ? "" : check.problems[0]);
}

}  // namespace
}  // namespace ldg

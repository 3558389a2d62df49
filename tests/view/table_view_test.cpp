// The table view against a real file set: the sort of the record list with
// index RAM borrowed and the index loaded again, the hand-over of a full
// list, the table sizes 0 and 8000, and cell edits as the file holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "entry/record_view.h"
#include "index/index_file.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/settings.h"
#include "store/active_file.h"
#include "shell/main_loop.h"
#include "store/file_set.h"
#include "platform/fault_host.h"
#include "support/drive_session.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "view/search.h"
#include "view/table_form.h"
#include "view/table_list.h"
#include "view/table_sort.h"
#include "view/table_view.h"

namespace ldg {
namespace {

constexpr int NAME_SIZE = 10;
constexpr int AMOUNT_SIZE = 6;

class TableViewTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    program().menu_state = MENU_VIEW_EDIT;
    form.fields = {{"NAME", 'A', 3, 0, 3, 8, NAME_SIZE}, {"AMOUNT", 'N', 4, 0, 4, 8, AMOUNT_SIZE}};
    test::size_work_buffers(4000, 40000);
    set_table_size(1000);
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    table_form_state() = TableFormState{};
    table_list_clear();
  }
  void TearDown() override {
    faults->set_plan({});
    close_record_file();
    selection() = SelectionState{};
    table_list_clear();
    work_buffers().table = WorkBuffer{};
    test::clear_work_buffers();
  }

  static void set_table_size(int size) {
    settings().table_size = static_cast<uint16_t>(size);
    work_buffers().table.bytes.assign(2 * static_cast<size_t>(size), 0);
  }

  bool load(const std::vector<std::vector<std::string>>& rows, bool with_index = false) {
    test::FixtureFileSet set;
    set.form = form;
    test::FixtureRecordFile fil;
    for (const auto& r : rows) fil.records.push_back(test::fixture_record(form, r));
    set.fil = test::fixture_fil_bytes(form, fil);
    if (with_index) {
      // NAME keys of 4 bytes, sorted by hand, two to a block.
      std::vector<std::pair<std::string, int>> keys;
      for (size_t i = 0; i < rows.size(); ++i) keys.push_back({rows[i][0].substr(0, 4), static_cast<int>(i + 1)});
      std::sort(keys.begin(), keys.end());
      std::vector<std::vector<test::NdxEntry>> blocks;
      for (size_t i = 0; i < keys.size(); i += 2) {
        std::vector<test::NdxEntry> block;
        for (size_t k = i; k < keys.size() && k < i + 2; ++k) block.push_back({keys[k].first, keys[k].second});
        blocks.push_back(block);
      }
      set.ndx = test::ndx_bytes("CUST", 1, 4, 10, blocks);
    }
    use_script("");
    return test::load_fixture_set_open(dir(), set, *faults);
  }

  void keys(const std::string& script) { backend = &use_script(script); }
  std::string snap_row(size_t i, int row) const { return test::snapshot_line(backend, i, row); }
  std::string fil() const { return tmp.read_file("c/CUST.fil"); }

  // The field's stored characters of record n on disk, up to NUL.
  std::string disk_field(int n, int offset, int size) const {
    const std::string bytes = fil();
    const size_t at = static_cast<size_t>(n) * active_file().record_size + static_cast<size_t>(offset);
    std::string out = bytes.substr(at, static_cast<size_t>(size));
    return out.substr(0, out.find('\0'));
  }

  std::vector<unsigned> list() const {
    std::vector<unsigned> out;
    for (int i = 0; i < table_list_count(); ++i) out.push_back(table_list_at(i));
    return out;
  }

  void fill_list(std::vector<unsigned> numbers) {
    table_list_clear();
    for (unsigned n : numbers) ASSERT_TRUE(table_list_add(n));
  }

  test::FixtureForm form;
  HeadlessBackend* backend = nullptr;
};

// ---------------------------------------------------------------------------
// The sort.

TEST_F(TableViewTest, RandomTablesSortLikeAnIndependentOrdering) {
  std::mt19937 random(77);
  const std::string letters = "aAbBcCzZ 9";
  std::vector<std::vector<std::string>> rows;
  for (int n = 0; n < 40; ++n) {
    std::string name;
    for (size_t k = random() % 7; k > 0; --k) name.push_back(letters[random() % letters.size()]);
    rows.push_back({name, std::to_string(static_cast<int>(random() % 200) - 100)});
  }
  ASSERT_TRUE(load(rows));
  const auto folded = [](std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return s;
  };
  for (const char* order : {"A", "D", "<Enter>"}) {
    for (int field : {1, 2}) {
      std::vector<unsigned> numbers;
      for (unsigned n = 1; n <= rows.size(); ++n) numbers.push_back(n);
      std::shuffle(numbers.begin(), numbers.end(), random);
      fill_list(numbers);
      keys(order);
      ASSERT_TRUE(sort_table(field)) << order << field;
      const std::vector<unsigned> sorted = list();
      ASSERT_EQ(sorted.size(), rows.size());
      const bool descending = std::string(order) == "D";
      for (size_t i = 1; i < sorted.size(); ++i) {
        const auto& a = rows[sorted[i - 1] - 1];
        const auto& b = rows[sorted[i] - 1];
        if (field == 1) {
          const std::string x = folded(a[0]);
          const std::string y = folded(b[0]);
          EXPECT_TRUE(descending ? x >= y : x <= y) << x << " / " << y;
        } else {
          const int x = std::stoi(a[1]);
          const int y = std::stoi(b[1]);
          EXPECT_TRUE(descending ? x >= y : x <= y) << x << " / " << y;
        }
      }
      std::vector<unsigned> all = sorted;
      std::sort(all.begin(), all.end());
      EXPECT_EQ(all, [&] {
        std::vector<unsigned> v;
        for (unsigned n = 1; n <= rows.size(); ++n) v.push_back(n);
        return v;
      }());
    }
  }
  // Back into record order.
  ASSERT_TRUE(sort_table(0));
  const std::vector<unsigned> restored = list();
  EXPECT_TRUE(std::is_sorted(restored.begin(), restored.end()));
}

TEST_F(TableViewTest, TheQuestionsStopTheSortWithTheListAsItWas) {
  ASSERT_TRUE(load({{"b"}, {"a"}, {"c"}}));
  const struct {
    const char* keys;
    const char* what;
  } cases[] = {
      {"<Esc>", "Esc at the order question"},
      {"x<Esc>", "a wrong key beeps, then Esc"},
  };
  for (const auto& c : cases) {
    fill_list({3, 1, 2});
    keys(c.keys);
    EXPECT_FALSE(sort_table(1)) << c.what;
    EXPECT_EQ(list(), (std::vector<unsigned>{3, 1, 2})) << c.what;
  }
  EXPECT_EQ(backend->beeps(), 1);
}

TEST_F(TableViewTest, TheRoomOfIndexRamCutsTextKeysAndRefusesNumbers) {
  ASSERT_TRUE(load({{"abcdefgh1", "3"}, {"abcdefgh0", "2"}, {"b", "1"}}));
  // (1128 - 128) / (98 + 2) = 10: eight characters of NAME after the
  // record number, and just room for a number.
  work_buffers().index_ram.bytes.assign(1128, 0);
  set_table_size(98);
  fill_list({1, 2, 3});
  keys("A<snap>N");
  EXPECT_FALSE(sort_table(1));
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Sort will use 8 chars. OK? (Y/N) <Y>");
  EXPECT_EQ(list(), (std::vector<unsigned>{1, 2, 3}));

  keys("AY");
  EXPECT_TRUE(sort_table(1));
  // Records 1 and 2 agree in their first 8 characters: either order.
  EXPECT_EQ(list()[2], 3u);

  keys("D");
  EXPECT_TRUE(sort_table(2));
  EXPECT_EQ(list(), (std::vector<unsigned>{1, 2, 3}));

  set_table_size(99);  // 1000 / 101 = 9
  keys("A<snap> ");
  EXPECT_FALSE(sort_table(2));
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "No room for a numerical sort:");
}

TEST_F(TableViewTest, AZeroLengthFieldIsNotSorted) {
  form.fields.push_back({"TWICE", 'C', 5, 0, 5, 8, 0, 1, false, "[2]*2"});
  ASSERT_TRUE(load({{"a", "1"}, {"b", "2"}}));
  fill_list({2, 1});
  keys("A<snap> ");
  EXPECT_FALSE(sort_table(3));
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Can't sort zero length field:");
  EXPECT_EQ(list(), (std::vector<unsigned>{2, 1}));
}

TEST_F(TableViewTest, TheIndexIsLoadedAgainWithWhatOnlyRamHeld) {
  ASSERT_TRUE(load({{"dd"}, {"bb"}, {"aa"}, {"cc"}}, true));
  ASSERT_TRUE(index_active());
  const IndexHeader before = index_header();
  // A change only index RAM holds yet: the key count in the header.
  IndexHeader touched = before;
  touched.key_count = static_cast<int16_t>(before.key_count - 1);
  set_index_header(touched);
  index_state().index_touched = true;
  const std::vector<uint8_t> directory(index_directory().bytes, index_directory().bytes + index_directory().size());

  fill_list({1, 2, 3, 4});
  keys("A");
  ASSERT_TRUE(sort_table(1));
  EXPECT_EQ(list(), (std::vector<unsigned>{3, 2, 4, 1}));
  ASSERT_TRUE(index_active());
  EXPECT_FALSE(index_state().index_touched);  // written before the RAM was borrowed
  EXPECT_EQ(index_header().key_count, before.key_count - 1);
  EXPECT_EQ(index_header().block_count, before.block_count);
  const IndexBlock after = index_directory();
  EXPECT_EQ(std::vector<uint8_t>(after.bytes, after.bytes + after.size()), directory);
}

TEST_F(TableViewTest, AnUnreadableRecordStopsTheSortAndTheIndexComesBack) {
  ASSERT_TRUE(load({{"dd"}, {"bb"}, {"aa"}, {"cc"}}, true));
  fill_list({4, 3, 2, 1, 9});  // record 9 does not exist
  keys("A ");
  EXPECT_FALSE(sort_table(1));
  EXPECT_EQ(list(), (std::vector<unsigned>{1, 2, 3, 4, 9}));
  EXPECT_TRUE(index_active());
}

// ---------------------------------------------------------------------------
// Table sizes and the full list.

TEST_F(TableViewTest, WithoutATableTheCommandSaysSo) {
  ASSERT_TRUE(load({{"a"}}));
  set_table_size(0);
  keys("<snap> ");
  setup_table_view();
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Not enough memory for table use:");
  EXPECT_EQ(backend->beeps(), 1);
  EXPECT_FALSE(table_form_defined());
}

TEST_F(TableViewTest, AFullListOfEightThousandIsShownAndRefusesTheSort) {
  ASSERT_TRUE(load({{"a"}, {"b"}, {"c"}}));
  set_table_size(TABLE_SIZE_LIMIT);
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  for (int i = 0; i < TABLE_SIZE_LIMIT; ++i) ASSERT_TRUE(table_list_add(static_cast<unsigned>(i % 3 + 1)));
  EXPECT_FALSE(table_list_add(1));
  keys("<F6><snap> <End><End><snap><F10><snap><Esc><F10>Y");
  EXPECT_EQ(show_table(0, 11, TABLE_SIZE_LIMIT), 1);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Can't sort; size is over 4000:");
  EXPECT_EQ(snap_row(1, HEADER_ROW), "<8000 recs> VIEW/EDIT TABLE   [    2]");
  EXPECT_EQ(snap_row(1, WORK_BOTTOM_ROW), "b       |");  // entry 7999 is record 2
  EXPECT_EQ(snap_row(2, MESSAGE_ROW), "Continue search (Y/N) <Y>");
}

TEST_F(TableViewTest, AFullListIsHandedOverAndStartsAgain) {
  ASSERT_TRUE(load({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}));
  set_table_size(2);
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  selection().table_mode = true;
  uint8_t unused[16] = {};
  // F10 on the first full list goes on; N on the second one stops.
  keys("<snap><F10>Y<snap><F10>N");
  EXPECT_EQ(handle_found_record(1, unused, 1), 1);
  EXPECT_EQ(handle_found_record(2, unused, 2), 1);
  EXPECT_EQ(table_list_count(), 0);
  EXPECT_EQ(handle_found_record(3, unused, 3), 1);
  EXPECT_EQ(handle_found_record(4, unused, 4), 0);
  EXPECT_EQ(snap_row(0, 3), "a       |");
  EXPECT_EQ(snap_row(0, 4), "b       |");
  EXPECT_EQ(snap_row(1, 3), "c       |");
  // A list that is not full ends the view at F10 without a question.
  table_list_clear();
  ASSERT_TRUE(table_list_add(5));
  keys("<F10>");
  EXPECT_EQ(show_table(0, 1, 1), 0);
  EXPECT_EQ(show_table(0, 0, 0), 0);
}

// ---------------------------------------------------------------------------
// Cell edits: what the screen shows is what the file holds.

TEST_F(TableViewTest, ACellEditIsWrittenOrTakenBack) {
  form.fields[0].text = ":Ann,Bob;names";
  ASSERT_TRUE(load({{"Ann", "5"}, {"Bob", "6"}}));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  table_form().field[1] = 2;
  table_form().width[1] = 4;
  fill_list({1, 2});
  const struct {
    const char* keys;
    const char* name2;
    const char* shown;
  } cases[] = {
      {"<Down><F9><F6>Ann<F10>Y<Esc><Esc>", "Ann", "Ann     |"},                 // saved
      {"<Down><F9><F6>Bob<F10>N<Esc><Esc>", "Ann", "Ann     |"},                 // refused: taken back
      {"<Down><F9><F6>Zed<F10> <F10><Esc><Esc>", "Ann", "Ann     |"},             // pattern: restored
      {"<Down><F9><F6>Bob  <F10><Enter><Esc><Esc>", "Bob", "Bob     |"},         // blanks dropped
  };
  for (const auto& c : cases) {
    keys(std::string(c.keys) + "");
    EXPECT_EQ(show_table(0, 2, 2), 0) << c.keys;
    EXPECT_EQ(disk_field(2, 2, NAME_SIZE), c.name2) << c.keys;
    keys("<snap><Esc><Esc>");
    show_table(0, 2, 2);
    EXPECT_EQ(snap_row(0, 4).substr(0, 9), c.shown) << c.keys;
  }
}

// A cell edit marks the index file not current before it writes the
// record, as every record write does: here the write after the mark fails,
// and the mark is on the file, the record as it was.
TEST_F(TableViewTest, ACellEditMarksTheIndexBeforeItsRecord) {
  ASSERT_TRUE(load({{"Ann", "5"}, {"Bob", "6"}}, true));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  table_form().field[1] = 2;
  table_form().width[1] = 4;
  fill_list({1, 2});
  const std::string fil_before = fil();
  const std::string ndx_before = tmp.read_file("c/CUST.ndx");
  FaultPlan plan;
  plan.write = 2;  // the index's mark goes through, the record's body fails
  faults->set_plan(plan);
  keys("<Down><Tab><F9><F6>7<F10>Y<snap> <Esc><Esc>");
  show_table(0, 2, 2);
  faults->set_plan({});
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Record 2 not saved:");
  EXPECT_EQ(fil(), fil_before);
  std::string marked = ndx_before;
  marked[7] = '*';
  EXPECT_EQ(tmp.read_file("c/CUST.ndx"), marked);
}

// A write that fails is taken back and said: the record store itself
// reports only some failures (a full disk), so without a word the user
// would take the cell shown again for the new one.
TEST_F(TableViewTest, AFailedCellWriteIsReported) {
  const struct {
    const char* what;
    unsigned long FaultPlan::*operation;
  } cases[] = {
      {"the write fails", &FaultPlan::write},
      {"the old image cannot be read", &FaultPlan::read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load({{"Ann", "5"}, {"Bob", "6"}}));
    table_form().field[0] = 1;
    table_form().width[0] = 8;
    fill_list({1, 2});
    const std::string before = fil();
    FaultPlan plan;
    plan.*c.operation = 1;
    faults->set_plan(plan);
    keys("<Down><F9><F6>Cy<F10>Y<snap> <snap><Esc><Esc>");
    EXPECT_EQ(show_table(0, 2, 2), 0);
    faults->set_plan({});
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Record 2 not saved:");
    EXPECT_EQ(snap_row(1, 4).substr(0, 9), "Bob     |");
    EXPECT_EQ(fil(), before);
    close_record_file();
  }
}

// F9 on a row whose record the file does not give starts no edit.
TEST_F(TableViewTest, ACellOfAnUnreadableRecordIsNotEdited) {
  ASSERT_TRUE(load({{"Ann", "5"}, {"Bob", "6"}}));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  fill_list({1, 2});
  const std::string before = fil();
  // Record 2 is outside the window once it holds only record 1.
  active_file().window_last = active_file().window_first;
  FaultPlan plan;
  plan.read = 1;
  faults->set_plan(plan);
  keys("<Down><F9><snap> <Esc><Esc>");
  EXPECT_EQ(show_table(0, 2, 2), 0);
  faults->set_plan({});
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Read error:");
  EXPECT_EQ(fil(), before);
}

TEST_F(TableViewTest, AColumnOfWidthZeroIsNeverEdited) {
  ASSERT_TRUE(load({{"Ann", "5"}}));
  table_form().field[0] = 1;
  table_form().width[0] = 0;
  fill_list({1});
  // F9 opens no editor: the typed letters are the table's keys (beeps),
  // and nothing is asked or written.
  const std::string before = fil();
  keys("<F9>xy<snap><Esc><Esc>");
  EXPECT_EQ(show_table(0, 1, 1), 0);
  EXPECT_EQ(snap_row(0, 3), "|");
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "F5:Wid F6:Srt F8:Frm F7/F9:Edt F10:Go");
  EXPECT_EQ(backend->beeps(), 2);
  EXPECT_EQ(fil(), before);
}

TEST_F(TableViewTest, TheRecordFormLeavesChangesToManyRecordsToTheTable) {
  ASSERT_TRUE(load({{"Ann", "5"}, {"Bob", "6"}}));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  fill_list({1, 2});
  // F7 on the form is refused; "delete all selected" deletes the record
  // shown and asks for no more.
  keys("<F8><F7><snap> <F6>AY<Enter><Esc><Esc>");
  EXPECT_EQ(show_table(0, 2, 2), 0);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Do batch changes from table form:");
  EXPECT_FALSE(record_view_state().table_batch_pending);
  EXPECT_FALSE(record_view_state().delete_all_selected);
  EXPECT_EQ(record_view_state().batch_field, 0);
  EXPECT_NE(fil()[active_file().record_size + 1] & 0x80, 0);       // record 1 deleted
  EXPECT_EQ(fil()[2 * active_file().record_size + 1] & 0x80, 0);   // record 2 live
}

// "Delete all selected" on the form of a table row, index update declined:
// the key stays behind, so the index file says not current from the
// deletion on, before the table or the search has ended.
TEST_F(TableViewTest, ADeletionThatLeavesItsKeyBehindMarksTheIndexAtOnce) {
  ASSERT_TRUE(load({{"dd"}, {"bb"}}, true));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  fill_list({1, 2});
  keys("<F8><F6>AY<snap><Enter><Esc><Esc>");
  EXPECT_EQ(show_table(0, 2, 2), 0);
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "Update index (Y/N)? <N>");
  EXPECT_NE(fil()[active_file().record_size + 1] & 0x80, 0);  // record 1 deleted
  EXPECT_EQ(record_view_state().missed_index_count, 1);
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(tmp.read_file("c/CUST.ndx")[7], '*');
  run_bookkeeping();
  EXPECT_EQ(tmp.read_file("c/CUST.ndx")[7], '*');
}

TEST_F(TableViewTest, TheIndexFieldMayBeEditedButLeavesTheIndexBehind) {
  ASSERT_TRUE(load({{"dd"}, {"bb"}}, true));
  table_form().field[0] = 1;
  table_form().width[0] = 8;
  fill_list({1, 2});
  keys("<F7><snap> <F9><F6>zz<F10>Y<Esc><Esc>");
  show_table(0, 2, 2);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Can't batch update an index field:");
  EXPECT_EQ(disk_field(1, 2, NAME_SIZE), "zz");
  EXPECT_EQ(record_view_state().missed_index_count, 1);
  EXPECT_EQ(record_view_state().batch_field, 0);
}

// ---------------------------------------------------------------------------
// The batch update, with the record form's batch change replaced by one that
// remembers what it was asked to do.

struct BatchCall {
  int record;
  std::string text;
  int field;
};
std::vector<BatchCall> batch_calls;
int batch_fails_at = 0;
bool batch_moves_index = false;

int fake_batch_change(int n, uint8_t*) {
  const RecordViewState& view = record_view_state();
  batch_calls.push_back({n, std::string(view.batch_text.begin(), view.batch_text.end()), view.batch_field});
  if (n == batch_fails_at) return 0;
  if (batch_moves_index) ++record_view_state().missed_index_count;
  return 1;
}

class TableBatchTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    batch_calls.clear();
    batch_fails_at = 0;
    batch_moves_index = false;
    reset_selection_hooks();
    selection_hooks().batch_change = fake_batch_change;
  }
  void TearDown() override {
    reset_selection_hooks();
    TableViewTest::TearDown();
  }
};

TEST_F(TableBatchTest, EveryListedRecordInTableOrderUntilAWriteFails) {
  ASSERT_TRUE(load({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}));
  table_form().field[0] = 2;
  table_form().width[0] = 8;
  const std::string padded = std::string("#") + std::string(AMOUNT_SIZE - 1, '\0');
  const struct {
    int fails_at;
    const char* answer;
    std::vector<int> records;
  } cases[] = {
      {0, "Y", {3, 1, 4, 2}},
      {4, "Y", {3, 1, 4}},  // the write of record 4 fails: 2 is not touched
      {0, "N", {}},
      {0, "<Esc>", {}},
  };
  for (const auto& c : cases) {
    batch_calls.clear();
    batch_fails_at = c.fails_at;
    fill_list({3, 1, 4, 2});
    keys(std::string("<F7><F6>#<F10><snap>") + c.answer + "<Esc><Esc>");
    show_table(0, 4, 4);
    EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Save and batch update (Y/N)? <N>");
    std::vector<int> records;
    for (const BatchCall& call : batch_calls) {
      records.push_back(call.record);
      EXPECT_EQ(call.text, padded);
      EXPECT_EQ(call.field, 2);
    }
    EXPECT_EQ(records, c.records) << c.answer << " " << c.fails_at;
    EXPECT_EQ(record_view_state().batch_field, 0);
    EXPECT_TRUE(record_view_state().batch_text.empty());
    // The stored text is untouched by the table itself.
    EXPECT_EQ(disk_field(3, 2 + NAME_SIZE, AMOUNT_SIZE), "3");
  }
}

// A listed record that cannot be read ends the update there, said as a
// failed write is said.
TEST_F(TableBatchTest, AnUnreadableRecordStopsTheUpdateAndSaysSo) {
  ASSERT_TRUE(load({{"a", "1"}, {"b", "2"}}));
  table_form().field[0] = 2;
  table_form().width[0] = 8;
  fill_list({2, 7, 1});  // the file has no record 7
  keys("<F7><F6>9<F10>Y<snap> <Esc><Esc>");
  show_table(0, 3, 3);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "Batch change stopped at record 7:");
  ASSERT_EQ(batch_calls.size(), 1u);
  EXPECT_EQ(batch_calls[0].record, 2);
}

TEST_F(TableBatchTest, ChangesTheIndexDoesNotFollowLeaveItNotCurrent) {
  ASSERT_TRUE(load({{"dd", "1"}, {"bb", "2"}}, true));
  table_form().field[0] = 2;
  table_form().width[0] = 8;
  selection().table_mode = true;
  batch_moves_index = true;
  batch_fails_at = 2;
  fill_list({1, 2});
  // The update stops at record 2; record 1's change left the index behind.
  keys("<F7><F6>9<F10>Y<Esc><Esc><snap> ");
  finish_search(2);
  EXPECT_EQ(batch_calls.size(), 2u);
  EXPECT_EQ(snap_row(0, PROMPT_ROW), "CAUTION: Index [CUST] not current");
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(tmp.read_file("c/CUST.ndx")[7], '*');
}

}  // namespace
}  // namespace ldg

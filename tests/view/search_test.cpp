// The criteria table, the scan over records held in memory, the
// partial-match questions and the found-record actions in their order.
#include "view/search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/keys.h"
#include "view/selection_outlets.h"
#include "view/search_env.h"

namespace ldg {
namespace {

using test::SearchTest;

TEST(SearchKeywords, TableAndTestCodes) {
  struct Case {
    const char* typed;
    int op, first, second;
  };
  const Case cases[] = {
      {"NE", SEARCH_NE, OP_NE, OP_NE}, {"eq", SEARCH_EQ, OP_EQ, OP_EQ}, {"Gt", SEARCH_GT, OP_GT, OP_NE},
      {"GE", SEARCH_GE, OP_GE, OP_EQ}, {"lt", SEARCH_LT, OP_LT, OP_LT}, {"LE", SEARCH_LE, OP_LE, OP_LT | 1},
      {"bt", SEARCH_BT, OP_GT, OP_LT}, {"BE", SEARCH_BE, OP_GE, OP_LE}, {"&&", SEARCH_AND, OP_EQ, OP_EQ},
      {"or", SEARCH_OR, OP_EQ, OP_EQ},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_keyword_index(c.typed), c.op) << c.typed;
    EXPECT_EQ(first_test_code(c.op), c.first) << c.typed;
    if (c.op >= SEARCH_BT) {
      EXPECT_EQ(second_test_code(c.op), c.second) << c.typed;
    }
  }
  for (const char* bad : {"", "E", "EQU", "XX", "&", "  "}) EXPECT_EQ(search_keyword_index(bad), -1) << bad;
  EXPECT_EQ(search_keyword(SEARCH_BE), "BE");
  EXPECT_EQ(search_keyword(42), "EQ");
}

TEST_F(SearchTest, CriterionMetByTheOperatorTable) {
  struct Case {
    int field;
    const char* value;
    int op;
    const char* c1;
    const char* c2;
    bool met;
  };
  const Case cases[] = {
      {test::AMOUNT_FIELD, "15", SEARCH_BT, "10", "20", true},
      {test::AMOUNT_FIELD, "10", SEARCH_BT, "10", "20", false},
      {test::AMOUNT_FIELD, "20", SEARCH_BT, "10", "20", false},
      {test::AMOUNT_FIELD, "10", SEARCH_BE, "10", "20", true},
      {test::AMOUNT_FIELD, "20", SEARCH_BE, "10", "20", true},
      {test::AMOUNT_FIELD, "1,000", SEARCH_EQ, "1000", "", true},
      {test::NAME_FIELD, "jones", SEARCH_OR, "smith", "jones", true},
      {test::NAME_FIELD, "brown", SEARCH_OR, "smith", "jones", false},
      // An OR or && without its second criterion tests the first alone.
      {test::NAME_FIELD, "", SEARCH_OR, "smith", "", false},
      {test::NAME_FIELD, "smith", SEARCH_AND, "smi*", "", true},
      {test::NAME_FIELD, "smith", SEARCH_AND, "smi*", "*th", true},
      {test::NAME_FIELD, "smile", SEARCH_AND, "smi*", "*th", false},
      // NE and the other operators but EQ take a shorter pattern as a prefix.
      {test::NAME_FIELD, "smithson", SEARCH_NE, "smith", "", false},
      {test::NAME_FIELD, "smithson", SEARCH_GE, "smith", "", true},
      {test::NAME_FIELD, "Smith", SEARCH_EQ, "@smyth", "", true},
  };
  for (const Case& c : cases) {
    clear_search_criteria(test::RECORD_SIZE, 4);
    criterion(c.field, c.c1, c.op, c.c2);
    const std::vector<uint8_t> r =
        c.field == test::NAME_FIELD ? make(c.value) : make("", c.value);
    const Criterion crit{c.field, c.field == test::NAME_FIELD ? 'A' : 'N',
                         c.field == test::NAME_FIELD ? test::NAME_OFFSET : test::AMOUNT_OFFSET,
                         c.field == test::NAME_FIELD ? test::NAME_SIZE : test::AMOUNT_SIZE, c.op};
    EXPECT_EQ(criterion_met(crit, search_criteria(), r.data(), r.size()), c.met)
        << c.value << " " << search_keyword(c.op) << " " << c.c1 << " " << c.c2;
  }
}

TEST_F(SearchTest, CriteriaListPutsTheIndexFieldFirst) {
  criterion(test::NAME_FIELD, "a");
  criterion(test::TOTAL_FIELD, "5", SEARCH_GT);
  const std::vector<CriterionField> fields = {{}, {'A', test::NAME_OFFSET, test::NAME_SIZE},
                                              {'N', test::AMOUNT_OFFSET, test::AMOUNT_SIZE},
                                              {'C', test::TOTAL_OFFSET, test::TOTAL_SIZE},
                                              // A field whose bytes lie outside the record is left out.
                                              {'A', 28, 10}};
  std::vector<Criterion> list = build_criteria_list(search_criteria(), fields, test::TOTAL_FIELD);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].field, test::TOTAL_FIELD);
  EXPECT_EQ(list[0].op, SEARCH_GT);
  EXPECT_EQ(list[1].field, test::NAME_FIELD);
  list = build_criteria_list(search_criteria(), fields, test::AMOUNT_FIELD);
  EXPECT_EQ(list[0].field, test::NAME_FIELD);
}

class ScanTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    active_file().index_name.clear();  // no index: every search scans
    source.records = {make("smith", "10"), make("jones", "20"), make("smithson", "15", "", 0x8000),
                      make("SMITH", "15"), make("brown", "5"),  make("smile", "30")};
  }
};

TEST_F(ScanTest, FindsLiveRecordsInRecordOrder) {
  criterion(test::NAME_FIELD, "smi*");
  EXPECT_EQ(search(), (std::vector<unsigned>{1, 4, 6}));
  EXPECT_EQ(message_line(), "Records found = 3:");
}

TEST_F(ScanTest, NoMatchReportsZero) {
  criterion(test::NAME_FIELD, "nobody");
  EXPECT_TRUE(search().empty());
  EXPECT_EQ(message_line(), "Records found = 0:");
}

TEST_F(ScanTest, EmptyCriteriaFindEveryLiveRecord) {
  EXPECT_EQ(search(), (std::vector<unsigned>{1, 2, 4, 5, 6}));
}

TEST_F(ScanTest, UnreadableRecordEndsTheScan) {
  source.fail_at = 4;
  criterion(test::NAME_FIELD, "smi*");
  // Said before the count, so that the count is not taken for all there are.
  EXPECT_EQ(search("", "<snap><Space><Space>"), (std::vector<unsigned>{1}));
  EXPECT_EQ(test::snapshot_line(&backend(), 0, MESSAGE_ROW), "Read error:");
  EXPECT_EQ(message_line(), "Records found = 1:");
}

TEST_F(ScanTest, PartialMatchAsksAndCountsWithoutShowing) {
  criterion(test::NAME_FIELD, "smith");
  criterion(test::AMOUNT_FIELD, "15");
  criterion(test::TOTAL_FIELD, "*", SEARCH_NE);  // met by every empty TOTAL
  selection().partial_match = true;
  // Out-of-range answers are asked again; then 2 of 3, shown: every TOTAL
  // is empty, so the name or the amount decides.
  EXPECT_EQ(search("0<Enter>4<Enter>2<Enter>Y", "<Space>N"), (std::vector<unsigned>{1, 4}));
  EXPECT_EQ(backend().beeps(), 2);
  // Counted only: nothing reaches the action.
  selection().partial_match = true;
  EXPECT_TRUE(search("3<Enter>N", "<Space>N").empty());
  EXPECT_EQ(message_line(), "Search again (Y/N) <N>");
}

TEST_F(ScanTest, PartialMatchSearchAgainAsksAnew) {
  criterion(test::NAME_FIELD, "smith");
  criterion(test::AMOUNT_FIELD, "15");
  selection().partial_match = true;
  EXPECT_EQ(search("2<Enter>Y", "<Space><Enter>1<Enter>Y<Space>N"), (std::vector<unsigned>{4, 1, 4}));
}

TEST_F(ScanTest, EscAtTheQuestionsReturnsZero) {
  criterion(test::NAME_FIELD, "smith");
  selection().partial_match = true;
  use_script("<Esc>");
  EXPECT_EQ(run_search(), 0);
  selection().partial_match = true;
  use_script("1<Enter><Esc>");
  EXPECT_EQ(run_search(), 0);
  EXPECT_TRUE(found.empty());
}

TEST_F(ScanTest, EscDuringTheScanAsksToAbort) {
  source.records.assign(100, make("smith"));
  criterion(test::NAME_FIELD, "smith");
  // Esc is waiting when the scan polls after 32 records; Enter aborts.
  found.clear();
  use_script("<pending><Esc><snap><Enter><Space>");
  run_search();
  EXPECT_EQ(found.size(), 32u);
  EXPECT_EQ(test::snapshot_line(&backend(), 0, 15), "Abort search (Y/N) <Y>");
  // N goes on to the end.
  found.clear();
  use_script("<pending><Esc>N<Space>");
  run_search();
  EXPECT_EQ(found.size(), 100u);
}

// The actions of the found records, in their order of precedence.
class ActionTest : public ScanTest {
 protected:
  static inline std::vector<std::string> calls;
  static int batch(int n, uint8_t*) {
    calls.push_back("batch " + std::to_string(n));
    return n == 4 ? 0 : 1;  // the write of record 4 fails
  }
  static bool remove(uint16_t n, uint8_t* record, bool update_index) {
    calls.push_back("delete " + std::to_string(n) + (update_index ? " index" : ""));
    record[1] = 0x80;
    return update_index;
  }
  static int form(int n, uint8_t*) {
    calls.push_back("form " + std::to_string(n));
    return form_answers.empty() ? 1 : [] {
      const int a = form_answers.front();
      form_answers.erase(form_answers.begin());
      return a;
    }();
  }
  static inline std::vector<int> form_answers;

  void SetUp() override {
    ScanTest::SetUp();
    calls.clear();
    form_answers.clear();
    selection_hooks() = SelectionHooks{batch, remove, form};
    selection().action = nullptr;
  }
};

TEST_F(ActionTest, BatchChangeComesFirstAndAFailedWriteStopsIt) {
  record_view_state().batch_field = test::AMOUNT_FIELD;
  record_view_state().delete_all_selected = true;
  criterion(test::NAME_FIELD, "smi*");
  use_script("");
  EXPECT_EQ(run_search(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"batch 1", "batch 4"}));
}

// A batch change must not pass a record by: a record it cannot read stops
// it there, as a failed write does, and says so; the search then ends
// without its summary. Through the index the walk would pass over the rest
// of the block and go on changing the records after it.
TEST_F(ActionTest, AnUnreadableRecordStopsABatchChange) {
  const struct {
    const char* what;
    bool through_index;
  } cases[] = {{"scan", false}, {"index walk", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    active_file().index_name.clear();
    if (c.through_index) {
      active_file().index_name = "CUST";
      index_records(test::NAME_FIELD, test::NAME_SIZE, 10);
    }
    source.fail_at = 2;  // jones: after smith (1) in record order, after brown (5) in key order
    record_view_state().batch_field = test::AMOUNT_FIELD;
    criterion(test::NAME_FIELD, c.through_index ? "*" : "");
    use_script("<snap><Space>");
    EXPECT_EQ(run_search(), 1);
    EXPECT_TRUE(backend().keys_used_up());
    EXPECT_EQ(test::snapshot_line(&backend(), 0, MESSAGE_ROW), "Batch change stopped at record 2:");
    EXPECT_EQ(calls, std::vector<std::string>{c.through_index ? "batch 5" : "batch 1"});
    record_view_state() = RecordViewState{};
  }
}

// A search that ends without its summary (a batch change stopped it, an
// index block could not be read) still marks the index when a change it
// did not follow was made on the way: the end of the command would
// otherwise put the current mark back over a stale key.
TEST_F(ActionTest, ASearchEndedEarlyKeepsTheMarkOfAMissedIndexUpdate) {
  const size_t block = 10 * (test::NAME_SIZE + 2);
  const struct {
    const char* what;
    bool walk;
    bool block_lost;  // the file loses its second block after the load
    std::vector<std::string> calls;
  } cases[] = {
      {"scan stopped by a failed batch write", false, false, {"batch 1", "batch 4"}},
      {"walk stopped by a failed batch write", true, false, {"batch 6", "batch 1", "batch 4"}},
      {"walk meets a block it cannot read", true, true, {"batch 6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    record_view_state() = RecordViewState{};
    record_view_state().batch_field = test::AMOUNT_FIELD;
    // Index RAM for one window block, two blocks in the file.
    set_index_ram(22 + 3 * block);
    write_index(test::text_index_bytes(test::NAME_SIZE, 10, {{{"SMILE", 6}}, {{"SMITH", 1}, {"SMITH", 4}}}));
    active_file().index_name = "CUST";
    ASSERT_TRUE(open_index());
    if (c.block_lost) std::filesystem::resize_file(tmp.file("c/CUST.ndx"), 18 + 2 * block);
    // Each change written leaves the index behind (as an edited index
    // field of the shown record does); the write of record 4 fails.
    selection_hooks().batch_change = [](int n, uint8_t* record) {
      ++record_view_state().missed_index_count;
      return batch(n, record);
    };
    criterion(test::NAME_FIELD, c.walk ? "*" : "*mi");  // a leading "*" scans
    use_script("<Space>");  // for the error
    run_search();
    EXPECT_EQ(calls, c.calls);
    EXPECT_TRUE(index_not_current());
    EXPECT_EQ(tmp.read_file("c/CUST.ndx").at(7), '*');
  }
}

TEST_F(ActionTest, MassDeleteCountsEveryMissedIndexUpdate) {
  record_view_state().delete_all_selected = true;
  record_view_state().skip_index_on_delete = true;
  criterion(test::NAME_FIELD, "smi*");
  search();
  EXPECT_EQ(calls, (std::vector<std::string>{"delete 1", "delete 4", "delete 6"}));
  EXPECT_EQ(record_view_state().missed_index_count, 3);
  // The search's end resets the modes.
  EXPECT_FALSE(record_view_state().delete_all_selected);
  EXPECT_FALSE(record_view_state().skip_index_on_delete);
}

TEST_F(ActionTest, EscEndsMassDeleteAndTheRestGoToTheForm) {
  record_view_state().delete_all_selected = true;
  criterion(test::NAME_FIELD, "smi*");
  use_script("<Space><pending><Esc><Space>");
  found.clear();
  // The first record is deleted; Esc is pending before the second.
  uint8_t* first = source.read(1, false);
  handle_found_record(1, first, 1);
  use_script("<pending><Esc>");
  handle_found_record(4, source.read(4, false), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"delete 1 index", "form 4"}));
}

TEST_F(ActionTest, IndexSearchDeletesWithoutIndexUpdates) {
  record_view_state().delete_all_selected = true;
  record_view_state().index_search_running = true;
  handle_found_record(1, source.read(1, false), 1);
  record_view_state().index_search_running = false;
  EXPECT_EQ(calls, (std::vector<std::string>{"delete 1"}));
  EXPECT_EQ(record_view_state().missed_index_count, 1);
}

TEST_F(ActionTest, ExportAndTableTakeTheirTurnsBeforeTheForm) {
  criterion(test::NAME_FIELD, "smith");
  selection().output_mode = 1;
  selection_outlets().export_record = [](unsigned n, const uint8_t*) {
    calls.push_back("export " + std::to_string(n));
    return n != 4;  // stops the search after record 4
  };
  selection_outlets().print_statistics = [] { calls.push_back("statistics"); };
  // A report to the printer: no key wait after the summary.
  selection().output_mode = 2;
  use_script("");
  run_search();
  EXPECT_EQ(calls, (std::vector<std::string>{"export 1", "export 4"}));
  calls.clear();
  criterion(test::NAME_FIELD, "smith");
  criterion(test::AMOUNT_FIELD, "10");
  run_search();
  EXPECT_EQ(calls, (std::vector<std::string>{"export 1", "statistics"}));
  EXPECT_EQ(message_line(), "Records found = 1");
  selection().output_mode = 0;
  selection_outlets() = SelectionOutlets{};
  calls.clear();
  criterion(test::AMOUNT_FIELD, "");
  selection().table_mode = true;
  search();
  selection().table_mode = false;
  EXPECT_TRUE(calls.empty());
  search();
  EXPECT_EQ(calls, (std::vector<std::string>{"form 1", "form 4"}));
}

TEST_F(ActionTest, FormStepsBackToThePreviousRecordOnce) {
  criterion(test::NAME_FIELD, "smi*");
  form_answers = {1, 2, 1, 1, 1};
  search();
  EXPECT_EQ(calls, (std::vector<std::string>{"form 1", "form 4", "form 1", "form 4", "form 6"}));
}

TEST_F(ActionTest, LeavingTheFormAsksToContinue) {
  criterion(test::NAME_FIELD, "smi*");
  form_answers = {0, 0};
  // Y goes on; N shows the summary with the count so far and stops.
  use_script("Y N<Space>");
  EXPECT_EQ(run_search(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"form 1", "form 4"}));
  EXPECT_EQ(message_line(), "Records found = 2:");
}

TEST_F(ActionTest, MissedIndexUpdatesMarkTheIndexNotCurrent) {
  write_index(test::empty_index_bytes(test::NAME_FIELD, test::NAME_SIZE, 10));
  active_file().index_name = "CUST";
  ASSERT_TRUE(open_index());
  record_view_state().delete_all_selected = true;
  record_view_state().skip_index_on_delete = true;
  criterion(test::AMOUNT_FIELD, "15");
  search();
  EXPECT_EQ(test::trimmed_row(1), "CAUTION: Index [CUST] not current");
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(message_line(), "Records found = 1:");
}


// An index that does not follow the records: it still serves the search
// (also when marked not current), but what it names is checked.
TEST_F(SearchTest, IndexThatDisagreesWithTheRecordsFindsOnlyMatchingLiveRecords) {
  source.records = {make("smith"), make("smith", "", "", 0x8000), make("jones"), make("smith")};
  for (const bool current : {true, false}) {
    const std::string owner = current ? std::string("CUST") : std::string("CUST\0\0\0*", 8);
    write_index(test::text_index_bytes(test::NAME_SIZE, 10,
                                       {{{"SMITH", 1}, {"SMITH", 2}, {"SMITH", 3}, {"SMITH", 4}, {"SMITH", 9}}},
                                       owner));
    ASSERT_TRUE(open_index());
    EXPECT_EQ(index_not_current(), !current);
    criterion(test::NAME_FIELD, "smith");
    // Record 2 is deleted, 3 holds another name, 9 is past the end of the
    // file: the walk cannot read it, which is said (the scan of an index
    // not current never asks for it).
    EXPECT_EQ(search("", "<snap><Space><Space>"), (std::vector<unsigned>{1, 4})) << (current ? "current" : "not current");
    EXPECT_EQ(test::snapshot_line(&backend(), 0, MESSAGE_ROW), current ? "Read error:" : "Records found = 2:");
  }
}

}  // namespace
}  // namespace ldg

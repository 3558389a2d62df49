// The walk by record number from the criteria entry ("=" or "+" in field
// 1, then "Record #: "), on a real file set: forward, back, the deleted
// chain with its damage, and answers outside the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "entry/record_view.h"
#include "core/program.h"
#include "store/active_file.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/screen_lines.h"
#include "view/search.h"

namespace ldg {
namespace {

class RecordNumberTest : public test::FaultDriveTest {
 protected:
  static inline std::vector<int> shown;
  static inline std::vector<int> answers;
  static int form(int n, uint8_t*) {
    shown.push_back(n);
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }

  void SetUp() override {
    test::reset_program_state();
    test::size_work_buffers(4000, 8000);
    program().menu_state = MENU_VIEW_EDIT;
    shown.clear();
    answers.clear();
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    reset_selection_hooks();
    selection_hooks().show_form = form;
    form_def.fields = {test::text_field("NAME", 10, 4), test::text_field("CITY", 10, 6)};
  }
  void TearDown() override {
    reset_selection_hooks();
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    test::clear_work_buffers();
  }

  // Eight records; `deleted` maps record numbers to their status words.
  void load(int head, const std::vector<std::pair<int, int>>& deleted = {}) {
    test::FixtureRecordFile fil;
    fil.first_deleted = head;
    for (int i = 1; i <= 8; ++i) {
      int status = 0;
      for (const auto& [n, word] : deleted)
        if (n == i) status = word;
      fil.records.push_back(test::fixture_record(form_def, {"name" + std::to_string(i), "city"}, status));
    }
    test::FixtureFileSet set;
    set.form = form_def;
    set.fil = test::fixture_fil_bytes(form_def, fil);
    ASSERT_TRUE(test::load_fixture_set_open(dir(), set, *faults));
  }

  // Field 1 "=", the number typed, the summary acknowledged.
  int walk(const std::string& number, const std::string& more = "") {
    use_script("=<Enter>" + number + "<Enter>" + more + "<Space>");
    return enter_search_criteria();
  }

  test::FixtureForm form_def;
};

TEST_F(RecordNumberTest, ForwardFromTheNumberToTheEnd) {
  load(0);
  EXPECT_EQ(walk("6"), 1);
  EXPECT_EQ(shown, (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(test::trimmed_row(1), "Last record is 8");
  EXPECT_EQ(test::message_line(), "Records found = 3:");
  EXPECT_FALSE(active_file().single_record_mode);
}

TEST_F(RecordNumberTest, StepsBackAndStops) {
  load(0);
  answers = {1, 2, 2, 0};
  walk("3");
  EXPECT_EQ(shown, (std::vector<int>{3, 4, 3, 2}));
  EXPECT_EQ(test::message_line(), "Records found = 4:");
}

TEST_F(RecordNumberTest, AnswersOutsideTheFile) {
  struct Case {
    const char* typed;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"0", {1}},      // 0 starts at record 1
      {"", {1}},       // so does an empty answer
      {"99999", {}},   // past the end: "Last record is 8"
      {"5-3", {5}},    // a minus after digits ends the number
  };
  load(0);
  for (const Case& c : cases) {
    shown.clear();
    answers = {0};
    walk(c.typed);
    EXPECT_EQ(shown, c.expected) << c.typed;
  }
  // Esc at "Record #: " goes back to the entry, which Esc then leaves.
  shown.clear();
  use_script("=<Enter><Esc><Esc>");
  EXPECT_EQ(enter_search_criteria(), 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(RecordNumberTest, NegativeNumberFollowsTheDeletedChain) {
  struct Case {
    const char* what;
    int head;
    std::vector<std::pair<int, int>> deleted;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"chain 7 -> 3 -> 2", 7, {{7, 0x8003}, {3, 0x8002}, {2, 0x8000}}, {7, 3, 2}},
      {"a cycle 7 -> 3 -> 7", 7, {{7, 0x8003}, {3, 0x8007}}, {7, 3}},
      {"a link to a live record", 7, {{7, 0x8004}}, {7}},
      {"a link past the end", 7, {{7, 0x8063}}, {7}},
      {"the head is a live record", 5, {}, {}},
      {"the head is past the end", 40, {{7, 0x8000}}, {}},
      {"no chain", -1, {{7, 0xFFFF}}, {}},
  };
  for (const Case& c : cases) {
    host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    // A head of -1 makes the load say "Deleted records won't be filled".
    use_script(c.head == -1 ? "<Space>" : "");
    load(c.head, c.deleted);
    shown.clear();
    walk("-1");
    EXPECT_EQ(shown, c.expected) << c.what;
  }
}

TEST_F(RecordNumberTest, PlusMakesTheRecordTheSearchData) {
  load(0);
  // "+", record 4, then Esc leaves the entry that shows its contents.
  use_script("+<Enter>4<Enter><snap><Esc>");
  HeadlessBackend& keys = static_cast<HeadlessBackend&>(console_backend());
  EXPECT_EQ(enter_search_criteria(), 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(test::snapshot_line(&keys, 0, 4), "NAME    [name4_____]");
  EXPECT_EQ(test::snapshot_line(&keys, 0, 6), "CITY    [city      ]");
}

}  // namespace
}  // namespace ldg

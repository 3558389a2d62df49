#include "entry/recalculate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "entry/formula.h"
#include "entry/order_set.h"
#include "form/form_state.h"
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
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"
#include "view/view_edit_menu.h"

namespace ldg {
namespace {

constexpr int DELETED = 0x8000;  // status word of a deleted record at the end of the chain

using Rec = test::OrderRecord;

using test::trimmed;

// The order set with QTY of 5 digits: records are 38 bytes (37 of fields,
// one pad byte, written as a blank that no command may touch).
class RecalcTest : public test::OrderSetTest {
 protected:
  RecalcTest() : OrderSetTest(5, 4000) { pad_byte = ' '; }

  bool load(const std::vector<Rec>& records, const std::string& index = "") {
    return OrderSetTest::load(records, 0, index) && active_file().record_size == 38;
  }

  std::string prompt_in(size_t i) const { return snap_row(i, PROMPT_ROW); }
  std::string message_in(size_t i) const { return snap_row(i, MESSAGE_ROW); }
};

// ---------------------------------------------------------------------------
// Recalculate.

const std::vector<Rec> ORDERS = {
    {{"Pen", "3", "1.5", "", "keep"}},
    {{"Ink", "2", "", "99", "x"}},                      // no price: "!N/A"
    {{"Old", "4", "2.25", "stale", "gone"}, DELETED},   // deleted records are recalculated too
};

TEST_F(RecalcTest, RecalculatesEveryRecordAndWritesItBack) {
  ASSERT_TRUE(load(ORDERS));
  keys("<snap>Y<snap>N<snap> ");
  EXPECT_TRUE(recalculate_all());

  EXPECT_EQ(prompt_in(0), "Recalculate all records (Y/N)? <N>");
  EXPECT_EQ(prompt_in(1), "Calc's with blanks/0 = blank (Y/N)<N>");
  EXPECT_EQ(prompt_in(2), "Recalculating...Done:");
  EXPECT_FALSE(formula_state().blank_results_mode);
  EXPECT_EQ(fil(), fil_bytes({{{"Pen", "3", "1.5", "4.50", "keep"}},
                              {{"Ink", "2", "", "!N/A", "x"}},
                              {{"Old", "4", "2.25", "9.00", "gone"}, DELETED}}));
  // The window serves the new contents without going to the disk.
  const uint8_t* r1 = read_record(1);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r1) + 23, 4), "4.50");
}

TEST_F(RecalcTest, BlankResultsModeEmptiesFailedResults) {
  ASSERT_TRUE(load(ORDERS));
  keys("YY ");
  EXPECT_TRUE(recalculate_all());
  EXPECT_TRUE(formula_state().blank_results_mode);
  EXPECT_EQ(fil(), fil_bytes({{{"Pen", "3", "1.5", "4.50", "keep"}},
                              {{"Ink", "2", "", "", "x"}},
                              {{"Old", "4", "2.25", "9.00", "gone"}, DELETED}}));
}

TEST_F(RecalcTest, BlankZeroSettingCountsEmptyFieldsAsZero) {
  ASSERT_TRUE(load(ORDERS));
  settings().calc_blank_is_zero = true;
  keys("YN ");
  EXPECT_TRUE(recalculate_all());
  EXPECT_EQ(fil(), fil_bytes({{{"Pen", "3", "1.5", "4.50", "keep"}},
                              {{"Ink", "2", "", "0.00", "x"}},
                              {{"Old", "4", "2.25", "9.00", "gone"}, DELETED}}));
}

TEST_F(RecalcTest, AnswersOtherThanYesChangeNothing) {
  const struct {
    const char* script;
    bool mode_before, mode_after;
  } cases[] = {
      {"N", true, true},          // the mode stays as last answered
      {"<Esc>", true, true},
      {"<Enter>", false, false},  // the default is No
      {"Y<Esc>", true, false},    // Esc at the second question: the mode is off
  };
  ASSERT_TRUE(load(ORDERS));
  const std::string before = fil();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    formula_state().blank_results_mode = c.mode_before;
    keys(c.script);
    EXPECT_FALSE(recalculate_all());
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(formula_state().blank_results_mode, c.mode_after);
    EXPECT_EQ(fil(), before);
  }
}

TEST_F(RecalcTest, FormWithoutCalculatedFieldsSaysSo) {
  form.fields[3].type = 'N';
  ASSERT_TRUE(load(ORDERS));
  const std::string before = fil();
  keys("<snap> ");
  EXPECT_FALSE(recalculate_all());
  EXPECT_EQ(prompt_in(0), "There are no calculated fields:");
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_EQ(fil(), before);
}

TEST_F(RecalcTest, WriteFailureStopsAndKeepsTheWindowTrue) {
  // Each record is two writes, its body and then its status word; record
  // 2 fails in either.
  for (const unsigned long failing : {3ul, 4ul}) {
    SCOPED_TRACE(failing);
    ASSERT_TRUE(load(ORDERS));
    FaultPlan plan;
    plan.write = failing;
    faults->set_plan(plan);
    keys("YN<snap> ");
    EXPECT_FALSE(recalculate_all());

    EXPECT_EQ(message_in(0), "Stopped at record 2 of 3:");
    faults->set_plan({});
    // Record 1 was written; records 2 and 3 are as they were.
    EXPECT_EQ(fil(), fil_bytes({{{"Pen", "3", "1.5", "4.50", "keep"}}, ORDERS[1], ORDERS[2]}));
    // The window does not claim the recalculated record 2 that the file lacks.
    const uint8_t* r2 = read_record(2);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r2), 38), record_bytes(ORDERS[1]));
  }
}

// ---------------------------------------------------------------------------
// Del end spcs.

TEST_F(RecalcTest, DeletesTrailingBlanksOfEveryField) {
  using namespace std::string_literals;
  const std::vector<Rec> records = {
      {{"ab  ", "  ", "1.5 ", "4.50", "a b "}},
      {{"  x", "1 2", "", "", "a\t "}},                  // leading and inner blanks stay; a tab ends the walk
      {{"x \0 "s, "12345", "123456", "", "full!!"}},    // a NUL inside the trailing run is passed over
      {{"abcdefghij", " 7   ", "", "", "      "}, DELETED},
  };
  ASSERT_TRUE(load(records));
  keys("<snap>Y<snap> ");
  EXPECT_TRUE(delete_trailing_spaces());

  EXPECT_EQ(prompt_in(0), "Delete trailing spaces (Y/N)? <N>");
  EXPECT_EQ(prompt_in(1), "Deleting trailing spaces...Done:");
  EXPECT_EQ(screen_text(PROMPT_ROW), std::string(40, ' '));  // cleared at the end
  EXPECT_EQ(fil(), fil_bytes({
                       {{"ab", "", "1.5", "4.50", "a b"}},
                       {{"  x", "1 2", "", "", "a\t"}},
                       {{"x", "12345", "123456", "", "full!!"}},
                       {{"abcdefghij", " 7", "", "", ""}, DELETED},
                   }));
}

TEST_F(RecalcTest, DelEndSpcsAnswersOtherThanYesChangeNothing) {
  ASSERT_TRUE(load({{{"ab  ", "1 ", "", "", "x "}}}));
  const std::string before = fil();
  for (const char* script : {"N", "<Esc>", "<Enter>"}) {
    SCOPED_TRACE(script);
    keys(script);
    EXPECT_FALSE(delete_trailing_spaces());
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), before);
  }
}

TEST_F(RecalcTest, DelEndSpcsWriteFailureStopsAndKeepsTheWindowTrue) {
  const std::vector<Rec> records = {{{"a ", "", "", "", ""}}, {{"b ", "", "", "", ""}}, {{"c ", "", "", "", ""}}};
  ASSERT_TRUE(load(records));
  FaultPlan plan;
  plan.write = 5;  // record 3's body (each record: body, then status word)
  faults->set_plan(plan);
  keys("Y<snap> ");
  EXPECT_FALSE(delete_trailing_spaces());
  EXPECT_EQ(message_in(0), "Stopped at record 3 of 3:");
  faults->set_plan({});
  EXPECT_EQ(fil(), fil_bytes({{{"a", "", "", "", ""}}, {{"b", "", "", "", ""}}, records[2]}));
  const uint8_t* r3 = read_record(3);
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r3), 38), record_bytes(records[2]));
}

// ---------------------------------------------------------------------------
// Both commands and the index: the mark goes on the file before the first
// record, so a stop part way (a failure, or a kill) never leaves an index on
// NAME that claims to be current while the records it points at changed.

// The index on NAME (key length 10, 20 entries a block) of ORDERS' live
// records; `not_current` puts the '*' into the owner's last byte.
std::string orders_index(bool not_current) {
  std::string owner = "CUST";
  owner.resize(8, '\0');
  if (not_current) owner[7] = '*';
  return test::ndx_bytes(owner, 1, 10, 20, {{{"Ink", 2}, {"Pen", 1}}});
}

const struct {
  const char* name;
  const char* script;
  bool (*run)();
} REWRITES[] = {
    {"recalculate", "YN", recalculate_all},
    {"del end spcs", "Y", delete_trailing_spaces},
};

TEST_F(RecalcTest, IndexIsMarkedBeforeTheFirstRecordIsRewritten) {
  for (const auto& c : REWRITES) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(ORDERS, orders_index(false)));
    FaultPlan plan;
    plan.write = 4;  // the mark, record 1's body and word, then record 2's body
    faults->set_plan(plan);
    keys(std::string(c.script) + " ");
    EXPECT_FALSE(c.run());
    faults->set_plan({});
    EXPECT_EQ(ndx(), orders_index(true));
  }
}

TEST_F(RecalcTest, IndexThatCannotBeMarkedStopsBeforeAnyRecord) {
  for (const auto& c : REWRITES) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(ORDERS, orders_index(false)));
    const std::string before = fil();
    FaultPlan plan;
    plan.write = 1;
    faults->set_plan(plan);
    keys(std::string(c.script) + "<snap> ");
    EXPECT_FALSE(c.run());
    faults->set_plan({});
    EXPECT_EQ(message_in(0), "ERROR [Index not marked. :0-16]:");
    EXPECT_TRUE(backend->keys_used_up());
    EXPECT_EQ(fil(), before);
    EXPECT_TRUE(index_state().not_current);
  }
}

// ---------------------------------------------------------------------------
// The View/Edit menu reaches both commands.

TEST_F(RecalcTest, ViewEditMenuRunsBothCommands) {
  ASSERT_TRUE(load(ORDERS));
  const std::string before = fil();
  screen_marks().menu_drawn = true;
  keys("<snap>N");
  run_view_edit_menu('4');
  EXPECT_EQ(prompt_in(0), "Recalculate all records (Y/N)? <N>");
  EXPECT_FALSE(screen_marks().menu_drawn);

  screen_marks().menu_drawn = true;
  keys("<snap>N");
  run_view_edit_menu('6');
  EXPECT_EQ(prompt_in(0), "Delete trailing spaces (Y/N)? <N>");
  EXPECT_FALSE(screen_marks().menu_drawn);
  EXPECT_EQ(fil(), before);
}

}  // namespace
}  // namespace ldg

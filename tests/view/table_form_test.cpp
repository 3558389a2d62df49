// The ".tbl" text: written exactly, read back, and held to the form in use
// whatever a file on disk holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "platform/fault_host.h"
#include "store/active_file.h"
#include "support/drive_session.h"
#include "support/fault_sweep.h"
#include "support/script.h"
#include "support/screen_lines.h"
#include "view/table_form.h"

namespace ldg {
namespace {

std::string zeros(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "0 ";
  return out;
}

TableForm three_columns() {
  TableForm form;
  form.field[0] = 3;
  form.field[1] = 1;
  form.field[2] = 12;
  form.width[0] = 8;
  form.width[1] = 38;
  form.width[2] = 0;
  return form;
}

TEST(TableFormFile, WritesSixtyNumbersTheMarkAndTheRightAlignedName) {
  EXPECT_EQ(format_table_form(three_columns(), "CUST"),
            "3 1 12 " + zeros(27) + "8 38 0 " + zeros(27) + "!    CUST");
  // A full name fills the 8 characters; a longer one is cut to them.
  EXPECT_EQ(format_table_form(TableForm{}, "ABCDEFGH"), zeros(60) + "!ABCDEFGH");
  EXPECT_EQ(format_table_form(TableForm{}, "ABCDEFGHIJ"), zeros(60) + "!ABCDEFGH");
}

TEST(TableFormFile, ReadsBackWhatWasWritten) {
  ParsedTableForm parsed;
  ASSERT_TRUE(parse_table_form(format_table_form(three_columns(), "CUST"), 13, parsed));
  EXPECT_EQ(parsed.owner, "CUST");
  EXPECT_EQ(parsed.form.field, three_columns().field);
  EXPECT_EQ(parsed.form.width, three_columns().width);
  EXPECT_EQ(table_column_count(parsed.form), 3);
}

TEST(TableFormFile, RefusesTextsThatAreNotSixtyNumbersAndTheMark) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"59 numbers", zeros(59) + "!CUST"},
      {"59 numbers, no mark", zeros(59)},
      {"a word among the numbers", zeros(10) + "x " + zeros(49) + "!CUST"},
      {"mark missing", zeros(60) + "CUST"},
      {"another mark", zeros(60) + "#CUST"},
      {"61 numbers", zeros(61) + "!CUST"},
      {"a lone sign", "- " + zeros(59) + "!CUST"},
  };
  for (const auto& c : cases) {
    ParsedTableForm parsed;
    EXPECT_FALSE(parse_table_form(c.text, 13, parsed)) << c.what;
  }
}

TEST(TableFormFile, ForeignOrMissingNamesAreReadAsTheyStand) {
  const struct {
    std::string tail;
    std::string owner;
  } cases[] = {
      {"!    CUST", "CUST"},
      {"!cust", "cust"},
      {"! \n  OTHERNAMEXYZ", "OTHERNAM"},  // at most 8 characters, after blanks
      {"!", ""},
      {"!   ", ""},
  };
  for (const auto& c : cases) {
    ParsedTableForm parsed;
    ASSERT_TRUE(parse_table_form("1 " + zeros(29) + "8 " + zeros(29) + c.tail, 13, parsed)) << c.tail;
    EXPECT_EQ(parsed.owner, c.owner) << c.tail;
  }
}

TEST(TableFormFile, FieldsOutsideTheFormAreDroppedAndWidthsClamped) {
  // Fields 1..12 exist (13 entries). Slot by slot: valid, negative, beyond
  // the form, huge, valid, then 0 ends the columns although more follow.
  const std::string text = "2 -4 13 99999999999999999999 12 0 5 " + zeros(23) +
                           "-7 8 8 8 99999999999999999999 8 8 " + zeros(23) + "!CUST";
  ParsedTableForm parsed;
  ASSERT_TRUE(parse_table_form(text, 13, parsed));
  ASSERT_EQ(table_column_count(parsed.form), 2);
  EXPECT_EQ(parsed.form.field[0], 2);
  EXPECT_EQ(parsed.form.width[0], 0);  // negative width
  EXPECT_EQ(parsed.form.field[1], 12);
  EXPECT_EQ(parsed.form.width[1], MAX_COLUMN_WIDTH);  // huge width
  for (int k = 2; k < TABLE_COLUMNS; ++k) {
    EXPECT_EQ(parsed.form.field[static_cast<size_t>(k)], 0) << k;
    EXPECT_EQ(parsed.form.width[static_cast<size_t>(k)], 0) << k;
  }
}

TEST(TableFormFile, AFormWithoutFieldsKeepsNoColumn) {
  ParsedTableForm parsed;
  ASSERT_TRUE(parse_table_form("1 2 3 " + zeros(27) + "8 8 8 " + zeros(27) + "!CUST", 1, parsed));
  EXPECT_EQ(table_column_count(parsed.form), 0);
}

TEST(TableColumns, InsertAndDeleteMoveTheOthers) {
  TableForm form = three_columns();
  ASSERT_TRUE(insert_table_column(form, 1, 7, DEFAULT_COLUMN_WIDTH));
  EXPECT_EQ(table_column_count(form), 4);
  EXPECT_EQ(form.field[0], 3);
  EXPECT_EQ(form.field[1], 7);
  EXPECT_EQ(form.width[1], 8);
  EXPECT_EQ(form.field[2], 1);
  EXPECT_EQ(form.width[2], 38);
  ASSERT_TRUE(insert_table_column(form, 4, 9, 50));  // at the end, width clamped
  EXPECT_EQ(form.width[4], MAX_COLUMN_WIDTH);
  EXPECT_FALSE(insert_table_column(form, 6, 9, 8));  // beyond the columns
  EXPECT_FALSE(insert_table_column(form, -1, 9, 8));

  ASSERT_TRUE(delete_table_column(form, 0));
  EXPECT_EQ(table_column_count(form), 4);
  EXPECT_EQ(form.field[0], 7);
  EXPECT_EQ(form.field[3], 9);
  EXPECT_FALSE(delete_table_column(form, 4));
  EXPECT_FALSE(delete_table_column(form, -1));
}

TEST(TableColumns, ThirtyColumnsTakeNoMore) {
  TableForm form;
  for (int k = 0; k < TABLE_COLUMNS; ++k) ASSERT_TRUE(insert_table_column(form, k, k + 1, 8));
  EXPECT_EQ(table_column_count(form), TABLE_COLUMNS);
  EXPECT_FALSE(insert_table_column(form, 0, 1, 8));
  ASSERT_TRUE(delete_table_column(form, TABLE_COLUMNS - 1));
  EXPECT_EQ(table_column_count(form), TABLE_COLUMNS - 1);
  EXPECT_EQ(form.field[TABLE_COLUMNS - 1], 0);
}

// ---------------------------------------------------------------------------
// Saving the table form: drive C: holds an old MYTAB.tbl of the set CUST.

class TableFormSaveTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    active_file().base_name = "CUST";
    table_form_state() = TableFormState{};
    table_form() = three_columns();
  }
  void TearDown() override { faults->set_plan({}); }

  // save_table_form with the name MYTAB typed and a snapshot before each
  // key that acknowledges a message.
  bool save() {
    backend = &use_script("MYTAB<Enter><snap> <snap> <snap> <snap> ");
    return save_table_form();
  }
  // Whether some snapshot shows a failure on the message line.
  bool told() const {
    for (size_t i = 0; i < backend->snapshots().size(); ++i)
      if (test::snapshot_line(backend, i, 15).rfind("ERROR [", 0) == 0) return true;
    return false;
  }

  std::string tbl() const { return tmp.read_file("c/MYTAB.tbl"); }

  const std::string old_form = format_table_form(TableForm{}, "CUST");
  const std::string new_form = "3 1 12 " + zeros(27) + "8 38 0 " + zeros(27) + "!    CUST";
  HeadlessBackend* backend = nullptr;
};

TEST_F(TableFormSaveTest, WritesTheFormOverAnOldOneWithoutAQuestion) {
  tmp.write_file("c/MYTAB.tbl", old_form);
  ASSERT_TRUE(save());
  EXPECT_EQ(tbl(), new_form);
  EXPECT_FALSE(told());
  EXPECT_EQ(backend->beeps(), 0);
  EXPECT_FALSE(tmp.exists("c/MYTAB.$$$"));
  EXPECT_FALSE(backend->keys_used_up());  // no message waited for a key
}

// A failure before the form is whole used to leave a cut-off ".tbl" and
// return without a word; now the old form stays and the user sees why.
TEST_F(TableFormSaveTest, AFailureShowsItsCauseAndTheFormFileMessage) {
  const struct {
    const char* fault;
    const char* cause;
  } cases[] = {
      {"create=1", "Can't create file."},
      {"write=1", "File write error."},
      {"short=1", "Disk space error."},
      {"disk=100", "Disk space error."},
      {"close=1", "File write error."},
      {"replace=1", "Can't replace file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    tmp.write_file("c/MYTAB.tbl", old_form);
    FaultPlan plan;
    std::string error;
    ASSERT_TRUE(parse_fault_plan(c.fault, plan, error)) << error;
    faults->set_plan(plan);
    EXPECT_FALSE(save());
    faults->set_plan({});
    EXPECT_EQ(tbl(), old_form);
    EXPECT_FALSE(tmp.exists("c/MYTAB.$$$"));
    ASSERT_GE(backend->snapshots().size(), 2u);
    EXPECT_NE(test::snapshot_line(backend, 0, 15).find(c.cause), std::string::npos)
        << test::snapshot_line(backend, 0, 15);
    EXPECT_NE(test::snapshot_line(backend, 1, 15).find("Can't open form file."), std::string::npos)
        << test::snapshot_line(backend, 1, 15);
  }
}

// Every fault of the sweep, over an old form and where there was none: the
// file is the old form or the new one, whole, no scratch file is left, and
// a save that did not happen was reported as failed, with a message.
TEST_F(TableFormSaveTest, ASaveThatFailsAnywhereLeavesTheOldFormWhole) {
  for (const bool had_old : {true, false}) {
    SCOPED_TRACE(had_old ? "over an old form" : "a new file");
    bool saved = false;
    size_t disk_runs = 0;
    test::sweep_faults(
        *faults,
        [&] {
          fresh_console();
          if (had_old)
            tmp.write_file("c/MYTAB.tbl", old_form);
          else
            std::filesystem::remove(tmp.file("c/MYTAB.tbl"));
          saved = save();
        },
        [&](const std::string& fault) {
          SCOPED_TRACE(fault);
          if (fault.rfind("disk=", 0) == 0) ++disk_runs;
          EXPECT_FALSE(tmp.exists("c/MYTAB.$$$"));
          if (saved) {
            EXPECT_EQ(tbl(), new_form);
            EXPECT_FALSE(told());
          } else {
            if (had_old)
              EXPECT_EQ(tbl(), old_form);
            else
              EXPECT_FALSE(tmp.exists("c/MYTAB.tbl"));
            EXPECT_TRUE(told());
          }
        });
    // The bytes went through the host layer, where a full disk can reach
    // every one of them.
    EXPECT_EQ(disk_runs, new_form.size());
  }
}

}  // namespace
}  // namespace ldg

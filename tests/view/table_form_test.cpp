// The ".tbl" text: written exactly, read back, and held to the form in use
// whatever a file on disk holds.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace ldg

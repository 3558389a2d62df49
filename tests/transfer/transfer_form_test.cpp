// The transfer form file: its exact bytes, reading it back, and files that
// break the layout.
#include <gtest/gtest.h>

#include <string>

#include "transfer/transfer_form.h"

namespace ldg {
namespace {

using namespace std::string_literals;

// Each item ends in a blank, the last one too, so runs can be joined to each other or to the bar
// as they are; numbers(2, "0") is "0 0 ".
std::string numbers(int count, const std::string& each) {
  std::string s;
  for (int i = 0; i < count; ++i) s += each + " ";
  return s;
}

TEST(TransferForm, EncodesTheExactLayout) {
  ColumnTable table;
  table.column_field[0] = 3;
  table.column_field[1] = -1;
  table.column_field[2] = 12;
  // Slot 113 is the last of the 114, so the 7 has to come right before the bar. That pins formulas
  // as the last of the three groups.
  table.column_formula[113] = 7;
  const std::string bytes = encode_transfer_form(BreakChars{}, table, "CUST");
  // The three characters stand raw with nothing between them, then the flag and 3 x 114 = 342
  // numbers, each with a blank around it. The first group is 3, -1 and 12 with 111 zeros. CUST is
  // filled to eight characters with blanks in front.
  const std::string expected = ",\"\n 0 3 -1 12 " + numbers(111, "0") + numbers(114, "0") + numbers(113, "0") +
                               "7 |    CUST";
  EXPECT_EQ(bytes, expected);

  // Characters of value 0 are written as real zero bytes. The s suffix keeps them in the expected
  // string, where a plain literal would end at the first one. A name of eight characters gets no
  // blanks after the bar.
  const std::string fixed = encode_transfer_form(BreakChars{0, 0, 0, 1}, ColumnTable{}, "LONGNAME");
  EXPECT_EQ(fixed, "\0\0\0 1 "s + numbers(342, "0") + "|LONGNAME");
}

TEST(TransferForm, ReadsBackWhatWasWritten) {
  ColumnTable table;
  set_all_fields(table);
  // The two ends of int16_t must survive the trip.
  table.column_formula[5] = -32768;
  table.column_formula[6] = 32767;
  // All four values differ from the defaults the first test shows (comma, quote, LF, 0), so a
  // member that decoding left alone would fail the comparison.
  const BreakChars chars{TAB, '\'', '#', 1};
  BreakChars got_chars;
  ColumnTable got;
  std::string name;
  ASSERT_TRUE(decode_transfer_form(encode_transfer_form(chars, table, "AB"), got_chars, got, name));
  EXPECT_EQ(got_chars.field_break, TAB);
  EXPECT_EQ(got_chars.delimiter, '\'');
  EXPECT_EQ(got_chars.record_break, '#');
  EXPECT_EQ(got_chars.lf_only, 1);
  EXPECT_EQ(got.column_field, table.column_field);
  EXPECT_EQ(got.column_width, table.column_width);
  EXPECT_EQ(got.column_formula, table.column_formula);
  EXPECT_TRUE(holds_all_fields(got));
  EXPECT_EQ(name, "AB") << "the leading blanks of a short name are not part of it";
}

TEST(TransferForm, BrokenLayoutsAreRefused) {
  // 342 is the exact count the layout asks for, so the cases built on it are refused for the one
  // thing their description names.
  const std::string good_numbers = numbers(342, "1");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"only the characters", ",\"\n"},
      {"cut before the bar", ",\"\n 0 " + numbers(200, "1")},
      {"fewer numbers before the bar", ",\"\n 0 " + numbers(113, "1") + "|    CUST"},
      {"more numbers than the table", ",\"\n 0 " + numbers(343, "1") + "|    CUST"},
      {"no bar", ",\"\n 0 " + good_numbers + "    CUST"},
      {"another character for the bar", ",\"\n 0 " + good_numbers + "!    CUST"},
      {"number beyond 16 bits", ",\"\n 0 99999 " + numbers(341, "1") + "|CUST"},
      {"huge number", ",\"\n 0 99999999999999999999 " + numbers(341, "1") + "|CUST"},
      {"lf_only not a flag", ",\"\n 7 " + good_numbers + "|CUST"},
      {"garbage", "\x01\x02\x03\xff\xfe garbage"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because a refused decode can leave values behind.
    BreakChars chars;
    ColumnTable table;
    std::string name;
    EXPECT_FALSE(decode_transfer_form(c.bytes, chars, table, name)) << c.what;
  }
}

TEST(TransferForm, ValuesBeforeAFaultStayInEffect) {
  BreakChars chars;
  ColumnTable table;
  std::string name;
  // The text ends after the third number, with no blank behind the 6. Decoding stores values as it
  // reads them and does not take them back, so the flag and slots 0 to 2 hold 1, 4, 5 and 6
  // although the result is false.
  EXPECT_FALSE(decode_transfer_form(";'# 1 4 5 6", chars, table, name));
  EXPECT_EQ(chars.field_break, ';');
  EXPECT_EQ(chars.lf_only, 1);
  EXPECT_EQ(table.column_field[0], 4);
  EXPECT_EQ(table.column_field[2], 6);
}

TEST(TransferForm, NameIsAtMostEightCharacters) {
  BreakChars chars;
  ColumnTable table;
  std::string name;
  // The blanks are dropped before the name is cut to eight. Cutting first would leave only ABCDEF
  // of this one.
  ASSERT_TRUE(decode_transfer_form(",\"\n 0 " + numbers(342, "0") + "|  ABCDEFGHIJK", chars, table, name));
  EXPECT_EQ(name, "ABCDEFGH");
  // An empty name is accepted, and it must replace the ABCDEFGH still in the variable from the
  // call before.
  ASSERT_TRUE(decode_transfer_form(",\"\n 0 " + numbers(342, "0") + "|", chars, table, name));
  EXPECT_EQ(name, "");
}

TEST(TransferForm, ListMustNameFieldsOfTheForm) {
  struct Case {
    const char* what;
    std::vector<int16_t> list;
    bool skip_allowed;
    bool usable;
  };
  // The lists are checked with a bound of 4, which is itself outside: fields 1 to 3 pass and 4
  // does not. The skip, -1, passes only when allowed.
  const std::vector<Case> cases = {
      {"fields of the form", {1, 3, 2}, false, true},
      {"skip while loading", {1, -1, 2}, true, true},
      {"skip in an export", {1, -1, 2}, false, false},
      {"other negative", {1, -2}, true, false},
      {"beyond the form", {1, 4}, true, false},
      {"empty", {}, true, false},
  };
  for (const Case& c : cases) {
    ColumnTable t;
    // Slots after the list keep their 0, which must not count as a bad field.
    for (size_t i = 0; i < c.list.size(); ++i) t.column_field[i] = c.list[i];
    EXPECT_EQ(transfer_list_usable(t, 4, c.skip_allowed), c.usable) << c.what;
  }
  ColumnTable all;
  set_all_fields(all);
  EXPECT_TRUE(transfer_list_usable(all, 2, false));
  // With no 0 in any slot, counting has to stop at the end of the array.
  ColumnTable full;
  full.column_field.fill(2);
  EXPECT_EQ(column_count(full), COLUMN_SLOTS);
  EXPECT_TRUE(transfer_list_usable(full, 3, false));
}

TEST(BreakChars, LegalCombinationsAndShownValues) {
  struct Case {
    BreakChars chars;
    bool legal;
  };
  // A zero is judged by its neighbours: no delimiter is fine beside a field break, but a delimiter
  // without a field break, or a field break without a record break, is refused. Field and record
  // break may be the same character.
  const std::vector<Case> cases = {
      {BreakChars{}, true},          {{0, 0, 0, 0}, true},      {{0, 0, LF, 0}, true},
      {{',', 0, LF, 0}, true},       {{',', '"', 0, 0}, false}, {{0, '"', LF, 0}, false},
      {{LF, '"', LF, 1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(break_chars_legal(c.chars), c.legal);

  EXPECT_EQ(shown_break_char(BreakKind::field_break, 0, false), "NULL");
  EXPECT_EQ(shown_break_char(BreakKind::delimiter, 0, false), "NULL");
  // LF in a break is shown by the line end it stands for, which the last argument (LF only)
  // decides. A delimiter of LF is shown as the raw character, and TAB gets its name as a field
  // break but not as a record break.
  EXPECT_EQ(shown_break_char(BreakKind::field_break, LF, false), "CRLF");
  EXPECT_EQ(shown_break_char(BreakKind::record_break, LF, true), "LF");
  EXPECT_EQ(shown_break_char(BreakKind::delimiter, LF, false), "\n");
  EXPECT_EQ(shown_break_char(BreakKind::field_break, TAB, false), "TAB");
  EXPECT_EQ(shown_break_char(BreakKind::record_break, TAB, false), "\t");
  EXPECT_EQ(shown_break_char(BreakKind::delimiter, '"', false), "\"");
}

}  // namespace
}  // namespace ldg

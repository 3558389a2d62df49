#include "entry/formula.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "form/field_table.h"
#include "form/form_state.h"
#include "shell/settings.h"
#include "support/fileset_fixture.h"

namespace ldg {
namespace {

// A record of four 10-character fields after the status word, built from
// their texts (NUL-padded), as the pure evaluator sees it.
struct Record {
  std::vector<uint8_t> bytes;
  std::vector<FormulaField> fields;

  explicit Record(const std::vector<std::string>& values, int field_length = 10) {
    bytes.assign(2, 0);
    fields.push_back({0, 2});  // entry 0: the status word
    for (const std::string& v : values) {
      fields.push_back({static_cast<int>(bytes.size()), field_length});
      std::string cell = v.substr(0, static_cast<size_t>(field_length));
      cell.resize(static_cast<size_t>(field_length), '\0');
      bytes.insert(bytes.end(), cell.begin(), cell.end());
    }
  }

  FormulaInputs inputs(bool blank_is_zero = false, bool blank_results = false) const {
    FormulaInputs in;
    in.record = bytes;
    in.fields = fields;
    in.blank_is_zero = blank_is_zero;
    in.blank_results = blank_results;
    return in;
  }
};

std::string text_of(const FormulaText& t) { return std::string(t.data()); }

std::string eval(const std::string& formula, const std::vector<std::string>& values = {},
                 bool blank_is_zero = false, bool blank_results = false) {
  const Record r(values);
  return text_of(compute_formula(formula, r.inputs(blank_is_zero, blank_results)));
}

struct Case {
  const char* formula;
  std::vector<std::string> fields;
  const char* expected;
};

void run_cases(const std::vector<Case>& cases, bool blank_is_zero = false, bool blank_results = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("formula '") + c.formula + "'");
    EXPECT_EQ(eval(c.formula, c.fields, blank_is_zero, blank_results), c.expected);
  }
}

// ---------------------------------------------------------------------------
// The language.

TEST(Formula, OperatorsApplyStrictlyLeftToRight) {
  run_cases({
      {"[1]+[2]*2", {"3", "4"}, "14"},
      {"2+3*4", {}, "20"},
      {"2+(3*4)", {}, "14"},
      {"10-2-3", {}, "5"},
      {"100/10/5", {}, "2"},
      {"2^10", {}, "1024"},
      {"2^3^2", {}, "64"},  // (2^3)^2, not 2^(3^2)
      {"1+2*3-4/2^2", {}, "6"},  // ((((1+2)*3)-4)/2)^2 = 6.25
  });
}

TEST(Formula, GroupsAreEvaluatedFirstAndMayNest) {
  run_cases({
      {"(1+2)*(3+4)", {}, "21"},
      {"((1+2)*3)+1", {}, "10"},
      {"2*(3+(4*(1+1)))", {}, "22"},
      {"-(2+3)", {}, "-5"},
      {"(-3)*2", {}, "-6"},
      {"([1]+[2])/2", {"3", "4"}, "4"},  // 3.5 rounds to 4 with no decimals
      {"([1]+[2])/2%1", {"3", "4"}, "3.5"},
  });
}

TEST(Formula, MinusAfterAnOperatorOrAtTheStartNegates) {
  run_cases({
      {"-[1]", {"5"}, "-5"},
      {"[1]*-2", {"5"}, "-10"},
      {"5--3", {}, "8"},
      {"5+-3", {}, "2"},
      {"5-+3", {}, "2"},  // "+" after an operator is ignored
      {"+5", {}, "5"},
      {"-+5", {}, "-5"},
      {"-5-1", {}, "-6"},
      {"-[1]", {"-5"}, "5"},
  });
}

TEST(Formula, OperandsAndOtherCharacters) {
  run_cases({
      {"12+3.5", {}, "16"},
      {".5+.5", {}, "1"},
      {"1.2.3+1%1", {}, "2.2"},  // a second dot ends the number
      {"12 abc + 3", {}, "15"},  // letters and blanks are ignored
      {"[1] + [2]", {"1,234.70", "$-5"}, "1230"},
      {"[1]%2", {"1,234.50"}, "1234.50"},
      {"[1]", {"12-34"}, "12"},
      {"[1]", {"abc"}, "0"},  // text that holds no number reads as 0
      {"*5", {}, "5"},        // an operator before the first operand waits
      {"5*", {}, "5"},        // an operator without a right operand does nothing
      {"2 3", {}, "2"},       // a second operand without an operator is dropped
      {"2 3+4", {}, "5"},     // the waiting 3 meets the "+"; the 4 then waits for an operator
  });
}

TEST(Formula, FormulasWithoutOperandsGiveZero) {
  run_cases({
      {"", {}, "0"},
      {"     ", {}, "0"},
      {"abc", {}, "0"},
      {"+", {}, "0"},
      {"-", {}, "0"},
      {".", {}, "0"},
      {"%2", {}, "0.00"},
  });
}

// ---------------------------------------------------------------------------
// Decimals.

TEST(Formula, PercentDigitSetsTheDecimalsLastOneCounting) {
  run_cases({
      {"[1]/3%2", {"10"}, "3.33"},
      {"%3 1/3", {}, "0.333"},
      {"2/3%2", {}, "0.67"},   // rounded, not cut
      {"2/3", {}, "1"},        // no "%": no decimals, rounded
      {"1/8%2%5", {}, "0.12500"},
      {"1/4%x", {}, "0"},      // "%" before a non-digit sets 0
      {"1/4%2%x", {}, "0"},
      {"7%", {}, "7"},         // "%" at the end
      {"5%9", {}, "5.000000000"},
      {"1+%22", {}, "3.00"},   // the digit after "%" is consumed, the next one is an operand
  });
}

TEST(Formula, NegativeResultsThatRoundToZeroHaveNoSign) {
  run_cases({
      {"-[1]", {"0"}, "0"},
      {"0-0.001%2", {}, "0.00"},
      {"0-0.4", {}, "0"},
      {"0-0.6", {}, "-1"},
      {"0-0.006%2", {}, "-0.01"},
  });
}

TEST(Formula, GroupValuesCarryNineDecimals) {
  run_cases({
      {"(1/3)*3%9", {}, "0.999999999"},
      {"(1/3)*3", {}, "1"},
      {"(2/3)*3%9", {}, "2.000000001"},  // 0.666666667 x 3
  });
  // The group flag formats the formula's own result with 9 decimals.
  const Record r({});
  EXPECT_EQ(text_of(compute_formula("1/3", r.inputs(), true)), "0.333333333");
  EXPECT_EQ(text_of(compute_formula("1/3%2", r.inputs(), true)), "0.333333333");
}

TEST(Formula, DecimalsAskedForInsideAGroupCountForTheResult) {
  run_cases({
      {"(10/4%1)", {}, "2.5"},
      {"(10/3%2)", {}, "3.33"},
      {"((10/4%2))", {}, "2.50"},     // from any depth
      {"%1(10/4)", {}, "2.5"},        // a group without "%" leaves the decimals alone
      {"(10/4%3)%1", {}, "2.5"},      // the last "%" of the text wins ...
      {"%3+(10/4%1)", {}, "2.5"},     // ... also when it stands in a group
      {"(10/4%1)+1%3", {}, "3.500"},
      {"(1/3%2)*3", {}, "1.00"},      // the group's value still carries 9 decimals
  });
}

TEST(Formula, OutputFormDecimalsOverrideThePercentDecimals) {
  const Record r({"10"});
  struct OutCase {
    int stored;  // the form's entry: decimals + 1, 0 for none
    const char* expected;
  };
  const OutCase cases[] = {
      {3, "3.33"},
      {1, "3"},
      {0, "3.333333"},  // entry 0 formats with the default of 6 decimals
      {5, "3.3333"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.stored);
    FormulaInputs in = r.inputs();
    in.output_decimals = c.stored;
    EXPECT_EQ(text_of(compute_formula("[1]/3%1", in)), c.expected);
    // A group keeps its 9 decimals whatever the output form says.
    EXPECT_EQ(text_of(compute_formula("[1]/3%1", in, true)), "3.333333333");
  }
}

// ---------------------------------------------------------------------------
// Failures and blank fields.

TEST(Formula, DivisionByZero) {
  run_cases({
      {"[1]/[2]", {"1", "0"}, "!/0 "},
      {"1/0+5", {}, "!/0 "},
      {"0/0", {}, "!/0 "},
      {"1/(2-2)", {}, "!/0 "},
      {"0/5", {}, "0"},
  });
  run_cases({{"[1]/[2]", {"1", "0"}, ""}, {"1/0+5", {}, ""}}, false, true);
}

TEST(Formula, EmptyFieldsWithBlankZeroOffAndOn) {
  const std::vector<Case> off = {
      {"[1]+1", {""}, "!N/A"},
      {"1+[1]", {""}, "!N/A"},
      {"[2]*0", {"5", ""}, "!N/A"},
      {"[1]+1", {"2"}, "3"},
  };
  run_cases(off, false, false);
  const std::vector<Case> on = {
      {"[1]+1", {""}, "1"},
      {"1+[1]", {""}, "1"},
      {"[2]*0", {"5", ""}, "0"},
      {"[1]/[2]", {"5", ""}, "!/0 "},  // an empty divisor counts as 0
  };
  run_cases(on, true, false);
  // Blank-results mode empties "!N/A" but leaves numbers as they are.
  run_cases({{"[1]+1", {""}, ""}, {"[1]+1", {"2"}, "3"}}, false, true);
  // A field whose first position is NUL is empty even when more follows.
  Record r({"x"});
  r.bytes[2] = 0;
  r.bytes[3] = '7';
  EXPECT_EQ(text_of(compute_formula("[1]", r.inputs())), "!N/A");
  EXPECT_EQ(text_of(compute_formula("[1]", r.inputs(true))), "0");
}

TEST(Formula, GroupFailures) {
  run_cases({
      {"(1+2", {}, "!Error"},
      {"((1+2)", {}, "!Error"},
      {"(1+2))", {}, "3"},       // a ")" at the outer level ends the formula
      {"1+2)*3", {}, "3"},
      {"(1/0)+1", {}, "!Error"},  // any failure inside a group is an error outside
      {"([1]+5)", {""}, "!Error"},
      {"2*(1/0)", {}, "!Error"},
  });
  // In blank-results mode a group whose result is empty counts as 0;
  // "!Error" stays.
  run_cases({
      {"(1/0)+1", {}, "1"},
      {"([1]+5)+2", {""}, "2"},
      {"(1+2", {}, "!Error"},
  }, false, true);
}

TEST(Formula, FieldReferencesThatNameNoFieldAreErrors) {
  run_cases({
      {"[0]", {"1"}, "!Error"},  // entry 0 is the status word
      {"[]", {"1"}, "!Error"},
      {"[3]", {"1", "2"}, "!Error"},
      {"[99999999999999999999]+1", {"1"}, "!Error"},
      {"[1", {"4"}, "4"},        // an unclosed reference still names field 1
      {"[1]]+1", {"4"}, "5"},
      {"[1x+1", {"4"}, "5"},     // the character after the digits is stepped over
      {"[2]", {"1", "2"}, "2"},
  });
}

TEST(Formula, FieldsOutsideTheRecordReadAsEmpty) {
  // A form that does not fit the record (a damaged file) must not make the
  // evaluator read past the record's bytes.
  Record r({"12", "34"});
  r.fields[2].offset = static_cast<int>(r.bytes.size());   // just past the end
  r.fields.push_back({static_cast<int>(r.bytes.size()) - 3, 10});  // runs past the end
  r.fields.push_back({-5, 10});
  r.fields.push_back({2, 0});  // a calculated field of length 0 stores nothing
  r.bytes[r.bytes.size() - 3] = '9';
  const struct {
    const char* formula;
    bool blank_is_zero;
    const char* expected;
  } cases[] = {
      {"[2]", false, "!N/A"}, {"[2]+1", true, "1"},   {"[3]", false, "9"},
      {"[4]", false, "!N/A"}, {"[4]+1", true, "1"},   {"[5]", false, "!N/A"},
      {"[5]+1", true, "1"},   {"[1]+[3]", false, "21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(text_of(compute_formula(c.formula, r.inputs(c.blank_is_zero))), c.expected);
  }
  // No record at all.
  FormulaInputs none;
  none.fields = r.fields;
  EXPECT_EQ(text_of(compute_formula("[1]+1", none)), "!N/A");
  EXPECT_EQ(text_of(compute_formula("2+1", none)), "3");
}

TEST(Formula, ResultsThatAreNotFiniteAreErrors) {
  run_cases({
      {"10^400", {}, "!Error"},
      {"(0-8)^.5", {}, "!Error"},  // square root of a negative number
      {"0-10^400", {}, "!Error"},
      {"(10^400)*0", {}, "!Error"},
      {"10^400/10^400", {}, "!Error"},
      {"0^(0-1)", {}, "!Error"},
      {"10^(0-400)", {}, "0"},  // underflow is just 0
  });
}

// ---------------------------------------------------------------------------
// The result buffer.

TEST(Formula, ResultIsCutTo29CharactersAndNulFilled) {
  const Record r({});
  for (const char* formula : {"10^30", "0-10^35", "10^300", "1/3%9", "12345678901234567890/1%9", "1"}) {
    SCOPED_TRACE(formula);
    const FormulaText t = compute_formula(formula, r.inputs());
    const std::string text(t.data());
    EXPECT_LE(text.size(), FORMULA_RESULT_MAX);
    for (size_t k = text.size(); k < t.size(); ++k) EXPECT_EQ(t[k], '\0') << "byte " << k;
  }
  EXPECT_EQ(eval("10^30"), "10000000000000000198846248386");  // first 29 of 31 digits
  EXPECT_EQ(eval("12345678901234567890/1%9"), "12345678901234567168.00000000");
}

TEST(Formula, GroupsCarryValuesTooLongForTheResultBuffer) {
  // 10^30 has 31 digits: a group's value is not cut to the 29 characters of
  // a result before it is used.
  run_cases({
      {"(10^30)/(10^29)", {}, "10"},
      {"(10^25*3)/(10^24)", {}, "30"},
  });
}

TEST(Formula, LongAndDeepFormulasStaySafe) {
  std::string sum = "1";
  for (int i = 0; i < 2000; ++i) sum += "+1";
  EXPECT_EQ(eval(sum), "2001");

  auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '(') + "7" +
                                       std::string(static_cast<size_t>(depth), ')'); };
  EXPECT_EQ(eval(nested(MAX_GROUP_DEPTH)), "7");
  EXPECT_EQ(eval(nested(MAX_GROUP_DEPTH + 1)), "!Error");
  EXPECT_EQ(eval(std::string(100000, '(')), "!Error");
  EXPECT_EQ(eval(std::string(100000, ')')), "0");
  EXPECT_EQ(eval(std::string(5000, '9')), "!Error");  // the number overflows a double
  EXPECT_EQ(eval("[" + std::string(5000, '1') + "]"), "!Error");
  EXPECT_EQ(eval(std::string(5000, '%')), "0");
  std::string junk;
  for (int c = 1; c < 256; ++c) junk.push_back(static_cast<char>(c));
  EXPECT_FALSE(eval(junk).empty());
}

// ---------------------------------------------------------------------------
// The program's view: the loaded form, the settings and the evaluator state.

class FormFormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings() = Settings{};
    test::size_form_buffers();
    reset_field_table();
    form_state() = FormState{};
    formula_state() = FormulaState{};
  }
  void TearDown() override {
    settings() = Settings{};
    formula_state() = FormulaState{};
  }

  // Appends a field; offsets follow in table order after the status word.
  void add_field(char type, int length, const std::string& text = std::string()) {
    const int i = count_fields();
    FieldDef def;
    def.page = 1;
    def.set_name("F" + std::to_string(i));
    def.type = type;
    def.length = static_cast<int16_t>(length);
    def.offset = static_cast<int16_t>(next_offset);
    next_offset += length;
    ASSERT_TRUE(set_field_def(i, def));
    ASSERT_TRUE(set_field_text(i, text));
    if (type == 'C') ++form_state().calc_field_count;
  }

  std::vector<uint8_t> record(const std::vector<std::string>& values) const {
    std::vector<uint8_t> r(static_cast<size_t>(next_offset), 0);
    for (size_t k = 0; k < values.size(); ++k) {
      const FieldDef def = field_def(static_cast<int>(k + 1));
      for (size_t j = 0; j < values[k].size() && j < static_cast<size_t>(def.length); ++j)
        r[static_cast<size_t>(def.offset) + j] = static_cast<uint8_t>(values[k][j]);
    }
    return r;
  }

  static std::string field_bytes(const std::vector<uint8_t>& r, int field) {
    const FieldDef def = field_def(field);
    return std::string(r.begin() + def.offset, r.begin() + def.offset + def.length);
  }

  int next_offset = 2;
};

TEST_F(FormFormulaTest, EvaluateFormulaReadsTheFormTheSettingsAndTheMode) {
  add_field('N', 5);
  add_field('N', 5);
  const std::vector<uint8_t> r = record({"6", ""});
  EXPECT_STREQ(evaluate_formula(-1, "[1]*[2]+1", r.data(), r.size()), "!N/A");
  settings().calc_blank_is_zero = true;
  EXPECT_STREQ(evaluate_formula(-1, "[1]*[2]+1", r.data(), r.size()), "1");
  EXPECT_STREQ(evaluate_formula(-1, "[1]/[2]", r.data(), r.size()), "!/0 ");
  formula_state().blank_results_mode = true;
  EXPECT_STREQ(evaluate_formula(-1, "[1]/[2]", r.data(), r.size()), "");
  EXPECT_STREQ(evaluate_formula(-1, "[3]", r.data(), r.size()), "!Error");  // no field 3 in use
  EXPECT_STREQ(evaluate_formula(-1, nullptr, r.data(), r.size()), "0");
  EXPECT_STREQ(evaluate_formula(-1, "[1]+1", nullptr, 0), "1");  // Blank=zero is on
  EXPECT_STREQ(evaluate_formula(-1, "1/3", r.data(), r.size(), true), "0.333333333");
}

TEST_F(FormFormulaTest, OutputFormDecimalsApplyByFieldIndex) {
  add_field('N', 5);
  add_field('C', 8, "[1]/3");
  const std::vector<uint8_t> r = record({"10"});
  FormulaState& state = formula_state();
  state.output_decimals = {0, 0, 3};
  EXPECT_STREQ(evaluate_formula(2, "[1]/3", r.data(), r.size()), "3");  // form not in use
  state.output_decimals_in_use = true;
  EXPECT_STREQ(evaluate_formula(2, "[1]/3", r.data(), r.size()), "3.33");
  EXPECT_STREQ(evaluate_formula(1, "[1]/3", r.data(), r.size()), "3.333333");  // entry 0: 6 decimals
  EXPECT_STREQ(evaluate_formula(7, "[1]/3", r.data(), r.size()), "3.333333");  // beyond the entries
  EXPECT_STREQ(evaluate_formula(-1, "[1]/3%1", r.data(), r.size()), "3.3");    // no field: "%" counts
}

TEST_F(FormFormulaTest, RecalcRecordStoresEachResultInItsField) {
  add_field('N', 6);
  add_field('N', 6);
  add_field('C', 5, "[1]*[2]");     // six-digit result in five positions
  add_field('C', 4, "[3]+1");       // sees field 3 as just stored
  add_field('C', 0, "[1]+[2]");     // shown only, stores nothing
  add_field('A', 3);
  add_field('C', 8, "[2]/[9]");     // a field that does not exist
  std::vector<uint8_t> r = record({"999", "200", "xxxxx", "zzzz", "", "abc", "old text"});
  const std::vector<uint8_t> before = r;

  EXPECT_EQ(recalc_record(r.data(), r.size(), false), 3);
  EXPECT_EQ(field_bytes(r, 3), "19980");             // 199800 cut to 5
  EXPECT_EQ(field_bytes(r, 4), std::string("1998", 4));  // 19981 cut to 4
  EXPECT_EQ(field_bytes(r, 7), std::string("!Error\0\0", 8));
  EXPECT_EQ(field_bytes(r, 6), "abc");
  EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 14), std::vector<uint8_t>(before.begin(), before.begin() + 14));
}

TEST_F(FormFormulaTest, RecalcRecordPadsWithNulAndLeavesPositionsPastTwenty) {
  add_field('N', 4);
  add_field('C', 25, "[1]%1");
  add_field('C', 6, "[1]+1");
  std::vector<uint8_t> r = record({"7", "ABCDEFGHIJKLMNOPQRSTUVWXY", "999999"});
  EXPECT_EQ(recalc_record(r.data(), r.size(), false), 2);
  EXPECT_EQ(field_bytes(r, 2), std::string("7.0", 3) + std::string(17, '\0') + "UVWXY");
  EXPECT_EQ(field_bytes(r, 3), std::string("8\0\0\0\0\0", 6));
}

TEST_F(FormFormulaTest, RecalcRecordNeverWritesPastTheRecord) {
  add_field('N', 4);
  add_field('C', 10, "[1]*1000000");
  std::vector<uint8_t> r = record({"1234"});
  // The caller's record is shorter than the form says: only its bytes change.
  std::vector<uint8_t> shorter(r.begin(), r.begin() + 9);
  shorter.push_back(0xEE);  // a guard the recalculation may overwrite (it is in the record)
  std::vector<uint8_t> guarded = shorter;
  guarded.push_back(0x55);
  EXPECT_EQ(recalc_record(guarded.data(), shorter.size(), false), 1);
  EXPECT_EQ(guarded.back(), 0x55);
  EXPECT_EQ(std::string(guarded.begin() + 6, guarded.begin() + 10), "1234");
  EXPECT_EQ(recalc_record(nullptr, 0, false), 0);
}

TEST_F(FormFormulaTest, ZeroLengthCalculatedFieldShowsTwelveCharacters) {
  add_field('N', 6);
  add_field('C', 0, "[1]/7%9");
  add_field('C', 0, "[1]/0");
  const std::vector<uint8_t> r = record({"100"});
  EXPECT_EQ(calc_field_display(2, r.data(), r.size()), "14.285714286");
  EXPECT_EQ(calc_field_display(3, r.data(), r.size()), "!/0 ");
  formula_state().blank_results_mode = true;
  EXPECT_EQ(calc_field_display(3, r.data(), r.size()), "");
}

}  // namespace
}  // namespace ldg

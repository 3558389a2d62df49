#include "entry/patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/field_table.h"
#include "shell/settings.h"
#include "support/fileset_fixture.h"

namespace ldg {
namespace {

struct Case {
  std::string pattern;  // the help message after its ":"
  char type;
  std::string entry;
  bool fits;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern '" + c.pattern + "' type " + std::string(1, c.type) + " entry '" + c.entry + "'");
    EXPECT_EQ(check_entry_pattern(c.pattern, c.entry, c.type), !c.fits);
  }
}

TEST(EntryPattern, ListsIgnoreCaseAndBlanksAroundItems) {
  run_cases({
      {"Yes,No", 'A', "yes", true},
      {"Yes,No", 'A', "NO", true},
      {"Yes,No", 'A', "Y", false},
      {"Yes,No", 'A', "Yess", false},
      {"Yes,No", 'A', "", true},  // an empty entry always fits
      {"  Yes ,  No  ", 'A', "no", true},
      {"Yes , No", 'A', "Yes ", false},  // blanks of the entry are not dropped here
      {"Yes,,No", 'A', "no", true},      // an empty item between two commas is skipped
      {"New York,Paris", 'A', "new york", true},
      {"1,2,3", 'N', "3", true},  // a list compares text even for numbers
      {"1,2,3", 'N', "03", false},
  });
}

TEST(EntryPattern, NumericRangeForNumericAndCalculatedFields) {
  run_cases({
      {"1..12", 'N', "7", true},
      {"1..12", 'N', "12", true},
      {"1..12", 'N', "1", true},
      {"1..12", 'N', "13", false},
      {"1..12", 'N', "0", false},
      {"1..12", 'N', "7.5", true},
      {"1..12", 'N', "1,2", true},   // a comma is skipped in numbers: 12
      {"1 .. 12", 'N', "12", true},
      {"1...12", 'N', "5", true},    // further dots after ".." are skipped
      {"-5..5", 'N', "-3", true},
      {"-5..5", 'N', "-6", false},
      {"0.5..1.5", 'C', "1.25", true},
      {"0.5..1.5", 'C', "2", false},
      {"1..12", 'N', "abc", false},  // reads as 0
  });
}

TEST(EntryPattern, TextualRangeForTextFields) {
  run_cases({
      {"1..12", 'A', "7", false},  // as text "7" sorts after "12"
      {"1..12", 'A', "10", true},
      {"1..12", 'A', "12", true},
      {"1..12", 'A', "1", true},
      {"B..D", 'A', "c", true},
      {"B..D", 'A', "Dz", false},
      {"B..D", 'A', "a", false},
  });
}

TEST(EntryPattern, ListWithRangeAndComment) {
  run_cases({
      {"A,B,F..K;grade", 'A', "b", true},
      {"A,B,F..K;grade", 'A', "g", true},
      {"A,B,F..K;grade", 'A', "K", true},
      {"A,B,F..K;grade", 'A', "c", false},
      {"A,B,F..K;zone", 'A', "zone", false},  // the comment is not a value
      {"Yes,No;answer Yes or No", 'A', "no", true},
      {"Yes,No;answer Yes or No", 'A', "answer Yes or No", false},
      {"1..12 ; month", 'N', "12", true},  // blanks before ";" end the bound
      // A range must come last: what follows it belongs to the high bound.
      {"1..5,7", 'A', "7", false},
      {"1..5,7", 'A', "5", true},  // high bound "5,7"
      {"1..5,7", 'N', "7", true},   // numeric "5,7" reads as 57: 7 is inside
  });
}

TEST(EntryPattern, OddSyntaxFollowsTheRules) {
  run_cases({
      {"", 'A', "x", false},      // ":" alone allows only an empty entry
      {"", 'A', "", true},
      {";", 'A', "x", false},     // a pattern ending at once
      {";anything", 'A', "anything", false},
      {",", 'A', "x", false},     // ":," has only empty items
      {",", 'A', "", true},
      {"..", 'A', "x", false},    // empty bounds: nothing but "" lies between
      {"..", 'N', "0", true},     // numeric empty bounds read as 0..0
      {"..", 'N', "1", false},
      {"..5", 'N', "3", true},    // missing low bound reads as 0
      {"..5", 'N', "-1", false},
      {"3..", 'A', "zz", false},  // missing high bound: "" is below everything
      {"a.b,c", 'A', "a.b", true},  // one dot is an ordinary character
      {"Yes,No,", 'A', "no", true},
  });
}

TEST(EntryPattern, LongItemsAreComparedOverTheirFirst58Characters) {
  const std::string value58(58, 'x');
  run_cases({
      {value58, 'A', value58, true},
      {value58, 'A', value58 + "tail", true},   // only 58 characters take part
      {value58, 'A', std::string(57, 'x'), false},
      // An item stops at 59 characters; the rest is the next item.
      {std::string(59, 'y') + "z", 'A', "z", true},
  });
}

TEST(EntryPattern, EntryWithEmbeddedNulEndsThere) {
  const std::string entry("No\0junk", 7);
  EXPECT_FALSE(check_entry_pattern("Yes,No", entry, 'A'));
  EXPECT_FALSE(check_entry_pattern("Yes,No", std::string("\0No", 3), 'A'));  // reads as empty
}

// The form-level test reads the field's help message and type.
TEST(EntryPattern, FieldOfTheLoadedForm) {
  test::size_form_buffers(41);
  reset_field_table();
  FieldDef text;
  text.page = 1;
  text.type = 'A';
  text.length = 10;
  FieldDef number = text;
  number.type = 'N';
  ASSERT_TRUE(set_field_def(1, text));
  ASSERT_TRUE(set_field_def(2, number));
  ASSERT_TRUE(set_field_def(3, text));
  ASSERT_TRUE(set_field_text(1, ":1..12;month"));
  ASSERT_TRUE(set_field_text(2, ":1..12;month"));
  ASSERT_TRUE(set_field_text(3, "1..12 is only a help text"));

  EXPECT_TRUE(check_entry_pattern(1, "7"));   // text range
  EXPECT_FALSE(check_entry_pattern(2, "7"));  // numeric range
  EXPECT_TRUE(check_entry_pattern(2, "13"));
  EXPECT_FALSE(check_entry_pattern(3, "anything"));  // no ":" - no pattern
  EXPECT_FALSE(check_entry_pattern(99, "anything"));  // outside the table: no pattern
}

}  // namespace
}  // namespace ldg

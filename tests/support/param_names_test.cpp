/*
 * Checks the name helpers on plain strings: which characters survive, where a long name is cut,
 * and how the index in front keeps names apart.
 */
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ldg {
namespace {

struct PartCase {
  const char* text;
  const char* name;
};

TEST(ParamNames, NamePartKeepsLettersAndDigitsAndJoinsTheRest) {
  const PartCase cases[] = {
      {"two_words", "two_words"},
      {"<Right><Right>", "Right_Right"},
      {"  -2 ", "2"},
      {"C:\\DATA CUST", "C_DATA_CUST"},
      {"", ""},
      {"<>!", ""},
      {"\xC4\x80x", "x"},  // bytes above ASCII are not letters here
  };
  for (const PartCase& c : cases) EXPECT_EQ(test::name_part(c.text), c.name) << c.text;
}

TEST(ParamNames, NamePartIsCutWithoutATrailingJoin) {
  // The join is character 40, so the cut leaves it last and it is dropped too, which gives 39
  // characters.
  const std::string text = std::string(39, 'a') + "-b" + std::string(10, 'c');
  EXPECT_EQ(test::name_part(text), std::string(39, 'a'));
  EXPECT_EQ(test::name_part(std::string(50, 'z')).size(), 40u);
}

TEST(ParamNames, NumberedNamesSortInCaseOrderAndStayUnique) {
  EXPECT_EQ(test::numbered_name(3, "<Right>"), "03_Right");
  EXPECT_EQ(test::numbered_name(12, "y"), "12_y");
  EXPECT_EQ(test::numbered_name(0, ""), "00");
  EXPECT_EQ(test::numbered_name(120, "-"), "120");
  // Both texts reduce to "2"; the index alone makes 01_2 and 02_2 differ.
  EXPECT_NE(test::numbered_name(1, "-2"), test::numbered_name(2, "2"));
}

}  // namespace
}  // namespace ldg

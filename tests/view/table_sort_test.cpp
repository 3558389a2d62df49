// The table sort's elements and order, checked against an ordering made
// here independently of the program's comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "view/table_sort.h"

namespace ldg {
namespace {

// The room is what index RAM leaves after 128 bytes, divided by the table size plus the 2 bytes of
// a record number, rounded down. For 20000 and 1000 that is 19872 / 1002, so 19.
TEST(TableSortRoom, FollowsIndexRamAndTableSize) {
  EXPECT_EQ(table_sort_room(20000, 1000), 19u);
  EXPECT_EQ(table_sort_room(128, 1000), 0u);
  // Less RAM than the 128 bytes must give 0 and not a huge wrapped value, since the result is
  // unsigned.
  EXPECT_EQ(table_sort_room(100, 10), 0u);
  EXPECT_EQ(table_sort_room(1128, 0), 500u);
  EXPECT_EQ(table_sort_room(64000, 8000), 7u);  // below a numeric element
}

// In these tests the row at index i carries record i + 1, so a record number n read back from an
// element leads to rows[n - 1].
struct Row {
  uint16_t record;
  std::string text;
};

// Letters a-z count as A-Z, nothing else is folded; the key ends at the
// first NUL or after k bytes.
std::string folded_key(const std::string& text, size_t k) {
  std::string out;
  for (size_t i = 0; i < k && i < text.size() && text[i] != '\0'; ++i) {
    const char c = text[i];
    // The direction of folding matters for '_', which lies between 'Z' and 'a' in ASCII: against
    // upper case letters it sorts after them, against lower case ones it would sort before.
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

std::vector<uint8_t> elements_of(const std::vector<Row>& rows, const TableSortPlan& plan, int field_size) {
  // Seven spare bytes filled with 0xEE follow the last element, so a sort that writes past its end
  // can be noticed.
  std::vector<uint8_t> area(rows.size() * plan.element_size() + 7, 0xEE);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The field is zero-filled first, so a text shorter than field_size ends in NUL; one that
    // fills the field has no NUL at all.
    std::vector<uint8_t> field(static_cast<size_t>(field_size), 0);
    std::memcpy(field.data(), rows[i].text.data(), std::min(rows[i].text.size(), field.size()));
    EXPECT_TRUE(put_table_element(area, i, plan, field.data(), field_size, rows[i].record));
  }
  return area;
}

TEST(TableSortOrder, RandomTextTablesAgreeWithAFoldedOrdering) {
  // The fixed seed makes each run build the same tables, so a failing round can be repeated.
  std::mt19937 random(4711);
  const std::string alphabet = "abcABC xyz-09_";
  for (int round = 0; round < 200; ++round) {
    const int field_size = 1 + static_cast<int>(random() % 12);
    TableSortPlan plan;
    plan.key_bytes = 1 + static_cast<int>(random() % static_cast<unsigned>(field_size));
    const bool descending = random() % 2 == 1;
    // Zero to 59 rows, so the empty and the one-row table can come up too.
    std::vector<Row> rows(random() % 60);
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].record = static_cast<uint16_t>(i + 1);
      const size_t length = random() % static_cast<unsigned>(field_size + 1);
      for (size_t c = 0; c < length; ++c) rows[i].text.push_back(alphabet[random() % alphabet.size()]);
    }
    std::vector<uint8_t> area = elements_of(rows, plan, field_size);
    ASSERT_TRUE(sort_table_elements(area, rows.size(), plan, descending));

    std::vector<std::string> expected;
    // Keys are compared instead of record numbers, because rows with equal keys may come out in
    // either order.
    for (const Row& r : rows) expected.push_back(folded_key(r.text, static_cast<size_t>(plan.key_bytes)));
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      });
    });
    if (descending) std::reverse(expected.begin(), expected.end());

    // Record numbers start at 1, hence the extra entry. With the range checks below, no number
    // seen twice means that the sort lost no row.
    std::vector<bool> seen(rows.size() + 1, false);
    for (size_t i = 0; i < rows.size(); ++i) {
      const uint16_t n = table_element_record(area, i, plan);
      ASSERT_GE(n, 1);
      ASSERT_LE(n, rows.size());
      EXPECT_FALSE(seen[n]) << "record " << n << " twice";
      seen[n] = true;
      EXPECT_EQ(folded_key(rows[n - 1].text, static_cast<size_t>(plan.key_bytes)), expected[i])
          << "round " << round << " position " << i;
    }
    // Nothing beyond the elements was touched.
    for (size_t b = rows.size() * plan.element_size(); b < area.size(); ++b) ASSERT_EQ(area[b], 0xEE);
  }
}

TEST(TableSortOrder, RandomNumericTablesAgreeWithTheirValues) {
  std::mt19937 random(1995);
  for (int round = 0; round < 200; ++round) {
    TableSortPlan plan;
    plan.numeric = true;
    plan.key_bytes = 8;
    const bool descending = random() % 2 == 1;
    std::vector<Row> rows(random() % 60);
    std::vector<double> values;
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].record = static_cast<uint16_t>(i + 1);
      const int whole = static_cast<int>(random() % 2001) - 1000;
      const int cents = static_cast<int>(random() % 100);
      char text[32];
      std::snprintf(text, sizeof text, "%d.%02d", whole, cents);
      rows[i].text = text;
      // The cents move away from zero: whole -5 and cents 25 print as "-5.25", and -5 - 0.25 gives
      // the same value.
      values.push_back(whole < 0 ? whole - cents / 100.0 : whole + cents / 100.0);
    }
    std::vector<uint8_t> area = elements_of(rows, plan, 10);
    ASSERT_TRUE(sort_table_elements(area, rows.size(), plan, descending));
    // Neighbours may be equal, so the checks allow ties. Numeric order differs from text order
    // here: "9.00" must come before "10.00" when ascending.
    for (size_t i = 1; i < rows.size(); ++i) {
      const double before = values[table_element_record(area, i - 1, plan) - 1u];
      const double after = values[table_element_record(area, i, plan) - 1u];
      if (descending) {
        EXPECT_GE(before, after) << round;
      } else {
        EXPECT_LE(before, after) << round;
      }
    }
  }
}

TEST(TableSortOrder, MixedCaseAndTheCutKey) {
  const std::vector<Row> rows = {{1, "b"}, {2, "A"}, {3, "a"}, {4, "B"}, {5, "abX"}, {6, "abA"}};
  TableSortPlan plan;
  // A key that is the start of another is the smaller one, so "A" sorts below "AB".
  plan.key_bytes = 2;  // "abX" and "abA" compare equal on two characters
  std::vector<uint8_t> area = elements_of(rows, plan, 3);
  ASSERT_TRUE(sort_table_elements(area, rows.size(), plan, true));
  // Descending and case-blind: both b's, then the two "ab" keys in either
  // order, then both a's.
  std::vector<std::string> keys;
  for (size_t i = 0; i < rows.size(); ++i)
    keys.push_back(folded_key(rows[table_element_record(area, i, plan) - 1u].text, 2));
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "B", "AB", "AB", "A", "A"}));
}

TEST(TableSortElements, RefuseWhatDoesNotFit) {
  TableSortPlan plan;
  plan.key_bytes = 4;
  std::vector<uint8_t> area(12);  // two elements of 6
  const uint8_t field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_TRUE(put_table_element(area, 1, plan, field, 4, 7));
  // Element 2 would need bytes 12 to 17 of a 12-byte area.
  EXPECT_FALSE(put_table_element(area, 2, plan, field, 4, 8));
  EXPECT_EQ(table_element_record(area, 1, plan), 7);
  // Record 0 stands for no element, which is unambiguous as long as real records count from 1.
  EXPECT_EQ(table_element_record(area, 2, plan), 0);
  EXPECT_FALSE(sort_table_elements(area, 3, plan, false));
  // A field shorter than the key is padded with NUL, never read beyond.
  EXPECT_TRUE(put_table_element(area, 0, plan, field, 1, 9));
  EXPECT_EQ(area[0], 'a');
  // The source array holds 'b' here, so a NUL shows that the given field size of 1 was respected.
  EXPECT_EQ(area[1], 0);
  EXPECT_EQ(area[3], 0);
}

}  // namespace
}  // namespace ldg

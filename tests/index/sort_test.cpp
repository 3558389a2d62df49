// The in-memory sort: against the standard library's order over many sizes,
// item sizes and key distributions, with comparators that contradict
// themselves, and the end of the program when the range stack fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/headless.h"
#include "index/keys.h"
#include "index/sort.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

// Items of `size` bytes: a key of `key_bytes` bytes first, then the item's
// original position (so that the result can be checked to be a permutation),
// then filler.
struct Items {
  size_t size = 0;
  size_t key_bytes = 0;
  std::vector<uint8_t> bytes;

  size_t count() const { return size == 0 ? 0 : bytes.size() / size; }
  const uint8_t* at(size_t i) const { return bytes.data() + i * size; }
  std::string key(size_t i) const { return std::string(reinterpret_cast<const char*>(at(i)), key_bytes); }
  std::string item(size_t i) const { return std::string(reinterpret_cast<const char*>(at(i)), size); }
};

enum class Shape { random, few_keys, sorted, reversed, all_equal, organ_pipe };

const char* shape_name(Shape s) {
  switch (s) {
    case Shape::random: return "random";
    case Shape::few_keys: return "few_keys";
    case Shape::sorted: return "sorted";
    case Shape::reversed: return "reversed";
    case Shape::all_equal: return "all_equal";
    case Shape::organ_pipe: return "organ_pipe";
  }
  return "?";
}

// Keys are big-endian numbers so that byte order is numeric order.
Items make_items(size_t count, size_t item_size, Shape shape, std::mt19937& random) {
  Items items;
  items.size = item_size;
  items.key_bytes = std::min<size_t>(2, item_size);
  items.bytes.assign(count * item_size, 0);
  for (size_t i = 0; i < count; ++i) {
    uint32_t k = 0;
    switch (shape) {
      case Shape::random: k = random() & 0xFFFF; break;
      case Shape::few_keys: k = random() % 3; break;
      case Shape::sorted: k = static_cast<uint32_t>(i); break;
      case Shape::reversed: k = static_cast<uint32_t>(count - i); break;
      case Shape::all_equal: k = 7; break;
      case Shape::organ_pipe: k = static_cast<uint32_t>(i < count / 2 ? i : count - i); break;
    }
    uint8_t* item = items.bytes.data() + i * item_size;
    if (items.key_bytes == 2) {
      item[0] = static_cast<uint8_t>(k >> 8);
      item[1] = static_cast<uint8_t>(k);
    } else {
      item[0] = static_cast<uint8_t>(k);
    }
    // The original position, as far as the item holds it.
    for (size_t b = items.key_bytes; b < item_size && b < items.key_bytes + 4; ++b)
      item[b] = static_cast<uint8_t>(i >> (8 * (b - items.key_bytes)));
    for (size_t b = items.key_bytes + 4; b < item_size; ++b) item[b] = static_cast<uint8_t>(random());
  }
  return items;
}

SortComparator key_order(size_t key_bytes) {
  return [key_bytes](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, key_bytes); };
}

TEST(SortEntries, MatchesTheStandardOrderOverSizesAndShapes) {
  std::mt19937 random(2024);
  const size_t counts[] = {0, 1, 2, 3, 6, 7, 8, 9, 13, 31, 64, 100, 257, 1000, 4099};
  const size_t item_sizes[] = {4, 5, 10, 18, 40};
  const Shape shapes[] = {Shape::random, Shape::few_keys, Shape::sorted, Shape::reversed, Shape::all_equal,
                          Shape::organ_pipe};
  for (const size_t item_size : item_sizes) {
    for (const Shape shape : shapes) {
      for (const size_t count : counts) {
        Items items = make_items(count, item_size, shape, random);
        std::vector<std::string> expected_items;
        for (size_t i = 0; i < count; ++i) expected_items.push_back(items.item(i));
        std::vector<std::string> expected_keys;
        std::stable_sort(expected_items.begin(), expected_items.end(),
                         [&](const std::string& a, const std::string& b) {
                           return a.compare(0, items.key_bytes, b, 0, items.key_bytes) < 0;
                         });
        for (const std::string& s : expected_items) expected_keys.push_back(s.substr(0, items.key_bytes));

        ASSERT_TRUE(sort_entries(items.bytes, count, item_size, key_order(items.key_bytes)));
        const std::string where = std::string(shape_name(shape)) + " count " + std::to_string(count) +
                                  " size " + std::to_string(item_size);
        std::vector<std::string> keys;
        std::vector<std::string> got_items;
        for (size_t i = 0; i < count; ++i) {
          keys.push_back(items.key(i));
          got_items.push_back(items.item(i));
        }
        ASSERT_EQ(keys, expected_keys) << where;
        // Nothing lost, nothing doubled, no byte of an item changed.
        std::sort(got_items.begin(), got_items.end());
        std::sort(expected_items.begin(), expected_items.end());
        ASSERT_EQ(got_items, expected_items) << where;
      }
    }
  }
}

TEST(SortEntries, LeavesBytesAfterTheItemsAlone) {
  std::mt19937 random(7);
  Items items = make_items(50, 6, Shape::random, random);
  const size_t used = items.bytes.size();
  items.bytes.resize(used + 16, 0xAB);
  ASSERT_TRUE(sort_entries(items.bytes, 50, 6, key_order(2)));
  for (size_t i = used; i < items.bytes.size(); ++i) EXPECT_EQ(items.bytes[i], 0xAB);
}

TEST(SortEntries, RefusesItemsThatDoNotFitTheArea) {
  std::vector<uint8_t> area(40);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(40 - i);
  const std::vector<uint8_t> before = area;
  EXPECT_FALSE(sort_entries(area, 11, 4, key_order(1)));  // 44 bytes in 40
  EXPECT_FALSE(sort_entries(area, SIZE_MAX / 2, 4, key_order(1)));  // the byte count would wrap
  EXPECT_FALSE(sort_entries(area, 5, 0, key_order(1)));
  EXPECT_FALSE(sort_entries(area, 5, 4, SortComparator{}));
  EXPECT_EQ(area, before);
  // Nothing to sort is no failure.
  EXPECT_TRUE(sort_entries(std::span<uint8_t>(), 0, 4, key_order(1)));
  EXPECT_TRUE(sort_entries(std::span<uint8_t>(), 1, 4, key_order(1)));
}

// A comparator that contradicts itself may spoil the order, but the sort
// must stay inside the items, end, and keep every item.
TEST(SortEntries, SurvivesComparatorsThatContradictThemselves) {
  struct Case {
    const char* name;
    SortComparator compare;
  };
  std::mt19937 coin(99);
  const Case cases[] = {
      {"always below", [](const uint8_t*, const uint8_t*) { return -1; }},
      {"always above", [](const uint8_t*, const uint8_t*) { return 1; }},
      {"random", [&coin](const uint8_t*, const uint8_t*) { return static_cast<int>(coin() % 3) - 1; }},
      {"below when the first byte is odd",
       [](const uint8_t* a, const uint8_t*) { return (a[0] & 1) != 0 ? -1 : 1; }},
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    for (const size_t count : {7, 50, 3001}) {
      Items items = make_items(count, 8, Shape::random, random);
      std::vector<std::string> before;
      for (size_t i = 0; i < count; ++i) before.push_back(items.item(i));
      // Exactly the items' bytes, so a step outside is caught.
      std::vector<uint8_t> exact(items.bytes);
      ASSERT_TRUE(sort_entries(exact, count, 8, c.compare)) << c.name;
      std::vector<std::string> after;
      for (size_t i = 0; i < count; ++i) after.emplace_back(reinterpret_cast<const char*>(exact.data() + i * 8), 8);
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before) << c.name << " count " << count;
    }
  }
}

TEST(SortEntries, SortsIndexEntriesWithTheKeyOrder) {
  // Text entries of key length 3 plus a record number: the fold puts
  // "abc" and "ABC" together, and the record numbers travel with their keys.
  const char* keys[] = {"smi", "Abc", "zed", "ABC", " zz", "\x82xx", "abd", "SMI"};
  const size_t n = std::size(keys);
  std::vector<uint8_t> area(n * 5);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&area[i * 5], keys[i], 3);
    area[i * 5 + 3] = static_cast<uint8_t>(i + 1);
    area[i * 5 + 4] = 0;
  }
  ASSERT_TRUE(sort_entries(area, n, 5, [](const uint8_t* a, const uint8_t* b) {
    return compare_sort_keys(a, b, 3, FIELD_TEXT);
  }));
  std::string order;
  for (size_t i = 0; i < n; ++i) {
    const int record = area[i * 5 + 3];
    EXPECT_EQ(std::memcmp(&area[i * 5], keys[record - 1], 3), 0);
    order += std::string(keys[record - 1], 3) + "|";
  }
  // Equal keys ("Abc"/"ABC", "smi"/"SMI") may come in either order.
  const std::string folded = [&] {
    std::string s;
    for (char c : order) s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return s;
  }();
  EXPECT_EQ(folded, " ZZ|ABC|ABC|ABD|SMI|SMI|ZED|\x82XX|");
}

// Equal keys split every range into two halves, the deepest the smaller-
// part-first order can go: about log2(count) pending ranges. A million
// items, far more than index RAM or the table can hold, still sort.
TEST(SortEntries, AMillionEqualItemsStayWithinTheRangeStack) {
  const size_t count = 1u << 20;
  std::vector<uint8_t> area(count * 4, 0);
  for (size_t i = 0; i < count; ++i) std::memcpy(&area[i * 4], &i, 4);
  ASSERT_TRUE(sort_entries(area, count, 4, [](const uint8_t*, const uint8_t*) { return 0; }));
}

// Twice as many need a twentieth pending range: the program shows why,
// waits for a key and ends with exit code 3.
void sort_two_million_equal_items(const std::string& script, const std::string& snapshot_path) {
  fresh_console();
  const ScriptParse parsed = parse_key_script(script);
  set_console_backend(std::make_unique<HeadlessBackend>(parsed.items, snapshot_path));
  const size_t count = 1u << 21;
  std::vector<uint8_t> area(count * 4, 0);
  sort_entries(area, count, 4, [](const uint8_t*, const uint8_t*) { return 0; });
}

TEST(SortEntriesDeathTest, AFullRangeStackEndsTheProgram) {
  // Forked, so that the child writes its snapshot into this test's directory.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir dir;
  const std::string snapshots = dir.file("screen.snap");
  EXPECT_EXIT(sort_two_million_equal_items("<snap><Enter>", snapshots),
              ::testing::ExitedWithCode(EXIT_SORT_FAILURE), "abnormal program termination");
  // The snapshot taken while it waited for the key: the message on row 15.
  const std::string shown = dir.read_file("screen.snap");
  EXPECT_NE(shown.find("qsort failure - program will abort.    "), std::string::npos) << shown;
  // Without a key it does not end on its own: the script runs out first.
  EXPECT_EXIT(sort_two_million_equal_items("", ""), ::testing::ExitedWithCode(4), "key script ended");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace ldg

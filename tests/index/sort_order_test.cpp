// The fast index sort against the plain definitions it replaces: the text
// comparison reads eight bytes at a time and folds them together, and the
// index sort inlines its comparator and exchanges entries of fixed size.
// Both must give exactly what a byte-by-byte comparison and sort_entries
// with compare_sort_keys give, on the bytes where word tricks go wrong:
// NUL (the end of a key), the letters' edges ('@', '[', '`', '{'), bytes of
// 0x80 and above, 0x01 just above a NUL (the borrow of a zero-byte test),
// and keys that share long prefixes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "index/key_order.h"
#include "index/keys.h"
#include "index/sort.h"

namespace ldg {
namespace {

// The text order as the index defines it, one byte at a time.
int reference_text_order(const uint8_t* a, const uint8_t* b, int key_length) {
  for (int i = 0; i < key_length; ++i) {
    if (a[i] == 0 && b[i] == 0) return 0;
    const int x = fold_key_byte(a[i]);
    const int y = fold_key_byte(b[i]);
    if (x != y) return x - y;
  }
  return 0;
}

const uint8_t TRICKY_BYTES[] = {0,   0,    0,    1,    1,    ' ',  '@',  'A',  'Z',  '[',  '`', 'a',
                                'z', '{',  0x7F, 0x80, 0x81, 0xC1, 0xDA, 0xE1, 0xFA, 0xFE, 0xFF};

// Pairs of keys that agree on a random stretch and then go their own ways:
// b copies a up to `same` bytes, some of its letters in the other case.
void random_pair(std::mt19937& random, int key_length, uint8_t* a, uint8_t* b) {
  const int same = static_cast<int>(random() % static_cast<unsigned>(key_length + 1));
  for (int i = 0; i < key_length; ++i) {
    a[i] = TRICKY_BYTES[random() % sizeof TRICKY_BYTES];
    b[i] = TRICKY_BYTES[random() % sizeof TRICKY_BYTES];
    if (i < same) {
      b[i] = a[i];
      if (random() % 4 == 0 && a[i] >= 'a' && a[i] <= 'z') b[i] = static_cast<uint8_t>(a[i] - 32);
    }
  }
}

TEST(SortKeyOrder, TextComparisonMatchesTheByteByByteOrder) {
  std::mt19937 random(7);
  for (int key_length = 1; key_length <= 41; ++key_length) {
    // Room past the key: the comparison must not look there.
    std::vector<uint8_t> a(static_cast<size_t>(key_length) + 8, 'x');
    std::vector<uint8_t> b(static_cast<size_t>(key_length) + 8, 'y');
    for (int round = 0; round < 3000; ++round) {
      random_pair(random, key_length, a.data(), b.data());
      const int expected = reference_text_order(a.data(), b.data(), key_length);
      ASSERT_EQ(compare_sort_keys(a.data(), b.data(), key_length, FIELD_TEXT), expected)
          << "key length " << key_length << ": " << testing::PrintToString(a) << " vs "
          << testing::PrintToString(b);
    }
  }
}

TEST(SortKeyOrder, TextComparisonEdgeCases) {
  struct Case {
    std::string a;
    std::string b;
    int key_length;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      // A NUL in both ends the keys, whatever follows, in every word.
      {"abcdefg" + nul + "X", "ABCDEFG" + nul + "Y", 9},
      {"abcdefghijklmno" + nul + "1234", "ABCDEFGHIJKLMNO" + nul + "5678", 20},
      {nul + "\x01zzzzzzzzz", nul + "\x02zzzzzzzzz", 10},
      // A NUL in one key only is a difference, also with 0x01 right after.
      {"abcd" + nul + "\x01\x01\x01\x01", "abcd\x01\x01\x01\x01\x01", 9},
      // The difference lies in the bytes the last, overlapping word re-reads.
      {"abcdefghijkl", "abcdefghijkm", 12},
      {"abcdefghijklmnopqrsT", "abcdefghijklmnopqrsu", 20},
      // Letters fold, their neighbours do not.
      {"@@@@@@@@", "````````", 8},
      {"[[[[[[[[", "{{{{{{{{", 8},
      {"zzzzzzzz", "ZZZZZZZZ", 8},
      {"\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1", "\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1", 8},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "zzzzzzzz", 8},
  };
  for (const Case& c : cases) {
    const auto* a = reinterpret_cast<const uint8_t*>(c.a.data());
    const auto* b = reinterpret_cast<const uint8_t*>(c.b.data());
    EXPECT_EQ(compare_sort_keys(a, b, c.key_length, FIELD_TEXT), reference_text_order(a, b, c.key_length))
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    EXPECT_EQ(compare_sort_keys(b, a, c.key_length, FIELD_TEXT), reference_text_order(b, a, c.key_length))
        << testing::PrintToString(c.b) << " vs " << testing::PrintToString(c.a);
  }
}

// The merge orders runs by the heads of their keys wherever the heads
// differ: a head must never contradict the full comparison.
TEST(SortKeyOrder, KeyHeadsNeverContradictTheTextOrder) {
  std::mt19937 random(11);
  int decided = 0;
  for (int key_length = 1; key_length <= 20; ++key_length) {
    std::vector<uint8_t> a(static_cast<size_t>(key_length));
    std::vector<uint8_t> b(static_cast<size_t>(key_length));
    for (int round = 0; round < 3000; ++round) {
      random_pair(random, key_length, a.data(), b.data());
      const int order = reference_text_order(a.data(), b.data(), key_length);
      const uint64_t head_a = key_order::text_head(a.data(), a.size());
      const uint64_t head_b = key_order::text_head(b.data(), b.size());
      if (head_a == head_b) {
        // Equal keys always have equal heads.
        if (key_length <= 8) {
          ASSERT_EQ(order, 0) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
        }
        continue;
      }
      ++decided;
      ASSERT_EQ(head_a < head_b, order < 0) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
      ASSERT_NE(order, 0);
    }
  }
  EXPECT_GT(decided, 20000);
}

// Entries of key_length bytes and a distinct 2-byte record number, keys
// drawn from a few prefixes so that many are equal or nearly so.
std::vector<uint8_t> random_entries(std::mt19937& random, size_t count, int key_length, char field_type) {
  const size_t entry_size = static_cast<size_t>(key_length) + 2;
  std::vector<uint8_t> entries(count * entry_size);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* entry = entries.data() + i * entry_size;
    if (field_type == FIELD_TEXT) {
      uint8_t other[64];
      random_pair(random, key_length, entry, other);
      if (random() % 2 == 0) std::memcpy(entry, "SmithSMITHsmith-smithSmithSMITHsmith-smith", std::min(key_length, 10));
    } else {
      const double values[] = {-1.5, 0, 0.25, 2, 1e9, -1e-9, 7};
      uint8_t key[8];
      encode_number_key(values[random() % std::size(values)] * static_cast<double>(random() % 3), key);
      for (int b = 0; b < key_length; ++b) entry[b] = b < 8 ? key[b] : static_cast<uint8_t>(random());
    }
    entry[key_length] = static_cast<uint8_t>(i & 0xFF);
    entry[key_length + 1] = static_cast<uint8_t>(i >> 8);
  }
  return entries;
}

// The same algorithm with the same comparisons: the very same bytes come
// out, equal keys included, for every comparison the index sort unrolls.
TEST(SortKeyOrder, IndexSortGivesExactlyWhatSortEntriesGives) {
  struct Case {
    char field_type;
    int key_length;
  };
  const Case cases[] = {{FIELD_TEXT, 1},    {FIELD_TEXT, 5},     {FIELD_TEXT, 8},     {FIELD_TEXT, 9},
                        {FIELD_TEXT, 16},   {FIELD_TEXT, 20},    {FIELD_TEXT, 24},    {FIELD_TEXT, 31},
                        {FIELD_TEXT, 32},   {FIELD_TEXT, 40},    {FIELD_NUMERIC, 8},  {FIELD_NUMERIC, 12},
                        {FIELD_NUMERIC, 4}, {FIELD_CALCULATED, 8}};
  const size_t counts[] = {0, 1, 2, 7, 8, 50, 700, 2304};
  std::mt19937 random(99);
  for (const Case& c : cases) {
    const size_t entry_size = static_cast<size_t>(c.key_length) + 2;
    for (const size_t count : counts) {
      std::vector<uint8_t> fast = random_entries(random, count, c.key_length, c.field_type);
      std::vector<uint8_t> plain = fast;
      ASSERT_TRUE(sort_index_entries(fast, count, c.key_length, c.field_type));
      ASSERT_TRUE(sort_entries(plain, count, entry_size, [&](const uint8_t* a, const uint8_t* b) {
        return compare_sort_keys(a, b, c.key_length, c.field_type);
      }));
      EXPECT_EQ(fast, plain) << c.field_type << " key length " << c.key_length << ", " << count << " entries";
    }
  }
}

// Text entries are sorted through stand-ins that carry the key's head, so
// the shapes where heads alone cannot decide matter most: keys that agree
// on their first eight folded bytes (only the rest decides, or nothing when
// both end there), keys that end early with stray bytes behind their NUL
// (equal, whatever follows), and names of 0 to key_length letters with NUL
// padding, as the index build sees them.
TEST(SortKeyOrder, TextSortThroughKeyHeadsGivesExactlyWhatSortEntriesGives) {
  enum class Shape { names, shared_head, early_nul };
  struct Case {
    Shape shape;
    int key_length;
  };
  const Case cases[] = {{Shape::names, 7},        {Shape::names, 8},         {Shape::names, 12},
                        {Shape::names, 20},       {Shape::names, 60},        {Shape::shared_head, 9},
                        {Shape::shared_head, 12}, {Shape::shared_head, 20},  {Shape::shared_head, 33},
                        {Shape::early_nul, 4},    {Shape::early_nul, 10},    {Shape::early_nul, 20}};
  const char* const heads[] = {"SMITHSON", "smithson", "Smithso\x01", "ABCDEFGH"};
  std::mt19937 random(2027);
  for (const Case& c : cases) {
    const size_t key_length = static_cast<size_t>(c.key_length);
    const size_t entry_size = key_length + 2;
    for (const size_t count : {2UL, 9UL, 300UL, 2304UL}) {
      std::vector<uint8_t> fast(count * entry_size + 5, 0xA5);  // and bytes past the entries
      for (size_t i = 0; i < count; ++i) {
        uint8_t* key = fast.data() + i * entry_size;
        for (size_t b = 0; b < key_length; ++b) key[b] = TRICKY_BYTES[random() % sizeof TRICKY_BYTES];
        if (c.shape == Shape::names) {
          const size_t letters = random() % (key_length + 1);
          for (size_t b = 0; b < key_length; ++b) {
            key[b] = b < letters ? static_cast<uint8_t>((random() % 2 ? 'a' : 'A') + random() % 4) : 0;
          }
        } else if (c.shape == Shape::shared_head) {
          std::memcpy(key, heads[random() % std::size(heads)], 8);
          if (random() % 3 == 0) key[8 + random() % (key_length - 8)] = 0;
        } else {
          key[random() % std::min<size_t>(key_length, 8)] = 0;
        }
        key[key_length] = static_cast<uint8_t>(i & 0xFF);
        key[key_length + 1] = static_cast<uint8_t>(i >> 8);
      }
      std::vector<uint8_t> plain = fast;
      ASSERT_TRUE(sort_index_entries(fast, count, c.key_length, FIELD_TEXT));
      ASSERT_TRUE(sort_entries(std::span<uint8_t>(plain).first(count * entry_size), count, entry_size,
                               [&](const uint8_t* a, const uint8_t* b) {
                                 return compare_sort_keys(a, b, c.key_length, FIELD_TEXT);
                               }));
      EXPECT_EQ(fast, plain) << "shape " << static_cast<int>(c.shape) << ", key length " << c.key_length << ", "
                             << count << " entries";
    }
  }
}

TEST(SortKeyOrder, IndexSortRefusesWhatSortEntriesRefuses) {
  std::vector<uint8_t> area(40);
  EXPECT_FALSE(sort_index_entries(area, 5, 8, FIELD_TEXT));     // 50 bytes in 40
  EXPECT_FALSE(sort_index_entries(area, SIZE_MAX / 4, 8, FIELD_NUMERIC));  // the byte count would wrap
  EXPECT_TRUE(sort_index_entries(area, 4, 8, FIELD_NUMERIC));             // 40 bytes fit
  EXPECT_FALSE(sort_index_entries(area, 3, 0, FIELD_TEXT));
}

}  // namespace
}  // namespace ldg

// ZeroedBytes: zeros without a clearing pass, on both sides of the size at
// which fresh pages are taken instead of calloc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/zeroed_bytes.h"

namespace ldg::test {
namespace {

const size_t kSizes[] = {1, 450, LARGE_ZEROED_BLOCK - 1, LARGE_ZEROED_BLOCK, 65000};

bool all_are(const ZeroedBytes& b, uint8_t value) {
  return std::all_of(b.begin(), b.end(), [value](uint8_t x) { return x == value; });
}

// Memory handed out again (the same size just given back is the likeliest
// block to come back) must be zero like fresh memory.
TEST(ZeroedBytes, EveryAssignIsZeroEvenWhereMemoryIsReused) {
  for (size_t size : kSizes) {
    SCOPED_TRACE(size);
    ZeroedBytes b;
    for (int round = 0; round < 3; ++round) {
      b.assign(size, 0);
      ASSERT_EQ(b.size(), size);
      ASSERT_TRUE(all_are(b, 0));
      std::fill(b.begin(), b.end(), uint8_t{0xA5});
      b.clear();
      EXPECT_TRUE(b.empty());
    }
    b.assign(size, 0xEE);
    EXPECT_TRUE(all_are(b, 0xEE));
  }
}

TEST(ZeroedBytes, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  for (size_t size : kSizes) {
    if (size < 2) continue;  // the first and the last byte are marked apart
    SCOPED_TRACE(size);
    ZeroedBytes a(size);
    a[0] = 1;
    a[size - 1] = 2;
    ZeroedBytes copy(a);
    EXPECT_EQ(copy, a);
    copy[0] = 9;
    EXPECT_EQ(a[0], 1);

    ZeroedBytes other(3);
    other = a;  // a different size
    EXPECT_EQ(other, a);

    ZeroedBytes moved(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(moved.size(), size);
    EXPECT_EQ(moved[size - 1], 2);
    other = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(other[0], 1);
  }
}

// As std::vector: the bytes kept stay, the new ones are zero, whether the
// block grows across the fresh-pages size or shrinks below it.
TEST(ZeroedBytes, ResizeKeepsThePrefixAndZeroesTheRest) {
  const size_t steps[] = {5, LARGE_ZEROED_BLOCK + 3, 65000, 219, 0, 7};
  ZeroedBytes b;
  std::vector<uint8_t> model;
  for (size_t size : steps) {
    SCOPED_TRACE(size);
    b.resize(size);
    model.resize(size);
    EXPECT_EQ(b, model);
    for (size_t i = 0; i < size; i += 97) b[i] = model[i] = static_cast<uint8_t>(i | 1);
  }
}

TEST(ZeroedBytes, ComparesWithAVector) {
  ZeroedBytes b(4);
  b[2] = 7;
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0, 7, 0}));
  EXPECT_FALSE(b == (std::vector<uint8_t>{0, 0, 7}));
  b.assign(0, 1);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b, std::vector<uint8_t>{});
}

}  // namespace
}  // namespace ldg::test

// The one-pass merge of many runs must put equal keys in exactly the order
// the pairwise merges give them (each merge takes equal keys from its first
// run first), or an index built one way would differ from the same index
// built the other way. File RAM too small for the one-pass block buffer
// forces the pairwise merges, so the two builds can be compared byte for
// byte over the same runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/index_bed.h"
#include "index/index_build.h"

namespace ldg {
namespace {

class MergeOrderTest : public test::BuildTest {};

TEST_F(MergeOrderTest, OnePassMergeOrdersEqualKeysAsPairwiseMergesDo) {
  // 36 entries a block and three window blocks: runs of 108 entries, and up
  // to six of them still leave each run the 16 entries the one-pass merge
  // wants. File RAM of 200 bytes holds the pairwise merge's output buffer
  // but not a 252-byte block.
  constexpr int PER_BLOCK = 36;
  struct Case {
    int records;
    int field;
    int key_length;
  };
  const Case cases[] = {
      {300, test::NAME_FIELD, 5},    // three runs
      {500, test::NAME_FIELD, 5},    // five
      {646, test::NAME_FIELD, 5},    // six, the last one short
      {600, test::AMOUNT_FIELD, 8},  // numeric keys
  };
  // Few distinct keys, in several cases, so that most keys meet their
  // equals from other runs.
  const char* names[] = {"smith", "SMITH", "Smith", "jones", "JONES", "", "a", "A"};
  const char* amounts[] = {"1", "-1", "2.5", "", "1.0"};
  std::mt19937 rng(42);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, field " + std::to_string(c.field));
    std::vector<std::string> records;
    for (int i = 0; i < c.records; ++i) {
      const int status = rng() % 9 == 0 ? 0x8000 : 0;
      records.push_back(record(names[rng() % std::size(names)], amounts[rng() % std::size(amounts)], status));
    }
    const size_t block = static_cast<size_t>(PER_BLOCK) * static_cast<size_t>(c.key_length + 2);
    const size_t index_ram = 22 + 5 * block;

    std::string built[2];
    const size_t file_rams[2] = {4000, 200};
    for (int way = 0; way < 2; ++way) {
      size_buffers(file_rams[way], index_ram);
      write_and_load(records, test::empty_ndx(c.field, c.key_length, PER_BLOCK, '*'));
      ASSERT_LT(index_build_capacity(), static_cast<size_t>(c.records));
      ASSERT_TRUE(build_index());
      EXPECT_TRUE(run_files_left().empty());
      built[way] = index_file();
    }
    EXPECT_EQ(built[0], built[1]);
  }
}

}  // namespace
}  // namespace ldg

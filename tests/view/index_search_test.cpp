// The index walk on hand-built indexes: which blocks it reads, the order of
// what it hands on, the OR walks, the stop after the action changed the
// block, and a block that cannot be had.
#include "index/index_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/keys.h"
#include "view/search_env.h"

namespace ldg {
namespace {

using test::NdxEntry;

constexpr int EPB = 10;
constexpr int KEY = test::NAME_SIZE;

class IndexSearchTest : public test::SearchTest {
 protected:
  void load(const std::vector<std::vector<NdxEntry>>& blocks) {
    write_index(test::text_index_bytes(KEY, EPB, blocks));
    ASSERT_TRUE(open_index());
  }

  // The records the walk hands on, and the result.
  IndexSearchResult walk(int op, const std::string& low, const std::string& high = "") {
    visited.clear();
    IndexSearchRequest request;
    request.op = op;
    request.low = low;
    request.high = high;
    return search_index(request, [this](uint16_t n) {
      visited.push_back(n);
      return IndexVisit::next;
    });
  }

  std::vector<unsigned> visited;
};

// Three blocks: "ADAMS".."BAKER" / "CLARK" x 2 with a run of SMITH over
// the boundary / "SMITH", "SMITHSON", "SMILE"... in key order.
const std::vector<std::vector<NdxEntry>> BLOCKS = {
    {{"ADAMS", 1}, {"BAKER", 2}, {"BROWN", 3}},
    {{"CLARK", 4}, {"SMI", 5}, {"SMILE", 6}, {"SMITH", 7}, {"SMITH", 8}},
    {{"SMITH", 9}, {"SMITHSON", 10}, {"ZED", 11}},
};

TEST_F(IndexSearchTest, OperatorsSelectInKeyOrder) {
  load(BLOCKS);
  struct Case {
    int op;
    const char* low;
    const char* high;
    std::vector<unsigned> expected;
  };
  const Case cases[] = {
      // Equal keys across a block boundary, in insertion order.
      {SEARCH_EQ, "smith", "", {7, 8, 9}},
      {SEARCH_EQ, "smi*", "", {5, 6, 7, 8, 9, 10}},
      {SEARCH_EQ, "smi", "", {5}},
      {SEARCH_GT, "smith", "", {11}},
      {SEARCH_GE, "smith", "", {7, 8, 9, 10, 11}},
      {SEARCH_LT, "c", "", {1, 2, 3}},
      {SEARCH_LE, "clark", "", {1, 2, 3, 4}},
      // BT 'b' and 'd': keys beginning with 'c', not those equal to b or d.
      {SEARCH_BT, "b", "d", {4}},
      {SEARCH_BE, "baker", "clark", {2, 3, 4}},
      {SEARCH_BT, "d", "b", {}},
      {SEARCH_OR, "adams", "zed", {1, 11}},
      // A record meeting both criteria of an OR is handed on once.
      {SEARCH_OR, "smi*", "smith", {5, 6, 7, 8, 9, 10}},
      {SEARCH_OR, "smith", "smi*", {7, 8, 9, 5, 6, 10}},
      {OP_NONE, "", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    const IndexSearchResult result = walk(c.op, c.low, c.high);
    EXPECT_EQ(result.status, IndexSearchStatus::complete);
    EXPECT_EQ(visited, c.expected) << search_keyword(c.op) << " " << c.low << " " << c.high;
  }
}

TEST_F(IndexSearchTest, BlocksThatCannotHoldMatchesAreNotRead) {
  load(BLOCKS);
  // Above every key: the directory rules out every block.
  EXPECT_EQ(walk(SEARCH_GT, "zzz").blocks_read, 0);
  EXPECT_TRUE(visited.empty());
  // Below every key: only the first block is read.
  EXPECT_EQ(walk(SEARCH_LT, "a").blocks_read, 1);
  EXPECT_TRUE(visited.empty());
  // A key of the first block: its block and the next (empty of matches).
  EXPECT_EQ(walk(SEARCH_EQ, "adams").blocks_read, 2);
}

TEST_F(IndexSearchTest, NumericIndexComparesNumbers) {
  write_index(test::ndx_bytes("CUST", test::AMOUNT_FIELD, 8, EPB,
                              {{{test::number_key(-5), 1}, {test::number_key(15), 2}},
                               {{test::number_key(1000), 3}, {test::number_key(1000), 4}, {test::number_key(2000), 5}}}));
  ASSERT_TRUE(open_index());
  walk(SEARCH_EQ, "1,000");
  EXPECT_EQ(visited, (std::vector<unsigned>{3, 4}));
  walk(SEARCH_BT, "-5", "1000");
  EXPECT_EQ(visited, (std::vector<unsigned>{2}));
  walk(SEARCH_LE, "$15");
  EXPECT_EQ(visited, (std::vector<unsigned>{1, 2}));
}

TEST_F(IndexSearchTest, VisitorAnswersEndTheBlockOrTheWalk) {
  load(BLOCKS);
  IndexSearchRequest request;
  request.op = SEARCH_EQ;
  request.low = "smi*";
  // A record that cannot be read ends its block; the walk goes on.
  std::vector<unsigned> seen;
  search_index(request, [&](uint16_t n) {
    seen.push_back(n);
    return n == 6 ? IndexVisit::end_block : IndexVisit::next;
  });
  EXPECT_EQ(seen, (std::vector<unsigned>{5, 6, 9, 10}));

  seen.clear();
  const IndexSearchResult stopped = search_index(request, [&](uint16_t n) {
    seen.push_back(n);
    return n == 7 ? IndexVisit::stop : IndexVisit::next;
  });
  EXPECT_EQ(stopped.status, IndexSearchStatus::stopped);
  EXPECT_EQ(stopped.record, 7);
  EXPECT_EQ(seen, (std::vector<unsigned>{5, 6, 7}));

  request.merge_mode = true;
  const IndexSearchResult merged = search_index(request, [](uint16_t) { return IndexVisit::found; });
  EXPECT_EQ(merged.status, IndexSearchStatus::found);
  EXPECT_EQ(merged.record, 5);
}

TEST_F(IndexSearchTest, WalkEndsWhenTheActionChangedTheBlock) {
  load(BLOCKS);
  IndexSearchRequest request;
  request.op = SEARCH_EQ;
  request.low = "smi*";
  std::vector<unsigned> seen;
  const IndexSearchResult result = search_index(request, [&](uint16_t n) {
    seen.push_back(n);
    // The action took record 5's key out of the index.
    if (n == 5) {
      EXPECT_TRUE(remove_index_key(5, record("SMI").data()));
    }
    return IndexVisit::next;
  });
  EXPECT_EQ(result.status, IndexSearchStatus::complete);
  EXPECT_EQ(seen, (std::vector<unsigned>{5}));
}

TEST_F(IndexSearchTest, WalkGoesOnWhenTheActionOnlyMovedTheWindow) {
  // Index RAM for one window block: every block is read into the same slot.
  set_index_ram(22 + 3 * static_cast<size_t>(EPB) * (KEY + 2));
  load(BLOCKS);
  IndexSearchRequest request;
  request.op = SEARCH_GE;
  request.low = "clark";
  std::vector<unsigned> seen;
  search_index(request, [&](uint16_t n) {
    seen.push_back(n);
    get_index_block(1);  // the action read another block
    return IndexVisit::next;
  });
  EXPECT_EQ(seen, (std::vector<unsigned>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(IndexSearchTest, BlockThatCannotBeHadIsError33) {
  // Index RAM for one window block; the file loses block 2 after the load.
  const size_t block = static_cast<size_t>(EPB) * (KEY + 2);
  set_index_ram(22 + 3 * block);
  load({{{"ADAMS", 1}}, {{"BAKER", 2}}});
  std::filesystem::resize_file(tmp.file("c/CUST.ndx"), 18 + 2 * block);
  use_script("<Space>");
  const IndexSearchResult result = walk(SEARCH_GE, "b");
  EXPECT_EQ(result.status, IndexSearchStatus::error);
  EXPECT_TRUE(visited.empty());
  EXPECT_EQ(message_line(), "ERROR [Index search error. :4-33]:");
}

TEST_F(IndexSearchTest, NoActiveIndexVisitsNothing) {
  active_file().index_name.clear();
  EXPECT_EQ(walk(OP_NONE, "").status, IndexSearchStatus::complete);
  EXPECT_TRUE(visited.empty());
}

}  // namespace
}  // namespace ldg

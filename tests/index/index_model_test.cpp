// Long random runs of insertions and removals against a reference model.
//
// The model is the plain list of records the index should hold, each with
// the key it should be stored under and the moment it was inserted. After
// every step the whole index is read back through the window and checked:
// key count, directory shape, each block packed and sorted with equal keys
// in insertion order, each directory entry carrying its block's highest key,
// and every record the model holds found exactly once under its key. Small
// blocks make splits, block freeing and a full directory happen often; small
// index RAM makes the window move all the time.
//
// The seeds are fixed; LEDGERLY_INDEX_SEED=<number> runs other ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "index/index_bed.h"

namespace ldg {
namespace {

using test::IndexTest;

struct ModelConfig {
  const char* name;
  bool numeric;
  int key_length;
  int epb;
  int window_blocks;  // 0: index RAM holds the whole index
  int steps;
  int phase;  // steps of growth, then as many of shrinking
  uint32_t seed;
};

struct ModelRecord {
  std::vector<uint8_t> image;  // the record as insert_index_key sees it
  std::vector<uint8_t> key;    // text: the stored key bytes
  double value = 0;            // numeric: the stored value
  uint64_t inserted = 0;       // insertion order
};

// Candidate field contents. Few distinct values, so that equal keys are
// common; short key lengths make longer values equal on their first bytes.
const char* const TEXT_VALUES[] = {"",     "a",    "A",     "ab",       "AB",  "abc",  "abcd", "abcdef",
                                   "abcdx", "b",   " b",    "zz",       "zzzz", "Mm",  "mM",   "m",
                                   "n0",   "n1",   "~tilde", "\x7F\x80", "Q",   "qq",  "qQ"};

struct NumberValue {
  const char* text;
  double value;
};
const NumberValue NUMBER_VALUES[] = {{"", 0},        {"0", 0},     {"-1", -1},    {"1,000", 1000}, {"1000", 1000},
                                     {"2.5", 2.5},   {"2.50", 2.5}, {"abc", 0},   {"12abc", 12},   {"-0.5", -0.5},
                                     {"$-5", -5},    {"7", 7},      {"77", 77},   {"007", 7}};

class IndexModelTest : public IndexTest {
 protected:
  // Compares stored keys as the index must order them: text keys by bytes
  // with a-z folded to A-Z, numeric keys by value.
  int order(const ModelRecord& a, const ModelRecord& b) const {
    if (config.numeric) return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    for (size_t i = 0; i < a.key.size(); ++i) {
      const int x = fold(a.key[i]);
      const int y = fold(b.key[i]);
      if (x != y) return x - y;
    }
    return 0;
  }
  static int fold(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

  ModelRecord entry_as_model(const IndexBlock& block, int i) const {
    ModelRecord m;
    const uint8_t* k = block.key(i);
    m.key.assign(k, k + block.key_length);
    if (config.numeric) std::memcpy(&m.value, k, 8);
    return m;
  }

  ModelRecord make_record(std::mt19937& rng) const {
    ModelRecord r;
    if (config.numeric) {
      std::string text;
      if (rng() % 3 == 0) {
        const int n = static_cast<int>(rng() % 41) - 20;
        text = std::to_string(n);
        r.value = n;
      } else {
        const NumberValue& v = NUMBER_VALUES[rng() % std::size(NUMBER_VALUES)];
        text = v.text;
        r.value = v.value;
      }
      r.image = record("x", text);
      r.key.assign(8, 0);
      std::memcpy(r.key.data(), &r.value, 8);
    } else {
      const std::string text = TEXT_VALUES[rng() % std::size(TEXT_VALUES)];
      r.image = record(text);
      r.key.assign(r.image.begin() + test::NAME_OFFSET, r.image.begin() + test::NAME_OFFSET + config.key_length);
      if (r.key[0] == 0) r.key[0] = ' ';
    }
    return r;
  }

  void start_empty_index() {
    const int field = config.numeric ? test::AMOUNT_FIELD : test::NAME_FIELD;
    write_index(test::empty_index_bytes(field, config.key_length, config.epb));
    active_file().index_name = "CUST";
    ASSERT_TRUE(open_index());
    model.clear();
  }

  // What the main loop does at the end of a command, then a fresh load.
  void reload() {
    if (index_state().index_touched) {
      ASSERT_TRUE(save_index_block(index_directory(), 0));
      ASSERT_TRUE(save_index_header());
      index_state().index_touched = false;
    }
    ASSERT_TRUE(open_index());
  }

  void check_index() {
    const IndexHeader header = index_header();
    ASSERT_FALSE(index_not_current());
    ASSERT_FALSE(index_state().not_current);
    ASSERT_EQ(header.key_count, static_cast<int>(model.size()));
    ASSERT_EQ(index_state().key_count, model.size());
    ASSERT_GE(header.block_count, 1);
    ASSERT_LE(header.block_count, config.epb);

    const IndexBlock directory = index_directory();
    ASSERT_TRUE(directory);
    std::vector<uint8_t> directory_copy(directory.bytes, directory.bytes + directory.size());
    const IndexBlock dir{directory_copy.data(), directory.entries, directory.key_length};
    int used = 0;
    while (used < dir.entries && dir.used(used)) ++used;
    for (int i = used; i < dir.entries; ++i) ASSERT_FALSE(dir.used(i)) << "directory gap at " << i;
    if (model.empty()) {
      ASSERT_EQ(header.block_count, 1);
      ASSERT_LE(used, 1);
    } else {
      ASSERT_EQ(used, header.block_count);
    }

    std::set<int> blocks_seen;
    std::set<int> records_seen;
    bool have_previous = false;
    ModelRecord previous;
    uint64_t previous_inserted = 0;
    for (int d = 0; d < used; ++d) {
      const int n = dir.record(d);
      ASSERT_TRUE(n >= 1 && n <= header.block_count) << "directory entry " << d << " names block " << n;
      ASSERT_TRUE(blocks_seen.insert(n).second) << "block " << n << " named twice";
      const IndexBlock block = get_index_block(n);
      ASSERT_TRUE(block);
      const int last = block.last_used();
      ASSERT_GE(last, model.empty() ? -1 : 0) << "empty block " << n;
      for (int i = 0; i <= last; ++i) {
        ASSERT_TRUE(block.used(i)) << "block " << n << " not packed at " << i;
        const int r = block.record(i);
        auto it = model.find(r);
        ASSERT_NE(it, model.end()) << "record " << r << " is not in the model";
        ASSERT_TRUE(records_seen.insert(r).second) << "record " << r << " found twice";
        const ModelRecord stored = entry_as_model(block, i);
        ASSERT_EQ(stored.key, it->second.key) << "record " << r << " under a wrong key";
        if (have_previous) {
          const int c = order(previous, stored);
          ASSERT_LE(c, 0) << "block " << n << " out of order at " << i;
          if (c == 0) {
            ASSERT_LT(previous_inserted, it->second.inserted) << "equal keys out of insertion order";
          }
        }
        previous = stored;
        previous_inserted = it->second.inserted;
        have_previous = true;
      }
      if (last >= 0) {
        ASSERT_EQ(0, std::memcmp(dir.key(d), block.key(last), static_cast<size_t>(dir.key_length)))
            << "directory entry " << d << " does not hold the highest key of block " << n;
      }
    }
    ASSERT_EQ(records_seen.size(), model.size());
  }

  void run_model() {
    uint32_t seed = config.seed;
    if (const char* env = std::getenv("LEDGERLY_INDEX_SEED"); env != nullptr && *env != '\0') {
      seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) + config.seed;
    }
    SCOPED_TRACE(std::string(config.name) + " seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    const size_t block_size = static_cast<size_t>(config.epb) * static_cast<size_t>(config.key_length + 2);
    set_index_ram(config.window_blocks == 0 ? 64000 : 22 + static_cast<size_t>(config.window_blocks + 2) * block_size);
    start_empty_index();
    ASSERT_FALSE(HasFatalFailure());

    int next_record = 1;
    std::vector<int> free_numbers;
    uint64_t clock = 0;
    int splits = 0, frees = 0, full = 0, reloads = 0;
    for (int step = 0; step < config.steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Phases of growth and of shrinking, so that blocks fill up and
      // empty out again.
      const bool growing = (step / config.phase) % 2 == 0;
      const unsigned roll = rng() % 100;
      const int blocks_before = index_header().block_count;
      if (roll < 3) {
        reload();
        ++reloads;
      } else if (model.empty() || roll < (growing ? 70u : 35u)) {
        int number;
        if (!free_numbers.empty() && rng() % 2 == 0) {
          const size_t pick = rng() % free_numbers.size();
          number = free_numbers[pick];
          free_numbers.erase(free_numbers.begin() + static_cast<long>(pick));
        } else {
          number = next_record++;
        }
        ModelRecord r = make_record(rng);
        r.inserted = ++clock;
        const bool directory_was_full = blocks_before == config.epb;
        if (insert_index_key(static_cast<uint16_t>(number), r.image.data())) {
          model[number] = r;
        } else {
          // An insertion fails only for want of a directory place, and then
          // the index is marked not current, in RAM and in the file.
          ASSERT_TRUE(directory_was_full) << "insertion failed with " << blocks_before << " blocks";
          ASSERT_TRUE(index_not_current());
          ASSERT_EQ(index_file()[7], '*');
          ++full;
          // Make the index again from a third of the records, in their
          // insertion order, as a rebuild would.
          std::vector<std::pair<uint64_t, int>> keep;
          for (const auto& [n, m] : model) {
            if (rng() % 3 == 0) keep.push_back({m.inserted, n});
          }
          std::sort(keep.begin(), keep.end());
          std::map<int, ModelRecord> old = model;
          start_empty_index();
          for (const auto& [when, n] : keep) {
            ModelRecord again = old[n];
            ASSERT_TRUE(insert_index_key(static_cast<uint16_t>(n), again.image.data()));
            again.inserted = ++clock;
            model[n] = again;
          }
          for (const auto& [n, m] : old) {
            if (model.count(n) == 0) free_numbers.push_back(n);
          }
          free_numbers.push_back(number);
        }
      } else {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        const int number = it->first;
        ASSERT_TRUE(remove_index_key(static_cast<uint16_t>(number), it->second.image.data()))
            << "record " << number;
        model.erase(it);
        free_numbers.push_back(number);
      }
      const int blocks_after = index_header().block_count;
      if (blocks_after > blocks_before) ++splits;
      if (blocks_after < blocks_before && !model.empty()) ++frees;
      check_index();
      if (HasFatalFailure()) return;
    }
    // The run must have reached every path it is meant to test.
    EXPECT_GT(splits, 10);
    EXPECT_GT(frees, 5);
    EXPECT_GT(full, 0);
    EXPECT_GT(reloads, 0);
  }

  ModelConfig config{};
  std::map<int, ModelRecord> model;  // record number -> what the index must hold for it
};

TEST_F(IndexModelTest, TextKeysShorterThanTheFieldWholeIndexInRam) {
  config = {"text/4/10/ram", false, 4, 10, 0, 3000, 150, 11};
  run_model();
}

TEST_F(IndexModelTest, TextKeysWithAWindowOfTwoBlocks) {
  config = {"text/4/10/window2", false, 4, 10, 2, 3000, 150, 23};
  run_model();
}

TEST_F(IndexModelTest, TextKeysOverTheWholeFieldWithAWindowOfOneBlock) {
  config = {"text/12/12/window1", false, test::NAME_SIZE, 12, 1, 3000, 200, 37};
  run_model();
}

TEST_F(IndexModelTest, NumericKeysWithAWindowOfThreeBlocks) {
  config = {"numeric/10/window3", true, 8, 10, 3, 3000, 150, 41};
  run_model();
}

TEST_F(IndexModelTest, NumericKeysWholeIndexInRam) {
  config = {"numeric/14/ram", true, 8, 14, 0, 3000, 400, 53};
  run_model();
}


// Data blocks full of garbage behind a sound header and directory: the load
// cannot see them, so every operation must stay inside index RAM (the
// sanitizer run checks that) and every failure must leave the index marked
// not current.
TEST_F(IndexTest, GarbageBlocksNeverLeadOutsideIndexRam) {
  std::mt19937 rng(5);
  for (const size_t ram : {size_t{8000}, size_t{22 + 3 * 60}}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE("ram " + std::to_string(ram) + " round " + std::to_string(round));
      const int epb = 10;
      const int blocks = 1 + static_cast<int>(rng() % 10);
      std::string bytes = test::ndx_header("CUST", test::NAME_FIELD, 4, epb, blocks,
                                           static_cast<int>(rng() % static_cast<unsigned>(blocks * epb + 1)));
      std::vector<test::NdxEntry> directory;
      for (int b = 1; b <= blocks; ++b) directory.push_back({std::string(1, static_cast<char>('A' + rng() % 26)), b});
      bytes += test::ndx_block(epb, 4, directory);
      for (int i = 0; i < blocks * epb * 6; ++i) {
        const unsigned roll = rng() % 4;
        bytes.push_back(roll == 0 ? '\0' : static_cast<char>(rng() % 256));
      }
      write_index(bytes);
      active_file().index_name = "CUST";
      set_index_ram(ram);
      ASSERT_TRUE(open_index());
      for (int op = 0; op < 30 && !index_not_current(); ++op) {
        const std::vector<uint8_t> rec = record(std::string(1 + rng() % 3, static_cast<char>('A' + rng() % 26)));
        const uint16_t number = static_cast<uint16_t>(1 + rng() % 300);
        const bool ok = rng() % 2 == 0 ? insert_index_key(number, rec.data()) : remove_index_key(number, rec.data());
        if (!ok) {
          EXPECT_TRUE(index_not_current());
        }
      }
    }
  }
}

}  // namespace
}  // namespace ldg

#include "index/index_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/index_state.h"
#include "index/index_bed.h"
#include "index/index_file.h"
#include "store/record_access.h"

namespace ldg {
namespace {

using test::BuildTest;
using test::NdxFile;
using test::empty_ndx;
using test::read_ndx;

// ---------------------------------------------------------------------------
// The geometry chosen from the max records and the index RAM.

TEST(IndexGeometry, EntriesPerBlockIsTheSmallestEvenCountHoldingTheRecords) {
  const struct {
    int max_records, expected;
  } cases[] = {
      {1, 10},   {48, 10},    {49, 12},    {60, 12},     {70, 12},     {71, 14},
      {1000, 46}, {32766, 256}, {32767, 258}, {319998, 800},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entries_per_block_for(c.max_records, 0), c.expected) << c.max_records;
  }
  // Nothing up to 800 holds it: what was there stays.
  EXPECT_EQ(entries_per_block_for(319999, 124), 124);
}

TEST(IndexGeometry, LongestKeyFollowsIndexRam) {
  const struct {
    size_t ram;
    int epb, expected;
  } cases[] = {
      {8000, 10, (8000 - 82) / 30 - 2},
      {8000, 256, (8000 - 82) / 768 - 2},
      {65535, 256, (65535 - 82) / 768 - 2},
      {82, 10, -2},
      {40, 10, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(max_key_length_for(c.ram, c.epb), c.expected) << c.ram << "/" << c.epb;
}

TEST(IndexGeometry, RunFilesAreNamedFromTheDataDrive) {
  program().data_drive = "C:";
  EXPECT_EQ(run_file_name(1), "C:xt1");
  EXPECT_EQ(run_file_name(17), "C:xt17");
  program().data_drive = "A:";
  EXPECT_EQ(run_file_name(3), "A:xt3");
}

// ---------------------------------------------------------------------------
// Extraction.

class ExtractTest : public BuildTest {};

TEST_F(ExtractTest, TakesLiveRecordsOnlySortedAndAdvancesPastTheLastRead) {
  write_and_load({record("pear"), record("apple", "", 0x8000), record("Fig"), record(""), record("banana"),
                  record("cherry")},
                 empty_ndx(test::NAME_FIELD, 4, 10));
  unsigned first = 1;
  ASSERT_EQ(extract_index_keys(first, 3, test::NAME_FIELD), 3u);
  // Records 1, 3 and 4 (2 is deleted): "pear", "Fig", and the empty name
  // with its leading blank.
  EXPECT_EQ(first, 5u);
  const WorkBuffer& ram = work_buffers().index_ram;
  const size_t area = 18 + index_state().block_size;
  auto entry = [&](int i) {
    const uint8_t* e = ram.data() + area + 6 * static_cast<size_t>(i);
    return std::string(reinterpret_cast<const char*>(e), 4) + "#" + std::to_string(e[4] | (e[5] << 8));
  };
  EXPECT_EQ(entry(0), std::string(" \0\0\0#4", 6));
  EXPECT_EQ(entry(1), std::string("Fig\0#3", 6));
  EXPECT_EQ(entry(2), "pear#1");

  ASSERT_EQ(extract_index_keys(first, 10, test::NAME_FIELD), 2u);
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(entry(0), "bana#5");
  EXPECT_EQ(entry(1), "cher#6");
  EXPECT_EQ(message_line(), "");
}

TEST_F(ExtractTest, NumericKeysAreDoublesInNumericOrder) {
  write_and_load({record("a", "10"), record("b", "-2.5"), record("c", ""), record("d", "1,000"), record("e", "9")},
                 empty_ndx(test::AMOUNT_FIELD, 8, 10));
  unsigned first = 1;
  ASSERT_EQ(extract_index_keys(first, 100, test::AMOUNT_FIELD), 5u);
  const uint8_t* area = work_buffers().index_ram.data() + 18 + index_state().block_size;
  std::vector<std::pair<double, int>> got;
  for (int i = 0; i < 5; ++i) {
    double value = 0;
    std::memcpy(&value, area + 10 * i, 8);
    got.emplace_back(value, area[10 * i + 8] | (area[10 * i + 9] << 8));
  }
  const std::vector<std::pair<double, int>> expected = {{-2.5, 2}, {0, 3}, {9, 5}, {10, 1}, {1000, 4}};
  EXPECT_EQ(got, expected);
}

TEST_F(ExtractTest, AFailedReadGivesNothing) {
  write_and_load({record("a"), record("b"), record("c")}, empty_ndx(test::NAME_FIELD, 4, 10));
  FaultPlan plan;
  plan.read = 1;
  faults->set_plan(plan);
  unsigned first = 1;
  EXPECT_EQ(extract_index_keys(first, 100, test::NAME_FIELD), 0u);
}

// ---------------------------------------------------------------------------
// The build, in RAM and by merging runs.

// Folded text order of the keys: a-z count as A-Z (the test data holds
// only letters, digits and blanks).
int reference_compare(const std::string& a, const std::string& b, bool numeric) {
  if (numeric) {
    double x = 0, y = 0;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return 0;
}

// The key the index must hold for a record's name or amount.
std::string expected_key(const std::string& value, int key_length, bool numeric) {
  if (numeric) {
    double v = value.empty() ? 0.0 : std::stod(value);
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
  }
  std::string key = value.substr(0, static_cast<size_t>(key_length));
  key.resize(static_cast<size_t>(key_length), '\0');
  if (key[0] == '\0') key[0] = ' ';
  return key;
}

// One generated file: its records and the entries its index must hold.
struct Sample {
  std::vector<std::string> records;
  std::vector<NdxFile::Entry> live;  // key and record number of every live record
};

class IndexBuildTest : public BuildTest {
 protected:
  // Builds the loaded index and returns the file as read back.
  NdxFile build(bool expect_ok = true) {
    EXPECT_EQ(build_index(), expect_ok);
    return read_ndx(index_file());
  }

  // Checks that the index holds exactly the live entries, in order, with a
  // directory naming every block with its highest key.
  static void expect_holds(const NdxFile& f, std::vector<NdxFile::Entry> live, bool numeric) {
    ASSERT_TRUE(f.ok);
    const int live_count = static_cast<int>(live.size());
    EXPECT_FALSE(f.current_mark_is_star());
    EXPECT_EQ(f.key_count, live_count);
    ASSERT_EQ(f.in_order.size(), live.size());
    for (size_t i = 1; i < f.in_order.size(); ++i) {
      ASSERT_LE(reference_compare(f.in_order[i - 1].key, f.in_order[i].key, numeric), 0) << "entry " << i;
    }
    auto sorted = [](std::vector<NdxFile::Entry> v) {
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return std::tie(a.record, a.key) < std::tie(b.record, b.key); });
      return v;
    };
    const auto got = sorted(f.in_order);
    const auto want = sorted(std::move(live));
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].record, want[i].record);
      ASSERT_EQ(got[i].key, want[i].key) << "record " << got[i].record;
    }
    // Blocks full up to the last one; the directory in block order.
    const int per_block = f.entries_per_block;
    EXPECT_EQ(f.block_count, live_count / per_block + 1);
    ASSERT_EQ(static_cast<int>(f.directory.size()), f.block_count);
    for (int b = 1; b <= f.block_count; ++b) {
      const auto& block = f.blocks[static_cast<size_t>(b - 1)];
      EXPECT_EQ(f.directory[static_cast<size_t>(b - 1)].record, b);
      if (b < f.block_count) {
        EXPECT_EQ(static_cast<int>(block.size()), per_block);
      }
      const std::string highest = block.empty() ? f.directory[static_cast<size_t>(b - 2)].key : block.back().key;
      EXPECT_EQ(f.directory[static_cast<size_t>(b - 1)].key, highest) << "block " << b;
    }
  }

  // A random file of `count` records: names from a small alphabet in both
  // cases (many equal keys, some empty), amounts from a few values, some
  // records deleted.
  Sample random_sample(std::mt19937& rng, int count, int key_length, bool numeric) const {
    Sample s;
    const char* names[] = {"", "a", "A", "ab", "AB", "abc", "b", "smith", "SMITH", "Smithson", "z", "zz 9", " x"};
    const char* amounts[] = {"", "0", "1", "-1", "2.5", "-2.5", "10", "100", "99", "7.25"};
    std::uniform_int_distribution<int> pick_name(0, 12), pick_amount(0, 9), pick_deleted(0, 5);
    for (int i = 1; i <= count; ++i) {
      const std::string name = names[pick_name(rng)];
      const std::string amount = amounts[pick_amount(rng)];
      const bool deleted = pick_deleted(rng) == 0;
      s.records.push_back(record(name, amount, deleted ? 0x8000 : 0));
      if (!deleted) s.live.push_back({expected_key(numeric ? amount : name, key_length, numeric), i});
    }
    return s;
  }

  void load_sample(const Sample& s, int field, int key_length, int epb, size_t file_ram, size_t index_ram) {
    size_buffers(file_ram, index_ram);
    write_and_load(s.records, empty_ndx(field, key_length, epb, '*'));
  }
};

TEST_F(IndexBuildTest, InRamBuildWritesSortedBlocksAndACurrentHeader) {
  write_and_load({record("pear"), record("apple", "", 0x8000), record("fig"), record("Apple"), record("")},
                 empty_ndx(test::NAME_FIELD, 5, 10, '*'));
  const NdxFile f = build();
  expect_holds(f,
               {{std::string("pear\0", 5), 1},
                {std::string("fig\0\0", 5), 3},
                {"Apple", 4},
                {std::string(" \0\0\0\0", 5), 5}},
               false);
  EXPECT_EQ(f.owner, std::string("CUST\0\0\0\0", 8));
  EXPECT_EQ(f.block_count, 1);
  EXPECT_EQ(index_state().key_count, 4);
  EXPECT_FALSE(index_not_current());
  EXPECT_EQ(screen_text(1), std::string(40, ' '));
  EXPECT_EQ(message_line(), "");
  EXPECT_TRUE(run_files_left().empty());
}

TEST_F(IndexBuildTest, EightCharacterNameIsTheCurrentMark) {
  // The mark is the name's eighth character, upper-cased; the owner check
  // itself reads only the first seven.
  write_and_load({record("b"), record("a")}, empty_ndx(test::NAME_FIELD, 3, 10, '*'));
  active_file().base_name = "CUSTOMEr";
  const NdxFile f = build();
  EXPECT_EQ(f.owner[7], 'R');
}

TEST_F(IndexBuildTest, ExactlyFullBlocksEndInAnEmptyBlockRepeatingTheHighestKey) {
  // 20 live records with 10 entries a block: blocks 1 and 2 full, block 3
  // empty. In RAM and by merge (an index RAM of one window block forces
  // runs of 10).
  for (const size_t ram : {size_t{8000}, size_t{22 + 3 * 60}}) {
    SCOPED_TRACE(ram);
    std::vector<std::string> records;
    std::vector<NdxFile::Entry> live;
    for (int i = 1; i <= 20; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "k%02d", 21 - i);
      records.push_back(record(name));
      live.push_back({name, i});
    }
    size_buffers(4000, ram);
    write_and_load(records, empty_ndx(test::NAME_FIELD, 3, 10, '*'));
    const NdxFile f = build();
    expect_holds(f, live, false);
    ASSERT_EQ(f.block_count, 3);
    EXPECT_TRUE(f.blocks[2].empty());
    EXPECT_EQ(f.directory[2].key, "k20");
    EXPECT_EQ(f.directory[1].key, "k20");
    EXPECT_TRUE(run_files_left().empty());
  }
}

TEST_F(IndexBuildTest, MergeBuildEqualsInRamBuildOnRandomFiles) {
  std::mt19937 rng(1995);
  int merged_builds = 0;
  for (int round = 0; round < 40; ++round) {
    const bool numeric = round % 3 == 0;
    const int key_length = numeric ? 8 : 1 + round % 12;
    const int field = numeric ? test::AMOUNT_FIELD : test::NAME_FIELD;
    const int epb = 36 + 2 * (round % 4);  // holds at least 646 records
    const int count = static_cast<int>(rng() % 600);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " records, key " +
                 std::to_string(key_length) + ", " + std::to_string(epb) + " a block");
    const Sample s = random_sample(rng, count, key_length, numeric);
    if (s.live.empty()) continue;
    const size_t block = static_cast<size_t>(epb) * static_cast<size_t>(key_length + 2);

    // Everything in RAM at once.
    load_sample(s, field, key_length, epb, 4000, 22 + (count / epb + 4) * block);
    ASSERT_GE(index_build_capacity(), static_cast<size_t>(count));
    const NdxFile in_ram = build();
    expect_holds(in_ram, s.live, numeric);

    // One to three window blocks: several runs, an odd number of them in
    // some rounds; a small file RAM makes the merge's output buffer flush
    // many times.
    const size_t window_blocks = 1 + static_cast<size_t>(round % 3);
    load_sample(s, field, key_length, epb, round % 2 == 0 ? 4000 : 400, 22 + (window_blocks + 2) * block);
    if (index_build_capacity() < static_cast<size_t>(count)) ++merged_builds;
    const NdxFile merged = build();
    expect_holds(merged, s.live, numeric);
    EXPECT_TRUE(run_files_left().empty());

    // Same blocks and directory: equal keys at every place.
    ASSERT_EQ(merged.block_count, in_ram.block_count);
    for (size_t b = 0; b < merged.blocks.size(); ++b) {
      ASSERT_EQ(merged.blocks[b].size(), in_ram.blocks[b].size()) << "block " << b + 1;
      for (size_t i = 0; i < merged.blocks[b].size(); ++i) {
        ASSERT_EQ(reference_compare(merged.blocks[b][i].key, in_ram.blocks[b][i].key, numeric), 0);
      }
      ASSERT_EQ(merged.directory[b].record, in_ram.directory[b].record);
      ASSERT_EQ(reference_compare(merged.directory[b].key, in_ram.directory[b].key, numeric), 0);
    }
  }
  EXPECT_GT(merged_builds, 25);
}

TEST_F(IndexBuildTest, MergeBuildSkipsStretchesOfDeletedRecords) {
  // Runs hold 10 entries; records 11 to 30 are all deleted, so one batch
  // finds nothing at all, which is no failure.
  std::vector<std::string> records;
  std::vector<NdxFile::Entry> live;
  for (int i = 1; i <= 45; ++i) {
    const bool deleted = i > 10 && i <= 30;
    const std::string name = "n" + std::to_string(100 - i);
    records.push_back(record(name, "", deleted ? 0x8000 : 0));
    if (!deleted) live.push_back({name.substr(0, 3), i});
  }
  size_buffers(4000, 22 + 3 * 50);
  write_and_load(records, empty_ndx(test::NAME_FIELD, 3, 10, '*'));
  expect_holds(build(), live, false);
  EXPECT_TRUE(run_files_left().empty());
}

// The merge build writes over the old index file in place: whatever the
// old file held, longer or shorter, the new file is exactly the one built
// over an empty index, with nothing of the old bytes behind it.
TEST_F(IndexBuildTest, MergeBuildOverAnOldFileOfAnyLengthLeavesExactlyTheNewIndex) {
  std::vector<std::string> records;
  std::vector<NdxFile::Entry> live;
  for (int i = 1; i <= 45; ++i) {
    const std::string name = "m" + std::to_string((i * 37) % 100);
    records.push_back(record(name));
    live.push_back({expected_key(name, 3, false), i});
  }
  const std::string empty = empty_ndx(test::NAME_FIELD, 3, 10, '*');
  size_buffers(4000, 22 + 3 * 50);
  write_and_load(records, empty);
  expect_holds(build(), live, false);
  const std::string fresh = index_file();
  ASSERT_GT(fresh.size(), empty.size());

  const std::string old_files[] = {empty + std::string(fresh.size() * 2, '\xEE'),
                                   empty + std::string(fresh.size() - empty.size() - 1, '\xEE'), empty};
  for (const std::string& old_file : old_files) {
    SCOPED_TRACE("old file of " + std::to_string(old_file.size()) + " bytes");
    write_and_load(records, old_file);
    expect_holds(build(), live, false);
    EXPECT_EQ(index_file(), fresh);
    EXPECT_TRUE(run_files_left().empty());
  }
}

// A new file (no record at all) and one whose records are all deleted: the
// empty index is the right result, marked current, and the build succeeds
// without a word, in RAM and by merge alike.
TEST_F(IndexBuildTest, FileWithoutLiveRecordsKeepsAnEmptyCurrentIndex) {
  for (const int deleted : {0, 25}) {
    for (const size_t ram : {size_t{8000}, size_t{22 + 3 * 50}}) {
      SCOPED_TRACE(testing::Message() << deleted << " deleted records, index RAM " << ram);
      std::vector<std::string> records;
      for (int i = 0; i < deleted; ++i) records.push_back(record("gone", "", 0x8000));
      size_buffers(4000, ram);
      write_and_load(records, empty_ndx(test::NAME_FIELD, 3, 10, '*'));
      use_script(" ");  // the key an error message would wait for
      const NdxFile f = build();
      EXPECT_EQ(message_line(), "");
      ASSERT_TRUE(f.ok);
      EXPECT_FALSE(f.current_mark_is_star());
      EXPECT_FALSE(index_not_current());
      EXPECT_EQ(f.key_count, 0);
      EXPECT_EQ(f.block_count, 1);
      EXPECT_TRUE(f.directory.empty());
      EXPECT_EQ(index_header().key_count, 0);
      EXPECT_TRUE(run_files_left().empty());
    }
  }
}

TEST_F(IndexBuildTest, RebuildMakesANotCurrentIndexCurrentAgain) {
  // An index that had missed records (marked "*") holds every live record
  // after the build.
  std::string stale = empty_ndx(test::NAME_FIELD, 4, 10, '*');
  write_and_load({record("delta"), record("alpha"), record("charlie")}, stale);
  ASSERT_TRUE(index_not_current());
  expect_holds(build(), {{"delt", 1}, {"alph", 2}, {"char", 3}}, false);
  EXPECT_FALSE(index_not_current());
}

// Every file operation of a build can fail, and the disk can fill up at any
// byte. Whatever fails, the record file keeps its bytes, no run file stays
// behind, and the index on disk claims to be current only when it holds
// every live record: a failed build leaves the not-current mark in byte 7
// (or not even that much of a file).
class BuildFaultTest : public IndexBuildTest {
 protected:
  void SetUp() override {
    IndexBuildTest::SetUp();
    std::mt19937 rng(7);
    sample = random_sample(rng, 120, 5, false);
  }

  // Runs one build under the plan; true when it succeeded.
  bool build_under(const FaultPlan& plan, size_t index_ram) {
    size_buffers(4000, index_ram);
    write_and_load(sample.records, empty_ndx(test::NAME_FIELD, 5, 20, '*'));
    const std::string fil_before = fil_bytes();
    use_script(std::string(20, ' '));
    faults->set_plan(plan);
    const bool ok = build_index();
    faults->set_plan({});
    close_record_file();
    EXPECT_EQ(fil_bytes(), fil_before);
    EXPECT_TRUE(run_files_left().empty());
    const std::string bytes = index_file();
    if (ok) {
      expect_holds(read_ndx(bytes), sample.live, false);
    } else if (bytes.size() >= 8 && bytes[7] != '*') {
      ADD_FAILURE() << "a failed build left an index marked current";
    }
    return ok;
  }

  Sample sample;
};

constexpr size_t IN_RAM = 8000;
constexpr size_t RUNS_OF_TWENTY = 22 + 3 * 140;
// Three window blocks: runs of 60, merged in one pass straight into the index.
constexpr size_t ONE_PASS = 22 + 5 * 140;

TEST_F(BuildFaultTest, EachFailingCallOfEachOperation) {
  const struct {
    const char* operation;
    size_t index_ram;
  } cases[] = {{"write", IN_RAM},       {"create", IN_RAM},      {"open", IN_RAM},       {"read", IN_RAM},
               {"close", IN_RAM},       {"seek", IN_RAM},        {"write", RUNS_OF_TWENTY}, {"create", RUNS_OF_TWENTY},
               {"open", RUNS_OF_TWENTY},   {"read", RUNS_OF_TWENTY},   {"close", RUNS_OF_TWENTY}, {"seek", RUNS_OF_TWENTY},
               {"remove", RUNS_OF_TWENTY}, {"write", ONE_PASS},       {"create", ONE_PASS},
               {"open", ONE_PASS},        {"read", ONE_PASS},         {"close", ONE_PASS},
               {"remove", ONE_PASS}};
  for (const auto& c : cases) {
    bool succeeded = false;
    for (unsigned long n = 1; n <= 60 && !succeeded; ++n) {
      const std::string text = std::string(c.operation) + "=" + std::to_string(n);
      SCOPED_TRACE(text + ", index RAM " + std::to_string(c.index_ram));
      FaultPlan plan;
      std::string error;
      ASSERT_TRUE(parse_fault_plan(text, plan, error));
      succeeded = build_under(plan, c.index_ram);
    }
    EXPECT_TRUE(succeeded) << c.operation << ": the build never got past its failures";
  }
}

TEST_F(BuildFaultTest, DiskFullAtAnyPoint) {
  for (const size_t ram : {IN_RAM, RUNS_OF_TWENTY, ONE_PASS}) {
    bool succeeded = false;
    for (uint64_t limit = 0; limit <= 40000 && !succeeded; limit += 37) {
      SCOPED_TRACE("disk " + std::to_string(limit) + ", index RAM " + std::to_string(ram));
      FaultPlan plan;
      plan.disk_limit = limit;
      succeeded = build_under(plan, ram);
    }
    EXPECT_TRUE(succeeded);
  }
}

// ---------------------------------------------------------------------------
// The batch update of added records.

class BatchUpdateTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    write_and_load({record("delta"), record("bravo"), record("echo"), record("alpha"), record("charlie")},
                   empty_ndx(test::NAME_FIELD, 3, 10));
    // The records stand for ones added during this command, whose keys wait
    // in the batch. Loading the set marked the index without their keys not
    // current; within the command it is still the current, empty one.
    test::write_fixture_ndx(dir(), "CUST", empty_ndx(test::NAME_FIELD, 3, 10));
    ASSERT_TRUE(open_index());
  }
};

TEST_F(BatchUpdateTest, InsertsEachRecordAndWritesDirectoryAndHeader) {
  EXPECT_TRUE(merge_added_records({2, 4, 5}));
  EXPECT_EQ(screen_text(1, 0, 23), "Batch updating index...");
  // On disk without any later bookkeeping.
  const NdxFile f = read_ndx(index_file());
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.key_count, 3);
  ASSERT_EQ(f.in_order.size(), 3u);
  EXPECT_EQ(f.in_order[0].key, "alp");
  EXPECT_EQ(f.in_order[1].key, "bra");
  EXPECT_EQ(f.in_order[2].key, "cha");
  ASSERT_EQ(f.directory.size(), 1u);
  EXPECT_EQ(f.directory[0].key, "cha");
  EXPECT_FALSE(f.current_mark_is_star());
}

TEST_F(BatchUpdateTest, NotCurrentIndexIsLeftAlone) {
  test::write_fixture_ndx(dir(), "CUST", empty_ndx(test::NAME_FIELD, 3, 10, '*'));
  ASSERT_TRUE(open_index());
  const std::string before = index_file();
  use_script(" ");
  EXPECT_FALSE(merge_added_records({1, 2}));
  EXPECT_EQ(message_line(), "Corrupt index - can't update:");
  EXPECT_EQ(index_file(), before);
  EXPECT_EQ(index_header().key_count, 0);
}

TEST_F(BatchUpdateTest, ARecordThatCannotBeReadMarksTheIndexNotCurrent) {
  // Record 9 is past the record count: the index would lack it.
  EXPECT_FALSE(merge_added_records({1, 9, 3}));
  const NdxFile f = read_ndx(index_file());
  EXPECT_TRUE(f.current_mark_is_star());
  EXPECT_TRUE(index_not_current());
}

TEST_F(BatchUpdateTest, WithoutAnIndexNothingHappens) {
  active_file().index_name.clear();
  EXPECT_FALSE(merge_added_records({1}));
  EXPECT_EQ(screen_text(1), std::string(40, ' '));
}

// ---------------------------------------------------------------------------
// Merging two runs.

class MergeRunsTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    write_and_load({record("x")}, empty_ndx(test::NAME_FIELD, 2, 10));
  }
  // A run of 4-byte entries: 2-byte keys and record numbers.
  void write_run(int run, const std::vector<std::pair<std::string, int>>& entries) const {
    std::string out;
    for (const auto& [key, number] : entries) {
      out += key;
      test::put16(out, number);
    }
    tmp.write_file("c/xt" + std::to_string(run), out);
  }
  std::string run_text(int run) const {
    const std::string bytes = tmp.read_file("c/xt" + std::to_string(run));
    std::string out;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      if (!out.empty()) out += ' ';
      out += bytes.substr(at, 2) + ":" + std::to_string(test::word_at(bytes, at + 2));
    }
    return out;
  }
};

TEST_F(MergeRunsTest, MergesInKeyOrderTakingEqualKeysFromTheFirstRunFirst) {
  write_run(1, {{"AA", 1}, {"bb", 2}, {"BB", 3}, {"dd", 4}});
  write_run(2, {{"bb", 5}, {"cc", 6}, {"ee", 7}, {"ff", 8}, {"gg", 9}});
  ASSERT_TRUE(merge_runs(1, 3, 4));
  EXPECT_EQ(run_text(3), "AA:1 bb:2 BB:3 bb:5 cc:6 dd:4 ee:7 ff:8 gg:9");
  EXPECT_FALSE(tmp.exists("c/xt1"));
  EXPECT_FALSE(tmp.exists("c/xt2"));
}

TEST_F(MergeRunsTest, TinyBuffersStillMergeEverything) {
  // Index RAM with a window of one 40-byte block and a file RAM just large
  // enough for its header slot and a few entries.
  size_buffers(200, 22 + 3 * 40);
  write_and_load({record("x")}, empty_ndx(test::NAME_FIELD, 2, 10));
  std::vector<std::pair<std::string, int>> a, b;
  std::string expected;
  for (int i = 0; i < 26; ++i) {
    const std::string key = {static_cast<char>('A' + i), 'x'};
    (i % 3 == 0 ? b : a).push_back({key, i + 1});
    expected += (expected.empty() ? "" : " ") + key + ":" + std::to_string(i + 1);
  }
  write_run(4, a);
  write_run(5, b);
  ASSERT_TRUE(merge_runs(4, 6, 4));
  EXPECT_EQ(run_text(6), expected);
}

TEST_F(MergeRunsTest, EmptyRunsAndAMissingInput) {
  write_run(1, {});
  write_run(2, {{"aa", 1}});
  ASSERT_TRUE(merge_runs(1, 3, 4));
  EXPECT_EQ(run_text(3), "aa:1");

  program().debug_mode = true;
  write_run(7, {{"aa", 1}});
  use_script(" ");
  EXPECT_FALSE(merge_runs(7, 9, 4));
  EXPECT_EQ(message_line(), "ERROR [ inb:1-45]:");
  EXPECT_TRUE(tmp.exists("c/xt7"));
  EXPECT_FALSE(tmp.exists("c/xt9"));
}

TEST_F(MergeRunsTest, AFailedWriteKeepsTheInputsAndRemovesTheOutput) {
  write_run(1, {{"aa", 1}, {"cc", 3}});
  write_run(2, {{"bb", 2}});
  FaultPlan plan;
  plan.write = 1;
  faults->set_plan(plan);
  EXPECT_FALSE(merge_runs(1, 3, 4));
  EXPECT_EQ(run_text(1), "aa:1 cc:3");
  EXPECT_EQ(run_text(2), "bb:2");
  EXPECT_FALSE(tmp.exists("c/xt3"));
}

TEST_F(MergeRunsTest, ARunCutInsideAnEntryIsRefused) {
  write_run(1, {{"aa", 1}});
  tmp.write_file("c/xt2", std::string("bb\2", 3));
  EXPECT_FALSE(merge_runs(1, 3, 4));
  EXPECT_FALSE(tmp.exists("c/xt3"));
}

}  // namespace
}  // namespace ldg

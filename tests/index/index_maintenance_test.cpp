#include "index/index_maintenance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/keys.h"
#include "core/index_state.h"
#include "index/index_bed.h"
#include "platform/fault_host.h"
#include "store/record_access.h"
#include "store/active_file.h"
#include "support/script.h"
#include "support/le_bytes.h"

namespace ldg {
namespace {

using test::IndexTest;
using test::NdxEntry;

constexpr int EPB = 10;
constexpr int KEY = 6;

class MaintenanceTest : public IndexTest {
 protected:
  // A text index on NAME (key length 6, 10 entries a block) with these
  // blocks, loaded.
  void load(const std::vector<std::vector<NdxEntry>>& blocks) {
    write_index(test::text_index_bytes(KEY, EPB, blocks));
    ASSERT_TRUE(open_index());
  }

  // Keys "k0".."k<count-1>" for records first.., one block.
  static std::vector<NdxEntry> run(const std::string& prefix, int count, int first_record) {
    std::vector<NdxEntry> out;
    for (int i = 0; i < count; ++i) out.push_back({prefix + std::to_string(i), first_record + i});
    return out;
  }

  static bool insert(int r, const std::string& name) {
    const std::vector<uint8_t> rec = record(name);
    return insert_index_key(static_cast<uint16_t>(r), rec.data());
  }
  static bool remove(int r, const std::string& name) {
    const std::vector<uint8_t> rec = record(name);
    return remove_index_key(static_cast<uint16_t>(r), rec.data());
  }

  static std::string block(int n) { return block_text(get_index_block(n)); }
  // The directory as "key:block ...".
  static std::string directory() { return block_text(index_directory()); }

  // Loads the index again from its file, as the next file-set load would,
  // after writing back what the main loop writes at the end of a command.
  static void reload_from_disk() {
    if (index_state().index_touched) {
      save_index_block(index_directory(), 0);
      save_index_header();
      index_state().index_touched = false;
    }
    ASSERT_TRUE(open_index());
  }
};

// ---------------------------------------------------------------------------
// Insertion.

TEST_F(MaintenanceTest, FirstKeyOfAnEmptyIndexGoesToBlockOne) {
  write_index(test::empty_index_bytes(test::NAME_FIELD, KEY, EPB));
  ASSERT_TRUE(open_index());
  ASSERT_TRUE(insert(7, "Smith"));
  EXPECT_EQ(block(1), "Smith:7");
  EXPECT_EQ(directory(), "Smith:1");
  EXPECT_EQ(index_header().key_count, 1);
  EXPECT_EQ(index_state().key_count, 1);
  EXPECT_TRUE(index_state().index_touched);
  // The data block is on disk at once; the directory and header wait for
  // the end of the command.
  EXPECT_EQ(index_file().substr(18 + 80, 8), std::string("Smith\0\7\0", 8));
  EXPECT_EQ(index_file().substr(18, 8), std::string(8, '\0'));
  reload_from_disk();
  EXPECT_EQ(block(1), "Smith:7");
  EXPECT_EQ(directory(), "Smith:1");
}

TEST_F(MaintenanceTest, KeysTakeTheirPlaceInOrder) {
  struct Case {
    const char* what;
    std::string name;
    const char* block1;
    const char* dir;
  };
  const Case cases[] = {
      {"before all", "AA", "AA:9 BB:1 DD:2", "DD:1"},
      {"between", "CC", "BB:1 CC:9 DD:2", "DD:1"},
      {"after equal ones", "BB", "BB:1 BB:9 DD:2", "DD:1"},
      {"case does not count", "bb", "BB:1 bb:9 DD:2", "DD:1"},
      {"greater than all: new highest", "ZZ", "BB:1 DD:2 ZZ:9", "ZZ:1"},
      {"longer key after its prefix", "BBB", "BB:1 BBB:9 DD:2", "DD:1"},
      {"empty field as a leading blank", "", " :9 BB:1 DD:2", "DD:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    active_file().index_name = "CUST";
    load({{{"BB", 1}, {"DD", 2}}});
    ASSERT_TRUE(insert(9, c.name));
    EXPECT_EQ(block(1), c.block1);
    EXPECT_EQ(directory(), c.dir);
  }
}

TEST_F(MaintenanceTest, KeyAboveEveryBlockGoesToTheLastDirectoryEntry) {
  load({{{"AA", 1}, {"BB", 2}}, {{"MM", 3}}});
  ASSERT_TRUE(insert(4, "ZZ"));
  EXPECT_EQ(block(2), "MM:3 ZZ:4");
  EXPECT_EQ(directory(), "BB:1 ZZ:2");
}

TEST_F(MaintenanceTest, FullBlockIsSplitAndTheKeyGoesIntoItsHalf) {
  load({run("K", EPB, 1)});
  ASSERT_TRUE(insert(50, "K2"));  // after "K2" of the lower half
  EXPECT_EQ(index_header().block_count, 2);
  EXPECT_EQ(index_header().key_count, 11);
  EXPECT_EQ(block(1), "K0:1 K1:2 K2:3 K2:50 K3:4 K4:5");
  EXPECT_EQ(block(2), "K5:6 K6:7 K7:8 K8:9 K9:10");
  EXPECT_EQ(directory(), "K4:1 K9:2");
  EXPECT_FALSE(index_not_current());
  // The directory and header went to the file with the split.
  EXPECT_EQ(index_file().substr(18, 16), std::string("K4\0\0\0\0\1\0K9\0\0\0\0\2\0", 16));
  EXPECT_EQ(index_file()[14], 2);
  reload_from_disk();
  EXPECT_EQ(block(1), "K0:1 K1:2 K2:3 K2:50 K3:4 K4:5");
  EXPECT_EQ(block(2), "K5:6 K6:7 K7:8 K8:9 K9:10");
  EXPECT_EQ(directory(), "K4:1 K9:2");
  EXPECT_EQ(index_header().key_count, 11);
}

TEST_F(MaintenanceTest, SplitOfAMiddleBlockOpensADirectoryPlaceBehindIt) {
  load({run("A", 5, 1), run("M", EPB, 20), run("X", 5, 40)});
  ASSERT_TRUE(insert(99, "M7"));
  EXPECT_EQ(directory(), "A4:1 M4:2 M9:4 X4:3");
  EXPECT_EQ(block(4), "M5:25 M6:26 M7:27 M7:99 M8:28 M9:29");
}

TEST_F(MaintenanceTest, EqualKeysFollowEachOtherAcrossBlocks) {
  // A block full of equal keys splits into two blocks of them; later equal
  // keys still go behind every one already present.
  std::vector<NdxEntry> same;
  for (int i = 1; i <= EPB; ++i) same.push_back({"EQ", i});
  load({same});
  for (int r = 11; r <= 14; ++r) ASSERT_TRUE(insert(r, "EQ"));
  EXPECT_EQ(block(1), "EQ:1 EQ:2 EQ:3 EQ:4 EQ:5");
  EXPECT_EQ(block(2), "EQ:6 EQ:7 EQ:8 EQ:9 EQ:10 EQ:11 EQ:12 EQ:13 EQ:14");
}

TEST_F(MaintenanceTest, FullDirectoryMarksTheIndexNotCurrent) {
  std::vector<std::vector<NdxEntry>> blocks;
  for (int b = 0; b < EPB; ++b) blocks.push_back(run(std::string(1, static_cast<char>('A' + b)), EPB, 10 * b + 1));
  load(blocks);
  const std::string before = index_file();
  EXPECT_FALSE(insert(200, "C5"));
  EXPECT_TRUE(index_not_current());
  EXPECT_TRUE(index_state().not_current);
  std::string expected = before;
  expected[7] = '*';
  EXPECT_EQ(index_file(), expected);  // nothing else changed
  // From now on both operations leave the index alone.
  EXPECT_FALSE(insert(201, "A0"));
  EXPECT_FALSE(remove(1, "A0"));
  EXPECT_EQ(index_file(), expected);
  EXPECT_EQ(index_header().key_count, EPB * EPB);
}

TEST_F(MaintenanceTest, NoIndexOrNotCurrentIndexIsLeftAlone) {
  load({{{"AA", 1}}});
  active_file().index_name.clear();
  EXPECT_FALSE(insert(2, "BB"));
  EXPECT_FALSE(index_state().index_touched);
  active_file().index_name = "CUST";
  mark_index_not_current();
  EXPECT_FALSE(insert(2, "BB"));
  EXPECT_FALSE(index_state().index_touched);
  EXPECT_EQ(block(1), "AA:1");
}

TEST_F(MaintenanceTest, NumericIndexOrdersByValue) {
  write_index(test::ndx_header("CUST", test::AMOUNT_FIELD, 8, EPB, 1, 0) + test::ndx_block(EPB, 8, {}) +
              test::ndx_block(EPB, 8, {}));
  ASSERT_TRUE(open_index());
  const char* amounts[] = {"10", "-5", "2.5", "1,000", "", "2.50"};
  for (int i = 0; i < 6; ++i) {
    const std::vector<uint8_t> rec = record("x", amounts[i]);
    ASSERT_TRUE(insert_index_key(static_cast<uint16_t>(i + 1), rec.data()));
  }
  const IndexBlock b = get_index_block(1);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) order.push_back(b.record(i));
  EXPECT_EQ(order, (std::vector<int>{2, 5, 3, 6, 1, 4}));  // -5, 0, 2.5, 2.5, 10, 1000
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(index_directory().key(0)), 8), test::number_key(1000));
  const std::vector<uint8_t> rec = record("y", "2.5");
  EXPECT_TRUE(remove_index_key(6, rec.data()));
  EXPECT_EQ(get_index_block(1).record(3), 1);
}

// A write that fails anywhere in a split leaves the index file marked not
// current, never half-split and marked current.
TEST_F(MaintenanceTest, FailedWriteDuringASplitLeavesTheIndexNotCurrent) {
  for (unsigned long failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    active_file().index_name = "CUST";
    load({run("K", EPB, 1)});
    FaultPlan plan;
    plan.write = failing;
    faults->set_plan(plan);
    EXPECT_FALSE(insert(50, "K2"));
    faults->set_plan({});
    EXPECT_TRUE(index_not_current());
    EXPECT_TRUE(index_state().not_current);
    EXPECT_EQ(index_file()[7], '*');
    ASSERT_TRUE(open_index());
    EXPECT_TRUE(index_state().not_current);
  }
}

TEST_F(MaintenanceTest, FailedBlockWriteMarksTheIndexNotCurrent) {
  load({{{"AA", 1}}});
  FaultPlan plan;
  plan.write = 1;
  faults->set_plan(plan);
  EXPECT_FALSE(insert(2, "BB"));
  faults->set_plan({});
  EXPECT_EQ(index_file()[7], '*');
}

// Whether the index on disk loads and agrees with itself: keys in order
// through the directory, each directory entry its block's highest key, the
// header's key count the number of keys.
bool consistent_on_disk() {
  if (!open_index()) return false;
  const IndexHeader h = index_header();
  const IndexBlock dir = index_directory();
  std::vector<uint8_t> previous;
  int keys = 0;
  for (int d = 0; d < h.block_count; ++d) {
    const int b = dir.record(d);
    if (b == 0) return h.key_count == 0 && h.block_count == 1;
    const IndexBlock block = get_index_block(b);
    if (!block) return false;
    const int last = block.last_used();
    for (int e = 0; e <= last; ++e) {
      if (!block.used(e)) return false;
      if (!previous.empty() && compare_sort_keys(previous.data(), block.key(e)) > 0) return false;
      previous.assign(block.key(e), block.key(e) + block.key_length);
      ++keys;
    }
    if (last >= 0 && std::memcmp(dir.key(d), block.key(last), static_cast<size_t>(block.key_length)) != 0)
      return false;
  }
  return keys == h.key_count;
}

// The disk fills up after every possible byte of an insertion and of a
// removal (the end-of-command write-back included, as the main loop makes
// it): whatever the file then holds is either marked not current or an
// index that agrees with itself (the one before, the one after, or after a
// complete split that the key never reached, which the next load finds one
// key short). A half-written block never sits in an index the file calls
// current.
TEST_F(MaintenanceTest, AFullDiskNeverLeavesAHalfChangedIndexMarkedCurrent) {
  struct Case {
    const char* what;
    std::vector<std::vector<NdxEntry>> blocks;
    bool (*change)();
  };
  const Case cases[] = {
      {"insertion", {{{"AA", 1}, {"CC", 3}}}, [] { return insert(2, "BB"); }},
      {"insertion with a split", {run("K", EPB, 1)}, [] { return insert(50, "K2"); }},
      {"removal", {{{"AA", 1}, {"BB", 2}, {"CC", 3}}}, [] { return remove(2, "BB"); }},
      {"removal of a block", {{{"AA", 1}}, {{"BB", 2}}, {{"CC", 3}}}, [] { return remove(1, "AA"); }},
  };
  const auto write_back = [] {
    IndexState& state = index_state();
    if (!state.index_touched) return;
    if (!save_index_block(index_directory(), 0) || !save_index_header()) mark_index_not_current();
    state.index_touched = false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    active_file().index_name = "CUST";
    load(c.blocks);
    const std::string before = index_file();
    ASSERT_TRUE(c.change());
    write_back();
    const std::string after = index_file();
    ASSERT_NE(after[7], '*');
    const uint64_t total = faults->bytes_written();
    for (uint64_t limit = 0; limit <= total; ++limit) {
      SCOPED_TRACE(limit);
      write_index(before);
      ASSERT_TRUE(open_index());
      FaultPlan plan;
      plan.disk_limit = limit;
      faults->set_plan(plan);
      use_script(std::string(8, ' '));  // "Disk space error." waits for a key
      c.change();
      write_back();
      faults->set_plan({});
      const std::string now = index_file();
      if (now[7] == '*') continue;
      EXPECT_TRUE(now == before || now == after || consistent_on_disk()) << "a half-changed index is marked current";
    }
  }
}

// A block write comes out short and the write after it fails as well, so
// the not-current mark that the failure tries to write is lost too. A full
// disk cannot show this (the mark overwrites a byte and always gets
// through); the mark must already be on the file before the first block.
TEST_F(MaintenanceTest, AShortBlockWriteWithALostMarkNeverLeavesAGarbledIndexMarkedCurrent) {
  struct Case {
    const char* what;
    std::vector<std::vector<NdxEntry>> blocks;
    bool (*change)();
  };
  const Case cases[] = {
      {"insertion", {{{"AA", 1}, {"KIWI", 3}}}, [] { return insert(2, "BB"); }},
      {"insertion with a split", {run("K", EPB, 1)}, [] { return insert(50, "K2"); }},
      {"removal", {{{"AA", 1}, {"BB", 2}, {"KIWI", 3}}}, [] { return remove(1, "AA"); }},
      {"removal of a block", {{{"AA", 1}}, {{"BB", 2}}, {{"CC", 3}}}, [] { return remove(1, "AA"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    active_file().index_name = "CUST";
    load(c.blocks);
    const std::string before = index_file();
    for (unsigned long n = 1; n <= 6; ++n) {
      SCOPED_TRACE(n);
      write_index(before);
      ASSERT_TRUE(open_index());
      FaultPlan plan;
      plan.short_write = n;
      plan.write = n + 1;
      faults->set_plan(plan);
      use_script(std::string(8, ' '));
      c.change();
      faults->set_plan({});
      const std::string now = index_file();
      if (now[7] == '*') continue;
      EXPECT_TRUE(now == before || consistent_on_disk()) << "a half-written block in an index marked current";
    }
  }
}

TEST_F(MaintenanceTest, WindowMovesDuringSplitsKeepEveryKey) {
  // Room for one window block only: every block change moves the window.
  set_index_ram(22 + 3 * 80);
  write_index(test::empty_index_bytes(test::NAME_FIELD, KEY, EPB));
  ASSERT_TRUE(open_index());
  for (int r = 1; r <= 30; ++r) ASSERT_TRUE(insert(r, "N" + std::to_string((r * 7) % 30 + 10)));
  int total = 0;
  for (int n = 1; n <= index_header().block_count; ++n) total += get_index_block(n).last_used() + 1;
  EXPECT_EQ(total, 30);
  EXPECT_EQ(index_header().key_count, 30);
}

// ---------------------------------------------------------------------------
// Removal from the index.

TEST_F(MaintenanceTest, RemovesTheEntryOfTheRecordAmongEqualKeys) {
  load({{{"AA", 1}, {"BB", 2}, {"BB", 3}, {"BB", 4}, {"CC", 5}}});
  ASSERT_TRUE(remove(3, "BB"));
  EXPECT_EQ(block(1), "AA:1 BB:2 BB:4 CC:5");
  EXPECT_EQ(directory(), "CC:1");
  ASSERT_TRUE(remove(5, "CC"));  // the highest: the directory follows
  EXPECT_EQ(directory(), "BB:1");
  EXPECT_EQ(index_header().key_count, 3);
  // Directory, block and header are on disk at once.
  ASSERT_TRUE(open_index());
  EXPECT_EQ(block(1), "AA:1 BB:2 BB:4");
  EXPECT_EQ(directory(), "BB:1");
  EXPECT_EQ(index_header().key_count, 3);
}

TEST_F(MaintenanceTest, EqualKeysAreFollowedIntoTheNextBlock) {
  load({{{"AA", 1}, {"EQ", 2}, {"EQ", 3}}, {{"EQ", 4}, {"EQ", 5}, {"ZZ", 6}}});
  ASSERT_TRUE(remove(5, "EQ"));
  EXPECT_EQ(block(1), "AA:1 EQ:2 EQ:3");
  EXPECT_EQ(block(2), "EQ:4 ZZ:6");
}

TEST_F(MaintenanceTest, LongerKeyBehindItsPrefixIsFound) {
  load({{{"AB", 1}, {"ABC", 2}}, {{"ABCD", 3}}});
  ASSERT_TRUE(remove(2, "ABC"));
  ASSERT_TRUE(remove(3, "ABCD"));
  EXPECT_EQ(block(1), "AB:1");
  EXPECT_EQ(index_header().block_count, 1);
}

TEST_F(MaintenanceTest, EmptyFieldIsRemovedUnderItsLeadingBlank) {
  load({{{" ", 4}, {"AA", 1}}});
  ASSERT_TRUE(remove(4, ""));
  EXPECT_EQ(block(1), "AA:1");
}

TEST_F(MaintenanceTest, OnlyKeyOfAMiddleBlockBringsTheLastBlockIntoItsNumber) {
  // Blocks in number order AB MM XY PP; the directory lists them in key order.
  write_index(test::text_index_bytes(KEY, EPB, {{{"AA", 1}, {"AB", 2}}, {{"MM", 3}}, {{"XX", 4}, {"XY", 5}},
                                                {{"PP", 6}}})
                  .replace(18 + 8 * 2, 16, std::string("PP\0\0\0\0\4\0XY\0\0\0\0\3\0", 16)));
  ASSERT_TRUE(open_index());
  ASSERT_EQ(directory(), "AB:1 MM:2 PP:4 XY:3");
  ASSERT_TRUE(remove(3, "MM"));
  EXPECT_EQ(index_header().block_count, 3);
  EXPECT_EQ(directory(), "AB:1 PP:2 XY:3");
  EXPECT_EQ(block(2), "PP:6");
  ASSERT_TRUE(open_index());
  EXPECT_EQ(directory(), "AB:1 PP:2 XY:3");
  EXPECT_EQ(block(2), "PP:6");
  EXPECT_EQ(block(3), "XX:4 XY:5");
}

TEST_F(MaintenanceTest, FreedBlockNumberShowsTheMovedKeysInASmallWindow) {
  // One window block: the freed block's number must not keep its old
  // contents anywhere in RAM.
  set_index_ram(22 + 3 * 80);
  load({{{"AA", 1}}, {{"BB", 2}}, {{"CC", 3}}});
  ASSERT_TRUE(remove(1, "AA"));
  EXPECT_EQ(directory(), "BB:2 CC:1");
  EXPECT_EQ(block(1), "CC:3");
  EXPECT_EQ(block(2), "BB:2");
}

TEST_F(MaintenanceTest, OnlyKeyOfTheHighestBlockDropsIt) {
  load({{{"AA", 1}}, {{"BB", 2}}});
  const std::string block1_before = index_file().substr(18 + 80, 80);
  ASSERT_TRUE(remove(2, "BB"));
  EXPECT_EQ(index_header().block_count, 1);
  EXPECT_EQ(directory(), "AA:1");
  EXPECT_EQ(index_file().substr(18 + 80, 80), block1_before);
}

TEST_F(MaintenanceTest, OnlyKeyOfASingleBlockIndexLeavesAnEmptyIndex) {
  load({{{"AA", 1}}});
  ASSERT_TRUE(remove(1, "AA"));
  EXPECT_EQ(index_header().key_count, 0);
  EXPECT_EQ(index_header().block_count, 1);
  EXPECT_EQ(index_directory().record(0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(index_directory().key(0)), KEY), std::string(KEY, '\0'));
  ASSERT_TRUE(open_index());  // still loads, as a fresh index does
  ASSERT_TRUE(insert(3, "QQ"));
  EXPECT_EQ(directory(), "QQ:1");
}

TEST_F(MaintenanceTest, KeysTheIndexDoesNotHoldAreReported) {
  struct Case {
    const char* what;
    int record;
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"above every key", 9, "ZZ", "ERROR [ Index del. :3-34]:"},
      {"no such key", 9, "BA", "ERROR [ Index ptr. :3-37]:"},
      {"key held for other records", 9, "BB", "ERROR [ :3-38]:"},
  };
  program().debug_mode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    active_file().index_name = "CUST";
    load({{{"AA", 1}, {"BB", 2}}, {{"BB", 3}, {"CC", 4}}});
    HeadlessBackend& keys = use_script("<Enter>");
    EXPECT_FALSE(remove(c.record, c.name));
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(message_line(), c.message);
    EXPECT_EQ(index_header().key_count, 4);
    EXPECT_EQ(index_file()[7], '*');
  }
}

// ---------------------------------------------------------------------------
// Deleting records: the status word and the deleted chain.

class DeleteRecordTest : public MaintenanceTest {
 protected:

  // A record file of three live records "AA", "BB", "CC" and a chain head.
  void write_records(int head, std::vector<int> status = {0, 0, 0}) {
    test::FixtureRecordFile fil;
    fil.first_deleted = head;
    const char* names[] = {"AA", "BB", "CC"};
    for (int i = 0; i < 3; ++i) fil.records.push_back(test::fixture_record(form, {names[i]}, status[static_cast<size_t>(i)]));
    test::write_fixture_fil(tmp.file("c"), "CUST", form, fil);
    ActiveFile& file = active_file();
    file.record_file_name = build_file_name("CUST", ".fil");
    file.record_count = 3;
    file.first_deleted = static_cast<int16_t>(head);
    file.deleted_not_filled = head == -1;
    FileHeader h;
    h.record_size = test::RECORD_SIZE;
    h.record_count = 3;
    h.first_deleted = static_cast<int16_t>(head);
    ASSERT_TRUE(store_window_header(h));
    load({{{"AA", 1}, {"BB", 2}, {"CC", 3}}});
  }

  // Status word of record n and the chain head, as the file holds them.
  int status_on_disk(int n) const {
    return test::le16_at(tmp.read_file("c/CUST.fil"), static_cast<size_t>(n) * test::RECORD_SIZE);
  }
  int head_on_disk() const { return test::le16s_at(tmp.read_file("c/CUST.fil"), 4); }

  bool remove_record(int n, const std::string& name, bool update = true) {
    std::vector<uint8_t> rec = record(name);
    const std::string f = tmp.read_file("c/CUST.fil");
    std::memcpy(rec.data(), f.data() + static_cast<size_t>(n) * test::RECORD_SIZE, 2);
    return delete_index_key(static_cast<uint16_t>(n), rec.data(), update);
  }
};

TEST_F(DeleteRecordTest, DeletedRecordJoinsTheChainAndLeavesTheIndex) {
  struct Case {
    int head;
    int status;        // of record 2 afterwards
    int head_after;
  };
  const Case cases[] = {
      {0, 0x8000, 2},   // empty chain: record 2 ends it
      {3, 0x8003, 2},   // record 2 goes on top of record 3
      {-1, 0xFFFF, -1}, // reuse off: marked, not chained
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    active_file().index_name = "CUST";
    write_records(c.head, {0, 0, c.head == 3 ? 0x8000 : 0});
    ASSERT_TRUE(remove_record(2, "BB"));
    EXPECT_EQ(status_on_disk(2), c.status);
    EXPECT_EQ(head_on_disk(), c.head_after);
    EXPECT_EQ(active_file().first_deleted, c.head_after);
    EXPECT_EQ(block(1), "AA:1 CC:3");
  }
}

TEST_F(DeleteRecordTest, WithoutIndexUpdateTheRecordIsStillDeleted) {
  write_records(0);
  EXPECT_FALSE(remove_record(1, "AA", false));
  EXPECT_EQ(status_on_disk(1), 0x8000);
  EXPECT_EQ(head_on_disk(), 1);
  EXPECT_EQ(block(1), "AA:1 BB:2 CC:3");
  // The key stays behind, so the file says the index is not current before
  // the record is deleted, whatever the rest of the command does.
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(index_file()[7], '*');
}

TEST_F(DeleteRecordTest, RecordMissingFromTheIndexIsStillDeleted) {
  write_records(0);
  ASSERT_TRUE(remove(1, "AA"));
  EXPECT_FALSE(remove_record(1, "AA"));
  EXPECT_EQ(status_on_disk(1), 0x8000);
  EXPECT_EQ(head_on_disk(), 1);
}

TEST_F(DeleteRecordTest, AlreadyDeletedRecordKeepsTheChainUncircled) {
  // Chain 3 -> 1; deleting record 1 again must not link it to 3.
  write_records(3, {0x8000, 0, 0x8001});
  remove_record(1, "AA");
  EXPECT_EQ(status_on_disk(1), 0x8000);
  EXPECT_EQ(status_on_disk(3), 0x8001);
  EXPECT_EQ(head_on_disk(), 3);
}

TEST_F(DeleteRecordTest, FailedRecordWriteChangesNothing) {
  const struct {
    const char* what;
    unsigned long failing_write;
    bool index_current_after;
  } cases[] = {
      // The index cannot be marked: nothing is deleted, and the index
      // counts as not current from then on.
      {"the index's not-current mark", 1, false},
      {"the record's body", 2, true},
      {"the record's status word", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_records(0);
    FaultPlan plan;
    plan.write = c.failing_write;
    faults->set_plan(plan);
    use_script("<Enter>");  // "No space on disk." or the like is not shown for a write error
    EXPECT_FALSE(remove_record(2, "BB"));
    faults->set_plan({});
    EXPECT_EQ(status_on_disk(2), 0);
    EXPECT_EQ(head_on_disk(), 0);
    EXPECT_EQ(active_file().first_deleted, 0);
    EXPECT_EQ(block(1), "AA:1 BB:2 CC:3");
    EXPECT_EQ(index_not_current(), !c.index_current_after);
  }
}

TEST_F(DeleteRecordTest, AChainHeadThatCannotBeWrittenHasTheChainRebuilt) {
  // The record is written deleted, then the header that makes it the head
  // of the chain fails (the fifth write): the file holds the chain set aside
  // (head -1), so the chain must be rebuilt after the command, or the record
  // would stay deleted outside the chain for good.
  write_records(0);
  active_file().undelete_count = 0;
  FaultPlan plan;
  plan.write = 5;
  faults->set_plan(plan);
  use_script("<Enter><Enter>");
  remove_record(2, "BB");
  faults->set_plan({});
  EXPECT_EQ(status_on_disk(2), 0x8000);
  EXPECT_EQ(head_on_disk(), -1);
  // A non-zero count is what makes the main loop rebuild the chain.
  EXPECT_EQ(active_file().undelete_count, 1);
}

}  // namespace
}  // namespace ldg

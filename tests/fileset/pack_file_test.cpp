#include "fileset/pack_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "fileset/load_file_set.h"
#include "index/index_bed.h"
#include "index/index_build.h"
#include "platform/fault_host.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/screen_lines.h"

namespace ldg {
namespace {

namespace fs = std::filesystem;
using test::FaultDriveTest;
using test::FixtureField;
using test::FixtureFileSet;
using test::FixtureForm;
using test::FixtureRecordFile;
using test::NdxFile;

// Record size 100 (2 + 90 + 8); index RAM of 500 bytes gives the packing
// buffer N = (500 - 20) / 100 - 1 = 3 slots, so every file of a few records
// is written in several pieces. The index (10 entries of 12-byte keys a
// block) still fits: 3 x 140 + 22 = 442 bytes.
constexpr size_t FILE_RAM = 4000;
constexpr size_t INDEX_RAM = 500;
constexpr int NAME_LENGTH = 90;
constexpr int KEY_LENGTH = 12;

// A record file described by one letter a record: 'L' live, 'D' deleted and
// chained (the chain runs from the highest deleted record down, as a
// rebuilt chain does), 'U' deleted while reuse was off (status FFFFh, not
// chained; the header's head is then -1), 'X' a damaged status word (bit 15
// clear but not 0), which is not a live record and stays behind.
struct Pattern {
  const char* name;
  const char* records;
  bool reuse_off;
};

}  // namespace

namespace test {
inline FaultPlan fault_plan_text(const char* text) {
  FaultPlan plan;
  std::string error;
  EXPECT_TRUE(parse_fault_plan(text, plan, error)) << error;
  return plan;
}
}  // namespace test

namespace {

class PackTest : public FaultDriveTest {
 protected:
  void SetUp() override {
    start();
    FixtureField name{"NAME", 'A', 3, 0, 3, 8, NAME_LENGTH};
    FixtureField amount{"AMOUNT", 'N', 4, 0, 4, 8, 8};
    form.fields = {name, amount};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    index_state() = IndexState{};
    test::clear_work_buffers();
  }

  void start() {
    test::reset_program_state();
    program().data_dir = "C:\\";
    program().home_dir = "C:\\";
    program().menu_state = MENU_MISC;
    test::size_work_buffers(FILE_RAM, INDEX_RAM);
    use_script(std::string(30, ' '));
  }

  // The record image of record i of a pattern: its name tells its number.
  std::string record(int i, int status) const {
    return test::fixture_record(form, {"Name" + std::to_string(i), std::to_string(i * 10)}, status);
  }

  std::string fil_for(const Pattern& p) const {
    FixtureRecordFile fil;
    const std::string text = p.records;
    int head = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      int status = 0;
      if (text[i] == 'U') status = 0xFFFF;
      if (text[i] == 'X') status = 0x0001;
      if (text[i] == 'D') {
        status = 0x8000 + head;
        head = n;
      }
      fil.records.push_back(record(n, status));
    }
    fil.first_deleted = p.reuse_off ? -1 : head;
    fil.password = "ab";  // any header bytes must survive as they are
    return test::fixture_fil_bytes(form, fil);
  }

  // What packing must write: the old header slot with the live count and
  // an empty chain (-1 stays -1), then the live records in their order.
  std::string packed_for(const Pattern& p, const std::string& old) const {
    const size_t size = static_cast<size_t>(test::fixture_record_size(form));
    std::string out = old.substr(0, size);
    int kept = 0;
    for (size_t i = 0; p.records[i] != '\0'; ++i) {
      if (p.records[i] != 'L') continue;
      out += old.substr((i + 1) * size, size);
      ++kept;
    }
    out[2] = static_cast<char>(kept & 0xFF);
    out[3] = static_cast<char>(kept >> 8);
    out[4] = out[5] = static_cast<char>(p.reuse_off ? 0xFF : 0);
    return out;
  }

  // Writes and loads the set; the fault counters start after the load.
  void load(const std::string& fil) {
    FixtureFileSet set;
    set.form = form;
    set.fil = fil;
    set.ndx = test::empty_ndx(1, KEY_LENGTH, 10);
    ASSERT_TRUE(test::load_fixture_set(dir(), set));
    faults->reset();
  }

  // The bytes of a file of drive C:'s directory `sub`, found ignoring
  // case as DOS does; nothing when it is not there.
  std::optional<std::string> file_of(const std::string& name, const std::string& sub = "") const {
    const fs::path folder = fs::path(dir()) / sub;
    if (!fs::exists(folder)) return std::nullopt;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string found = entry.path().filename().string();
      if (found.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size(); ++i)
        same = same && std::toupper(static_cast<unsigned char>(found[i])) ==
                           std::toupper(static_cast<unsigned char>(name[i]));
      if (same) return tmp.read_file("c/" + (sub.empty() ? "" : sub + "/") + found);
    }
    return std::nullopt;
  }

  void empty_drive() {
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
  }

  // Runs packing with the default path and the default answer; the rest of
  // the script acknowledges whatever messages come.
  bool pack(const std::string& keys = "<Enter><Enter>") {
    use_script(keys + std::string(30, ' '));
    return pack_file();
  }

  FixtureForm form;
};

const Pattern kPatterns[] = {
    {"none deleted, reuse off", "LLLLLLL", true},
    {"all deleted but one", "DDDDLDDD", false},
    {"only the last one live", "DDDDDDDL", false},
    {"unchained deleted records, head -1", "LULLUULUL", true},
    {"deleted at both ends", "DLLLLLLD", false},
    {"ten records, three deleted", "LLDLLDLLLD", false},
    {"live runs at the buffer's edges", "LLDLLLDDLLLLDL", false},
    {"one record live of one", "L", true},
    {"a damaged status word", "LXLDL", false},
};

TEST_F(PackTest, KeepsExactlyTheLiveRecordsInOrderAndBacksUpTheOldFile) {
  for (const Pattern& p : kPatterns) {
    SCOPED_TRACE(p.name);
    empty_drive();
    start();
    const std::string old = fil_for(p);
    load(old);
    EXPECT_TRUE(pack());
    const auto packed = file_of("CUST.FIL");
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, packed_for(p, old));
    EXPECT_EQ(file_of("CUST.BAK"), old);
    EXPECT_FALSE(file_of("CUST.PAC").has_value());
    // The set is deselected and the index on disk is marked not current.
    EXPECT_TRUE(active_file().base_name.empty());
    const NdxFile ndx = test::read_ndx(*file_of("CUST.ndx"));
    EXPECT_TRUE(ndx.current_mark_is_star());
    int kept = 0;
    for (const char* c = p.records; *c != '\0'; ++c) kept += *c == 'L' ? 1 : 0;
    const int discarded = static_cast<int>(std::string(p.records).size()) - kept;
    EXPECT_EQ(test::message_line(), std::to_string(kept) + " records in C:\\CUST.FIL (" +
                                        std::to_string(discarded) + " discarded).");
    // The wait for a key leaves its colon after the prompt.
    EXPECT_EQ(test::trimmed_row(1), "Reload file, make indexes:");
  }
}

TEST_F(PackTest, PackedSetLoadsAndAnIndexBuiltOnItFindsEveryRecord) {
  const Pattern p{"mixed", "LDLLDDLLLDL", false};
  const std::string old = fil_for(p);
  load(old);
  ASSERT_TRUE(pack());

  use_script(std::string(30, ' '));
  test::select_fixture_set();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().record_count, 7);
  EXPECT_EQ(active_file().first_deleted, 0);
  // The old index was marked: the header shows "*" until it is rebuilt.
  EXPECT_TRUE(index_state().not_current);
  ASSERT_TRUE(build_index());
  const NdxFile ndx = test::read_ndx(*file_of("CUST.ndx"));
  ASSERT_TRUE(ndx.ok);
  EXPECT_FALSE(ndx.current_mark_is_star());
  std::vector<std::string> names;
  std::vector<int> numbers;
  for (const auto& e : ndx.in_order) {
    names.push_back(e.key.substr(0, e.key.find('\0')));
    numbers.push_back(e.record);
  }
  // Old records 1, 3, 4, 7, 8, 9, 11 are 1..7 now; the keys sort as text.
  EXPECT_EQ(names, std::vector<std::string>({"Name1", "Name11", "Name3", "Name4", "Name7", "Name8", "Name9"}));
  EXPECT_EQ(numbers, std::vector<int>({1, 7, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ndx.key_count, 7);
}

TEST_F(PackTest, RefusesWithoutDeletedRecordsOrRoomAndChangesNothing) {
  struct Case {
    const char* name;
    Pattern pattern;
    size_t index_ram;
    const char* row;  // where the refusal shows
    int row_number;
  };
  // A chain head of 0 means nothing to pack, even with records marked
  // deleted outside any chain; 219 bytes of index RAM hold one slot only.
  const Case cases[] = {
      {"head 0 with unchained deleted records", {"", "LULU", false}, INDEX_RAM, "No deleted records:", 1},
      {"index RAM for one record", {"", "LDL", false}, 219, "No index memory for packing:", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    empty_drive();
    start();
    std::string old = fil_for(c.pattern);
    if (c.pattern.records == std::string("LULU")) old[4] = old[5] = 0;
    load(old);
    work_buffers().index_ram.bytes.resize(c.index_ram);
    EXPECT_FALSE(pack(""));
    EXPECT_EQ(test::trimmed_row(c.row_number), c.row);
    EXPECT_EQ(file_of("CUST.fil"), old);
    EXPECT_FALSE(file_of("CUST.BAK").has_value());
    EXPECT_FALSE(file_of("CUST.PAC").has_value());
    EXPECT_EQ(active_file().base_name, "CUST");
  }
}

TEST(PackNames, PackedTargetAndBackupFollowThePathTheRecordFileItsDirectory) {
  const struct {
    const char* path;
    const char* data_dir;
    const char* packed;
    const char* target;
    const char* active;
  } cases[] = {
      {"C:\\", "C:\\", "C:\\CUST.PAC", "C:\\CUST.FIL", "C:\\CUST.fil"},
      {"C:\\OUT\\", "C:\\DATA", "C:\\OUT\\CUST.PAC", "C:\\OUT\\CUST.FIL", "C:\\DATA\\CUST.fil"},
      {"D:\\A\\B\\", "C:\\DATA\\", "D:\\A\\B\\CUST.PAC", "D:\\A\\B\\CUST.FIL", "C:\\DATA\\CUST.fil"},
  };
  for (const auto& c : cases) {
    const PackNames names = pack_names(c.path, "CUST", "C:", c.data_dir);
    EXPECT_EQ(names.packed, c.packed) << c.path;
    EXPECT_EQ(names.target, c.target) << c.path;
    EXPECT_EQ(names.active, c.active) << c.path;
    EXPECT_EQ(names.backup, "C:CUST.BAK") << c.path;
  }
}

TEST_F(PackTest, BufferSlotsFollowIndexRamAndRecordSize) {
  const struct {
    size_t ram, size;
    int slots;
  } cases[] = {{500, 100, 3}, {220, 100, 1}, {219, 100, 0}, {20, 100, -1}, {0, 100, 0}, {8000, 0, 0}, {8000, 14, 569}};
  for (const auto& c : cases) EXPECT_EQ(pack_buffer_slots(c.ram, c.size), c.slots) << c.ram << "/" << c.size;
}

TEST_F(PackTest, EscWhenThePackedFileCannotBeCreatedLeavesEveryFileAsItWas) {
  const std::string old = fil_for({"", "LDLD", false});
  load(old);
  faults->set_plan(test::fault_plan_text("create=1"));
  EXPECT_FALSE(pack("<Enter><Enter><Esc>"));
  EXPECT_EQ(file_of("CUST.fil"), old);
  EXPECT_FALSE(file_of("CUST.PAC").has_value());
  EXPECT_FALSE(file_of("CUST.BAK").has_value());
  EXPECT_EQ(active_file().base_name, "CUST");
}

TEST_F(PackTest, AKeyAfterAFailedCreateTriesAgain) {
  const Pattern p{"", "LDLD", false};
  const std::string old = fil_for(p);
  load(old);
  faults->set_plan(test::fault_plan_text("create=1"));
  EXPECT_TRUE(pack("<Enter><Enter>x"));
  EXPECT_EQ(file_of("CUST.FIL"), packed_for(p, old));
  EXPECT_EQ(file_of("CUST.BAK"), old);
}

TEST_F(PackTest, AStaleBackupIsReplaced) {
  const Pattern p{"", "DLLD", false};
  const std::string old = fil_for(p);
  load(old);
  tmp.write_file("c/CUST.BAK", "old backup");
  EXPECT_TRUE(pack());
  EXPECT_EQ(file_of("CUST.FIL"), packed_for(p, old));
  EXPECT_EQ(file_of("CUST.BAK"), old);
}

TEST_F(PackTest, AFullDiskIsAPackingErrorAndNothingIsSwapped) {
  const std::string old = fil_for({"", "LLDLLLLDLL", false});
  load(old);
  FaultPlan plan;
  plan.disk_limit = 450;  // the first piece of 300 bytes fits, the second does not
  faults->set_plan(plan);
  EXPECT_TRUE(pack());
  EXPECT_EQ(test::message_line(), "File packing error; reload file. :");
  EXPECT_EQ(file_of("CUST.fil"), old);
  EXPECT_FALSE(file_of("CUST.PAC").has_value());
  EXPECT_FALSE(file_of("CUST.BAK").has_value());
  EXPECT_TRUE(active_file().base_name.empty());
}

// The index must say it is not current before the packed file, with its
// new numbers, can take the record file's place: when that mark cannot be
// written nothing is packed.
TEST_F(PackTest, AnIndexThatCannotBeMarkedIsNotPacked) {
  const std::string old = fil_for({"", "LDLD", false});
  load(old);
  const std::optional<std::string> ndx_before = file_of("CUST.ndx");
  faults->set_plan(test::fault_plan_text("write=1"));
  EXPECT_FALSE(pack());
  faults->set_plan({});
  EXPECT_EQ(test::message_line(), "Index not marked; file not packed. :");
  EXPECT_EQ(file_of("CUST.fil"), old);
  EXPECT_EQ(file_of("CUST.ndx"), ndx_before);
  EXPECT_FALSE(file_of("CUST.PAC").has_value());
  EXPECT_FALSE(file_of("CUST.BAK").has_value());
}

TEST_F(PackTest, PackingIntoAnotherDirectoryFindsTheRecordFileInTheDataDirectory) {
  tmp.make_dir("c/DATA");
  tmp.make_dir("c/OUT");
  const Pattern p{"", "LDDLL", false};
  const std::string old = fil_for(p);
  FixtureFileSet set;
  set.form = form;
  set.fil = old;
  set.ndx = test::empty_ndx(1, KEY_LENGTH, 10);
  test::write_fixture_set(dir() + "/DATA", set);
  ASSERT_TRUE(host().change_directory("C:\\DATA"));
  program().data_dir = "C:\\DATA";
  test::select_fixture_set();
  ASSERT_TRUE(load_file_set());

  EXPECT_TRUE(pack("\\OUT<Enter><Enter>"));
  EXPECT_EQ(file_of("CUST.FIL", "OUT"), packed_for(p, old));
  EXPECT_EQ(file_of("CUST.BAK", "OUT"), old);
  EXPECT_FALSE(file_of("CUST.PAC", "OUT").has_value());
  // Too long for the line: the name gives way, the counts stay.
  EXPECT_EQ(test::message_line(), "3 records in ...\\CUST.FIL (2 discarded).");
  // The data directory is current again; its index is marked not current.
  EXPECT_EQ(host().current_directory('C'), "C:\\DATA");
  EXPECT_TRUE(test::read_ndx(*file_of("CUST.ndx", "DATA")).current_mark_is_star());
}

// The lines that name the packing's files are 40 columns wide at most. A name
// too long for its line is cut from the left behind "...", so that the
// counts of the end message and the file itself stay in sight; one that
// fits is shown whole.
TEST_F(PackTest, LongNamesGiveWayToTheWordsAroundThem) {
  struct Case {
    const char* path;
    const char* fault;
    const char* first_wait;   // the prompt line at the first wait for a key ("": not looked at)
    const char* end_line;     // the message line at the end
  };
  const Case cases[] = {
      {"\\", "", "", "3 records in C:\\CUST.FIL (2 discarded)."},
      {"\\ARCHIVES\\YEAR1995", "", "", "3 records in ...\\CUST.FIL (2 discarded)."},
      {"\\ARCHIVES\\YEAR1995", "rename=1", "Packed file is ...VES\\YEAR1995\\CUST.PAC:",
       "3 records in ...\\CUST.FIL (2 discarded)."},
      {"\\ARC", "rename=1", "Packed file is C:\\ARC\\CUST.PAC:", "3 records in ...\\CUST.FIL (2 discarded)."},
      {"\\ARCHIVES\\YEAR1995\\PACKED", "create=1", "Can't create ...YEAR1995\\PACKED\\CUST.PAC",
       "3 records in ...\\CUST.FIL (2 discarded)."},
  };
  const Pattern p{"", "LDDLL", false};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.fault);
    empty_drive();
    start();
    faults->set_plan(FaultPlan{});
    std::string dir_name = c.path;
    for (char& ch : dir_name)
      if (ch == '\\') ch = '/';
    tmp.make_dir("c" + dir_name);
    load(fil_for(p));
    if (*c.fault != '\0') faults->set_plan(test::fault_plan_text(c.fault));
    HeadlessBackend& backend = use_script(std::string(c.path) + "<Enter><Enter><snap>" + std::string(30, ' '));
    EXPECT_TRUE(pack_file());
    faults->set_plan(FaultPlan{});
    EXPECT_EQ(test::message_line(), c.end_line);
    if (*c.first_wait != '\0') {
      EXPECT_EQ(test::snapshot_line(&backend, 0, PROMPT_ROW), c.first_wait);
    }
  }
}

// Every file operation of packing, made to fail in turn: afterwards the
// record file's name holds either the old file unchanged or the complete
// packed file with the old one as the backup; never nothing, never a short
// file.
TEST_F(PackTest, SurvivesAFaultAtEveryFileOperation) {
  const Pattern p{"", "LDLLDLLLDL", false};
  const std::string old = fil_for(p);
  const std::string packed = packed_for(p, old);
  const char* kinds[] = {"create", "open", "read", "write", "seek", "close", "rename", "remove"};
  for (const char* kind : kinds) {
    int outcomes_old = 0;
    int outcomes_packed = 0;
    for (int call = 1; call <= 12; ++call) {
      const std::string plan = std::string(kind) + "=" + std::to_string(call);
      SCOPED_TRACE(plan);
      empty_drive();
      start();
      faults->set_plan(FaultPlan{});
      load(old);
      faults->set_plan(test::fault_plan_text(plan.c_str()));
      pack();
      const auto now = file_of("CUST.fil");
      ASSERT_TRUE(now.has_value()) << "no record file";
      if (*now == old) {
        ++outcomes_old;
      } else {
        ++outcomes_packed;
        EXPECT_EQ(*now, packed);
        EXPECT_EQ(file_of("CUST.BAK"), old);
      }
      EXPECT_TRUE(active_file().base_name.empty() || *now == old);
    }
    // Once the count passes the calls packing makes, it packs. A failed
    // open, read, write, close or rename must have stopped it at least once
    // (a failed create is tried again with the next key, and a remove that
    // fails leaves the rename to decide).
    EXPECT_GT(outcomes_packed, 0) << kind;
    const std::string k = kind;
    if (k == "open" || k == "read" || k == "write" || k == "close" || k == "rename") {
      EXPECT_GT(outcomes_old, 0) << kind;
    }
  }
}

}  // namespace
}  // namespace ldg

// ADD from an ".asc" file into the active file: the records it writes, the
// deleted-record chain, the index, a full file, bad text and failed writes.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "index/index_file.h"
#include "core/index_state.h"
#include "platform/fault_host.h"
#include "shell/main_loop.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int DELETED = 0x8000;

struct Rec {
  std::vector<std::string> values;
  int status = 0;
};

// CUST on drive C: with the record file held open, as the main loop holds
// it around Transfer: NAME (A 10), QTY (N 4), NOTE (A 6); an index on NAME.
class ImportTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    program().menu_state = MENU_TRANSFER;
    main_loop_state() = MainLoopState{};
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10}, {"QTY", 'N', 4, 0, 4, 6, 4}, {"NOTE", 'A', 5, 0, 5, 6, 6}};
    test::size_work_buffers(4000, 8000);
    break_chars() = BreakChars{};
    column_table() = ColumnTable{};
    transfer_session() = TransferSession{};
    transfer_session().mode = TRANSFER_LOAD;
    transfer_session().all_fields = true;
    transfer_session().data_path = "C:\\IN.asc";
  }
  void TearDown() override {
    faults->set_plan({});
    close_record_file();
    transfer_session() = TransferSession{};
  }

  std::string fil_bytes(const std::vector<Rec>& records, int first_deleted = 0) const {
    test::FixtureRecordFile fil;
    fil.first_deleted = first_deleted;
    for (const Rec& r : records) fil.records.push_back(test::fixture_record(form, r.values, r.status));
    return test::fixture_fil_bytes(form, fil);
  }
  std::string index_bytes(const std::vector<std::pair<std::string, int>>& entries, int epb = 20,
                          bool not_current = false) const {
    std::string owner = "CUST";
    owner.resize(8, '\0');
    if (not_current) owner[7] = '*';
    std::vector<test::NdxEntry> block;
    for (const auto& [key, record] : entries) block.push_back({key, record});
    return test::ndx_bytes(owner, 1, 10, epb, {block});
  }
  bool load(const std::vector<Rec>& records, int first_deleted = 0, const std::string& index = "") {
    test::FixtureFileSet set;
    set.form = form;
    set.fil = fil_bytes(records, first_deleted);
    if (!index.empty()) set.ndx = index;
    use_script("");
    return test::load_fixture_set_open(dir(), set, *faults);
  }
  void data(const std::string& bytes) { tmp.write_file("c/IN.asc", bytes); }
  void keys(const std::string& script) { backend = &use_script(script); }
  bool some_snap_shows(int row, const std::string& text) const {
    for (size_t i = 0; backend != nullptr && i < backend->snapshots().size(); ++i)
      if (test::snapshot_line(backend, i, row).find(text) != std::string::npos) return true;
    return false;
  }
  std::string fil() const { return tmp.read_file("c/CUST.fil"); }
  std::string ndx() const { return tmp.read_file("c/CUST.ndx"); }

  test::FixtureForm form;
  HeadlessBackend* backend = nullptr;
};

TEST_F(ImportTest, FillsTheDeletedChainThenAppends) {
  std::vector<Rec> records;
  for (int i = 1; i <= 8; ++i) records.push_back({{"R" + std::to_string(i)}});
  records[2].status = DELETED;      // 3 ends the chain
  records[6].status = DELETED + 3;  // 7 -> 3
  std::vector<std::pair<std::string, int>> keys_before;
  for (int i : {1, 2, 4, 5, 6, 8}) keys_before.push_back({"R" + std::to_string(i), i});
  std::sort(keys_before.begin(), keys_before.end());
  ASSERT_TRUE(load(records, 7, index_bytes(keys_before)));
  data("\"Seven\",7,\"a\",\r\n\"Three\",3,\"b\",\r\n\"Nine\",9,\"c\",\r\n");

  keys("Y<snap> ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_TRUE(some_snap_shows(15, "Loaded:     3,  File:     9"));
  EXPECT_EQ(transfer_session().records_done, 3);
  run_bookkeeping();

  records[6] = {{"Seven", "7", "a"}};
  records[2] = {{"Three", "3", "b"}};
  records.push_back({{"Nine", "9", "c"}});
  EXPECT_EQ(fil(), fil_bytes(records, 0));
  auto keys_after = keys_before;
  keys_after.insert(keys_after.end(), {{"Seven", 7}, {"Three", 3}, {"Nine", 9}});
  std::sort(keys_after.begin(), keys_after.end());
  EXPECT_EQ(ndx(), index_bytes(keys_after));
}

TEST_F(ImportTest, WithoutIndexUpdatesTheIndexIsMarkedForANewBuild) {
  ASSERT_TRUE(load({{{"Kiwi"}}}, 0, index_bytes({{"Kiwi", 1}})));
  data("Fig,1,x\r\n");
  keys("N<snap> ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(some_snap_shows(1, "Create new index [CUST]."));
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Kiwi"}}, {{"Fig", "1", "x"}}}));
  EXPECT_EQ(ndx(), index_bytes({{"Kiwi", 1}}, 20, true));
}

TEST_F(ImportTest, LinesWithFewerOrMoreItemsAndAnUnfinishedLastLine) {
  ASSERT_TRUE(load({}));
  // Fewer items leave the rest empty; extra items are passed over up to the
  // record break; the last line has no record break and is stored all the
  // same, as any reader of such files does.
  data("\"Short\"\n\"Long\",12,\"n\",\"extra\",\"more\"\n\"Cut\",1,\"x\",");
  keys("N ");
  EXPECT_EQ(import_records(), 1);
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Short"}}, {{"Long", "12", "n"}}, {{"Cut", "1", "x"}}}));
}

TEST_F(ImportTest, ALastLineWithoutItsLineBreakIsStored) {
  struct Case {
    const char* label;
    const char* bytes;
    std::vector<Rec> expected;
  };
  const std::vector<Case> cases = {
      {"quoted item last", "\"Fig\",1,\"x\"\r\n\"Kiwi\",2,\"y\"", {{{"Fig", "1", "x"}}, {{"Kiwi", "2", "y"}}}},
      {"unquoted item last", "Fig,1,x\r\nKiwi,2,y", {{{"Fig", "1", "x"}}, {{"Kiwi", "2", "y"}}}},
      {"one item alone", "\"Fig\"", {{{"Fig"}}}},
      {"final line break: nothing more", "\"Fig\",1,\"x\"\r\n", {{{"Fig", "1", "x"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(load({}));
    data(c.bytes);
    keys("N ");
    EXPECT_EQ(import_records(), 1);
    run_bookkeeping();
    EXPECT_EQ(fil(), fil_bytes(c.expected));
  }
}

TEST_F(ImportTest, ChosenFieldsAndSkippedItems) {
  ASSERT_TRUE(load({}));
  transfer_session().all_fields = false;
  column_table().column_field = {};
  column_table().column_field[0] = 3;
  column_table().column_field[1] = -1;
  column_table().column_field[2] = 1;
  data("\"note\",\"" + std::string(3000, 's') + "\",\"Name\"\r\n");
  keys("N ");
  EXPECT_EQ(import_records(), 1);
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Name", "", "note"}}}));
}

TEST_F(ImportTest, StopsWhenTheFileIsFull) {
  // An index of 10 entries a block holds at most 48 records.
  std::vector<Rec> records;
  for (int i = 1; i <= 47; ++i) records.push_back({{"R" + std::to_string(i)}});
  ASSERT_TRUE(load(records, 0, index_bytes({}, 10, true)));
  data("A\nB\nC\n");
  keys("N<snap> <snap> ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_TRUE(some_snap_shows(15, "File is full"));
  EXPECT_TRUE(some_snap_shows(15, "Loaded:     1,  File:    48"));
  run_bookkeeping();
  records.push_back({{"A"}});
  EXPECT_EQ(fil(), fil_bytes(records));
}

TEST_F(ImportTest, BadTextAsksWhetherToKeepTheLinesLoaded) {
  std::vector<Rec> records = {{{"Old"}}, {{"Gone"}, DELETED}};
  const std::string text = "\"New\",1,\"a\"\n\"Next\",2,\"b\"\n\"Bad\"x,3\n\"Never\"\n";
  // Y keeps the two lines before the bad one; the header counts them.
  ASSERT_TRUE(load(records, 2));
  data(text);
  keys("N <snap>Y ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(some_snap_shows(15, "Save 2 loaded (Y/N) <Y>"));
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Old"}}, {{"New", "1", "a"}}, {{"Next", "2", "b"}}}));

  // N leaves the file as it was: the reused deleted record gets its old
  // image back and the header is not written. The line appended after it
  // lies past the record count, where the next new record goes.
  remap_drive();
  SetUp();
  ASSERT_TRUE(load(records, 2));
  const std::string before = fil();
  data(text);
  keys("N N");
  EXPECT_EQ(import_records(), 0);
  run_bookkeeping();
  EXPECT_EQ(fil().substr(0, before.size()), before);
  EXPECT_EQ(active_file().record_count, 2);
}

TEST_F(ImportTest, BadTextOnTheFirstLineLoadsNothing) {
  ASSERT_TRUE(load({{{"Old"}}}));
  const std::string before = fil();
  data("\"A\"\"\"B\",1\n");  // after the doubled delimiter, a closing one and B
  keys("N ");
  EXPECT_EQ(import_records(), 0);
  run_bookkeeping();
  EXPECT_EQ(fil(), before);
}

// A write that fails ends the import after that line; the header is still
// written and counts only what was stored, and no record held before is
// lost or changed.
TEST_F(ImportTest, FailedWriteKeepsTheFileConsistent) {
  std::vector<Rec> records = {{{"R1"}}, {{"R2"}, DELETED}, {{"R3"}}};
  // Write 1 sets the chain aside; then each record is two writes (body,
  // status word): A fills record 2 (writes 2, 3), B and C are appended
  // (4, 5 and 6, 7).
  for (unsigned long failing = 1; failing <= 7; ++failing) {
    remap_drive();
    SetUp();
    ASSERT_TRUE(load(records, 2));
    data("\"A\"\n\"B\"\n\"C\"\n");
    FaultPlan plan;
    plan.write = failing;
    faults->set_plan(plan);
    keys("N ");
    EXPECT_EQ(import_records(), 0) << failing;
    faults->set_plan({});
    run_bookkeeping();
    std::vector<Rec> expected = records;
    int head = 2;
    if (failing >= 4) {
      expected[1] = {{"A"}};
      head = 0;
    }
    if (failing >= 6) expected.push_back({{"B"}});
    EXPECT_EQ(fil(), fil_bytes(expected, head)) << "write " << failing << " failed";
  }
}

// The records an ADD appends are held back and written out together; when
// the disk fills on the way out (a file size limit stands in for it), the
// header counts the whole records that reached the file, and no record held
// before is touched.
TEST_F(ImportTest, FullDiskWhileAppendingCountsOnlyTheRecordsWritten) {
  ASSERT_TRUE(load({{{"R1"}}, {{"R2"}}}));
  const std::string before = fil();
  const size_t size = before.size() / 3;
  data("\"L1\"\n\"L2\"\n\"L3\"\n\"L4\"\n\"L5\"\n");
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = was;
  limited.rlim_cur = before.size() + 3 * size + size / 2;  // three records and part of a fourth
  setrlimit(RLIMIT_FSIZE, &limited);
  keys("N<snap> ");
  const int result = import_records();
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(some_snap_shows(15, "No space on disk."));
  EXPECT_EQ(active_file().record_count, 5);
  run_bookkeeping();
  const std::string expected = fil_bytes({{{"R1"}}, {{"R2"}}, {{"L1"}}, {{"L2"}}, {{"L3"}}});
  EXPECT_EQ(fil().substr(0, expected.size()), expected);
  EXPECT_LE(fil().size(), static_cast<size_t>(limited.rlim_cur)) << "nothing past the limit";
}

TEST_F(ImportTest, ReadErrorOnTheDataFileIsReported) {
  ASSERT_TRUE(load({{{"Old"}}}));
  const std::string before = fil();
  data("\"A\"\n");
  FaultPlan plan;
  plan.read = 1;
  faults->set_plan(plan);
  keys("N<snap> ");
  EXPECT_EQ(import_records(), 0);
  EXPECT_TRUE(some_snap_shows(15, "Can't read transfer file."));
  faults->set_plan({});
  run_bookkeeping();
  EXPECT_EQ(fil(), before);
}

TEST_F(ImportTest, MissingDataFileIsReported) {
  ASSERT_TRUE(load({}));
  keys("<snap> ");
  EXPECT_EQ(import_records(), 0);
  EXPECT_TRUE(some_snap_shows(15, "Can't open transfer file."));
}

// Hostile data files: nothing crashes or writes past a record, and every
// record stored holds at most its fields' bytes.
TEST_F(ImportTest, HostileDataFilesNeverWritePastARecord) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"binary garbage", garbage},
      {"one very long line", std::string(200000, 'x') + "\n"},
      {"no line breaks", std::string(50000, 'y')},
      {"NUL bytes", std::string(3000, '\0') + "\n"},
      {"quotes never closed", "\"" + std::string(10000, 'q')},
      {"only line breaks", std::string(100, '\n')},
  };
  for (const auto& [what, bytes] : cases) {
    remap_drive();
    SetUp();
    ASSERT_TRUE(load({}));
    data(bytes);
    keys(std::string("N") + std::string(8, ' ') + "N");
    import_records();
    run_bookkeeping();
    const std::string after = fil();
    EXPECT_EQ((after.size() - 22) % 22, 0u) << what;
    EXPECT_LE(active_file().record_count, 101) << what;
  }
}

// Every break-character form: what OUT writes, ADD loads into an empty file
// of the same form with the same bytes in every alphanumeric field (and the
// numbers as written).
TEST_F(ImportTest, ExportThenImportReproducesTheRecordsInEveryForm) {
  const std::vector<Rec> records = {{{"Smith, Jo", "12", "a\"b"}},
                                    {{"", "", ""}},
                                    {{"  lead", "-3.5", "end  "}},
                                    {{"\"\"", "0", ","}}};
  const std::vector<BreakChars> forms = {
      BreakChars{},          {',', '"', LF, 1}, {LF, '"', LF, 0}, {LF, '"', LF, 1}, {TAB, 0, LF, 0},
      {';', '\'', '#', 0},   {0, 0, 0, 0},      {0, 0, LF, 0},    {0, 0, LF, 1},    {',', 0, LF, 0}};
  for (const BreakChars& chars : forms) {
    remap_drive();
    SetUp();
    ASSERT_TRUE(load(records));
    break_chars() = chars;
    TransferSession& s = transfer_session();
    s.mode = TRANSFER_OUT;
    s.data_path = "C:\\OUT.asc";
    s.data_file = host().create(s.data_path);
    keys("");
    for (int n = 1; n <= 4; ++n) {
      std::vector<uint8_t> r(22);
      const std::string bytes = test::fixture_record(form, records[static_cast<size_t>(n - 1)].values);
      std::copy(bytes.begin(), bytes.end(), r.begin());
      ASSERT_TRUE(export_record(n, r.data(), n));
    }
    ASSERT_TRUE(finish_export());
    host().close(s.data_file);
    s.data_file = NO_FILE;
    const std::string exported = tmp.read_file("c/OUT.asc");
    close_record_file();

    ASSERT_TRUE(load({}));
    s.mode = TRANSFER_LOAD;
    s.data_path = "C:\\OUT.asc";
    keys("N ");
    EXPECT_EQ(import_records(), 1) << int(chars.field_break) << " " << int(chars.delimiter);
    run_bookkeeping();
    // A comma in a field without delimiters cannot be told from the field
    // break: that form keeps only what it can.
    if (chars.delimiter == 0 && chars.field_break == ',') {
      EXPECT_EQ(active_file().record_count, 4);
      continue;
    }
    EXPECT_EQ(fil(), fil_bytes(records)) << "field break " << int(chars.field_break) << " delimiter "
                                         << int(chars.delimiter) << " record break " << int(chars.record_break)
                                         << "\n" << exported;
  }
}

// The order screen: pages of ten rows, each full page ending with "Press a
// key", also when no entry follows it.
TEST_F(ImportTest, OrderScreenPages) {
  ASSERT_TRUE(load({}, 0, index_bytes({})));
  transfer_session().all_fields = false;
  struct Case {
    int entries;
    bool merging;
    int pages_ending_with_a_key;
  };
  for (const Case c : {Case{10, false, 1}, Case{9, false, 0}, Case{9, true, 1}, Case{21, false, 2}, Case{1, false, 0}}) {
    column_table() = ColumnTable{};
    for (int i = 0; i < c.entries; ++i) column_table().column_field[static_cast<size_t>(i)] = static_cast<int16_t>(i % 3 + 1);
    transfer_session().merging = c.merging;
    std::string script;
    for (int i = 0; i < c.pages_ending_with_a_key; ++i) script += "<snap> ";
    keys(script + "<snap>N");
    EXPECT_FALSE(show_transfer_order());
    EXPECT_TRUE(backend->keys_used_up());
    const auto& snaps = backend->snapshots();
    ASSERT_EQ(snaps.size(), static_cast<size_t>(c.pages_ending_with_a_key + 1));
    for (int i = 0; i < c.pages_ending_with_a_key; ++i)
      EXPECT_EQ(test::snapshot_line(backend, static_cast<size_t>(i), 15).substr(0, 12), "Press a key:") << c.entries;
    EXPECT_EQ(test::snapshot_line(backend, snaps.size() - 1, 15).substr(0, 32), "Proceed with transfer (Y/N)? <Y>");
    if (c.merging) {
      EXPECT_EQ(test::snapshot_line(backend, 0, 4).substr(0, 25), "  1 ==   1    ** Index **");
    }
  }
}

// ---------------------------------------------------------------------------
// MERGE: the key leads every line; the listed fields of the record it finds
// are replaced.

class MergeTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    transfer_session().merging = true;
    transfer_session().all_fields = false;
    column_table().column_field[0] = 2;
    column_table().column_field[1] = 3;
  }
  bool load_three() {
    return load(records, 0, index_bytes({{"Ann", 1}, {"Bob", 2}, {"Cy", 3}}));
  }
  std::vector<Rec> records = {{{"Ann", "1", "old"}}, {{"Bob", "2", "old"}}, {{"Cy", "3", "old"}}};
};

TEST_F(MergeTest, UpdatesTheRecordsItsKeysFind) {
  ASSERT_TRUE(load_three());
  const std::string before_index = ndx();
  // Nobody finds nothing and is skipped silently; Cy has fewer items and
  // keeps its note; Bob's key is longer than the field; Ann's line holds
  // only its key and changes nothing.
  data("\"Cy\",30\r\n\"Nobody\",9,\"x\"\r\n\"Bob\",20,\"new\",\"extra\"\r\n\"Ann\"\r\n");
  keys("<snap> ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(some_snap_shows(15, "Loaded:     2,  File:     3"));
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Ann", "1", "old"}}, {{"Bob", "20", "new"}}, {{"Cy", "30", "old"}}}));
  EXPECT_EQ(ndx(), before_index);
}

TEST_F(MergeTest, AKeyLongerThanTheKeyFieldIsCut) {
  ASSERT_TRUE(load_three());
  data("\"Bob" + std::string(500, 'b') + "\",7,\"n\"\n");
  keys(" ");
  EXPECT_EQ(import_records(), 1);
  run_bookkeeping();
  // The key is cut to "Bobbbbbbbb", which no record holds.
  EXPECT_EQ(transfer_session().records_done, 0);
  EXPECT_EQ(fil(), fil_bytes(records));
}

// The key is the search's data for the key field: its pattern characters
// keep their meaning, and the first record found through the index is the
// one merged.
TEST_F(MergeTest, KeyPatternsFindTheFirstMatchInKeyOrder) {
  ASSERT_TRUE(load_three());
  data("\"B*\",5,\"b\"\n\"?y\",6,\"c\"\n\"Bo\",7,\"x\"\n");
  keys(" ");
  EXPECT_EQ(import_records(), 1);
  run_bookkeeping();
  // "?y" does not follow key order, so the index walk cannot take it, and
  // "Bo" is no pattern and equals no key: both lines are skipped.
  EXPECT_EQ(transfer_session().records_done, 1);
  EXPECT_EQ(fil(), fil_bytes({{{"Ann", "1", "old"}}, {{"Bob", "5", "b"}}, {{"Cy", "3", "old"}}}));
}

TEST_F(MergeTest, EmptyKeyAsksWhetherToGoOn) {
  struct Case {
    const char* answer;
    std::vector<Rec> after;
  };
  const std::vector<Case> cases = {
      {"y", {{{"Ann", "1", "old"}}, {{"Bob", "5", "b"}}, {{"Cy", "3", "old"}}}},
      {"n", records},
  };
  for (const Case& c : cases) {
    remap_drive();
    SetUp();
    ASSERT_TRUE(load_three());
    data("\"\",4,\"a\"\n\"Bob\",5,\"b\"\n");
    keys(std::string("<snap>") + c.answer + " ");
    EXPECT_EQ(import_records(), 1) << c.answer;
    EXPECT_TRUE(some_snap_shows(15, "Bad index in merge file. Cont (Y/N)<N>")) << c.answer;
    run_bookkeeping();
    EXPECT_EQ(fil(), fil_bytes(c.after)) << c.answer;
  }
}

TEST_F(MergeTest, BadTextEndsTheMergeKeepingTheLinesBefore) {
  ASSERT_TRUE(load_three());
  data("\"Ann\",8,\"a\"\n\"Bob\"x,9\n\"Cy\",7,\"c\"\n");
  keys("<snap>  ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(some_snap_shows(15, "Problem with data file format"));
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Ann", "8", "a"}}, {{"Bob", "2", "old"}}, {{"Cy", "3", "old"}}}));

  remap_drive();
  SetUp();
  ASSERT_TRUE(load_three());
  data("\"Ann\",8,\"a\"\n\"Bob\",9,\"b\"x\n\"Cy\",7,\"c\"\n");
  keys("<snap>  ");
  EXPECT_EQ(import_records(), 1);
  EXPECT_TRUE(some_snap_shows(15, "Bad transfer format."));
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes({{{"Ann", "8", "a"}}, {{"Bob", "2", "old"}}, {{"Cy", "3", "old"}}}));
}

TEST_F(MergeTest, WithoutAnIndexEveryLineIsSkipped) {
  ASSERT_TRUE(load(records));
  data("\"Ann\",8,\"a\"\n");
  keys(" ");
  EXPECT_EQ(import_records(), 1);
  run_bookkeeping();
  EXPECT_EQ(fil(), fil_bytes(records));
}

}  // namespace
}  // namespace ldg

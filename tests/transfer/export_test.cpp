// OUT: records written to the data file through export_record, a full disk
// during the export, and the stop check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "platform/fault_host.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/screen_lines.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

using namespace std::string_literals;

class ExportTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    program().menu_state = MENU_TRANSFER;
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10}, {"QTY", 'N', 4, 0, 4, 6, 9}, {"TOTAL", 'C', 5, 0, 5, 6, 6, 1, false, "[2]"}};
    test::size_work_buffers(4000, 8000);
    break_chars() = BreakChars{};
    transfer_session() = TransferSession{};
    transfer_session().mode = TRANSFER_OUT;
    transfer_session().all_fields = true;
    transfer_session().data_path = "C:\\OUT.asc";
    test::FixtureFileSet set;
    set.form = form;
    set.fil = test::fixture_fil_bytes(form, {});
    use_script("");
    ASSERT_TRUE(test::load_fixture_set(dir(), set));
  }
  void TearDown() override {
    if (transfer_session().data_file != NO_FILE) host().close(transfer_session().data_file);
    transfer_session() = TransferSession{};
    faults->set_plan({});
  }

  std::string record(const std::vector<std::string>& values) const { return test::fixture_record(form, values); }

  // Exports the records (running numbers from 1) into OUT.asc; the result
  // of the last export_record and of finish_export.
  bool export_all(const std::vector<std::string>& records) {
    TransferSession& s = transfer_session();
    s.data_file = host().create(s.data_path);
    EXPECT_NE(s.data_file, NO_FILE);
    bool going = true;
    for (size_t i = 0; i < records.size() && going; ++i)
      going = export_record(static_cast<int>(i) + 1, reinterpret_cast<const uint8_t*>(records[i].data()),
                            static_cast<int>(i) + 1);
    going = finish_export() && going;
    host().close(s.data_file);
    s.data_file = NO_FILE;
    return going;
  }

  std::string out() const { return tmp.read_file("c/OUT.asc"); }
  bool some_snap_shows(int row, const std::string& text) const {
    for (size_t i = 0; backend != nullptr && i < backend->snapshots().size(); ++i)
      if (test::snapshot_line(backend, i, row).find(text) != std::string::npos) return true;
    return false;
  }

  test::FixtureForm form;
  HeadlessBackend* backend = nullptr;
};

TEST_F(ExportTest, WritesEachRecordAsALine) {
  backend = &use_script("");
  EXPECT_TRUE(export_all({record({"Smith", "  12.50", " 3.00"}), record({"", "-1,234.5", ""})}));
  EXPECT_EQ(out(), "\"Smith\",12.50, 3.00,\r\n\"\",-1234.5,,\r\n");
}

TEST_F(ExportTest, ChosenFieldsInTheirOrder) {
  transfer_session().all_fields = false;
  column_table() = ColumnTable{};
  column_table().column_field[0] = 2;
  column_table().column_field[1] = 1;
  break_chars() = BreakChars{0, 0, 0, 0};
  backend = &use_script("");
  EXPECT_TRUE(export_all({record({"Ann", "  12.5"})}));
  EXPECT_EQ(out(), "12.5\0\0\0\0\0"s "Ann\0\0\0\0\0\0\0"s);
}

TEST_F(ExportTest, FullDiskStopsTheExportWithAMessage) {
  // Enough records that the held-back bytes are written during the export.
  std::vector<std::string> records(2000, record({"Somebody", "123456"}));
  FaultPlan plan;
  plan.disk_limit = 1000;
  faults->set_plan(plan);
  backend = &use_script("<snap> ");
  EXPECT_FALSE(export_all(records));
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_TRUE(some_snap_shows(15, "Bad save-check disk space."));
  EXPECT_LE(out().size(), 1000u);
}

TEST_F(ExportTest, FullDiskAtTheLastWriteIsReportedToo) {
  FaultPlan plan;
  plan.disk_limit = 5;
  faults->set_plan(plan);
  backend = &use_script("<snap> ");
  EXPECT_FALSE(export_all({record({"Smith", "1"})}));
  EXPECT_TRUE(some_snap_shows(15, "Bad save-check disk space."));
}

TEST_F(ExportTest, FullDiskInTheLastRecordBreakIsReported) {
  // 512 lines of 16 bytes: the write of the first 8 KB block comes with the
  // CR LF of the last record.
  const std::vector<std::string> records(512, record({"Abcd", "12345"}));
  ASSERT_EQ(std::string("\"Abcd\",12345,,\r\n").size() * records.size(), 8192u);
  FaultPlan plan;
  plan.disk_limit = 1000;
  faults->set_plan(plan);
  backend = &use_script("<snap> ");
  EXPECT_FALSE(export_all(records));
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_TRUE(some_snap_shows(15, "Bad save-check disk space."));
}

TEST_F(ExportTest, EscapeAsksWhetherToStop) {
  // N goes on with the next record; Y ends the export after the record
  // written. Return is no answer: a bell, and the question again.
  backend = &use_script("<pending><Esc><snap>N<pending><Esc><Enter>Y");
  const std::string r = record({"A", "1"});
  EXPECT_FALSE(export_all({r, r, r, r}));
  EXPECT_TRUE(backend->keys_used_up());
  EXPECT_TRUE(some_snap_shows(15, "Stop function (Y/N):"));
  EXPECT_EQ(backend->beeps(), 1);
  EXPECT_EQ(out(), "\"A\",1,,\r\n\"A\",1,,\r\n");
}

}  // namespace
}  // namespace ldg

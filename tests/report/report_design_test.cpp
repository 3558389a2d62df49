/*
 * Drives the dialogues that save and load report forms with scripted keys, then checks the
 * messages on screen, the shared report state and the bytes on drive C:. SetUp loads a file set
 * and makes its directory the data directory, so form files written under "c/" are the ones the
 * dialogues find. A load leaves its result in the global column table, report state, report form
 * or design buffer, and the tests read it there. Failures are planned on the fault host before the
 * keys are scripted.
 */
#include "report/report_design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/fault_host.h"
#include "report/report_form.h"
#include "report/report_host.h"
#include "report/reports_menu.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

// The form file dialogues on a file set CUST of three fields.
class ReportFileTest : public test::ReportHostTest {
 protected:
  // The base SetUp resets the program state, so it has to run before the buffers and settings are
  // filled. The form buffer and report_form_size are both set to REPORT_FORM_BYTES and must agree.
  void SetUp() override {
    test::ReportHostTest::SetUp();
    test::size_work_buffers(4000, 8000);
    settings().report_form_size = REPORT_FORM_BYTES;
    work_buffers().report_form_buffer.bytes.assign(REPORT_FORM_BYTES, 0);
    test::FixtureForm form;
    form.fields = {{"ITEM", 'A', 3, 0, 3, 6, 8}, {"QTY", 'N', 4, 0, 4, 6, 5}, {"PRICE", 'N', 5, 0, 5, 6, 8}};
    test::FixtureFileSet set;
    set.form = form;
    test::FixtureRecordFile fil;
    set.fil = test::fixture_fil_bytes(form, fil);
    ASSERT_TRUE(test::load_fixture_set(tmp.file("c"), set));
    program().data_dir = host().current_directory();
    report_form() = ReportForm{};
    column_table() = ColumnTable{};
  }
  // The buffers, settings and tables are global and outlive the fixture, so they are emptied here.
  // The base destructor drops the host.
  void TearDown() override {
    test::clear_work_buffers();
    settings().report_form_size = 0;
    report_form() = ReportForm{};
    column_table() = ColumnTable{};
  }

  // Columns are field 1 at width 8 and field 2 at width 5. A column_formula of 1 on a plain field
  // means summed with 0 decimals (the value is decimals plus one), which is why sum_count is 1.
  std::string good_line_form() {
    ReportForm form;
    LineFormFile file;
    file.columns.column_field[0] = 1;
    file.columns.column_width[0] = 8;
    file.columns.column_field[1] = 2;
    file.columns.column_width[1] = 5;
    file.columns.column_formula[1] = 1;
    file.sum_count = 1;
    file.owner = "CUST";
    return encode_line_form(form, file);
  }
};

TEST_F(ReportFileTest, LineFormsThatAreDamagedAreRefused) {
  const std::string good = good_line_form();
  std::string field_beyond = good;
  // The first column names field 9, which CUST lacks.
  const size_t columns = field_beyond.find(",\"\n ") + 4;
  // One digit replaces another, so the length and layout stay valid and just the column check can
  // object.
  field_beyond[columns] = '9';
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The first 300 bytes end inside the text slots, which take 516, and a read past the end is
  // reported as a blank. The mark stands 9 bytes before the end, ahead of an owner name padded to
  // 8.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, 300), "Report file read error < >:"},
      {"mark missing", good.substr(0, good.size() - 9) + "?   CUST", "Report file read error <?>:"},
      {"field the file lacks", field_beyond, "Report file read error <?>:"},
  };
  // The beeps of choosing the name; a refused file adds one.
  tmp.write_file("c/BAD.LRP", good);
  HeadlessBackend& good_keys = use_script("BAD<Enter>");
  ASSERT_TRUE(load_line_report_form(".lrp"));
  const int choosing_beeps = good_keys.beeps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.write_file("c/BAD.LRP", c.bytes);
    // The snapshot is taken while the message waits and the blank dismisses it, so used-up keys
    // also show that one message appeared.
    HeadlessBackend& keys = use_script("BAD<Enter><snap> ");
    EXPECT_FALSE(load_line_report_form(".lrp"));
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, 15), c.message);
    EXPECT_EQ(keys.beeps(), choosing_beeps + 1);
  }
}

TEST_F(ReportFileTest, LineFormLoadsColumnsAndSettings) {
  tmp.write_file("c/GOOD.LRP", good_line_form());
  HeadlessBackend& keys = use_script("GOOD<Enter>");
  EXPECT_TRUE(load_line_report_form(".lrp"));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(column_table().column_field[1], 2);
  EXPECT_EQ(column_table().column_formula[1], 1);
  EXPECT_EQ(report_state().sum_count, 1);
  // good_line_form stores no column names, so the flag must stay off after the load.
  EXPECT_FALSE(report_form().column_names_present);
}

// The backslash line ends the design: it is written itself, but "lost" after it is not. The stored
// lines each end in a newline and a NUL, so the expected text needs its explicit length of 47.
TEST_F(ReportFileTest, FormDesignSavedAndLoadedBack) {
  auto& buffer = work_buffers().report_form_buffer.bytes;
  clear_design(buffer);
  set_design_line(buffer, 0, ".P5 L30");
  set_design_line(buffer, 1, "Item [1]");
  set_design_line(buffer, 2, "\\");
  set_design_line(buffer, 3, "lost");
  report_form().page_length = 5;
  report_form().line_width = 30;
  HeadlessBackend& keys = use_script("LABELS<Enter>");
  ASSERT_TRUE(save_form_report_form(".frp"));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(drive_file("LABELS.frp"),
            std::string(".P5 L30\n\0Item [1]\n\0\\\n\0^ 0 5 30 0 0 0 0#    CUST", 47));
  // Emptied so that the lines checked below can come from nowhere but the file.
  clear_design(buffer);
  use_script("LABELS<Enter>");
  ASSERT_TRUE(load_form_report_form(".frp"));
  EXPECT_EQ(design_line(buffer, 1), "Item [1]");
  EXPECT_EQ(design_line(buffer, 3), "");
}

// The file ends before the caret that introduces the numbers. The load fails, yet the lines
// already read stay in the design buffer; nothing restores the earlier design.
TEST_F(ReportFileTest, FormFileCutBeforeItsMarks) {
  tmp.write_file("c/CUT.FRP", std::string("one\n\0two\n\0", 10));
  HeadlessBackend& keys = use_script("CUT<Enter><snap> ");
  EXPECT_FALSE(load_form_report_form(".frp"));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Report file read error [0]< >:");
  EXPECT_EQ(design_line(work_buffers().report_form_buffer.bytes, 1), "two");
}

// A form file that cannot be written or read shows its own message and
// place code; nothing half-written is left behind.
TEST_F(ReportFileTest, FormFilesThatCannotBeWrittenOrRead) {
  report_form().page_length = 66;
  report_form().line_width = 38;
  clear_design(work_buffers().report_form_buffer.bytes);
  set_design_line(work_buffers().report_form_buffer.bytes, 0, "[1]");
  column_table().column_field[0] = 1;
  column_table().column_width[0] = 8;
  FaultPlan no_create;
  no_create.create = 1;
  FaultPlan full_disk;
  // Ten bytes are fewer than either form file needs, so the create succeeds and a later write
  // fails.
  full_disk.disk_limit = 10;
  struct Case {
    const char* name;
    bool line;
    FaultPlan plan;
    const char* failure;  // the file operation's own message first
    const char* message;
  };
  // The shortened form message comes to 40 characters: 7 for "ERROR [", 26 of text and 7 for
  // ":0-47]:". The full text would make it 42.
  const Case cases[] = {
      {"line form, create fails", true, no_create, "ERROR [Can't create file. :0-1]:",
       "ERROR [Can't create form file.:0-47]:"},
      {"line form, disk full", true, full_disk, "ERROR [Disk space error.:0-2]:", "ERROR [Can't create form file.:0-47]:"},
      // Too long for the line with its numbers: the text is shortened.
      {"form design, create fails", false, no_create, "ERROR [Can't create file. :0-1]:",
       "ERROR [47.1 Can't create form fil:0-47]:"},
      {"form design, disk full", false, full_disk, "ERROR [Disk space error.:0-2]:",
       "ERROR [47.1 Can't create form fil:0-47]:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults().set_plan(c.plan);
    // A failed save shows two messages, first from the file operation and then from the form
    // dialogue, hence two snapshots, each dismissed by a blank.
    HeadlessBackend& keys = use_script("SAVED<Enter><snap> <snap> ");
    EXPECT_FALSE(c.line ? save_line_report_form(".lrp", 1) : save_form_report_form(".frp"));
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, 15), c.failure);
    EXPECT_EQ(test::snapshot_line(&keys, 1, 15), c.message);
    EXPECT_FALSE(tmp.exists(c.line ? "c/SAVED.lrp" : "c/SAVED.frp"));
    faults().set_plan(FaultPlan{});
  }

  // Listed, but not to be opened.
  tmp.write_file("c/GONE.LRP", good_line_form());
  tmp.write_file("c/GONE.FRP", std::string("[1]\n\0^ 0 66 38 0 0 0 0#    CUST", 30));
  for (bool line : {true, false}) {
    SCOPED_TRACE(line ? "line" : "form");
    FaultPlan no_open;
    no_open.open = 1;
    faults().set_plan(no_open);
    // A failed open shows one message, the same for both kinds of form, so a single snapshot is
    // enough.
    HeadlessBackend& keys = use_script("GONE<Enter><snap> ");
    EXPECT_FALSE(line ? load_line_report_form(".lrp") : load_form_report_form(".frp"));
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "ERROR [Can't open form file.:0-48]:");
    faults().set_plan(FaultPlan{});
  }
}

}  // namespace
}  // namespace ldg

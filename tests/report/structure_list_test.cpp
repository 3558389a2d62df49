/*
 * Runs the field listing of a form with scripted keys and checks what reaches the screen, the
 * printer or a disk file. A listing test adjusts the form if needed, calls load() to write and
 * load it as a file set, hands its keys to use_script and then calls list_structure(). A <snap> in
 * the script keeps the screen of that moment, and snapshot_line reads a row of it by snapshot
 * number, counted from 0. The last test drives page_pause on its own.
 */
#include "report/structure_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "core/settings.h"
#include "report/output_device.h"
#include "report/report_host.h"
#include "store/active_file.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::snapshot_line;
using test::trimmed_row;

class StructureListTest : public test::ReportHostTest {
 protected:
  void SetUp() override {
    test::ReportHostTest::SetUp();
    // After the type come two row and column pairs and the length. The list prints columns from 1
    // and rows less 2: for QTY, row 5, column 2 becomes nX 3, nY 3, and row 6, column 12 becomes
    // dX 13, dY 4.
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10, 1, false, "Last name, first"},
                   {"SECRET", 'A', 4, 0, 4, 8, 5, 1, true},
                   {"QTY", 'N', 5, 2, 6, 12, 4},
                   {"TOTAL", 'C', 7, 0, 12, 30, 8, 2, false, "[3]*2%2"}};
  }
  void TearDown() override { test::clear_work_buffers(); }

  // Copies the form into the file set, so a test must change the form before calling this.
  // TearDown clears the work buffers sized here.
  void load() {
    test::size_work_buffers(4000, 8000);
    test::FixtureFileSet set;
    set.form = form;
    test::FixtureRecordFile fil;
    set.fil = test::fixture_fil_bytes(form, fil);
    ASSERT_TRUE(test::load_fixture_set(tmp.file("c"), set));
  }

  // `count` text fields F1, F2, ... of length 3 on page 1.
  void many_fields(int count) {
    // The field count runs one above the number of fields, 8 for 7 fields, so this limit leaves
    // one to spare.
    settings().max_fields = static_cast<uint16_t>(count + 2);
    form.fields.clear();
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%d", i);
      form.fields.push_back({name, 'A', 3, 0, 3, 8, 3});
    }
  }

  test::FixtureForm form;
};

TEST_F(StructureListTest, ScreenListsWithoutPositionsAtTheDefaultWidth) {
  load();
  HeadlessBackend& keys = use_script("<Enter><Enter>N<snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  // SECRET is left out but keeps its number, so the list goes from 1 to 3. It still counts in the
  // record size: 10 + 5 + 4 + 8 = 27, and the size shown is 3 more.
  const std::vector<std::string> rows = {
      "Field list: CUST / CUST",
      "",
      " #    Field name   Size Type",
      "--- -------------- ---- ----",
      "  1 NAME             10  A",
      "  3 QTY               4  N",
      "  4 TOTAL             8  C",
      "",
      "Record size: 30",
      "Index fld: 0  Char's: 0",
      "Max. Flds|Recs|Size: 40|32766|1000",
  };
  for (size_t row = 0; row < rows.size(); ++row) EXPECT_EQ(snapshot_line(&keys, 0, static_cast<int>(row)), rows[row]);
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "List complete:");
}

TEST_F(StructureListTest, DiskListShowsPositionsOrHelpTexts) {
  load();
  struct Case {
    const char* name;
    const char* keys;
    std::string file;
  };
  const std::string head = "Field list: CUST / CUST\r\n\r\n #    Field name   Size Type ";
  // Declining the help texts lists the positions in their place. The help column has 49 dashes
  // here, making a line of 29 + 49 = 78 characters. Unlike the screen, the file ends after the
  // record size, with a form feed.
  const Case cases[] = {
      {"positions", "3LIST.TXT<Enter>N ",
       head + " nX nY  dX dY\r\n--- -------------- ---- ----  -- --  -- -- \r\n"
              "  1 NAME             10  A     1  1   7  1 \r\n"
              "  3 QTY               4  N     3  3  13  4 \r\n"
              "  4 TOTAL             8  C     1  5  31 10 \r\n"
              "\r\nRecord size: 30\r\n\f"},
      {"help texts", "3LIST.TXT<Enter>YY ",
       head + "          Help message / formula\r\n--- -------------- ---- ---- " + std::string(49, '-') + "\r\n"
              "  1 NAME             10  A   Last name, first\r\n"
              "  3 QTY               4  N   \r\n"
              "  4 TOTAL             8  C   [3]*2%2\r\n"
              "\r\nRecord size: 30\r\n\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_output();
    // Both cases write the same file name, so the earlier result is removed and cannot be taken
    // for the new one.
    std::remove(tmp.file("c/LIST.TXT").c_str());
    HeadlessBackend& keys = use_script(c.keys);
    list_structure();
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(drive_file("LIST.TXT"), c.file);
    EXPECT_FALSE(output_state().disk_output);
  }
}

TEST_F(StructureListTest, HelpTextsAreCutAtTheLineLength) {
  form.fields = {{"NOTE", 'A', 3, 0, 3, 6, 10, 1, false, std::string(31, 'h')}};
  load();
  HeadlessBackend& keys = use_script("<Enter><Enter>Y<snap> ");
  list_structure();
  // 29 characters before the text, 38 to the line: 9 of it fit.
  EXPECT_EQ(snapshot_line(&keys, 0, 4), "  1 NOTE             10  A   hhhhhhhhh");
  EXPECT_EQ(snapshot_line(&keys, 0, 3), "--- -------------- ---- ---- " + std::string(9, '-'));
}

TEST_F(StructureListTest, NoHelpQuestionWhenHelpMessagesAreOff) {
  load();
  settings().help_messages = false;
  // The script holds no answer to the help question, so the list must already stand after the
  // second Enter.
  HeadlessBackend& keys = use_script("<Enter><Enter><snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 4), "  1 NAME             10  A");
}

TEST_F(StructureListTest, ScreenPausesEveryTenFields) {
  many_fields(25);
  load();
  // Space after field 10, Esc after field 20 ends the list of fields.
  HeadlessBackend& keys = use_script("<Enter><Enter>N<snap> <snap><Esc><snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "Esc=exit  Space=more:");
  EXPECT_EQ(snapshot_line(&keys, 0, 4), "  1 F1                3  A");
  EXPECT_EQ(snapshot_line(&keys, 0, 13), " 10 F10               3  A");
  EXPECT_EQ(snapshot_line(&keys, 1, 4), " 11 F11               3  A");
  EXPECT_EQ(snapshot_line(&keys, 1, 13), " 20 F20               3  A");
  // Esc skips fields 21 to 25 but not the summary, which opens with a blank row where the fields
  // began. The size still covers all fields: 25 * 3 + 3 = 78.
  EXPECT_EQ(snapshot_line(&keys, 2, 4), "");
  EXPECT_EQ(snapshot_line(&keys, 2, 5), "Record size: 78");
  EXPECT_EQ(snapshot_line(&keys, 2, 15), "List complete:");
}

TEST_F(StructureListTest, ScreenPausesBeforeTheSummaryForEightOrNineOnTheLastPage) {
  many_fields(7);  // field count 8
  load();
  // Seven fields fill rows 4 to 10. The summary waits for a key and then starts on a cleared page,
  // with the size 7 * 3 + 3 = 24 on row 5.
  HeadlessBackend& keys = use_script("<Enter><Enter>N<snap><Esc><snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  // No Esc on offer here; Esc goes on as Space does.
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "Space=more:");
  EXPECT_EQ(snapshot_line(&keys, 0, 10), "  7 F7                3  A");
  EXPECT_EQ(snapshot_line(&keys, 1, 5), "Record size: 24");
}

TEST_F(StructureListTest, PrinterPausesEveryFiftyEightFields) {
  many_fields(120);
  load();
  // The pauses come after fields 58 and 116, leaving 4 for the end. The x answers the ready
  // prompt, which takes keys other than Space.
  HeadlessBackend& keys = use_script("1<snap>N<Enter><snap>x<snap> <snap> <snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 1), "Show help msgs/formulas (Y/N)<N>");
  EXPECT_EQ(snapshot_line(&keys, 1, 1), "Press key when ready (or Esc):");
  EXPECT_EQ(snapshot_line(&keys, 2, 15), "Esc=exit  Space=more:");
  EXPECT_EQ(snapshot_line(&keys, 3, 15), "Esc=exit  Space=more:");
  EXPECT_EQ(snapshot_line(&keys, 4, 15), "List complete:");
  const std::string out = printed();
  // Every field on its line, the positions in the wide layout, one form feed.
  EXPECT_NE(out.find("\r\n 58 F58               3  A     1  1   9  1 \r\n 59 F59"), std::string::npos);
  EXPECT_NE(out.find("\r\n120 F120              3  A"), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(out.find("Index fld"), std::string::npos);
}

TEST_F(StructureListTest, PrinterThatStopsEndsTheList) {
  many_fields(30);
  load();
  // The device takes 200 bytes and then fails partway through the list. The second N in the script
  // is the key for the ready prompt, not an answer.
  faults().device_limit = 200;
  HeadlessBackend& keys = use_script("1N<Enter>N<snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "Printer is not ready:");
  EXPECT_EQ(printed().size(), 200u);
}

// A printer that fails on the setup sequence has shown its message; the
// listing ends there instead of asking "Press key when ready".
TEST_F(StructureListTest, PrinterThatFailsOnTheSetupEndsTheList) {
  load();
  // The literal is split because E is a hex digit and would be read into the \x escape; @ is not
  // one. The counted strings keep the zero bytes, which would end a C string. With a limit of 1,
  // the escape byte goes out and the E fails.
  tmp.write_file("c/LASER.psu", std::string("\x1b" "E", 2) + std::string(8, '\0') + "\x1b@" + std::string(8, '\0'));
  faults().device_limit = 1;
  HeadlessBackend& keys = use_script("1NY<Enter>x<snap> ");
  list_structure();
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "Printer is not ready:");
  EXPECT_EQ(printed(), "\x1b");
}

TEST_F(StructureListTest, EscapesEndTheListing) {
  load();
  // Esc comes at the first question, at the printer's ready prompt and at the prompt after the
  // help texts are accepted. None of these may print anything or leave output switched to disk.
  for (const char* keys_text : {"<Esc>", "1N<Enter><Esc>", "3L.TXT<Enter>Y<Esc>"}) {
    SCOPED_TRACE(keys_text);
    reset_output();
    HeadlessBackend& keys = use_script(keys_text);
    list_structure();
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(printed(), "");
    EXPECT_FALSE(output_state().disk_output);
  }
  // The third script had already named this file before its Esc.
  EXPECT_EQ(drive_file("L.TXT"), "");
}

TEST(PagePause, KeysAndResult) {
  struct Case {
    bool allow_escape;
    const char* keys;
    int result;
    int beeps;
    const char* message;
  };
  // Keys that are not on offer beep and the wait goes on: x, Enter and F1 make three beeps before
  // Space ends it. Esc returns 27 where it is allowed; otherwise it returns a space, without a
  // beep.
  const Case cases[] = {
      {true, "<snap> ", ' ', 0, "Esc=exit  Space=more:"},
      {true, "<snap><Esc>", 27, 0, "Esc=exit  Space=more:"},
      {false, "<snap><Esc>", ' ', 0, "Space=more:"},
      {true, "<snap>x<Enter><F1> ", ' ', 3, "Esc=exit  Space=more:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh_console();
    // A default OutputState keeps an earlier test's output device from deciding this result. The
    // text put on row 8 makes the clearing visible afterwards.
    output_state() = OutputState{};
    set_cursor(8, 5);
    put_text("listed");
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(page_pause(c.allow_escape), c.result);
    EXPECT_EQ(keys.beeps(), c.beeps);
    EXPECT_EQ(snapshot_line(&keys, 0, 15), c.message);
    // On the screen the page is cleared from row 4 for the next fields.
    EXPECT_EQ(trimmed_row(8), "");
    // Row 4 is where the first field of a page stands, below the heading, so the next page of
    // fields starts there.
    EXPECT_EQ(console().out_row, 4);
    EXPECT_EQ(console().out_col, 0);
  }
}

}  // namespace
}  // namespace ldg

#include "report/report_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "core/settings.h"
#include "report/output_device.h"
#include "report/report_form.h"
#include "report/report_host.h"
#include "report/reports_menu.h"
#include "store/active_file.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

// A stock file: ITEM (text, 8), QTY (numeric, 5), PRICE (numeric, 8). The
// report goes to the disk file OUT.TXT.
class ReportPrintTest : public test::ReportHostTest {
 protected:
  void SetUp() override {
    test::ReportHostTest::SetUp();
    test::size_work_buffers(4000, 8000);
    work_buffers().report_form_buffer.bytes.assign(REPORT_FORM_BYTES, 0);
    form_.fields = {{"ITEM", 'A', 3, 0, 3, 6, 8}, {"QTY", 'N', 4, 0, 4, 6, 5}, {"PRICE", 'N', 5, 0, 5, 6, 8},
                    {"NOTE", 'A', 6, 0, 6, 6, 40}, {"AMOUNT", 'N', 7, 0, 7, 6, 14}};
    test::FixtureFileSet set;
    set.form = form_;
    test::FixtureRecordFile fil;
    set.fil = test::fixture_fil_bytes(form_, fil);
    ASSERT_TRUE(test::load_fixture_set(tmp.file("c"), set));
    reset_report_run();
    report_form() = ReportForm{};
    report_state() = ReportState{};
    column_table() = ColumnTable{};
    use_script("");
  }
  void TearDown() override {
    test::clear_work_buffers();
    report_form() = ReportForm{};
    column_table() = ColumnTable{};
  }

  static std::string pad(const std::string& text, size_t n) {
    std::string out = text.substr(0, n);
    out.resize(n, '\0');
    return out;
  }
  static std::string record(const std::string& item, const std::string& qty, const std::string& price,
                            const std::string& note = "", const std::string& amount = "") {
    return std::string(2, '\0') + pad(item, 8) + pad(qty, 5) + pad(price, 8) + pad(note, 40) + pad(amount, 14);
  }

  // A form report of these design lines.
  void design(const std::vector<std::string>& list) {
    report_form().report_is_form = true;
    auto& buffer = work_buffers().report_form_buffer.bytes;
    clear_design(buffer);
    for (size_t i = 0; i < list.size(); ++i) set_design_line(buffer, static_cast<int>(i), list[i]);
  }

  // Columns as (field, width, column_formula); the line length as the
  // column loop leaves it.
  void columns(const std::vector<std::array<int, 3>>& list) {
    ReportForm& form = report_form();
    form.line_length = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      column_table().column_field[i] = static_cast<int16_t>(list[i][0]);
      column_table().column_width[i] = static_cast<int16_t>(list[i][1]);
      column_table().column_formula[i] = static_cast<int16_t>(list[i][2]);
      form.line_length += list[i][1] + form.column_spacing;
      const bool summed = list[i][0] == SUMMED_COMPUTED_COLUMN || (list[i][0] < 998 && list[i][2] != 0);
      if (summed) ++report_state().sum_count;
    }
  }

  void open_disk() {
    OutputState& out = output_state();
    out.disk_file = host().create("C:OUT.TXT");
    ASSERT_NE(out.disk_file, NO_FILE);
    out.disk_output = true;
    out.disk_file_name = "C:OUT.TXT";
    report_state().output_device = DEVICE_DISK;
  }

  // Prints the records as a selection would and returns the disk file.
  std::string print(const std::vector<std::string>& records, bool* went_on = nullptr) {
    open_disk();
    bool go_on = true;
    int running = 0;
    for (const std::string& r : records) {
      ++running;
      go_on = print_report_record(running, reinterpret_cast<const uint8_t*>(r.data()), running);
      if (!go_on) break;
    }
    if (went_on != nullptr) *went_on = go_on;
    if (running > 0) print_report_end();
    finish_report_pages();
    close_disk_output();
    return drive_file("OUT.TXT");
  }

  // Lines joined with CR LF, each line ended.
  static std::string lines(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& l : list) out += l + "\r\n";
    return out;
  }
  static std::string blank_lines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\r\n";
    return out;
  }

  test::FixtureForm form_;
};

TEST_F(ReportPrintTest, HeadingsDashesAndTheFirstPageFooter) {
  set_slot_text(report_form().header_lines[0].data(), HEADER_LINE_BYTES, HEADER_LINE_MAX, "Stock");
  columns({{{1, 8, 0}}, {{2, 5, 0}}, {{3, 8, 0}}});
  const std::string out = print({record("BOLT", "12", "0.25"), record("NUT", "7", "0.1")});
  // Line length 24: the header starts at (24 - 5) / 2, the footer at 24 / 2 - 3.
  const std::string body = lines({"", std::string(9, ' ') + "Stock", "", "ITEM     QTY   PRICE    ",
                                  "-------- ----- -------- ", "BOLT        12     0.25 ", "NUT          7      0.1 "});
  // The page footer always stands 5 lines above the page end: 61 lines, then it.
  const int used = 7 + 2 + 1;  // the body, the report end's two lines, the line that ends the last page
  const std::string expected = body + blank_lines(2) + blank_lines(1) + blank_lines(61 - used) +
                               std::string(9, ' ') + "Page 1\f";
  EXPECT_EQ(out, expected);
}

TEST_F(ReportPrintTest, FiftyFourRecordsFillASixtySixLinePage) {
  set_slot_text(report_form().header_lines[0].data(), HEADER_LINE_BYTES, HEADER_LINE_MAX, "Stock");
  columns({{{1, 8, 0}}});
  std::vector<std::string> records;
  for (int i = 1; i <= 55; ++i) records.push_back(record("I" + std::to_string(i), "", ""));
  const std::string out = print(records);
  const size_t first_feed = out.find('\f');
  ASSERT_NE(first_feed, std::string::npos);
  const std::string page1 = out.substr(0, first_feed);
  EXPECT_NE(page1.find("I54      \r\n"), std::string::npos);
  EXPECT_EQ(page1.find("I55"), std::string::npos);
  // 5 head lines and 54 records, then 2 blank lines up to the footer line.
  size_t newlines = 0;
  for (char c : page1) newlines += c == '\n' ? 1 : 0;
  EXPECT_EQ(newlines, 61u);
  EXPECT_TRUE(page1.ends_with("I54      \r\n\r\n\r\n" + std::string(9 / 2 - 3, ' ') + "Page 1"));
  // The second page starts with its own head and carries record 55.
  const std::string page2 = out.substr(first_feed + 1);
  EXPECT_TRUE(page2.starts_with(lines({"", "  Stock", "", "ITEM     ", "-------- ", "I55      "})));
  EXPECT_TRUE(page2.ends_with("Page 2\f"));
  EXPECT_EQ(page2.find('\f'), page2.size() - 1);
}

TEST_F(ReportPrintTest, SubTotalsOnKeyGroupsBlankRepeatedKeys) {
  report_form().subtotals_on = true;
  report_run().key_field = 1;
  report_run().through_index = true;
  columns({{{1, 6, 0}}, {{2, 5, 1}}});
  const std::string out = print({record("A", "1", ""), record("A", "2", ""), record("A", "4", ""),
                                 record("B", "10", ""), record("C", "5", ""), record("C", "6", "")});
  const std::string expected = lines({
      "",
      "",
      "ITEM   QTY   ",
      "------ ----- ",
      "",                 // the empty group before the first key
      "A          1 ",
      "           2 ",    // a repeated key prints as blanks
      "           4 ",
      "       ----- ",
      "           7 ",
      "",
      "B         10 ",    // one record: its group shows no sub-total
      "",
      "",
      "C          5 ",
      "           6 ",
      "       ----- ",
      "          11 ",
      "       ===== ",
      "Total     28 ",
      "",
  });
  ASSERT_TRUE(out.starts_with(expected)) << out;
}

// The empty group before a page's first key ends no line (nothing stands
// above it on the page), so it takes no line of the page either: the page
// carries as many lines as it prints, and every page, the first and one
// that starts after a group of one record, holds its full eight lines.
TEST_F(ReportPrintTest, KeyGroupsFillEachPageToItsLines) {
  report_form().subtotals_on = true;
  report_form().lines_per_page = 20;  // 8 lines a page with sub-totals and no header
  report_run().key_field = 1;
  report_run().through_index = true;
  columns({{{1, 6, 0}}, {{2, 5, 1}}});
  std::vector<std::string> records = {record("A", "1", ""), record("A", "2", ""), record("A", "4", ""),
                                      record("B", "10", "")};
  for (int qty = 5; qty <= 10; ++qty) records.push_back(record("C", std::to_string(qty), ""));
  records.push_back(record("D", "1", ""));
  const std::string out = print(records);
  const std::string head = lines({"", "", "ITEM   QTY   ", "------ ----- "});
  const std::string footer = std::string(13 / 2 - 3, ' ') + "Page ";
  const std::string page1 = head + lines({
      "",  // the empty group before the first key: one line, counted once
      "A          1 ",
      "           2 ",
      "           4 ",
      "       ----- ",
      "           7 ",
      "",
      "B         10 ",  // the eighth line: B still belongs on the first page
  }) + blank_lines(3) + footer + "1\f";
  const std::string page2 = head + lines({
      "",  // after B's group of one: again a single line
      "C          5 ",
      "           6 ",
      "           7 ",
      "           8 ",
      "           9 ",
      "          10 ",
      "       ----- ",  // D's key change finishes C's group on this page
      "          45 ",
      "",
  }) + blank_lines(1) + footer + "2\f";
  const std::string page3 = head + lines({
      "D          1 ",
      "",
      "       ===== ",
      "Total     63 ",
      "",
  }) + blank_lines(6) + footer + "3\f";
  EXPECT_EQ(out, page1 + page2 + page3);
}

// The key column summed itself: a repeated key prints as blanks but still
// counts in its sums, and the next summed column keeps its own sums.
TEST_F(ReportPrintTest, ASummedKeyColumnCountsItsRepeatedKeys) {
  report_form().subtotals_on = true;
  report_run().key_field = 2;
  report_run().through_index = true;
  columns({{{2, 5, 1}}, {{3, 6, 1}}});
  const std::string out = print({record("A", "5", "1"), record("B", "5", "2"), record("C", "7", "4")});
  const std::string expected = lines({
      "",
      "",
      "QTY   PRICE  ",
      "----- ------ ",
      "",
      "    5      1 ",
      "           2 ",
      "----- ------ ",
      "   10      3 ",
      "",
      "    7      4 ",
      "",
      "===== ====== ",
      "   17      7 ",
      "",
  });
  ASSERT_TRUE(out.starts_with(expected)) << out;
}

TEST_F(ReportPrintTest, ComputedColumnsUseTheirOwnFormula) {
  ReportForm& form = report_form();
  set_slot_text(form.formulas[0].data(), FORMULA_BYTES, FORMULA_MAX, "[2]+1");
  set_slot_text(form.formula_labels[0].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX, "NEXT");
  set_slot_text(form.formulas[1].data(), FORMULA_BYTES, FORMULA_MAX, "[2]*[3]");
  set_slot_text(form.formula_labels[1].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX, "VALUE");
  columns({{{1, 6, 0}}, {{COMPUTED_COLUMN, 4, 1}}, {{SUMMED_COMPUTED_COLUMN, 8, 3}}});
  const std::string out = print({record("BOLT", "12", "0.25"), record("NUT", "4", "1.5")});
  const std::string expected = lines({"", "", "ITEM   NEXT VALUE    ", "------ ---- -------- ", "BOLT     13     3.00 ",
                                      "NUT       5     6.00 ", "            ======== ", "Total           9.00 ",
                                      ""});
  ASSERT_TRUE(out.starts_with(expected)) << out;
}

// The column's decimals are those the result is computed with: a formula
// without "%" would otherwise round to a whole number first.
TEST_F(ReportPrintTest, ComputedColumnsKeepTheirDecimals) {
  struct Case {
    const char* formula;
    int decimals;
    const char* shown;  // for PRICE 0.25
  } cases[] = {
      {"[3]*2", 2, "0.50"},     // 0.5, not 0 made "0.00"
      {"[3]*3", 1, "0.8"},      // 0.75 rounded once
      {"[3]/3%4", 2, "0.08"},   // the column's decimals win over "%"
      {"[3]*10", 0, "2"},       // 2.5 rounded as printf rounds it
      {"[2]*2", 2, "!N/A"},     // an error text (QTY is empty) stays as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TearDown();
    SetUp();
    ReportForm& form = report_form();
    set_slot_text(form.formulas[0].data(), FORMULA_BYTES, FORMULA_MAX, c.formula);
    set_slot_text(form.formula_labels[0].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX, "V");
    columns({{{1, 4, 0}}, {{COMPUTED_COLUMN, 6, c.decimals + 1}}});
    const std::string out = print({record("A", "", "0.25")});
    const std::string shown = std::string(6 - std::strlen(c.shown), ' ') + c.shown;
    EXPECT_TRUE(out.starts_with(lines({"", "", "ITEM V      ", "---- ------ ", "A    " + shown + " "}))) << out;
  }
  // A summed computed column adds the values it shows.
  TearDown();
  SetUp();
  set_slot_text(report_form().formulas[0].data(), FORMULA_BYTES, FORMULA_MAX, "[3]*2");
  columns({{{1, 6, 0}}, {{SUMMED_COMPUTED_COLUMN, 6, 3}}});
  const std::string out = print({record("A", "", "0.25"), record("B", "", "0.10")});
  EXPECT_NE(out.find(lines({"A        0.50 ", "B        0.20 ", "       ====== ", "Total    0.70 "})), std::string::npos)
      << out;
}

TEST_F(ReportPrintTest, ATotalWiderThanItsColumnShowsStars) {
  columns({{{1, 6, 0}}, {{2, 5, 3}}});
  const std::string out = print({record("A", "100", ""), record("B", "150", "")});
  const std::string expected = lines({"", "", "ITEM   QTY   ", "------ ----- ", "A        100 ", "B        150 ",
                                      "       ===== ", "Total  ***** ", ""});
  ASSERT_TRUE(out.starts_with(expected)) << out;
}

TEST_F(ReportPrintTest, StatisticsOfTheSummedColumns) {
  report_state().avg_std = true;
  columns({{{1, 6, 0}}, {{2, 5, 1}}, {{3, 8, 3}}});
  const std::string out =
      print({record("A", "2", "1.5"), record("B", "4", ""), record("C", "6", "2.5")});
  const std::string expected = lines({"       ===== ======== ", "Total     12     4.00 ", "", "",
                                      "Statistics for summed fields:", "",
                                      "     Field        Count     Sum       Average     Std Dev  ",
                                      "----------------- ----- ----------- ----------- -----------",
                                      "QTY                   3       12.00        4.00        2.00",
                                      "PRICE                 2        4.00        2.00        0.71"});
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(ReportPrintTest, OneRecordPrintsTotalsButNoStatistics) {
  report_state().avg_std = true;
  columns({{{1, 6, 0}}, {{2, 5, 1}}});
  const std::string out = print({record("A", "2", "")});
  EXPECT_NE(out.find("Total      2 "), std::string::npos);
  EXPECT_EQ(out.find("Statistics"), std::string::npos);
}

TEST_F(ReportPrintTest, RecordNumbersFollowTheColumns) {
  report_form().show_record_number = true;
  columns({{{1, 4, 0}}});
  const std::string out = print({record("AB", "", "")});
  EXPECT_TRUE(out.starts_with(lines({"", "", "ITEM Record", "---- -------", "AB   [    1]"}))) << out;
}

TEST_F(ReportPrintTest, APrinterThatStopsEndsTheReport) {
  columns({{{1, 8, 0}}});
  report_state().output_device = DEVICE_PRINTER;
  set_output_channel(DEVICE_PRINTER);
  faults().device_limit = 60;
  HeadlessBackend& keys = use_script("<snap> ");
  bool go_on = true;
  int count = 0;
  for (int i = 1; i <= 20 && go_on; ++i) {
    const std::string r = record("X", "", "");
    go_on = print_report_record(i, reinterpret_cast<const uint8_t*>(r.data()), i);
    count = i;
  }
  EXPECT_FALSE(go_on);
  EXPECT_LT(count, 20);
  EXPECT_TRUE(output_failed());
  EXPECT_EQ(printed().size(), 60u);
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Printer is not ready:");
}

TEST_F(ReportPrintTest, FormFieldsWholeAndInAWidth) {
  design({".P3 O2 L20 R0", "Item: [1]", "Qty [2    ] x", "\\", "not printed"});
  const std::string out = print({record("BOLT", "12", ""), record("NUT", "7", "")});
  const std::string one = "  Item: BOLT\r\n  Qty 12    x\r\n  \r\n";
  const std::string two = "  Item: NUT\r\n  Qty 7     x\r\n  \r\n";
  EXPECT_EQ(out, one + two + "\r\n\r\n\f");
}

TEST_F(ReportPrintTest, FormBlockFieldWrapsOverItsLines) {
  design({".P6 L12 R1", "[4", "", "]end", "\\"});
  const std::string out = print({record("A", "", "", "one two three four five six seven")});
  // Three lines for the block, whatever the text still holds.
  EXPECT_EQ(out, "one two \r\nthree four \r\nfive six end\r\n\f\r\n\r\n");
}

TEST_F(ReportPrintTest, FormFormulasAndTheBackquoteBreak) {
  design({".P2 R0", "[=[2]*2=   ]|[1]", "\\"});
  const std::string out = print({record("AB`CD", "12", "")});
  EXPECT_EQ(out, "24       |AB\r\nCD\r\n\r\n\r\n\f");
}

TEST_F(ReportPrintTest, FormRecordsSideBySide) {
  design({".P2 C3 S20 L20 R0", "[1]", "[2]", "\\"});
  const std::string out = print({record("BOLT", "12", ""), record("NUT", "7", ""), record("AXLE", "1", ""),
                                 record("GEAR", "30", "")});
  auto row = [](const std::vector<std::string>& cells) {
    std::string line;
    for (const std::string& c : cells) line += c + std::string(20 - c.size(), ' ');
    return line + "\n\r";
  };
  const std::string expected = row({"BOLT", "NUT", "AXLE"}) + row({"12", "7", "1"}) + row({"GEAR", "", ""}) +
                               row({"30", "", ""}) + "\f";
  EXPECT_EQ(out, expected);
}

// A form feed can only come between rows of records printed side by side:
// written into the label buffer it would stand inside a row. It follows the
// row in which the R-th record since the last one was printed.
TEST_F(ReportPrintTest, FormFeedsOfRecordsSideBySideFallBetweenRows) {
  auto row = [](const std::string& a, const std::string& b) {
    return a + std::string(10 - a.size(), ' ') + b + std::string(10 - b.size(), ' ') + "\n\r";
  };
  const std::string blank = row("", "");
  struct Case {
    const char* setup;
    int records;
    std::string expected;
  } cases[] = {
      {".P2 C2 S10 L10 R1", 3, row("A", "B") + blank + "\f" + row("C", "") + blank + "\f"},
      {".P2 C2 S10 L10 R2", 3, row("A", "B") + blank + "\f" + row("C", "") + blank + "\f"},
      {".P2 C2 S10 L10 R3", 4, row("A", "B") + blank + row("C", "D") + blank + "\f"},
      {".P2 C2 S10 L10 R3", 5, row("A", "B") + blank + row("C", "D") + blank + "\f" + row("E", "") + blank + "\f"},
      {".P2 C2 S10 L10 R0", 3, row("A", "B") + blank + row("C", "") + blank + "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " records " + std::to_string(c.records));
    TearDown();
    SetUp();
    design({c.setup, "[1]", "\\"});
    std::vector<std::string> records;
    for (int i = 0; i < c.records; ++i) records.push_back(record(std::string(1, static_cast<char>('A' + i)), "", ""));
    EXPECT_EQ(print(records), c.expected);
  }
}

TEST_F(ReportPrintTest, FormDesignErrorsEndTheRun) {
  struct Case {
    const char* line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"x [=[2]*2  ]", "Formula error:"},
      {"x [=([2]*2=]", "Formula error:"},
      {"x [=[2]*2=", "Formula error:"},
      {"x [2    ", "Form format error:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset_output();
    report_run() = ReportRun{};
    design({".P2 R0", c.line, "\\"});
    HeadlessBackend& keys = use_script("<snap> ");
    bool went_on = true;
    print({record("A", "1", "")}, &went_on);
    EXPECT_FALSE(went_on);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, 15), c.message);
  }
}

TEST_F(ReportPrintTest, LabelBufferKeepsToItsRows) {
  // Whatever the design holds, side-by-side output stays in its 10 rows of
  // at most 158 characters.
  ReportForm& form = report_form();
  report_run() = ReportRun{};
  form.columns_across = 9;
  form.column_step = 99;
  form.page_length = 99;
  open_disk();
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(emit_buffered(i % 7 == 0 ? '\r' : 'x'));
  form.page_length = 10;
  report_run().label_across = 9;
  EXPECT_TRUE(emit_buffered('\r'));
  close_disk_output();
  const std::string out = drive_file("OUT.TXT");
  EXPECT_EQ(out.size(), 10u * (158 + 2));
}

// The statistics table of a printed report against Python's statistics
// module (tests/report/stats_oracle.py): each oracle column is printed as
// the AMOUNT column of a line report with Avg/std.
TEST_F(ReportPrintTest, PrintedStatisticsAgreeWithPython) {
  if (std::system("python3 -c 'import statistics' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::string script = __FILE__;
  script = script.substr(0, script.find_last_of('/') + 1) + "stats_oracle.py";
  std::FILE* pipe = popen(("python3 '" + script + "' 1995").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  ASSERT_EQ(pclose(pipe), 0);

  std::istringstream in(output);
  std::string line;
  std::string kind;
  std::vector<std::string> records;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) == 0) {
      kind = line.substr(2);
      records.clear();
    } else if (line.rfind("V", 0) == 0) {
      records.push_back(record("R", "", "", "", line.size() > 2 ? line.substr(2) : ""));
    } else if (line.rfind("E ", 0) == 0) {
      SCOPED_TRACE(kind);
      reset_output();
      reset_report_run();
      report_state() = ReportState{};
      report_state().avg_std = true;
      column_table() = ColumnTable{};
      columns({{{1, 6, 0}}, {{5, 14, 3}}});
      const std::string out = print(records);
      std::istringstream expected(line.substr(2));
      int count = 0;
      expected >> count;
      const size_t row = out.find("\r\nAMOUNT ");
      if (count < 2) {
        // Fewer than two values: the totals only.
        EXPECT_EQ(row, std::string::npos);
        continue;
      }
      ASSERT_NE(row, std::string::npos);
      std::istringstream printed_row(out.substr(row + 2 + STAT_NAME_WIDTH, out.find('\r', row + 2) - row - 2 - STAT_NAME_WIDTH));
      std::string word;
      std::string numbers;
      while (printed_row >> word) numbers += (numbers.empty() ? "" : " ") + word;
      EXPECT_EQ(numbers, line.substr(2));
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST_F(ReportPrintTest, ForeignColumnEntriesPrintWithinTheirSlots) {
  // What a transfer leaves in the shared column table (a skip entry), and
  // more computed columns than there are formulas.
  columns({{{-1, 3, 0}}, {{998, 2, 1}}, {{998, 2, 1}}, {{998, 2, 1}}, {{998, 2, 1}}, {{998, 2, 1}}, {{998, 2, 1}},
           {{999, 2, 1}}, {{1, 4, 0}}});
  report_state().avg_std = true;
  const std::string out = print({record("AB", "", ""), record("CD", "", "")});
  EXPECT_NE(out.find("    AB   \r\n"), std::string::npos) << out;
}

TEST_F(ReportPrintTest, AFullDiskEndsTheReportWithAMessage) {
  columns({{{1, 8, 0}}, {{4, 30, 0}}});
  std::vector<std::string> records;
  for (int i = 0; i < 400; ++i) records.push_back(record("ITEM" + std::to_string(i), "", "", std::string(30, 'n')));
  FaultPlan plan;
  plan.disk_limit = 6000;
  faults().set_plan(plan);
  HeadlessBackend& keys = use_script("<snap> ");
  bool went_on = true;
  const std::string out = print(records, &went_on);
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(output_failed());
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Output file write error:");
  EXPECT_LE(out.size(), 6000u);
}

}  // namespace
}  // namespace ldg

/*
 * Checks the two report form file formats as pure conversions between structures and bytes, with
 * no screen or disk. Line forms are encoded, compared at fixed offsets, decoded again and then
 * damaged in several places to see which character the decoder reports. Form designs go through
 * the same steps, with the design held in a byte buffer reached through line accessors. Further
 * tests cover the check of decoded columns against a file and the parsing of the page setup line
 * that corrects a ReportForm.
 */
#include "report/report_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ldg {
namespace {

// A line report of two fields and one summed computed column.
struct LineFixture {
  ReportForm form;
  LineFormFile file;
  LineFixture() {
    // Text slots have a fixed size, so both the bytes of the slot and the longest text allowed in
    // it are passed.
    set_slot_text(form.header_lines[0].data(), HEADER_LINE_BYTES, HEADER_LINE_MAX, "Stock list");
    set_slot_text(form.formulas[0].data(), FORMULA_BYTES, FORMULA_MAX, "[2]*[3]");
    set_slot_text(form.formula_labels[0].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX, "VALUE");
    form.column_spacing = 2;
    form.line_length = 30;
    form.subtotals_on = true;
    form.lines_per_page = 64;
    form.show_record_number = true;
    file.output_device = 1;
    file.sum_count = 1;
    file.avg_std = true;
    // The entries after the third become 0. The third column is a summed computed one, and its
    // column_formula of 3 stands for 2 decimals.
    file.columns.column_field = {1, 2, SUMMED_COMPUTED_COLUMN};
    file.columns.column_width = {10, 5, 9};
    file.columns.column_formula = {0, 0, 3};
    // A count of 3 goes with four names: when the count is not zero, one name more than the count
    // is stored.
    file.name_count = 3;
    file.column_names = {"ITEM", "QTY", "", ""};
    file.owner = "STOCK";
  }
};

TEST(LineReportFile, LayoutInFileOrder) {
  LineFixture f;
  const std::string bytes = encode_line_form(f.form, f.file);
  ASSERT_EQ(bytes.substr(0, 10), "Stock list");
  EXPECT_EQ(bytes[10], '\0');
  EXPECT_EQ(bytes.substr(186, 7), "[2]*[3]");
  EXPECT_EQ(bytes.substr(186 + 41, 5), "VALUE");
  // The header lines take 186 bytes. Six formula slots of 55 follow, each a 41-byte formula and
  // its 14-byte label side by side, so the numbers start at 186 + 330 = 516.
  const size_t numbers = 186 + 6 * 55;
  // The 66 and 38 are defaults the fixture does not set. Near the end stand the spacing 2, the
  // line length 30 and the 64 lines a page. The break characters follow the last number without a
  // blank, and one blank then separates them from the columns.
  const std::string expected_numbers = "1 66 38 1 1 1 0 2 30 0 64 1,\"\n ";
  EXPECT_EQ(bytes.substr(numbers, expected_numbers.size()), expected_numbers);
  const size_t columns = numbers + expected_numbers.size();
  EXPECT_EQ(bytes.substr(columns, 10), "1 2 999 0 ");
  // Three arrays of 114 entries, the count, four names, the mark, the owner.
  const size_t names = bytes.size() - 9 - 4 * 16;
  EXPECT_EQ(bytes.substr(names - 1, 1), "3");
  EXPECT_EQ(bytes.substr(names, 4), "ITEM");
  EXPECT_EQ(bytes.substr(bytes.size() - 9), "!   STOCK");
}

TEST(LineReportFile, ReadsBackWhatWasWritten) {
  LineFixture f;
  ReportForm form;
  LineFormFile file;
  char found = 0;
  // The targets are fresh objects, so the values checked below must have come from the bytes. The
  // column arrays are compared whole, including their zero tails.
  ASSERT_TRUE(decode_line_form(encode_line_form(f.form, f.file), form, file, found));
  EXPECT_EQ(slot_text(form.header_lines[0].data(), HEADER_LINE_BYTES, HEADER_LINE_MAX), "Stock list");
  EXPECT_EQ(slot_text(form.formulas[0].data(), FORMULA_BYTES, FORMULA_MAX), "[2]*[3]");
  EXPECT_EQ(form.column_spacing, 2);
  EXPECT_EQ(form.lines_per_page, 64);
  EXPECT_TRUE(form.subtotals_on);
  EXPECT_TRUE(form.show_record_number);
  EXPECT_EQ(file.output_device, 1);
  EXPECT_TRUE(file.avg_std);
  EXPECT_EQ(file.breaks.field_break, ',');
  EXPECT_EQ(file.breaks.record_break, '\n');
  EXPECT_EQ(file.columns.column_field, f.file.columns.column_field);
  EXPECT_EQ(file.columns.column_width, f.file.columns.column_width);
  EXPECT_EQ(file.columns.column_formula, f.file.columns.column_formula);
  EXPECT_EQ(file.column_names, (std::vector<std::string>{"ITEM", "QTY", "", ""}));
  EXPECT_EQ(file.owner, "STOCK");
}

// Zero is the exception to the extra name: no name slot is written, and the mark follows the count
// directly.
TEST(LineReportFile, WithoutNamesTheCountIsZero) {
  LineFixture f;
  f.file.name_count = 0;
  f.file.column_names.clear();
  const std::string bytes = encode_line_form(f.form, f.file);
  EXPECT_EQ(bytes.substr(bytes.size() - 11), " 0!   STOCK");
  ReportForm form;
  LineFormFile file;
  char found = 0;
  ASSERT_TRUE(decode_line_form(bytes, form, file, found));
  EXPECT_EQ(file.name_count, 0);
  EXPECT_TRUE(file.column_names.empty());
}

TEST(LineReportFile, DamagedFilesAreRefusedWithTheCharacterFound) {
  LineFixture f;
  const std::string good = encode_line_form(f.form, f.file);
  const size_t mark = good.size() - 9;
  struct Case {
    const char* name;
    std::string bytes;
    char found;
  };
  std::string no_mark = good;
  no_mark[mark] = 'X';
  std::string nul_numbers = good;
  // These ten bytes cover "1 66 38 1 ", the first four numbers. NUL is accepted as an empty text
  // slot but not as a number.
  for (size_t i = 186 + 330; i < 186 + 340; ++i) nul_numbers[i] = '\0';
  // The count is the single digit before the four 16-byte names. 9999 exceeds the 114 column
  // entries, and the decoder answers with '#', a character that is not in the file.
  std::string huge_count = good.substr(0, mark - 4 * 16 - 1) + "9999" + good.substr(mark - 4 * 16);
  const std::vector<Case> cases = {
      {"mark replaced", no_mark, 'X'},
      {"cut before the mark", good.substr(0, mark), ' '},
      {"cut inside the header lines", good.substr(0, 100), ' '},
      {"cut inside the column table", good.substr(0, 186 + 330 + 100), ' '},
      {"NUL bytes for numbers", nul_numbers, '\0'},
      {"all NUL", std::string(3000, '\0'), '\0'},
      {"more names than columns", huge_count, '#'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportForm form;
    LineFormFile file;
    char found = 0;
    EXPECT_FALSE(decode_line_form(c.bytes, form, file, found));
    EXPECT_EQ(found, c.found);
  }
}

TEST(LineReportFile, HeaderAndFormulaSlotsStayTerminated) {
  // A file whose text slots are full to the last byte.
  LineFixture f;
  std::string bytes = encode_line_form(f.form, f.file);
  // No NUL is left in the 516 bytes of slots, so the decoder has to cut the texts and end them
  // itself.
  for (size_t i = 0; i < 186 + 330; ++i) bytes[i] = 'x';
  ReportForm form;
  LineFormFile file;
  char found = 0;
  ASSERT_TRUE(decode_line_form(bytes, form, file, found));
  // The limit of 99 is larger than any of these slots, so the size found is that of the stored
  // text and not of the limit. The last slot of each kind is checked.
  EXPECT_EQ(slot_text(form.header_lines[2].data(), HEADER_LINE_BYTES, 99).size(), HEADER_LINE_MAX);
  EXPECT_EQ(slot_text(form.formulas[5].data(), FORMULA_BYTES, 99).size(), FORMULA_MAX);
  EXPECT_EQ(slot_text(form.formula_labels[5].data(), FORMULA_LABEL_BYTES, 99).size(), FORMULA_LABEL_MAX);
}

// The second argument of line_columns_usable is one more than the number of fields: with 4, field
// 3 passes and field 4 is refused. Decimals are column_formula minus one, so 10 means 9 decimals.
TEST(LineReportFile, ColumnsMustFitTheFile) {
  struct Case {
    const char* name;
    std::vector<int16_t> fields, widths, formulas;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"fields and a computed column", {1, 3, COMPUTED_COLUMN}, {5, 5, 5}, {0, 3, 1}, true},
      {"field beyond the file", {1, 4}, {5, 5}, {0, 0}, false},
      {"negative field", {-1}, {5}, {0}, false},
      {"width 0", {1}, {0}, {0}, false},
      {"decimals of 9", {1}, {5}, {10}, false},
      {"seven computed columns", {998, 998, 998, 998, 998, 998, 998}, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}, false},
      {"seven sums", {1, 2, 3, 1, 2, 3, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnTable table;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      table.column_field[i] = c.fields[i];
      table.column_width[i] = c.widths[i];
      table.column_formula[i] = c.formulas[i];
    }
    EXPECT_EQ(line_columns_usable(table, 4), c.usable);
  }
}

// The buffer is two bytes longer than a design, so its users must not depend on an exact size.
// Lines beyond the list stay as clear_design leaves them.
std::vector<uint8_t> design_of(const std::vector<std::string>& lines) {
  std::vector<uint8_t> design(DESIGN_BYTES + 2);
  clear_design(design);
  for (size_t i = 0; i < lines.size(); ++i) set_design_line(design, static_cast<int>(i), lines[i]);
  return design;
}

// Trailing blanks are dropped, an empty line inside the design is kept, and nothing after the
// backslash is written. The numbers come from the ReportForm: the width 40 appears in no design
// line. No owner follows the '#', so the saving code has to add it.
TEST(FormReportFile, LinesUpToTheBackslashThenTheNumbers) {
  ReportForm form;
  form.page_length = 20;
  form.line_width = 40;
  form.columns_across = 3;
  form.column_step = 20;
  const std::vector<uint8_t> design = design_of({".P20 C3 S20", "Name: [1]   ", "", "\\", "after"});
  const std::string bytes = encode_form_design(design, form, 1);
  EXPECT_EQ(bytes, std::string(".P20 C3 S20\n\0Name: [1]\n\0\n\0\\\n\0^ 1 20 40 3 20 0 0#", 48));
}

TEST(FormReportFile, ReadsBackAndClipsDamagedLines) {
  ReportForm form;
  std::vector<uint8_t> design(DESIGN_BYTES);
  FormFileValues values;
  unsigned char found = 1;
  const std::string overlong(200, 'y');
  const std::string bytes = std::string("one\n\0", 5) + overlong + std::string("\n\0two\n\0", 7) +
                            "^ 1 20 40 3 20 0 1#   STOCK";
  ASSERT_TRUE(decode_form_design(bytes, design, form, values, found));
  EXPECT_EQ(design_line(design, 0), "one");
  EXPECT_EQ(design_line(design, 1), std::string(80, 'y'));
  EXPECT_EQ(design_line(design, 2), "two");
  EXPECT_EQ(design_line(design, 3), "");
  EXPECT_EQ(values.output_device, 1);
  EXPECT_EQ(values.owner, "STOCK");
  EXPECT_EQ(form.page_length, 20);
  EXPECT_EQ(form.columns_across, 3);
  EXPECT_TRUE(form.stop_for_page_change);
}

TEST(FormReportFile, DamagedFilesReportTheByteMet) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned char found;
    std::string line0;
  };
  // The closing mark of a design is '#', so the '!' that closes a line form is refused. In the
  // last case 1 is read as the first number and 'x' stands where the second belongs. Lines read
  // before the damage stay in the design.
  const std::vector<Case> cases = {
      {"cut before the caret", std::string("kept line\n\0more", 16), 0, "kept line"},
      {"wrong end mark", std::string("a\n\0^ 1 20 40 3 20 0 0!   STOCK", 30), '!', "a"},
      {"NUL bytes only", std::string(500, '\0'), 0, ""},
      {"numbers missing", std::string("a\n\0^ 1 x", 8), 'x', "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportForm form;
    std::vector<uint8_t> design(DESIGN_BYTES);
    FormFileValues values;
    // Starts at a value no case expects, so the cases that expect 0 prove that the decoder sets
    // it.
    unsigned char found = 99;
    EXPECT_FALSE(decode_form_design(c.bytes, design, form, values, found));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(design_line(design, 0), c.line0);
  }
}

TEST(FormReportFile, MoreThanSixtySixLinesArePassedOver) {
  std::string bytes;
  // Lines L0 to L65 are kept. The other 14 must still be read through, or the caret and its
  // numbers would not be reached.
  for (int i = 0; i < 80; ++i) bytes += "L" + std::to_string(i) + std::string("\n\0", 2);
  bytes += "^ 0 66 38 0 0 0 0#       X";
  ReportForm form;
  std::vector<uint8_t> design(DESIGN_BYTES);
  FormFileValues values;
  unsigned char found = 0;
  ASSERT_TRUE(decode_form_design(bytes, design, form, values, found));
  EXPECT_EQ(design_line(design, 65), "L65");
  EXPECT_EQ(design_line(design, 66), "");
}

TEST(DesignLines, AccessorsStayInsideTheBuffer) {
  std::vector<uint8_t> small(100, 'q');
  set_design_line(small, 0, "text");
  EXPECT_EQ(small, std::vector<uint8_t>(100, 'q'));
  EXPECT_EQ(design_line(small, 0), "");
  std::vector<uint8_t> design(DESIGN_BYTES, 'z');
  set_design_line(design, 66, std::string(120, 'w'));
  set_design_line(design, 67, "beyond");
  EXPECT_EQ(design_line(design, 66), std::string(80, 'w'));
  EXPECT_EQ(design[DESIGN_BYTES - 2], '\n');
}

TEST(PageParams, ValuesAndCorrections) {
  struct Case {
    const char* line;
    bool is_form;
    bool cut;
    const char* shown;
    int records_per_page;
  };
  // Records side by side must fit a buffer of 10 rows of 158 characters, so P20 becomes 10 and
  // three columns get a step and width of 52, 156 in all. A line report loses its columns, which
  // also counts as a correction. Out-of-range values such as P100 or C12 are ignored without being
  // reported, and text after a semicolon is not read.
  const std::vector<Case> cases = {
      {".P66 O0 L38 C0 S0 R1 ; page setup", true, false, ".P66 O0 L38 C0 S0", 1},
      {".P20 C3 S60 L70", true, true, ".P10 O0 L52 C3 S52", 1},
      {".C2 S30", false, true, ".P66 O0 L38 C0 S0", 1},
      {".C1 S30 R4", true, false, ".P66 O0 L38 C0 S30", 4},
      {".C12 P100 O5", true, false, ".P66 O5 L38 C0 S0", 1},
      {".P10 ; L70", true, false, ".P10 O0 L38 C0 S0", 1},
      {".p12 o3 l20", true, false, ".P12 O3 L20 C0 S0", 1},
      {".P123456", true, false, ".P66 O0 L38 C0 S0", 1},
      {"P20 not a setup line", true, false, ".P66 O0 L38 C0 S0", 1},
      {".C3 S20 L20 P5", true, false, ".P5 O0 L20 C3 S20", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReportForm form;
    // The return value says whether a setting was cut to fit. The form is new for each case, so
    // letters missing from the line show their defaults, such as P66 and L38.
    EXPECT_EQ(apply_page_params(c.line, form, c.is_form), c.cut);
    EXPECT_EQ(page_params_text(form), c.shown);
    EXPECT_EQ(form.records_per_page, c.records_per_page);
  }
}

}  // namespace
}  // namespace ldg

// A report design held in memory (ReportForm), the byte layouts of the line
// and form report form files (".lrp", ".frp") and the page-setup line of a
// form design. Pure: no screen and no files; the dialogues that read and
// write these files are in report/report_design.h. docs/report-form-files.md
// describes both layouts and what a damaged file does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/transfer_state.h"

namespace ldg {

constexpr int16_t COMPUTED_COLUMN = 998;
constexpr int16_t SUMMED_COMPUTED_COLUMN = 999;
constexpr int MAX_COMPUTED_COLUMNS = 6;
constexpr int MAX_SUMS = 6;
constexpr size_t HEADER_LINE_BYTES = 62;   // 60 characters and room for the end
constexpr size_t HEADER_LINE_MAX = 60;
constexpr size_t FORMULA_BYTES = 41;
constexpr size_t FORMULA_MAX = 40;
constexpr size_t FORMULA_LABEL_BYTES = 14;
constexpr size_t FORMULA_LABEL_MAX = 13;
constexpr size_t COLUMN_NAME_BYTES = 16;
constexpr size_t COLUMN_NAME_MAX = 15;
constexpr int DESIGN_LINES = 67;
constexpr int DESIGN_SAVED_LINES = 66;
constexpr size_t DESIGN_LINE_BYTES = 82;   // 80 text columns, the line end and a NUL
constexpr int DESIGN_COLUMNS = 80;
constexpr size_t DESIGN_BYTES = DESIGN_LINES * DESIGN_LINE_BYTES;
constexpr const char* NEW_PAGE_SETUP = ".P66 O0 L38 C0 S0 R1 ; page setup";
// The label buffer of records printed side by side.
constexpr int LABEL_ROWS = 10;
constexpr int LABEL_ROW_BYTES = 160;
constexpr int LABEL_ROW_MAX = 158;

// The design and output settings of a report. The output device, the sums
// count, avg/std and the kind of design held are in ReportState
// (report/reports_menu.h), which the main loop resets; the column table is
// the one transfers use (column_table()). Column names and the form design
// live in the settings' report_form_buffer.
struct ReportForm {
  bool report_is_form = false;
  // The column names of a line report are in report_form_buffer (16 bytes
  // a column); false when that buffer has no size or a loaded form had none.
  bool column_names_present = false;
  std::array<std::array<char, FORMULA_BYTES>, MAX_COMPUTED_COLUMNS> formulas{};
  std::array<std::array<char, FORMULA_LABEL_BYTES>, MAX_COMPUTED_COLUMNS> formula_labels{};
  std::array<std::array<char, HEADER_LINE_BYTES>, 3> header_lines{};
  int column_spacing = 1;
  int line_length = 0;
  bool subtotals_on = false;
  bool show_record_number = false;
  bool stop_for_page_change = false;
  int lines_per_page = 66;
  int text_file_flag = 0;
  // Form reports: the page-setup values.
  int page_length = 66;
  int left_offset = 0;
  int line_width = 38;
  int columns_across = 0;
  int column_step = 0;
  int records_per_page = 1;
};

ReportForm& report_form();

// The text of a fixed-size slot, up to its first NUL and at most `max`.
std::string slot_text(const char* slot, size_t bytes, size_t max);
// Stores at most `max` characters and NUL-fills the rest of the slot.
void set_slot_text(char* slot, size_t bytes, size_t max, std::string_view text);

// What a line report form file holds besides the ReportForm members.
struct LineFormFile {
  int output_device = 0;
  int sum_count = 0;
  bool avg_std = false;
  BreakChars breaks;
  ColumnTable columns;
  int name_count = 0;                    // columns with names; 0: none stored
  std::vector<std::string> column_names; // name_count + 1 entries
  std::string owner;                     // base name of the file it belongs to
};

std::string encode_line_form(const ReportForm& form, const LineFormFile& file);
// Reads the layout into `form` and `file` in file order; what was read
// before a fault stays. False when the file is short or damaged or the "!"
// mark is missing: `found` is then the character met instead (a blank at
// the end of the file).
bool decode_line_form(std::string_view bytes, ReportForm& form, LineFormFile& file, char& found);
// The columns name fields the active file has and stay within the limits
// (widths 1 to 99, decimals 0 to 6, at most 6 computed and 6 summed).
bool line_columns_usable(const ColumnTable& columns, int field_count);

// The form design: DESIGN_LINES lines of DESIGN_LINE_BYTES in a buffer of at
// least DESIGN_BYTES. Each accessor checks the buffer's size.
bool design_usable(std::span<const uint8_t> buffer);
// A line's text: up to its LF, NUL or the 80 columns.
std::string design_line(std::span<const uint8_t> buffer, int line);
// Stores at most 80 characters, then LF and NUL-fill.
void set_design_line(std::span<uint8_t> buffer, int line, std::string_view text);
void clear_design(std::span<uint8_t> buffer);

struct FormFileValues {
  int output_device = 0;
  std::string owner;
};

std::string encode_form_design(std::span<const uint8_t> design, const ReportForm& form, int output_device);
// Reads the design lines into `design` (each cut to 80 columns; lines past
// 66 are passed over), then the numbers and the "#" mark. False when the
// mark is missing: `found` is the byte met instead (0 at the end of the file).
bool decode_form_design(std::string_view bytes, std::span<uint8_t> design, ReportForm& form,
                        FormFileValues& values, unsigned char& found);

// Reads the page-setup line (line 0 of a design when it begins with ".")
// into P, O, L, C, S and R and corrects impossible combinations. True when
// a value was cut; page_params_text then shows the values in force.
bool apply_page_params(std::string_view line0, ReportForm& form, bool is_form);
std::string page_params_text(const ReportForm& form);

}  // namespace ldg

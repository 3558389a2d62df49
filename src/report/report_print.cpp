#include "report/report_print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/fixed_number.h"
#include "core/settings.h"
#include "entry/formula.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/keys.h"
#include "report/output_device.h"
#include "report/printer_setup.h"
#include "report/reports_menu.h"
#include "store/active_file.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int KEY_COMPARE_MAX = 20;
constexpr char FORM_FEED = 12;
constexpr int FORMULA_TEXT_MAX = 58;

bool on_screen() {
  const OutputState& out = output_state();
  return !out.disk_output && out.channel == CHANNEL_SCREEN;
}

int lines_on_page() {
  return static_cast<int>(output_state().lines_written - report_run().page_first_line);
}

bool is_computed(int field) { return field == COMPUTED_COLUMN || field == SUMMED_COMPUTED_COLUMN; }

bool is_summed(int field, int formula) {
  return field == SUMMED_COMPUTED_COLUMN || (!is_computed(field) && field > 0 && formula != 0);
}

int column_decimals(int formula) { return std::clamp(formula - 1, 0, 6); }

// A field's bytes in a record: at most `length`, up to the first NUL,
// never past the record.
std::string_view field_bytes(int offset, int length, const uint8_t* record) {
  const size_t size = active_file().record_size;
  if (offset < 0 || length <= 0 || static_cast<size_t>(offset) >= size) return {};
  const auto* start = reinterpret_cast<const char*>(record + offset);
  const size_t limit = std::min(static_cast<size_t>(length), size - static_cast<size_t>(offset));
  return {start, strnlen(start, limit)};
}

std::string field_text(int field, const uint8_t* record) {
  const FieldDef def = field_def(field);
  return std::string(field_bytes(def.offset, def.length, record));
}

// A computed column's text for a record, computed with the column's
// decimals (its stored entry, decimals + 1) as an output form's decimals
// are: a result rounded by the formula's own "%" (0 without one) and only
// then given the column's decimals would print 0.5 as "0.00". Error texts
// ("!N/A") stay as they are. At most the column width, kept in `buffer`.
std::string_view computed_text(const PrintedColumn& column, const uint8_t* record, std::array<char, 64>& buffer) {
  if (!column.has_formula) return {};
  FormulaInputs inputs = formula_inputs(-1, report_run().formula_positions, record, active_file().record_size);
  inputs.output_decimals = std::clamp(column.formula, 0, 7);
  const FormulaText result = compute_formula(column.formula_text, inputs);
  const std::string_view text(result.data(), strnlen(result.data(), result.size()));
  const std::string_view kept(buffer.data(), text.copy(buffer.data(), buffer.size()));
  return kept.substr(0, static_cast<size_t>(std::max(0, column.width)));
}

std::vector<TotalsColumn> totals_columns(bool sub_totals);

// The columns of the run, from the column table, the fields and the form.
void prepare_columns() {
  ReportRun& run = report_run();
  const ColumnTable& table = column_table();
  const ReportForm& form = report_form();
  run.columns.clear();
  int computed = 0;
  for (int i = 0; i < COLUMN_SLOTS && table.column_field[static_cast<size_t>(i)] != 0; ++i) {
    PrintedColumn c;
    c.field = table.column_field[static_cast<size_t>(i)];
    c.width = std::max<int>(0, table.column_width[static_cast<size_t>(i)]);
    c.formula = table.column_formula[static_cast<size_t>(i)];
    c.computed = is_computed(c.field);
    c.summed = is_summed(c.field, c.formula);
    if (c.computed) {
      c.numeric = true;
      c.length = c.width;
      c.has_formula = computed < MAX_COMPUTED_COLUMNS;
      if (c.has_formula)
        c.formula_text = slot_text(form.formulas[static_cast<size_t>(computed)].data(), FORMULA_BYTES, FORMULA_MAX);
      ++computed;
    } else {
      const FieldDef def = field_def(c.field);
      c.type = def.type;
      c.numeric = def.type == 'N' || def.type == 'C';
      c.offset = def.offset;
      c.length = std::max(0, std::min<int>(c.width, def.length));
    }
    run.columns.push_back(std::move(c));
  }
  run.formula_positions = formula_fields();
  run.subtotal_rule = format_rule_line(totals_columns(true), form.column_spacing, '-');
}

int header_line_count() {
  int n = 0;
  for (const auto& line : report_form().header_lines) n += line[0] != 0 ? 1 : 0;
  return n;
}

std::string column_heading(int field, int column, int computed_index) {
  const ReportForm& form = report_form();
  if (is_computed(field) && computed_index >= MAX_COMPUTED_COLUMNS) return {};
  if (is_computed(field))
    return slot_text(form.formula_labels[static_cast<size_t>(computed_index)].data(), FORMULA_LABEL_BYTES,
                     FORMULA_LABEL_MAX);
  const WorkBuffer& names = work_buffers().report_form_buffer;
  const size_t at = static_cast<size_t>(column) * COLUMN_NAME_BYTES;
  if (report_form().column_names_present && names.bytes.size() >= at + COLUMN_NAME_BYTES) {
    const std::string name =
        slot_text(reinterpret_cast<const char*>(names.bytes.data() + at), COLUMN_NAME_BYTES, COLUMN_NAME_MAX);
    if (!name.empty()) return name;
  }
  return field_def(field).display_name();
}

std::vector<TotalsColumn> totals_columns(bool sub_totals) {
  const ColumnTable& table = column_table();
  const ReportRun& run = report_run();
  std::vector<TotalsColumn> columns;
  int summed = 0;
  for (int i = 0; i < COLUMN_SLOTS && table.column_field[static_cast<size_t>(i)] != 0; ++i) {
    TotalsColumn c;
    c.width = table.column_width[static_cast<size_t>(i)];
    const int formula = table.column_formula[static_cast<size_t>(i)];
    if (is_summed(table.column_field[static_cast<size_t>(i)], formula) && summed < MAX_SUMS) {
      c.summed = true;
      c.decimals = column_decimals(formula);
      const ColumnStats& s = sub_totals ? run.sub_totals[static_cast<size_t>(summed)] : run.totals[static_cast<size_t>(summed)];
      c.total = column_sum(s);
      ++summed;
    }
    columns.push_back(c);
  }
  return columns;
}

bool emit_line(const std::string& text) { return emit_text(text) && emit_newlines(1); }

// Form reports: where the next printed character goes.
struct FormCursor {
  int column = 0;       // within the printed line
  int lines = 0;        // printed lines of this record
};

// A form record on the screen longer than the work area: the line ends
// that reach the bottom row are only counted, and the work area scrolls
// for them when something more is written, so trailing empty lines and the
// padding up to the page length neither scroll nor wipe the last line
// shown. Rows 3 to 13 scroll; the separator line on row 14 stays.
struct ScreenPager {
  int pending = 0;          // line ends held on the bottom row
  int since_question = 0;   // screen lines since the record began or "<Space> for more:"
};

ScreenPager& screen_pager() {
  static ScreenPager pager;
  return pager;
}

constexpr int LINES_BEFORE_QUESTION = 8;

// Makes room on the bottom row for the held line ends. False: Esc at the
// question ends the report.
bool scroll_for_pending() {
  ScreenPager& pager = screen_pager();
  for (; pager.pending > 0; --pager.pending) {
    if (pager.since_question > LINES_BEFORE_QUESTION) {
      show_message("<Space> for more:");
      const int key = get_key();
      const bool escaped = !console().extended_key && key == KEY_ESC_CODE;
      clear_message_line();
      if (escaped) {
        pager.pending = 0;
        return false;
      }
      pager.since_question = 0;
    }
    scroll_window_up(WORK_TOP_ROW, 0, WORK_BOTTOM_ROW, WINDOW_COLS - 1, 1);
    ++pager.since_question;
  }
  set_cursor(WORK_BOTTOM_ROW, 0);
  return true;
}

bool screen_form_char(int c) {
  ScreenPager& pager = screen_pager();
  if (pager.pending > 0 && !scroll_for_pending()) return false;
  const int row = console().out_row;
  if (!emit_char(c)) return false;
  // A line wider than the screen wraps by itself.
  if (console().out_col == 0) {
    if (row == WORK_BOTTOM_ROW)
      ++pager.pending;
    else if (console().out_row != row)
      ++pager.since_question;
  }
  return true;
}

bool screen_form_newline() {
  ScreenPager& pager = screen_pager();
  if (pager.pending > 0) {
    ++pager.pending;
    ++output_state().lines_written;
    return !output_failed();
  }
  const int row = console().out_row;
  if (!emit_newlines(1)) return false;
  if (row >= WORK_BOTTOM_ROW)
    ++pager.pending;
  else
    ++pager.since_question;
  return true;
}

bool form_char(int c) {
  if (report_form().columns_across != 0) return emit_buffered(c);
  return on_screen() ? screen_form_char(c) : emit_char(c);
}

bool form_newline(FormCursor& at) {
  const ReportForm& form = report_form();
  at.column = 0;
  ++at.lines;
  if (form.columns_across != 0) return emit_buffered('\r');
  if (!(on_screen() ? screen_form_newline() : emit_newlines(1))) return false;
  return at.lines >= form.page_length || emit_offset(form.left_offset);
}

// A field's or formula's text, at most `width` characters (-1: all),
// wrapped at line_width; a block field keeps to its lines.
bool print_form_value(const std::string& text, int width, int block_lines, FormCursor& at) {
  const ReportForm& form = report_form();
  const size_t limit = width < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(width));
  int used_lines = 1;
  int written = 0;
  auto line_break = [&]() -> int {  // 1 go on, 0 field ends, -1 output failed
    // A block that has used its lines ends without a line it cannot fill,
    // so the design text after the bracket stays on the block's last line.
    if (block_lines > 0 && used_lines >= block_lines) return 0;
    if (!form_newline(at)) return -1;
    ++used_lines;
    if (at.lines >= form.page_length || (block_lines > 0 && used_lines > block_lines)) return 0;
    return 1;
  };
  for (size_t i = 0; i < limit; ++i) {
    const char c = text[i];
    if (c == '`') {
      const int r = line_break();
      if (r <= 0) return r == 0;
      continue;
    }
    if (at.column >= form.line_width) {
      const int r = line_break();
      if (r < 0) return false;
      if (r == 0) return true;
    }
    if (!form_char(static_cast<unsigned char>(c))) return false;
    ++at.column;
    ++written;
    if (c == ' ') {
      size_t word = 0;
      while (i + 1 + word < limit && text[i + 1 + word] != ' ' && text[i + 1 + word] != '`') ++word;
      if (word > 0 && at.column + static_cast<int>(word) > form.line_width) {
        const int r = line_break();
        if (r < 0) return false;
        if (r == 0) return true;
      }
    }
  }
  if (width > 0)
    for (; written < width && at.column < form.line_width; ++written, ++at.column)
      if (!form_char(' ')) return false;
  for (; block_lines > 0 && used_lines < block_lines && at.lines < form.page_length; ++used_lines)
    if (!form_newline(at)) return false;
  return true;
}

// The design as one text: each line and its LF, up to (not including) the
// line that begins with a backslash.
std::string design_text() {
  std::span<const uint8_t> buffer = work_buffers().report_form_buffer.bytes;
  std::string text;
  for (int i = 0; i < DESIGN_LINES; ++i) {
    const std::string line = design_line(buffer, i);
    text += line;
    text += '\n';
  }
  return text;
}

bool parentheses_balanced(const std::string& text) {
  int depth = 0;
  for (char c : text) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace

ReportRun& report_run() {
  static ReportRun run;
  return run;
}

void reset_report_run() { report_run() = ReportRun{}; }

bool ask_page_continue() {
  show_message("<space> = cont., <Esc> = stop:");
  const int key = get_key();
  return console().extended_key || key != KEY_ESC_CODE;
}

bool emit_spacing() { return emit_blanks(report_form().column_spacing); }

bool print_line_headings(int running_number) {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  const bool screen = on_screen();
  if (running_number == 1) {
    clear_message_line();
    set_cursor(0, 30);
    clear_to_eol();
    if (screen)
      run.records_per_page = form.subtotals_on ? 10 : 11;
    else
      run.records_per_page =
          std::max(1, form.lines_per_page - 12 + (form.subtotals_on ? 0 : 1) - header_line_count());
    if (!screen) put_text_at(13, 25, "** PRINTING **");
    // The first screen page: the criteria form must not show in the rows a
    // page skips (an empty key group, the line that ends it).
    if (screen)
      for (int row = WORK_TOP_ROW; row <= WORK_BOTTOM_ROW; ++row) {
        set_cursor(row, 0);
        clear_to_eol();
      }
  }
  run.page_first_line = output_state().lines_written;
  if (!screen) {
    if (!emit_newlines(1)) return false;
    for (const auto& slot : form.header_lines) {
      const std::string line = slot_text(slot.data(), HEADER_LINE_BYTES, HEADER_LINE_MAX);
      if (line.empty()) continue;
      if (!emit_blanks(std::max(0, (form.line_length - static_cast<int>(line.size())) / 2)) || !emit_line(line))
        return false;
    }
    if (!emit_newlines(1)) return false;
  }
  run.records_on_page = 0;
  run.page_pending = false;
  run.first_of_page = true;
  set_cursor(1, 0);
  const ColumnTable& table = column_table();
  int computed = 0;
  std::string dashes;
  for (int i = 0; i < COLUMN_SLOTS && table.column_field[static_cast<size_t>(i)] != 0; ++i) {
    const int field = table.column_field[static_cast<size_t>(i)];
    const int width = table.column_width[static_cast<size_t>(i)];
    std::string heading = column_heading(field, i, computed);
    if (is_computed(field)) ++computed;
    heading = heading.substr(0, static_cast<size_t>(std::max(0, width)));
    heading.resize(static_cast<size_t>(std::max(0, width)), ' ');
    heading.append(static_cast<size_t>(form.column_spacing), ' ');
    if (!emit_text(heading)) return false;
    dashes.append(static_cast<size_t>(std::max(0, width)), '-');
    dashes.append(static_cast<size_t>(form.column_spacing), ' ');
  }
  if (form.show_record_number) {
    if (!emit_text("Record")) return false;
    dashes += "-------";
  }
  if (screen) {
    set_cursor(2, 0);
    clear_to_eol();
  } else if (!emit_newlines(1)) {
    return false;
  }
  return emit_line(dashes);
}

bool end_report_line() {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  if (!on_screen()) {
    if (!emit_newlines(1)) return false;
    if (++run.records_on_page >= run.records_per_page) {
      if (!emit_newlines(std::max(0, form.lines_per_page - lines_on_page() - 5))) return false;
      char footer[24];
      std::snprintf(footer, sizeof footer, "Page %d", run.page_number);
      if (!emit_blanks(std::max(0, form.line_length / 2 - 3)) || !emit_text(footer) || !emit_char(FORM_FEED))
        return false;
      run.page_pending = true;
      ++run.page_number;
      if (form.stop_for_page_change) return ask_page_continue();
    }
    return !output_failed();
  }
  if (++run.records_on_page >= run.records_per_page) {
    if (!ask_page_continue()) return false;
    form_state().form_page = 0;
    draw_screen_header();
    run.page_pending = true;
    run.new_screen_page = true;
    set_cursor(WORK_TOP_ROW, 0);
  }
  return true;
}

bool print_subtotals() {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  if (!form.subtotals_on) return true;
  if (run.group_count > 0) {
    // Groups are many (a third of the records in a file of repeated
    // names): the dash line is the run's, the line is built in place.
    if (run.columns.empty()) prepare_columns();
    if (!emit_line(run.subtotal_rule)) return false;
    ++run.records_on_page;
    std::string& line = run.subtotal_line;
    line.clear();
    int summed = 0;
    for (const PrintedColumn& c : run.columns) {
      if (c.summed && summed < MAX_SUMS) {
        line += format_total(column_sum(run.sub_totals[static_cast<size_t>(summed)]), column_decimals(c.formula), c.width);
        ++summed;
      } else {
        line.append(static_cast<size_t>(c.width), ' ');
      }
      line.append(static_cast<size_t>(form.column_spacing), ' ');
    }
    if (!emit_line(line)) return false;
    ++run.records_on_page;
    run.group_count = 0;
  } else if (!run.first_of_page) {
    if (!emit_newlines(1)) return false;
    ++run.records_on_page;
  }
  // An empty group on a page's first record (the one before the first key,
  // or after a group of one at a page end) writes no line, so it takes none
  // of the page: counted, it ended the page a line early, and on the screen
  // it left a row blank that a device does not print.
  run.sub_totals = {};
  return true;
}

bool print_report_record(int record_number, const uint8_t* record, int running_number) {
  ReportForm& form = report_form();
  if (form.report_is_form) return print_form_record(record, running_number);
  ReportRun& run = report_run();
  const bool screen = on_screen();
  run.printed_any = true;
  if (running_number == 1 || run.page_pending) {
    if (!print_line_headings(running_number)) return false;
  } else {
    clear_message_line();
  }
  if (screen) set_cursor(WORK_TOP_ROW + run.records_on_page, 0);
  if (running_number == 1 || run.columns.empty()) prepare_columns();
  const int key_field = run.key_field;
  std::array<char, 64> computed_buffer;
  int summed = 0;
  for (size_t i = 0; i < run.columns.size(); ++i) {
    const PrintedColumn& column = run.columns[i];
    const int width = column.width;
    const std::string_view text = column.computed ? computed_text(column, record, computed_buffer)
                                                  : field_bytes(column.offset, column.length, record);
    // A summed column counts its value even where a repeated key prints as
    // blanks, and keeps its own place among the sums.
    const auto add_to_sums = [&] {
      if (!column.summed || summed >= MAX_SUMS) return;
      if (!text.empty()) {
        const double number = parse_number(text.data(), static_cast<int>(text.size()));
        add_value(run.sub_totals[static_cast<size_t>(summed)], number);
        add_value(run.totals[static_cast<size_t>(summed)], number);
      }
      ++summed;
    };
    if (i == 0 && !column.computed && column.field == key_field && run.through_index) {
      const bool text_key = column.type == 'A';
      bool same = false;
      std::string_view key_text;
      double key_number = 0;
      if (text_key) {
        key_text = text.substr(0, static_cast<size_t>(std::min(column.length, KEY_COMPARE_MAX)));
        same = key_text == run.last_key_text;
      } else {
        key_number = parse_number(text.data(), static_cast<int>(text.size()));
        same = key_number == run.last_key_number;
      }
      if (same) {
        ++run.group_count;
        if (!run.first_of_page) {
          add_to_sums();
          if (!emit_blanks(width + form.column_spacing)) return false;
          continue;
        }
      } else if (form.subtotals_on) {
        if (!print_subtotals()) return false;
        run.last_key_text = key_text;
        run.last_key_number = key_number;
        if (!end_report_line()) return false;
        if (run.page_pending && !print_line_headings(0)) return false;
        if (screen) set_cursor(WORK_TOP_ROW + run.records_on_page, 0);
      }
    }
    const int shown = static_cast<int>(text.size());
    if (column.numeric && !emit_blanks(std::max(0, width - shown))) return false;
    add_to_sums();
    if (!emit_chars(text.data(), text.size())) return false;
    if (!column.numeric && !emit_blanks(std::max(0, width - shown))) return false;
    if (!emit_spacing()) return false;
  }
  run.first_of_page = false;
  if (form.show_record_number) {
    char number[16];
    std::snprintf(number, sizeof number, "[%5d]", record_number);
    if (!emit_text(number)) return false;
  }
  // What the screen held before (the criteria form) must not show beside the line.
  if (screen) clear_to_eol();
  // A record stands on the screen page the last page change began, so the
  // report end must not draw the page head over it.
  run.new_screen_page = false;
  if (!end_report_line()) return false;
  return ask_stop();
}

bool emit_buffered(int c) {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  const int across = std::clamp(form.columns_across, 0, 9);
  const int row_width = std::min(across * form.column_step, LABEL_ROW_MAX);
  if (run.label_across >= across) {
    // On the screen each row of records is a page of the work area: the
    // records of one row are shown together, from row 3.
    if (on_screen()) {
      for (int r = WORK_TOP_ROW; r <= WORK_BOTTOM_ROW; ++r) {
        set_cursor(r, 0);
        clear_to_eol();
      }
      set_cursor(WORK_TOP_ROW, 0);
    }
    run.labels_written = true;
    const int rows = std::clamp(form.page_length, 0, LABEL_ROWS);
    for (int r = 0; r < rows; ++r) {
      if (!emit_offset(form.left_offset)) return false;
      for (int k = 0; k < row_width; ++k)
        if (!emit_char(run.labels[static_cast<size_t>(r)][static_cast<size_t>(k)])) return false;
      if (on_screen()) clear_to_eol();
      if (!emit_char('\n') || !emit_char('\r')) return false;
    }
    for (auto& row : run.labels) row.fill(' ');
    run.label_column = 0;
    run.label_row = 0;
    run.label_across = 0;
    // The page ends after the row that holds its last record.
    if (!on_screen() && form.records_per_page != 0 && run.records_printed >= form.records_per_page) {
      run.records_printed = 0;
      if (!emit_char(FORM_FEED)) return false;
    }
  }
  if (c == '\n') return true;
  if (c == '\r') {
    ++run.label_row;
    run.label_column = 0;
    return true;
  }
  const int at = run.label_across * form.column_step + run.label_column;
  if (run.label_row >= 0 && run.label_row < LABEL_ROWS && at >= 0 && at < row_width)
    run.labels[static_cast<size_t>(run.label_row)][static_cast<size_t>(at)] = static_cast<char>(c);
  ++run.label_column;
  return true;
}

bool print_form_record(const uint8_t* record, int running_number) {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  run.printed_any = true;
  const bool screen = on_screen();
  if (running_number == 1) {
    form.page_length = 66;
    form.left_offset = 0;
    form.line_width = 38;
    form.column_step = 0;
    form.columns_across = 0;
    form.records_per_page = 1;
    std::span<const uint8_t> buffer = work_buffers().report_form_buffer.bytes;
    if (apply_page_params(design_line(buffer, 0), form, true)) {
      show_message(("Params: " + page_params_text(form)).c_str());
      wait_message_key();
    }
    if (form.columns_across != 0) {
      for (auto& row : run.labels) row.fill(' ');
      run.label_across = 0;
    }
  }
  const bool side_by_side = form.columns_across != 0;
  const std::string text = design_text();
  size_t p = 0;
  if (!text.empty() && text[0] == '.') p = text.find('\n') + 1;
  clear_message_line();
  // Side by side on the screen the record goes into the label buffer; the
  // screen keeps the row of records last written until the next replaces it.
  if (!side_by_side || !screen) {
    set_cursor(WORK_TOP_ROW, 0);
    clear_to_eol();
  }
  run.labels_written = false;
  screen_pager() = ScreenPager{};
  if (!side_by_side && !emit_offset(form.left_offset)) return false;
  FormCursor at;
  const int field_count = count_fields();
  while (p < text.size() && at.lines < form.page_length && text[p] != '\\') {
    const char c = text[p];
    if (c == '[' && p + 1 < text.size() && text[p + 1] == '=') {
      const size_t close_eq = text.find('=', p + 2);
      const size_t close = close_eq == std::string::npos ? std::string::npos : text.find(']', close_eq);
      const std::string formula = close_eq == std::string::npos ? std::string() : text.substr(p + 2, close_eq - p - 2);
      if (close == std::string::npos || formula.size() > FORMULA_TEXT_MAX || !parentheses_balanced(formula)) {
        show_message("Formula error");
        wait_message_key();
        return false;
      }
      const char* result = evaluate_formula(-1, formula.c_str(), record, active_file().record_size);
      const std::string value(result, strnlen(result, 30));
      if (!print_form_value(value, static_cast<int>(close - p - 2), 0, at)) return false;
      p = close + 1;
      continue;
    }
    if (c == '[' && p + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[p + 1])) != 0) {
      size_t q = p + 1;
      int number = 0;
      while (q < text.size() && q - p <= 4 && std::isdigit(static_cast<unsigned char>(text[q])) != 0)
        number = number * 10 + (text[q++] - '0');
      const size_t close = text.find(']', q);
      const size_t stop = text.find('\\', q);
      if (close == std::string::npos || (stop != std::string::npos && stop < close)) {
        show_message("Form format error");
        wait_message_key();
        return false;
      }
      const int lines = 1 + static_cast<int>(std::count(text.begin() + static_cast<long>(q), text.begin() + static_cast<long>(close), '\n'));
      int width = -1;
      if (lines == 1 && close != q) width = static_cast<int>(close - p - 1);
      std::string value;
      if (number >= 1 && number < field_count && !field_def(number).hidden()) {
        value = field_text(number, record);
      }
      if (!print_form_value(value, width, lines > 1 ? lines : 0, at)) return false;
      p = close + 1;
      continue;
    }
    if (c == '\n') {
      if (!form_newline(at)) return false;
      ++p;
      continue;
    }
    if (c != 0 && c != '\r' && at.column < form.line_width) {
      if (!form_char(static_cast<unsigned char>(c))) return false;
      ++at.column;
    }
    ++p;
  }
  ++run.records_printed;
  // Side by side, the form feed waits for the row of records to be written
  // (emit_buffered): in the label buffer it would stand inside the row.
  if (!screen && !side_by_side && form.records_per_page != 0 && run.records_printed >= form.records_per_page) {
    run.records_printed = 0;
    if (!form_char(FORM_FEED)) return false;
  } else {
    while (at.lines < form.page_length)
      if (!form_newline(at)) return false;
  }
  bool go_on = true;
  if (!screen) {
    go_on = form.stop_for_page_change ? ask_page_continue() : ask_stop();
  } else if (!side_by_side || run.labels_written) {
    // Side by side: when this record began a new row, so that the row before
    // it is on the screen now.
    go_on = ask_page_continue();
  }
  run.label_column = 0;
  run.label_row = 0;
  ++run.label_across;
  return go_on && !output_failed();
}

void print_report_end() {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  const ReportState& state = report_state();
  const bool screen = on_screen();
  if (state.sum_count == 0 || form.report_is_form) {
    if (form.columns_across != 0) {
      run.label_across = form.columns_across;
      emit_buffered('\r');
    } else if (!screen) {
      emit_newlines(2);
    }
    return;
  }
  if (screen) {
    if (run.new_screen_page) {
      if (!print_line_headings(0)) return;
    } else if (!emit_newlines(1)) {
      return;
    }
  }
  if (!print_subtotals()) return;
  const std::vector<TotalsColumn> columns = totals_columns(false);
  if (!emit_line(format_rule_line(columns, form.column_spacing, '='))) return;
  if (!emit_line(format_totals_line(columns, form.column_spacing))) return;
  if (!screen && !emit_newlines(1)) return;
  if (!state.avg_std || run.totals[0].count <= 1) return;
  if (!screen) {
    if (!emit_newlines(1)) return;
  } else {
    show_message("Statistics next");
    wait_message_key();
    form_state().form_page = 0;
    draw_screen_header();
    set_cursor(WORK_TOP_ROW, 0);
  }
  // The statistics table is wider than the screen; it wraps there, as a
  // table that lost its averages and deviations would be of no use.
  output_state().clip_screen_lines = false;
  if (!emit_text(statistics_heading())) return;
  const ColumnTable& table = column_table();
  int computed = 0;
  int summed = 0;
  for (int i = 0; i < COLUMN_SLOTS && table.column_field[static_cast<size_t>(i)] != 0 && summed < MAX_SUMS; ++i) {
    const int field = table.column_field[static_cast<size_t>(i)];
    std::string name;
    if (is_computed(field) && computed >= MAX_COMPUTED_COLUMNS) {
      ++computed;
    } else if (is_computed(field)) {
      name = slot_text(form.formula_labels[static_cast<size_t>(computed)].data(), FORMULA_LABEL_BYTES, FORMULA_LABEL_MAX);
      ++computed;
    } else {
      name = field_def(field).display_name();
    }
    if (!is_summed(field, table.column_formula[static_cast<size_t>(i)])) continue;
    if (!emit_text(format_statistics_row(name, run.totals[static_cast<size_t>(summed++)]))) return;
  }
}

void finish_report_pages() {
  ReportForm& form = report_form();
  ReportRun& run = report_run();
  if (!on_screen() && run.printed_any && !output_failed()) {
    if (!form.report_is_form) {
      if (!run.page_pending) {
        run.records_on_page = std::max(run.records_on_page, run.records_per_page - 1);
        end_report_line();
      }
    } else if (run.records_printed > 0) {
      emit_char(FORM_FEED);
      run.records_printed = 0;
    }
  }
}

}  // namespace ldg

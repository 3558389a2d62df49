/*
 * Turns the report design in ReportForm into the bytes of the two kinds of report form file and
 * back, and keeps the text lines of a form design. Each encoder has a decoder that takes the same
 * fields in the same order through Reader, so a field added to one must go at the same place in
 * the other. The decoders write straight into the caller's objects, so a failed read leaves them
 * partly changed. Columns and page-setup values have separate checks, line_columns_usable and
 * apply_page_params, which the decoders do not call.
 */
#include "report/report_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace ldg {
namespace {

// Formatted input over the bytes of a form file: numbers skip leading
// white space as "%d" does; raw blocks and single characters do not.
struct Reader {
  // A view only: the caller's bytes must outlive the reader.
  std::string_view bytes;
  size_t at = 0;

  bool at_end() const { return at >= bytes.size(); }
  void skip_blanks() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(bytes[at])) != 0) ++at;
  }
  // On failure `value` is untouched and `at` stands after the skipped blanks, on the sign or
  // character that is not a number, which lets the decoders report it in `found`. A sign without
  // digits also fails and is not consumed.
  bool number(int& value) {
    skip_blanks();
    size_t p = at;
    bool negative = false;
    if (p < bytes.size() && (bytes[p] == '-' || bytes[p] == '+')) negative = bytes[p++] == '-';
    long v = 0;
    const size_t digits = p;
    // Ten digits are more than any field of these files holds; more is damage.
    while (p < bytes.size() && p - digits < 10 && std::isdigit(static_cast<unsigned char>(bytes[p])) != 0)
      v = v * 10 + (bytes[p++] - '0');
    if (p == digits) return false;
    at = p;
    v = std::min(v, 999999999L);
    value = static_cast<int>(negative ? -v : v);
    return true;
  }
  bool raw(char* out, size_t n) {
    // Compares what is left with n rather than adding n to `at`, so the test cannot overflow; a
    // short file copies nothing and leaves `at` in place.
    if (bytes.size() - std::min(at, bytes.size()) < n) return false;
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  bool byte(char& c) {
    if (at_end()) return false;
    c = bytes[at++];
    return true;
  }
  // "%8s": white space skipped, then at most 8 non-blank characters.
  std::string word8() {
    skip_blanks();
    std::string w;
    while (!at_end() && w.size() < 8 && std::isspace(static_cast<unsigned char>(bytes[at])) == 0) w += bytes[at++];
    return w;
  }
};

void append_number(std::string& out, const char* format, int value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// Cuts the name to 8 characters and pads a shorter one with blanks on the left; word8 skips those
// blanks when the name is read back.
void append_name8(std::string& out, const std::string& name) {
  char text[16];
  std::snprintf(text, sizeof text, "%8s", name.substr(0, 8).c_str());
  out += text;
}

// Raw blocks from a file may lack a NUL, so the bytes past the text limit are forced to zero. For
// a header line, with N = 62 and max = 60, these are bytes 60 and 61.
template <size_t N>
void terminate_slot(std::array<char, N>& slot, size_t max) {
  for (size_t i = max; i < N; ++i) slot[i] = 0;
}

}  // namespace

ReportForm& report_form() {
  static ReportForm form;
  return form;
}

// The slot needs no NUL: the scan stops at the smaller of `bytes` and `max`.
std::string slot_text(const char* slot, size_t bytes, size_t max) {
  const size_t limit = std::min(bytes, max);
  size_t n = 0;
  while (n < limit && slot[n] != 0) ++n;
  return std::string(slot, n);
}

void set_slot_text(char* slot, size_t bytes, size_t max, std::string_view text) {
  const size_t n = std::min({text.size(), max, bytes});
  std::memset(slot, 0, bytes);
  std::memcpy(slot, text.data(), n);
}

std::string encode_line_form(const ReportForm& form, const LineFormFile& file) {
  std::string out;
  for (const auto& line : form.header_lines) out.append(line.data(), line.size());
  for (int i = 0; i < MAX_COMPUTED_COLUMNS; ++i) {
    out.append(form.formulas[static_cast<size_t>(i)].data(), FORMULA_BYTES);
    out.append(form.formula_labels[static_cast<size_t>(i)].data(), FORMULA_LABEL_BYTES);
  }
  append_number(out, "%d", file.output_device);
  append_number(out, " %d", form.page_length);
  append_number(out, " %d", form.line_width);
  append_number(out, " %d", file.sum_count);
  append_number(out, " %d", file.avg_std ? 1 : 0);
  append_number(out, " %d", form.subtotals_on ? 1 : 0);
  append_number(out, " %d", form.text_file_flag);
  append_number(out, " %d", form.column_spacing);
  append_number(out, " %d", form.line_length);
  append_number(out, " %d", form.stop_for_page_change ? 1 : 0);
  append_number(out, " %d", form.lines_per_page);
  append_number(out, " %d", form.show_record_number ? 1 : 0);
  // The three break characters are raw bytes right behind the last number, because the decoder
  // fetches them with byte(), which does not skip blanks. The blank after them is skipped by the
  // next number().
  out += static_cast<char>(file.breaks.field_break);
  out += static_cast<char>(file.breaks.delimiter);
  out += static_cast<char>(file.breaks.record_break);
  out += ' ';
  for (int16_t v : file.columns.column_field) append_number(out, "%d ", v);
  for (int16_t v : file.columns.column_width) append_number(out, "%d ", v);
  for (int16_t v : file.columns.column_formula) append_number(out, "%d ", v);
  // No blank follows the count: the name slots are raw 16-byte blocks, and a separator would shift
  // each of them by one byte.
  append_number(out, "%d", file.name_count);
  if (file.name_count > 0) {
    // Runs to name_count inclusive, so a count of 3 writes 4 slots; the decoder reads the same
    // number. Entries missing from column_names become empty slots, which keeps the length right.
    for (int i = 0; i <= file.name_count; ++i) {
      char slot[COLUMN_NAME_BYTES] = {};
      if (static_cast<size_t>(i) < file.column_names.size())
        set_slot_text(slot, sizeof slot, COLUMN_NAME_MAX, file.column_names[static_cast<size_t>(i)]);
      out.append(slot, sizeof slot);
    }
  }
  out += '!';
  append_name8(out, file.owner);
  return out;
}

bool decode_line_form(std::string_view bytes, ReportForm& form, LineFormFile& file, char& found) {
  Reader in{bytes};
  found = ' ';
  for (auto& line : form.header_lines) {
    if (!in.raw(line.data(), line.size())) return false;
    terminate_slot(line, HEADER_LINE_MAX);
  }
  for (int i = 0; i < MAX_COMPUTED_COLUMNS; ++i) {
    auto& formula = form.formulas[static_cast<size_t>(i)];
    auto& label = form.formula_labels[static_cast<size_t>(i)];
    if (!in.raw(formula.data(), FORMULA_BYTES) || !in.raw(label.data(), FORMULA_LABEL_BYTES)) return false;
    terminate_slot(formula, FORMULA_MAX);
    terminate_slot(label, FORMULA_LABEL_MAX);
  }
  int v[12];
  for (int& value : v)
    if (!in.number(value)) {
      if (!in.at_end()) found = in.bytes[in.at];
      return false;
    }
  file.output_device = v[0];
  form.page_length = v[1];
  form.line_width = v[2];
  // From here some numbers are brought into range, as a damaged file can hold any value. The
  // column spacing, for one, is later used as a size_t repeat count, where a negative value would
  // become enormous.
  file.sum_count = std::clamp(v[3], 0, MAX_SUMS);
  file.avg_std = v[4] != 0;
  form.subtotals_on = v[5] != 0;
  form.text_file_flag = v[6];
  form.column_spacing = std::clamp(v[7], 0, 99);
  form.line_length = std::max(0, v[8]);
  form.stop_for_page_change = v[9] != 0;
  form.lines_per_page = std::clamp(v[10], 12, 999);
  form.show_record_number = v[11] != 0;
  char b[3];
  if (!in.byte(b[0]) || !in.byte(b[1]) || !in.byte(b[2])) return false;
  file.breaks.field_break = static_cast<uint8_t>(b[0]);
  file.breaks.delimiter = static_cast<uint8_t>(b[1]);
  file.breaks.record_break = static_cast<uint8_t>(b[2]);
  // The arrays are stored one whole array after the other (all fields, all widths, all formula
  // entries), not column by column.
  for (auto* array : {&file.columns.column_field, &file.columns.column_width, &file.columns.column_formula})
    for (int16_t& entry : *array) {
      int value = 0;
      if (!in.number(value)) {
        in.skip_blanks();
        if (!in.at_end()) found = in.bytes[in.at];
        return false;
      }
      // Clamped before narrowing so that an impossible value stays impossible: 65546 becomes
      // 32767, where a bare cast would wrap it to a plausible 10.
      entry = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
  int count = 0;
  if (!in.number(count)) return false;
  // Names for more columns than a table holds cannot belong to this layout.
  if (count < 0 || count > COLUMN_SLOTS) {
    found = '#';
    return false;
  }
  file.name_count = count;
  file.column_names.clear();
  if (count > 0) {
    for (int i = 0; i <= count; ++i) {
      char slot[COLUMN_NAME_BYTES];
      if (!in.raw(slot, sizeof slot)) return false;
      file.column_names.push_back(slot_text(slot, sizeof slot, COLUMN_NAME_MAX));
    }
  }
  in.skip_blanks();
  char mark = 0;
  if (!in.byte(mark) || mark != '!') {
    found = mark == 0 ? ' ' : mark;
    return false;
  }
  file.owner = in.word8();
  return true;
}

// The table ends at the first zero field, so an empty table passes. Ordinary fields run from 1 to
// field_count - 1. The formula entry holds decimals + 1, with 0 for an unsummed field, hence the
// range 0 to 7. An ordinary field counts as summed when that entry is not 0, a computed one only
// when its field is 999.
bool line_columns_usable(const ColumnTable& columns, int field_count) {
  int computed = 0;
  int summed = 0;
  for (int i = 0; i < COLUMN_SLOTS && columns.column_field[static_cast<size_t>(i)] != 0; ++i) {
    const int field = columns.column_field[static_cast<size_t>(i)];
    const int width = columns.column_width[static_cast<size_t>(i)];
    const int formula = columns.column_formula[static_cast<size_t>(i)];
    const bool is_computed = field == COMPUTED_COLUMN || field == SUMMED_COMPUTED_COLUMN;
    if (!is_computed && (field < 1 || field >= field_count)) return false;
    if (width < 1 || width > 99 || formula < 0 || formula > 7) return false;
    if (is_computed && ++computed > MAX_COMPUTED_COLUMNS) return false;
    if ((field == SUMMED_COMPUTED_COLUMN || (!is_computed && formula != 0)) && ++summed > MAX_SUMS) return false;
  }
  return true;
}

bool design_usable(std::span<const uint8_t> buffer) { return buffer.size() >= DESIGN_BYTES; }

std::string design_line(std::span<const uint8_t> buffer, int line) {
  if (!design_usable(buffer) || line < 0 || line >= DESIGN_LINES) return {};
  const uint8_t* p = buffer.data() + static_cast<size_t>(line) * DESIGN_LINE_BYTES;
  size_t n = 0;
  while (n < DESIGN_COLUMNS && p[n] != 0 && p[n] != '\n') ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

void set_design_line(std::span<uint8_t> buffer, int line, std::string_view text) {
  if (!design_usable(buffer) || line < 0 || line >= DESIGN_LINES) return;
  uint8_t* p = buffer.data() + static_cast<size_t>(line) * DESIGN_LINE_BYTES;
  std::memset(p, 0, DESIGN_LINE_BYTES);
  // With at most 80 characters the LF lands at byte 80 or before, so byte 81 of the line stays
  // NUL.
  const size_t n = std::min(text.size(), static_cast<size_t>(DESIGN_COLUMNS));
  std::memcpy(p, text.data(), n);
  p[n] = '\n';
}

// An empty line is an LF followed by NULs, not all zeros. A buffer that is too small is left as it
// is, since set_design_line ignores it.
void clear_design(std::span<uint8_t> buffer) {
  for (int i = 0; i < DESIGN_LINES; ++i) set_design_line(buffer, i, "");
}

std::string encode_form_design(std::span<const uint8_t> design, const ReportForm& form, int output_device) {
  std::string out;
  for (int i = 0; i < DESIGN_SAVED_LINES; ++i) {
    std::string text = design_line(design, i);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
    out += '\0';
    // The line beginning with a backslash ends the design: it is written itself, and what follows
    // it is dropped. On reading, clear_design has already made those lines empty.
    if (!text.empty() && text[0] == '\\') break;
  }
  out += '^';
  append_number(out, " %d", output_device);
  append_number(out, " %d", form.page_length);
  append_number(out, " %d", form.line_width);
  append_number(out, " %d", form.columns_across);
  append_number(out, " %d", form.column_step);
  append_number(out, " %d", form.text_file_flag);
  append_number(out, " %d", form.stop_for_page_change ? 1 : 0);
  out += '#';
  return out;
}

bool decode_form_design(std::string_view bytes, std::span<uint8_t> design, ReportForm& form,
                        FormFileValues& values, unsigned char& found) {
  clear_design(design);
  Reader in{bytes};
  found = 0;
  int line = 0;
  bool on_mark = false;
  while (!in.at_end()) {
    if (bytes[in.at] == '^') {
      ++in.at;
      on_mark = true;
      break;
    }
    if (line >= DESIGN_SAVED_LINES) break;
    // One line runs to its NUL; a damaged line longer than a design line is
    // cut at 80 columns instead of running into the next one.
    std::string text;
    while (!in.at_end() && bytes[in.at] != 0 && bytes[in.at] != '^') {
      const char c = bytes[in.at++];
      if (c != '\n' && c != '\r' && text.size() < DESIGN_COLUMNS) text += c;
    }
    if (!in.at_end() && bytes[in.at] == 0) ++in.at;
    set_design_line(design, line++, text);
  }
  // Reached after 66 lines or at the end of the bytes: the rest is passed over up to the '^',
  // because the numbers start right behind it.
  if (!on_mark) {
    while (!in.at_end() && bytes[in.at] != '^') ++in.at;
    if (!in.at_end()) ++in.at;
  }
  int v[7];
  for (int& value : v)
    if (!in.number(value)) {
      if (!in.at_end()) found = static_cast<unsigned char>(bytes[in.at]);
      return false;
    }
  values.output_device = v[0];
  form.page_length = std::clamp(v[1], 0, 99);
  form.line_width = std::clamp(v[2], 0, 99);
  // Only 2 to 9 records across count as side by side; anything else becomes 0, the value for one
  // record at a time.
  form.columns_across = v[3] >= 2 && v[3] <= 9 ? v[3] : 0;
  form.column_step = std::clamp(v[4], 0, 99);
  form.text_file_flag = v[5];
  form.stop_for_page_change = v[6] != 0;
  char mark = 0;
  if (!in.byte(mark) || mark != '#') {
    found = static_cast<unsigned char>(mark);
    return false;
  }
  values.owner = in.word8();
  return true;
}

// Changes only the values whose letter appears, so the caller sets the defaults first, as
// print_form_record does. For a form, ".P66 L60 C3 S60" gives a step limit of 158 / 3 = 52, so S
// and L become 52, P becomes 10 and the result is true.
bool apply_page_params(std::string_view line0, ReportForm& form, bool is_form) {
  if (line0.empty() || line0[0] != '.') return false;
  const size_t end = std::min(line0.size(), static_cast<size_t>(DESIGN_COLUMNS));
  for (size_t i = 1; i < end && line0[i] != ';' && line0[i] != '\n'; ++i) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line0[i])));
    if (std::isalpha(static_cast<unsigned char>(letter)) == 0) continue;
    size_t p = i + 1;
    long value = 0;
    while (p < end && p - i <= 5 && std::isdigit(static_cast<unsigned char>(line0[p])) != 0)
      value = value * 10 + (line0[p++] - '0');
    // A letter counts only with a digit directly behind it; "P 66" sets nothing.
    if (p == i + 1) continue;
    i = p - 1;
    // Values over 99 are ignored, not cut, and do not make the result true: "P100" leaves
    // page_length as it was.
    if (value > 99) continue;
    const int v = static_cast<int>(value);
    switch (letter) {
      case 'C': form.columns_across = v >= 2 && v <= 9 ? v : 0; break;
      case 'L': form.line_width = v; break;
      case 'O': form.left_offset = v; break;
      case 'P': form.page_length = v; break;
      case 'R': form.records_per_page = v; break;
      case 'S': form.column_step = v; break;
      default: break;
    }
  }
  if (form.columns_across <= 1) form.columns_across = 0;
  bool cut = false;
  if (form.columns_across != 0) {
    if (is_form) {
      const int step = LABEL_ROW_MAX / form.columns_across;
      // The step is limited first, because the line width is then held to the corrected step; in
      // the other order a line could run into the next record's column.
      if (form.column_step > step) { form.column_step = step; cut = true; }
      if (form.line_width > form.column_step) { form.line_width = form.column_step; cut = true; }
      if (form.page_length > LABEL_ROWS) { form.page_length = LABEL_ROWS; cut = true; }
    } else {
      // A line report cannot print records side by side, so the setting is dropped and reported as
      // a cut.
      form.columns_across = 0;
      form.column_step = 0;
      cut = true;
    }
  }
  return cut;
}

std::string page_params_text(const ReportForm& form) {
  char text[64];
  std::snprintf(text, sizeof text, ".P%d O%d L%d C%d S%d", form.page_length, form.left_offset, form.line_width,
                form.columns_across, form.column_step);
  return text;
}

}  // namespace ldg

#include "entry/formula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/fixed_number.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/keys.h"

namespace ldg {

namespace {

enum class Status { ok, error, not_available, divide_by_zero };

struct Evaluation {
  Status status = Status::ok;
  double value = 0;      // the accumulator; 0 when no operand was read
  int decimals = 0;      // from "%"
  bool decimals_given = false;  // a "%" was read, here or in a group
};

// Field numbers are read with saturation: anything this large names no field.
constexpr long FIELD_NUMBER_CAP = 1000000;

// Large enough for any finite double in fixed notation with 9 decimals;
// longer texts (more decimals from an output form) are cut, and only their
// first 29 characters are ever used.
constexpr size_t FORMAT_BUFFER_BYTES = 512;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Fixed notation with `decimals` (negative: the default of 6). A result that
// rounds to zero is written without a sign: "-0" reads as a fault to users.
std::string format_value(double value, int decimals) {
  char text[FORMAT_BUFFER_BYTES];
  format_fixed(value, decimals, text, sizeof text);
  std::string out(text);
  if (!out.empty() && out[0] == '-' &&
      out.find_first_not_of("0.", 1) == std::string::npos)
    out.erase(0, 1);
  return out;
}

// Converts a run of digits and dots as the standard conversion does ("1.2.3"
// is 1.2, "." is 0). The program runs with the "C" numeric locale.
double convert_number(std::string_view digits) { return read_fixed(digits); }

// The value of field n, or a failure status: a number that names no field is
// an error; an empty field is "not available" unless Blank=zero is on.
Status read_field(long n, const FormulaInputs& in, double& value) {
  if (n < 1 || static_cast<size_t>(n) >= in.fields.size()) return Status::error;
  const FormulaField& f = in.fields[static_cast<size_t>(n)];
  const size_t record_size = in.record.size();
  size_t length = 0;
  if (f.length > 0 && f.offset >= 0 && static_cast<size_t>(f.offset) < record_size)
    length = std::min(static_cast<size_t>(f.length), record_size - static_cast<size_t>(f.offset));
  const char* text = length > 0 ? reinterpret_cast<const char*>(in.record.data() + f.offset) : nullptr;
  if (length == 0 || text[0] == '\0') {
    if (!in.blank_is_zero) return Status::not_available;
    value = 0;
    return Status::ok;
  }
  value = parse_number(text, static_cast<int>(std::min<size_t>(length, NUMBER_TEXT_LIMIT)));
  return Status::ok;
}

Evaluation evaluate(std::string_view f, const FormulaInputs& in, int depth);

// The value of the group whose text starts at f: as the group's result text
// (9 decimals, blank-results mode applied) read back as a number. An empty
// text counts as 0; a failure text makes the outer formula fail. A "%" in
// the group is handed back through `decimals`: the decimals a user asks for
// belong to the result wherever in the formula they are written.
Status group_value(std::string_view f, const FormulaInputs& in, int depth, double& value,
                   std::optional<int>& decimals) {
  if (depth >= MAX_GROUP_DEPTH) return Status::error;
  const Evaluation inner = evaluate(f, in, depth + 1);
  if (inner.decimals_given) decimals = inner.decimals;
  if (inner.status != Status::ok) {
    const bool blanked = in.blank_results && (inner.status == Status::not_available ||
                                              inner.status == Status::divide_by_zero);
    if (!blanked) return Status::error;
    value = 0;
    return Status::ok;
  }
  if (!std::isfinite(inner.value)) return Status::error;
  // The whole text is read back, so that the 29-character cut of results
  // cannot shorten a large value carried between groups.
  value = convert_number(format_value(inner.value, GROUP_DECIMALS));
  return Status::ok;
}

double apply(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return std::pow(a, b);
  }
}

// Reads f from the start until its end, a ")" at this level or a failure.
Evaluation evaluate(std::string_view f, const FormulaInputs& in, int depth) {
  Evaluation e;
  bool have_accumulator = false;
  bool have_right = false;
  double right = 0;
  char op = 0;
  bool negate = false;

  size_t pos = 0;
  if (pos < f.size() && f[pos] == '-') {
    negate = true;
    ++pos;
  }
  if (pos < f.size() && f[pos] == '+') ++pos;

  while (pos < f.size() && f[pos] != ')' && e.status == Status::ok) {
    const char c = f[pos];
    bool have_operand = false;
    double operand = 0;
    if (is_digit(c) || c == '.') {
      const size_t start = pos;
      while (pos < f.size() && (is_digit(f[pos]) || f[pos] == '.')) ++pos;
      operand = convert_number(f.substr(start, pos - start));
      have_operand = true;
    } else if (c == '[') {
      ++pos;
      long n = 0;
      while (pos < f.size() && is_digit(f[pos])) {
        n = std::min(FIELD_NUMBER_CAP, n * 10 + (f[pos] - '0'));
        ++pos;
      }
      if (pos < f.size()) ++pos;  // the "]", or whatever stands there
      e.status = read_field(n, in, operand);
      have_operand = e.status == Status::ok;
    } else if (c == '(') {
      ++pos;
      std::optional<int> group_decimals;
      e.status = group_value(f.substr(pos), in, depth, operand, group_decimals);
      // Read in text order, so the last "%" of the formula wins.
      if (group_decimals) {
        e.decimals = *group_decimals;
        e.decimals_given = true;
      }
      if (e.status == Status::ok) {
        // Continue after the ")" that closes this group.
        int open = 1;
        while (pos < f.size() && open > 0) {
          if (f[pos] == '(') ++open;
          if (f[pos] == ')') --open;
          ++pos;
        }
        if (open > 0) e.status = Status::error;
        have_operand = e.status == Status::ok;
      }
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
      ++pos;
      if (op != 0 && c == '-')
        negate = true;
      else if (!(op != 0 && c == '+'))
        op = c;
    } else if (c == '%') {
      ++pos;
      e.decimals = 0;
      e.decimals_given = true;
      if (pos < f.size()) {
        if (is_digit(f[pos])) e.decimals = f[pos] - '0';
        ++pos;
      }
    } else {
      ++pos;
    }

    if (have_operand) {
      if (negate) {
        operand = -operand;
        negate = false;
      }
      if (!have_accumulator) {
        e.value = operand;
        have_accumulator = true;
      } else {
        right = operand;
        have_right = true;
      }
    }
    if (op != 0 && have_accumulator && have_right) {
      if (op == '/' && right == 0) {
        e.status = Status::divide_by_zero;
        break;
      }
      e.value = apply(op, e.value, right);
      op = 0;
      have_right = false;
    }
  }
  return e;
}

void put_text(FormulaText& out, std::string_view text) {
  out.fill('\0');
  std::memcpy(out.data(), text.data(), std::min(text.size(), FORMULA_RESULT_MAX));
}

}  // namespace

FormulaText compute_formula(std::string_view formula, const FormulaInputs& inputs, bool group) {
  const Evaluation e = evaluate(formula, inputs, 0);
  FormulaText out{};
  switch (e.status) {
    case Status::ok: {
      if (!std::isfinite(e.value)) {
        // An overflowing power or product, or a root of a negative number:
        // no text in the number format stands for it.
        put_text(out, FORMULA_ERROR_TEXT);
        break;
      }
      int decimals = e.decimals;
      if (group)
        decimals = GROUP_DECIMALS;
      else if (inputs.output_decimals != NO_OUTPUT_DECIMALS)
        decimals = inputs.output_decimals - 1;
      put_text(out, format_value(e.value, decimals));
      break;
    }
    case Status::error: put_text(out, FORMULA_ERROR_TEXT); break;
    case Status::not_available: put_text(out, inputs.blank_results ? "" : FORMULA_NA_TEXT); break;
    case Status::divide_by_zero: put_text(out, inputs.blank_results ? "" : FORMULA_DIV0_TEXT); break;
  }
  return out;
}

FormulaState& formula_state() {
  static FormulaState state;
  return state;
}

std::vector<FormulaField> formula_fields() {
  std::vector<FormulaField> fields;
  const int n = count_fields();
  fields.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    const FieldDef def = field_def(i);
    fields.push_back({def.offset, def.length});
  }
  return fields;
}

const char* evaluate_formula(int field, const char* formula, const uint8_t* record, size_t record_bytes,
                             bool group) {
  static FormulaText result{};
  const std::vector<FormulaField> fields = formula_fields();
  const std::string_view text = formula != nullptr ? std::string_view(formula) : std::string_view();
  result = compute_formula(text, formula_inputs(field, fields, record, record_bytes), group);
  return result.data();
}

FormulaInputs formula_inputs(int field, std::span<const FormulaField> fields, const uint8_t* record,
                             size_t record_bytes) {
  const FormulaState& state = formula_state();
  FormulaInputs in;
  if (record != nullptr) in.record = std::span<const uint8_t>(record, record_bytes);
  in.fields = fields;
  in.blank_is_zero = settings().calc_blank_is_zero;
  in.blank_results = state.blank_results_mode;
  if (state.output_decimals_in_use && field >= 0) {
    const size_t i = static_cast<size_t>(field);
    in.output_decimals = i < state.output_decimals.size() ? state.output_decimals[i] : 0;
  }
  return in;
}

int recalc_record(uint8_t* record, size_t record_bytes, bool redraw) {
  if (record == nullptr) return 0;
  const int n = count_fields();
  int computed = 0;
  for (int i = 1; i < n; ++i) {
    const FieldDef def = field_def(i);
    if (!def.calculated() || def.length <= 0) continue;
    const std::string formula = field_text(i);
    const char* result = evaluate_formula(i, formula.c_str(), record, record_bytes);
    // The result buffer is NUL-filled, so a short result leaves NUL after
    // it; positions past the 20th keep what they hold.
    const size_t take = static_cast<size_t>(std::min<int>(def.length, STORED_CALC_MAX));
    for (size_t k = 0; k < take; ++k) {
      const size_t at = static_cast<size_t>(def.offset) + k;
      if (def.offset < 0 || at >= record_bytes) break;
      record[at] = static_cast<uint8_t>(result[k]);
    }
    ++computed;
  }
  if (computed > 0 && redraw) draw_form_page(1, record, record_bytes);
  return computed;
}

std::string calc_field_display(int field, const uint8_t* record, size_t record_bytes) {
  const std::string formula = field_text(field);
  const char* result = evaluate_formula(field, formula.c_str(), record, record_bytes);
  size_t length = 0;
  while (length < static_cast<size_t>(CALC_DISPLAY_WIDTH) && result[length] != '\0') ++length;
  return std::string(result, length);
}

}  // namespace ldg

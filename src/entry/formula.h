// Calculated fields: the formula language and its evaluator.
//
// A formula is read strictly from left to right, without precedence:
// numbers (12, 3.5, .5), field references "[n]", groups "( ... )", the
// operators + - * / ^, a leading or operator-following "-" as negation, and
// "%d" for the decimals of the result. Everything else is ignored. The
// result is a text of at most 29 characters in a 30-byte, NUL-filled
// buffer; failures give "!Error", "!N/A" or "!/0 " (the last two empty in
// blank-results mode). docs/formulas.md describes the language and the
// decisions on inputs that do not make sense.
//
// The evaluator proper (compute_formula) is a pure function of its inputs;
// evaluate_formula and recalc_record read the loaded form, the settings and
// formula_state().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ldg {

constexpr size_t FORMULA_RESULT_BYTES = 30;  // result buffer, NUL-terminated
constexpr size_t FORMULA_RESULT_MAX = FORMULA_RESULT_BYTES - 1;
constexpr int GROUP_DECIMALS = 9;            // a group's result is carried with these
constexpr int STORED_CALC_MAX = 20;          // a stored calculated field receives at most these bytes
constexpr int MAX_GROUP_DEPTH = 32;          // deeper nesting gives "!Error"
constexpr int NO_OUTPUT_DECIMALS = -1000;    // no output form with per-field decimals is in use

// The result texts of a failed evaluation.
constexpr const char* FORMULA_ERROR_TEXT = "!Error";
constexpr const char* FORMULA_NA_TEXT = "!N/A";
constexpr const char* FORMULA_DIV0_TEXT = "!/0 ";

using FormulaText = std::array<char, FORMULA_RESULT_BYTES>;

// Where a field's characters lie in a record, for field references.
struct FormulaField {
  int offset = 0;
  int length = 0;  // 0: the field stores nothing and reads as empty
};

// Everything an evaluation depends on.
struct FormulaInputs {
  std::span<const uint8_t> record;       // the record's bytes; nothing outside is read
  std::span<const FormulaField> fields;  // by field number: [1] is field 1; [0] (the
                                         // status word) is never a valid reference
  bool blank_is_zero = false;            // an empty referenced field counts as 0 (else "!N/A")
  bool blank_results = false;            // "!N/A" and "!/0 " become an empty text
  // The output form's stored entry for the field (decimals + 1; 0 = none,
  // which formats with 6 decimals), or NO_OUTPUT_DECIMALS.
  int output_decimals = NO_OUTPUT_DECIMALS;
};

// Evaluates a formula. With group set the result has 9 decimals (the value
// of a parenthesized group, carried back as text).
FormulaText compute_formula(std::string_view formula, const FormulaInputs& inputs, bool group = false);

// Program-wide evaluator state.
struct FormulaState {
  // Set by Recalculate ("Calc's with blanks/0 = blank"): "!N/A" and "!/0 "
  // are replaced by an empty text. Stays until the next Recalculate.
  bool blank_results_mode = false;
  // An output form (report or transfer form) with per-field decimals is in
  // use: entry i (decimals + 1, 0 for none) applies to field i.
  bool output_decimals_in_use = false;
  std::vector<uint8_t> output_decimals;
};

FormulaState& formula_state();

// The field positions of the loaded form, by field number (entries 0 .. the
// entries in use - 1).
std::vector<FormulaField> formula_fields();

// What evaluate_formula evaluates with: the field positions given (those of
// formula_fields()), the settings and formula_state(). For a caller that
// evaluates a formula over many records with the positions found once.
FormulaInputs formula_inputs(int field, std::span<const FormulaField> fields, const uint8_t* record,
                             size_t record_bytes);

// Evaluates `formula` over a record of `record_bytes` bytes with the loaded
// form, the Blank=zero setting and formula_state(). `field` is the field the
// formula belongs to (-1 for none, as in reports); it only selects the
// output form's decimals. Returns the 30-byte result buffer, which the next
// call overwrites.
const char* evaluate_formula(int field, const char* formula, const uint8_t* record, size_t record_bytes,
                             bool group = false);

// Recomputes every stored calculated field (type 'C', length > 0) of a
// record: each receives the first min(length, 20) bytes of its result
// buffer. With redraw set and a field computed, the current page's data is
// drawn again. Returns the number of fields computed.
int recalc_record(uint8_t* record, size_t record_bytes, bool redraw);

}  // namespace ldg

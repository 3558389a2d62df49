// Formulas of calculated fields, as stored in a screen form: the formula
// text, evaluated over a small record of three fields.
#include <array>
#include <string_view>

#include "entry/formula.h"
#include "fuzz/fuzz_target.h"

LDG_FUZZ_TARGET(formula) {
  static const std::array<uint8_t, 24> record = {0, 0, '1', '2', '.', '5', 0, 0, '-', '3', 0, 0,
                                                 'x', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const std::array<ldg::FormulaField, 4> fields = {{{0, 2}, {2, 6}, {8, 4}, {12, 0}}};
  ldg::FormulaInputs inputs;
  inputs.record = record;
  inputs.fields = fields;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ldg::compute_formula(text, inputs);
  ldg::compute_formula(text, inputs, true);
  inputs.blank_is_zero = true;
  inputs.output_decimals = 3;
  ldg::compute_formula(text, inputs);
}

// Form report files (".frp"): their whole bytes read into a design buffer of
// exactly the design's size, so that a line written past it is caught; then
// the page-setup line is applied as a loaded design's would be.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "report/report_form.h"

LDG_FUZZ_TARGET(form_report_form) {
  std::vector<uint8_t> design(ldg::DESIGN_BYTES, ' ');
  ldg::ReportForm form;
  ldg::FormFileValues values;
  unsigned char found = 0;
  if (!ldg::decode_form_design(std::string_view(reinterpret_cast<const char*>(data), size), design, form, values,
                               found))
    return;
  for (int line = 0; line < ldg::DESIGN_LINES; ++line) ldg::design_line(design, line);
  ldg::apply_page_params(ldg::design_line(design, 0), form, true);
  ldg::page_params_text(form);
}

// Line report form files (".lrp"): their whole bytes, then the columns read
// checked against a form of 20 fields as loading does.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "report/report_form.h"

LDG_FUZZ_TARGET(line_report_form) {
  ldg::ReportForm form;
  ldg::LineFormFile file;
  char found = ' ';
  if (ldg::decode_line_form(std::string_view(reinterpret_cast<const char*>(data), size), form, file, found))
    ldg::line_columns_usable(file.columns, 20);
}

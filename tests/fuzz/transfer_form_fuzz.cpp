// Transfer form files (".tfr" and the like): their whole bytes.
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "transfer/transfer_form.h"

LDG_FUZZ_TARGET(transfer_form) {
  ldg::BreakChars chars;
  ldg::ColumnTable table;
  std::string name;
  ldg::decode_transfer_form(std::string_view(reinterpret_cast<const char*>(data), size), chars, table, name);
}

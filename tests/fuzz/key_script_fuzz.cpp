// Key scripts (LEDGERLY_KEYS): the text of a script file.
#include <string>

#include "console/headless.h"
#include "fuzz/fuzz_target.h"

LDG_FUZZ_TARGET(key_script) {
  ldg::parse_key_script(std::string(reinterpret_cast<const char*>(data), size));
}

// The entry point of a libFuzzer binary: runs the one target named by
// LDG_FUZZ_NAME (set by the build for each binary).
#include <cstring>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ldg::fuzz::FuzzFunction run = [] {
    for (const auto& target : ldg::fuzz::fuzz_targets())
      if (target.name == LDG_FUZZ_NAME) return target.run;
    return static_cast<ldg::fuzz::FuzzFunction>(nullptr);
  }();
  if (run != nullptr) run(data, size);
  return 0;
}

/*
 * Keeps the fuzz targets in a function-local static, so that a registration during static
 * initialization finds the list already constructed.
 */
#include "fuzz/fuzz_target.h"

namespace ldg::fuzz {
namespace {

std::vector<FuzzTarget>& registry() {
  static std::vector<FuzzTarget> targets;
  return targets;
}

}  // namespace

int register_fuzz_target(const char* name, FuzzFunction run) {
  registry().push_back({name, run});
  return static_cast<int>(registry().size());
}

const std::vector<FuzzTarget>& fuzz_targets() { return registry(); }

}  // namespace ldg::fuzz

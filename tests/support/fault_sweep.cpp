#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ldg::test {

void sweep_faults(FaultHost& faults, const std::function<void()>& attempt,
                  const std::function<void(const std::string&)>& verify, SweepLimits limits) {
  const auto run = [&](const std::string& name) -> uint64_t {
    FaultPlan plan;
    std::string error;
    if (!parse_fault_plan(name, plan, error)) {
      ADD_FAILURE() << error;
      return 0;
    }
    faults.set_plan(plan);
    attempt();
    const uint64_t written = faults.bytes_written();
    faults.set_plan({});
    verify(name.empty() ? "no fault" : name);
    return written;
  };
  const uint64_t bytes = run("");
  for (const char* operation : {"open", "create", "read", "write", "short", "seek", "close", "truncate", "replace", "open_text",
                                "rename", "remove"}) {
    for (unsigned long n = 1; n <= limits.calls; ++n) run(std::string(operation) + "=" + std::to_string(n));
  }
  for (uint64_t limit = 0; limit < bytes; ++limit) run("disk=" + std::to_string(limit));
}

}  // namespace ldg::test

/*
 * Runs one command repeatedly, each time with a different fault planned, and hands every outcome
 * to a check. The first run has no fault, and its call and byte counts bound the runs that follow.
 * The attempt must therefore restore its own starting files and do the same work each time.
 */
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ldg::test {

void sweep_faults(FaultHost& faults, const std::function<void()>& attempt,
                  const std::function<void(const std::string&)>& verify, SweepLimits limits) {
  static const std::vector<std::string> every_operation = {"open",     "create",  "read",      "write",
                                                           "short",    "seek",    "close",     "truncate",
                                                           "replace",  "open_text", "rename",  "remove"};
  const std::vector<std::string>& operations = limits.operations.empty() ? every_operation : limits.operations;
  std::vector<unsigned long> made(operations.size(), 0);
  const auto run = [&](const std::string& name) -> uint64_t {
    FaultPlan plan;
    std::string error;
    if (!parse_fault_plan(name, plan, error)) {
      ADD_FAILURE() << error;
      return 0;
    }
    faults.set_plan(plan);
    attempt();
    // Read before verify runs, so that file calls made by the check cannot be counted.
    const uint64_t written = faults.bytes_written();
    if (name.empty()) {
      for (size_t i = 0; i < operations.size(); ++i) made[i] = faults.calls_of(operations[i]);
    }
    faults.set_plan({});
    verify(name.empty() ? "no fault" : name);
    return written;
  };
  const uint64_t bytes = run("");
  for (size_t i = 0; i < operations.size(); ++i) {
    // With every_call, three writes counted give write=1 to write=4.
    const unsigned long last = limits.every_call ? made[i] + 1 : limits.calls;
    for (unsigned long n = 1; n <= last; ++n) run(operations[i] + "=" + std::to_string(n));
  }
  // A command that wrote 120 bytes is tried with disk=0 to disk=119.
  for (uint64_t limit = 0; limit < bytes; ++limit) run("disk=" + std::to_string(limit));
}

}  // namespace ldg::test

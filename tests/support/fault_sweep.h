// The fault sweep every writer is tried with: the command runs once for
// each Nth call of each file operation failing, each Nth write coming out
// short, and the disk filling up after every byte the command writes; the
// test's check then looks at what is on disk. See docs/write-safety.md.
//
// Example:
//   test::sweep_faults(*faults, [&] { save_it(); },
//                      [&](const std::string& fault) { SCOPED_TRACE(fault); check_files(); });
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fault_host.h"

namespace ldg::test {

struct SweepLimits {
  unsigned long calls = 8;  // the first this many calls of each operation fail in turn
  // Instead: every call of each operation that the fault-free run made
  // fails in turn, and one more (a command whose calls grow with the
  // records it changes, where a fixed bound would miss the last records).
  bool every_call = false;
  // The operations to fail (names as in a fault plan: "read", "short", ...);
  // empty: every file operation.
  std::vector<std::string> operations;
};

// `attempt` sets up and runs the command with the FaultHost as the program's
// host (faults' plan already set); `verify` gets the fault's name ("write=3",
// "disk=120") after each run, with the plan cleared. A fault-free run first
// tells how many bytes the command writes.
void sweep_faults(FaultHost& faults, const std::function<void()>& attempt,
                  const std::function<void(const std::string&)>& verify, SweepLimits limits = {});

}  // namespace ldg::test

#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fault_host.h"
#include "platform/posix_host.h"

namespace ldg {

namespace {

Host* replacement_host = nullptr;

// The default host lives until the program ends, so that files and devices
// it holds are closed (and device output flushed) on every normal exit.
struct DefaultHost {
  std::unique_ptr<PosixHost> posix;
  std::unique_ptr<FaultHost> faults;
  Host* active = nullptr;
};

DefaultHost make_default_host() {
  DefaultHost result;
  HostConfig config;
  std::string error;
  if (!host_config_from_environment(config, error)) {
    // Nothing has touched the terminal yet when the host is first needed
    // (the HP95 check comes first), so a plain message is enough.
    std::fprintf(stderr, "ledgerly: %s\n", error.c_str());
    std::exit(5);
  }
  result.posix = std::make_unique<PosixHost>(config);
  result.active = result.posix.get();
  if (config.faults) {
    FaultPlan plan;
    parse_fault_plan(*config.faults, plan, error);  // already checked above
    result.faults = std::make_unique<FaultHost>(*result.posix, plan);
    result.active = result.faults.get();
  }
  return result;
}

}  // namespace

Host& host() {
  if (replacement_host != nullptr) return *replacement_host;
  static DefaultHost default_host = make_default_host();
  return *default_host.active;
}

void set_host(Host* replacement) { replacement_host = replacement; }

}  // namespace ldg

// A PosixHost over a fresh temporary directory: drive C: is <tmp>/c and
// drive D: is <tmp>/d; <tmp> itself lies outside every drive, so files put
// there show whether a path escaped.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/posix_host.h"
#include "support/temp_dir.h"

namespace ldg::test {

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    tmp.make_dir("c");
    tmp.make_dir("d");
    config.drives['C' - 'A'] = tmp.file("c");
    config.drives['D' - 'A'] = tmp.file("d");
    host = std::make_unique<PosixHost>(config);
  }

  // Builds the host again after the test changed `config`.
  void rebuild() { host = std::make_unique<PosixHost>(config); }

  TempDir tmp;
  HostConfig config;
  std::unique_ptr<PosixHost> host;
};

}  // namespace ldg::test

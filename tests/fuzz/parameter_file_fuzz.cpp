// The parameter file: its whole bytes, read by the loader from a drive of
// its own with fresh settings. A damaged file is answered with a message
// that waits for a key, so the console gets a script of Enter keys.
#include <string>

#include "console/headless.h"
#include "core/program.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "support/settings_session.h"
#include "support/temp_dir.h"

namespace {

// The drive C: directory, made on the first call.
const ldg::test::TempDir& drive() {
  static const ldg::test::TempDir dir;
  return dir;
}

}  // namespace

LDG_FUZZ_TARGET(parameter_file) {
  drive().write_file("default.par", std::string(reinterpret_cast<const char*>(data), size));
  ldg::test::reset_before_settings();
  ldg::HostConfig config;
  config.drives[2] = drive().path();
  ldg::PosixHost host(config);
  ldg::set_host(&host);
  ldg::program().parameter_file_name = "C:\\default.par";
  std::string keys;
  for (int i = 0; i < 16; ++i) keys += "<Enter>";
  ldg::use_script(keys);
  ldg::read_parameter_file();
  ldg::set_host(nullptr);
}

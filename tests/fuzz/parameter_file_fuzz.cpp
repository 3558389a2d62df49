// The parameter file: its whole bytes, read by the loader from a drive of
// its own with fresh settings. A damaged file is answered with a message
// that waits for a key, so the console gets a script of Enter keys.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/headless.h"
#include "core/program.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "support/settings_session.h"

namespace {

// Plain storage (no destructor), so that the clean-up at exit can name it.
char drive_path[64] = "";

void remove_drive() {
  std::remove((std::string(drive_path) + "/default.par").c_str());
  ::rmdir(drive_path);
}

std::string drive_directory() {
  if (drive_path[0] == '\0') {
    std::snprintf(drive_path, sizeof drive_path, "/tmp/ledgerly-fuzz-par-XXXXXX");
    if (mkdtemp(drive_path) == nullptr) std::snprintf(drive_path, sizeof drive_path, "/tmp");
    else std::atexit(remove_drive);
  }
  return drive_path;
}

}  // namespace

LDG_FUZZ_TARGET(parameter_file) {
  std::FILE* f = std::fopen((drive_directory() + "/default.par").c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ldg::test::reset_before_settings();
  ldg::HostConfig config;
  config.drives[2] = drive_directory();
  ldg::PosixHost host(config);
  ldg::set_host(&host);
  ldg::program().parameter_file_name = "C:\\default.par";
  std::string keys;
  for (int i = 0; i < 16; ++i) keys += "<Enter>";
  ldg::use_script(keys);
  ldg::read_parameter_file();
  ldg::set_host(nullptr);
}

// The autoload file "file.def": its whole bytes, read at the end of loading
// the settings, the way a start of the program reads it. The drive holds a
// small sound file set (C:\DATA\CUST with an index, and a second screen
// form ALT for it), so that an input naming it goes on to load the set, and
// one naming anything else meets the loader's failures. Every message that
// waits for a key gets an Enter from the console's script.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix_host.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/script.h"

namespace {

// Plain storage (no destructor), so that the clean-up at exit can name it.
char root_path[64] = "";

void remove_root() {
  std::error_code ignored;
  std::filesystem::remove_all(root_path, ignored);
}

// The drive C: directory, made with its file sets on the first call.
std::string drive_directory() {
  if (root_path[0] != '\0') return root_path;
  std::snprintf(root_path, sizeof root_path, "/tmp/ledgerly-fuzz-autoload-XXXXXX");
  if (mkdtemp(root_path) == nullptr) {
    root_path[0] = '\0';
    return {};
  }
  std::atexit(remove_root);
  const std::string data = std::string(root_path) + "/DATA";
  std::filesystem::create_directory(data);
  ldg::test::FixtureForm cust;
  cust.fields = {ldg::test::text_field("NAME", 10, 3), ldg::test::text_field("CITY", 10, 4)};
  ldg::test::write_fixture_scn(data, "CUST", cust);
  ldg::test::FixtureForm alt = cust;
  alt.header_name = "CUST";
  ldg::test::write_fixture_scn(data, "ALT", alt);
  ldg::test::FixtureRecordFile fil;
  fil.records = {ldg::test::fixture_record(cust, {"Jones", "Leeds"}),
                 ldg::test::fixture_record(cust, {"Smith", "York"})};
  ldg::test::write_fixture_fil(data, "CUST", cust, fil);
  ldg::test::write_fixture_ndx(data, "CUST",
                               ldg::test::ndx_bytes("CUST", 1, 10, 10, {{{"Jones", 1}, {"Smith", 2}}}));
  return root_path;
}

}  // namespace

LDG_FUZZ_TARGET(autoload) {
  const std::string drive = drive_directory();
  if (drive.empty()) return;
  std::FILE* f = std::fopen((drive + "/file.def").c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  ldg::fresh_console();
  ldg::prompt_state() = ldg::PromptState{};
  ldg::form_state() = ldg::FormState{};
  ldg::index_state() = ldg::IndexState{};
  ldg::active_file() = ldg::ActiveFile{};
  ldg::overlay_state() = ldg::OverlayState{};
  ldg::settings() = ldg::Settings{};
  ldg::work_buffers() = ldg::WorkBuffers{};
  ldg::Program& p = ldg::program();
  p = ldg::Program{};
  p.pc_mode = true;
  p.home_dir = "C:\\";
  p.data_dir = "C:\\";
  p.data_drive = "C:";
  p.valid_drives = "ABC";
  p.autoload_drive = "C:";

  ldg::HostConfig config;
  config.drives[2] = drive;
  ldg::PosixHost host(config);
  ldg::set_host(&host);
  std::string keys;
  for (int i = 0; i < 64; ++i) keys += "<Enter>";
  ldg::use_script(keys);
  ldg::load_settings();
  if (ldg::active_file().record_file_open) host.close(ldg::active_file().record_handle);
  ldg::release_work_buffers();
  ldg::active_file() = ldg::ActiveFile{};
  ldg::set_host(nullptr);
}

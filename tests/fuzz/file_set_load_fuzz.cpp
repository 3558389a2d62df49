// A whole file set loaded the way a start with -f loads it, as against the
// file-set check that `file_set` runs over the same bytes: the screen form
// through load_screen_form, the record file header and window, the index
// through load_index, then the first overlay, every record the header
// counts (up to 64) through the record window, every index block (up to
// 64) through the index window, and the header check of the next main-loop
// pass. The input is split as for `file_set`: three 16-bit little-endian
// lengths (record file, form, index), then those files, the rest being the
// overlay. Every question is answered with Enter (its default, never a
// write); loading may still cut off bytes past the count, in the fuzzer's
// own drive. The set is called CUST, as in the seeds (those of `file_set`),
// since the loader refuses a form or index made for another file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "fileset/load_file_set.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "fuzz/fuzz_target.h"
#include "index/index_file.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/script.h"

namespace {

const char* const NAMES[] = {"CUST.fil", "CUST.scn", "CUST.ndx", "CUST.ov1"};

// Plain storage (no destructor), so that the clean-up at exit can name it.
char drive_path[64] = "";

void remove_drive() {
  for (const char* name : NAMES) std::remove((std::string(drive_path) + "/" + name).c_str());
  ::rmdir(drive_path);
}

std::string drive_directory() {
  if (drive_path[0] == '\0') {
    std::snprintf(drive_path, sizeof drive_path, "/tmp/ledgerly-fuzz-load-XXXXXX");
    if (mkdtemp(drive_path) == nullptr) std::snprintf(drive_path, sizeof drive_path, "/tmp");
    else std::atexit(remove_drive);
  }
  return drive_path;
}

void put_file(const std::string& name, const uint8_t* bytes, size_t length) {
  std::FILE* f = std::fopen((drive_directory() + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  if (length > 0) std::fwrite(bytes, 1, length, f);
  std::fclose(f);
}

}  // namespace

LDG_FUZZ_TARGET(file_set_load) {
  size_t at = 6;
  for (int i = 0; i < 3; ++i) {
    const size_t length = size >= 6 ? static_cast<size_t>(data[2 * i] | (data[2 * i + 1] << 8)) : 0;
    const size_t taken = at < size ? std::min(length, size - at) : 0;
    put_file(NAMES[i], at < size ? data + at : data, taken);
    at += taken;
  }
  put_file(NAMES[3], at < size ? data + at : data, at < size ? size - at : 0);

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
  config.drives[2] = drive_directory();
  ldg::PosixHost host(config);
  ldg::set_host(&host);
  std::string keys;
  for (int i = 0; i < 400; ++i) keys += "<Enter>";
  ldg::use_script(keys);
  ldg::load_settings();  // no parameter or autoload file: the defaults

  ldg::ActiveFile& file = ldg::active_file();
  file.base_name = "CUST";
  file.screen_name = "CUST";
  file.index_name = "CUST";
  ldg::build_file_names();
  if (ldg::load_file_set()) {
    ldg::load_overlay(1);
    const unsigned records = std::min<unsigned>(file.record_count, 64);
    for (unsigned n = 1; n <= records; ++n) ldg::read_record(n);
    if (ldg::index_active()) {
      const int blocks = std::min<int>(ldg::index_header().block_count, 64);
      for (int b = 1; b <= blocks; ++b) ldg::get_index_block(b);
    }
    if (file.damaged || file.short_file) ldg::check_file_header();
  }
  if (ldg::active_file().record_file_open) ldg::close_record_file();
  ldg::release_work_buffers();
  ldg::active_file() = ldg::ActiveFile{};
  ldg::set_host(nullptr);
}

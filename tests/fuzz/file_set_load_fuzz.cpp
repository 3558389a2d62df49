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
#include <algorithm>
#include <string>

#include "console/headless.h"
#include "core/index_state.h"
#include "fileset/load_file_set.h"
#include "form/overlay.h"
#include "fuzz/fuzz_target.h"
#include "index/index_file.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/script.h"
#include "support/settings_session.h"
#include "support/temp_dir.h"

namespace {

const char* const NAMES[] = {"CUST.fil", "CUST.scn", "CUST.ndx", "CUST.ov1"};

// The drive C: directory, made on the first call.
const ldg::test::TempDir& drive() {
  static const ldg::test::TempDir dir;
  return dir;
}

void put_file(const std::string& name, const uint8_t* bytes, size_t length) {
  drive().write_file(name, std::string(reinterpret_cast<const char*>(bytes), length));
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

  ldg::test::reset_for_start();

  ldg::HostConfig config;
  config.drives[2] = drive().path();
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

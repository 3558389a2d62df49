// The autoload file "file.def": its whole bytes, read at the end of loading
// the settings, the way a start of the program reads it. The drive holds a
// small sound file set (C:\DATA\CUST with an index, and a second screen
// form ALT for it), so that an input naming it goes on to load the set, and
// one naming anything else meets the loader's failures. Every message that
// waits for a key gets an Enter from the console's script.
#include <string>

#include "console/headless.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/script.h"
#include "support/settings_session.h"
#include "support/temp_dir.h"

namespace {

// Puts the file sets on the drive.
bool fill_drive(const ldg::test::TempDir& dir) {
  dir.make_dir("DATA");
  const std::string data = dir.file("DATA");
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
  return true;
}

// The drive C: directory, made with its file sets on the first call.
const ldg::test::TempDir& drive() {
  static const ldg::test::TempDir dir;
  [[maybe_unused]] static const bool filled = fill_drive(dir);
  return dir;
}

}  // namespace

LDG_FUZZ_TARGET(autoload) {
  drive().write_file("file.def", std::string(reinterpret_cast<const char*>(data), size));

  ldg::test::reset_for_start();

  ldg::HostConfig config;
  config.drives[2] = drive().path();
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

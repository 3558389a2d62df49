// A run of the program reduced to file selection: drives C: and D: over a
// fresh temporary directory, the settings loaded from their internal
// defaults (which allocates every work buffer), the data directory C:\DATA
// current, and file sets written byte by byte by the fileset fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "platform/posix_host.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg::test {

// True when one of the snapshots shows `text` at the start of row `row`.
inline bool some_snap_shows(const HeadlessBackend& backend, int row, const std::string& text) {
  for (const std::string& snap : backend.snapshots())
    if (snapshot_row(snap, row).compare(0, text.size(), text) == 0) return true;
  return false;
}

class SelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("c/DATA");
    tmp.make_dir("d/SETS");
    config.drives['C' - 'A'] = tmp.file("c");
    config.drives['D' - 'A'] = tmp.file("d");
    posix = std::make_unique<PosixHost>(config);
    set_host(posix.get());
    ASSERT_TRUE(host().change_directory("C:\\DATA"));

    fresh_console();
    prompt_state() = PromptState{};
    form_state() = FormState{};
    index_state() = IndexState{};
    active_file() = ActiveFile{};
    overlay_state() = OverlayState{};
    settings() = Settings{};
    work_buffers() = WorkBuffers{};
    Program& p = program();
    p = Program{};
    p.pc_mode = true;
    p.home_dir = "C:\\";
    p.data_dir = "C:\\DATA";
    p.data_drive = "C:";
    p.valid_drives = "ABCD";
    load_settings();
    main_menu().current_item = MENU_SELECT;

    cust.fields = {text_field("NAME", 10, 3), text_field("CITY", 10, 4)};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    release_work_buffers();
    active_file() = ActiveFile{};
    program().parameter_file_name.clear();
    set_host(nullptr);
  }

  // An index over field `field` of `owner` with the keys given (each cut or
  // NUL-padded to key_length) in one data block; entries_per_block 10.
  static std::string index_bytes(const std::string& owner, int field_number, int key_length,
                                 std::vector<std::pair<std::string, int>> keys) {
    std::sort(keys.begin(), keys.end());
    std::vector<NdxEntry> block;
    for (const auto& [key, record] : keys) block.push_back({key, record});
    return ndx_bytes(owner, field_number, key_length, 10, {block});
  }

  // A file set in a host directory: screen form, records and (unless
  // `with_index` is false) an index over NAME holding every record.
  void write_set(const std::string& dir, const std::string& base, const std::vector<std::string>& names,
                 bool with_index = true, const std::string& password_bytes = "", int first_deleted = 0) {
    write_fixture_scn(dir, base, cust);
    FixtureRecordFile fil;
    fil.first_deleted = first_deleted;
    fil.password = password_bytes;
    std::vector<std::pair<std::string, int>> keys;
    for (size_t i = 0; i < names.size(); ++i) {
      fil.records.push_back(fixture_record(cust, {names[i], "Town"}));
      keys.emplace_back(names[i], static_cast<int>(i + 1));
    }
    write_fixture_fil(dir, base, cust, fil);
    if (with_index) write_fixture_ndx(dir, base, index_bytes(base, 1, 10, keys));
  }

  // The stored bytes of a password (each character XOR 0xA5, at most 8),
  // scrambled here rather than by the program, so that a fault in its
  // scrambling cannot hide itself.
  static std::string stored_password(const std::string& password) { return fixture_password_bytes(password); }

  std::string data() const { return tmp.file("c/DATA"); }

  TempDir tmp;
  HostConfig config;
  std::unique_ptr<PosixHost> posix;
  FixtureForm cust;
};

}  // namespace ldg::test

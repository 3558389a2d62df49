// A run of the program reduced to file selection: drives C: and D: over a
// fresh temporary directory, the settings loaded from their internal
// defaults (which allocates every work buffer), the data directory C:\DATA
// current, and file sets written byte by byte by the fileset fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "index/index_state.h"
#include "platform/posix_host.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/password.h"
#include "support/fileset_fixture.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg::test {

// Row `row` of a snapshot, as the glyphs the snapshot shows (UTF-8).
inline std::string snap_row(const std::string& snapshot, int row) {
  std::istringstream in(snapshot);
  std::string line;
  std::getline(in, line);  // "@snap ..."
  for (int r = 0; r <= row; ++r) std::getline(in, line);
  return line;
}

// A line of the screen as it is now, trailing blanks dropped.
inline std::string trimmed_row(int row) {
  std::string line = screen_text(row);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// True when one of the snapshots shows `text` at the start of row `row`.
inline bool some_snap_shows(const HeadlessBackend& backend, int row, const std::string& text) {
  for (const std::string& snap : backend.snapshots())
    if (snap_row(snap, row).compare(0, text.size(), text) == 0) return true;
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

    cust.fields = {field("NAME", 10, 3), field("CITY", 10, 4)};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    release_work_buffers();
    active_file() = ActiveFile{};
    program().parameter_file_name.clear();
    set_host(nullptr);
  }

  static FixtureField field(const std::string& name, int length, int row) {
    FixtureField f;
    f.name = name;
    f.type = 'A';
    f.name_row = f.data_row = row;
    f.data_col = 8;
    f.length = length;
    return f;
  }

  // An index over field `field` of `owner` with the keys given (each cut or
  // NUL-padded to key_length) in one data block; entries_per_block 10.
  static std::string index_bytes(const std::string& owner, int field_number, int key_length,
                                 std::vector<std::pair<std::string, int>> keys) {
    std::sort(keys.begin(), keys.end());
    const int per_block = 10;
    const size_t entry = static_cast<size_t>(key_length) + 2;
    std::string out = owner;
    out.resize(8, '\0');
    put16(out, field_number);
    put16(out, key_length);
    put16(out, per_block);
    put16(out, 1);  // block count
    put16(out, static_cast<int>(keys.size()));
    auto key_entry = [&](const std::string& key, int record) {
      std::string e = key;
      e.resize(static_cast<size_t>(key_length), '\0');
      put16(e, record);
      return e;
    };
    std::string directory = keys.empty() ? std::string() : key_entry(keys.back().first, 1);
    directory.resize(entry * per_block, '\0');
    std::string block;
    for (const auto& [key, record] : keys) block += key_entry(key, record);
    block.resize(entry * per_block, '\0');
    return out + directory + block;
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

  // The stored bytes of a password.
  static std::string stored_password(const std::string& password) {
    const auto bytes = encode_password(password);
    std::string out;
    for (uint8_t b : bytes)
      if (b != 0) out.push_back(static_cast<char>(b));
    return out;
  }

  std::string data() const { return tmp.file("c/DATA"); }

  TempDir tmp;
  HostConfig config;
  std::unique_ptr<PosixHost> posix;
  FixtureForm cust;
};

}  // namespace ldg::test

// A record-store test bed: drive C: over a fresh temporary directory (the
// current directory of the program), the host wrapped in a FaultHost so
// that any file call can be made to fail, work buffers sized by the test,
// and a small file set "CUST" written byte by byte by the fileset fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "form/form_state.h"
#include "index/index_state.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/fileset_fixture.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg::test {

// Row `row` of a snapshot taken by the headless back end.
inline std::string snapshot_row(const std::string& snapshot, int row) {
  std::istringstream in(snapshot);
  std::string line;
  std::getline(in, line);  // "@snap ..."
  for (int r = 0; r <= row; ++r) std::getline(in, line);
  return line;
}

// The message line of a snapshot, trailing blanks dropped.
inline std::string snapshot_message(const std::string& snapshot) {
  std::string line = snapshot_row(snapshot, 15);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The message line as it is now, trailing blanks dropped.
inline std::string message_line() {
  std::string line = screen_text(15);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A fault plan from its text form, e.g. "seek=1,read=2".
inline FaultPlan fault_plan(const char* text) {
  FaultPlan plan;
  std::string error;
  EXPECT_TRUE(parse_fault_plan(text, plan, error)) << error;
  return plan;
}

// A text field on page 1.
inline FixtureField text_field(const std::string& name, int length, int row = 3) {
  FixtureField f;
  f.name = name;
  f.type = 'A';
  f.name_row = f.data_row = row;
  f.data_col = 8;
  f.length = length;
  return f;
}

class StoreTest : public ::testing::Test {
 protected:
  static constexpr int NUMBER_LENGTH = 18;  // the one field: S = 2 + 18 = 20

  void SetUp() override {
    tmp.make_dir("c");
    config.drives['C' - 'A'] = tmp.file("c");
    posix = std::make_unique<PosixHost>(config);
    faults = std::make_unique<FaultHost>(*posix);
    set_host(faults.get());

    program() = Program{};
    program().data_drive = "C:";
    settings() = Settings{};
    index_state() = IndexState{};
    form_state() = FormState{};
    active_file() = ActiveFile{};
    main_menu().menu_drawn = false;
    fresh_console();
    prompt_state() = PromptState{};
    use_script("");  // a test that reads a key it did not script ends the run

    size_buffers(4000, 8000);
    form.fields = {text_field("NUMBER", NUMBER_LENGTH)};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    set_host(nullptr);
    WorkBuffers& b = work_buffers();
    for (WorkBuffer* w : {&b.record_buffer, &b.overlay, &b.form_block, &b.file_ram, &b.index_ram,
                          &b.name_list, &b.search_criteria, &b.field_selection})
      w->bytes.clear();
  }

  // The buffers the record store and its loaders use, sized from settings()
  // as load_settings does, with the two RAM windows as given.
  static void size_buffers(size_t file_ram, size_t index_ram) {
    const Settings& s = settings();
    WorkBuffers& b = work_buffers();
    b.record_buffer.bytes.assign(static_cast<size_t>(s.max_record_size) + 2, 0);
    b.overlay.bytes.assign(OVERLAY_BYTES, 0);
    b.form_block.bytes.assign(form_block_bytes(s.max_fields), 0);
    b.file_ram.bytes.assign(file_ram, 0);
    b.index_ram.bytes.assign(index_ram, 0);
    b.name_list.bytes.assign(NAME_LIST_BYTES, 0);
    b.search_criteria.bytes.assign(2 * s.max_fields + 4, 0);
    b.field_selection.bytes.assign(2 * s.max_fields + 4, 0);
  }

  // Record i of the test files: its number as text in the one field.
  std::string numbered_record(int i) const { return fixture_record(form, {std::to_string(i)}); }

  // An index over field 1 with `entries_per_block`, one empty data block
  // (as a new file has it).
  static std::string index_bytes(int entries_per_block, const std::string& owner = "CUST", int key_length = 4) {
    std::string out = owner;
    out.resize(8, '\0');
    put16(out, 1);
    put16(out, key_length);
    put16(out, entries_per_block);
    put16(out, 1);  // block count
    put16(out, 0);  // key count
    out += std::string(2 * static_cast<size_t>(entries_per_block) * static_cast<size_t>(key_length + 2), '\0');
    return out;
  }

  // Writes CUST.scn, CUST.fil with `records` numbered records (the header
  // as `fil` says) and CUST.ndx.
  void write_set(int records, FixtureRecordFile fil = {}, int entries_per_block = 256) {
    write_fixture_scn(dir(), "CUST", form);
    for (int i = 1; i <= records; ++i) fil.records.push_back(numbered_record(i));
    write_fixture_fil(dir(), "CUST", form, fil);
    write_fixture_ndx(dir(), "CUST", index_bytes(entries_per_block));
  }

  // Makes CUST the active set's names, as selecting it does.
  static void select_set(const std::string& base = "CUST") {
    ActiveFile& f = active_file();
    f.base_name = f.screen_name = f.index_name = base;
    build_file_names();
  }

  // The number a record image holds, or -1 when it holds none.
  static int number_in(const uint8_t* record) {
    if (record == nullptr) return -1;
    std::string text(reinterpret_cast<const char*>(record) + 2, NUMBER_LENGTH);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (text.empty()) return -1;
    return std::stoi(text);
  }

  std::string dir() const { return tmp.file("c"); }
  std::string record_file() const { return tmp.read_file("c/CUST.fil"); }

  TempDir tmp;
  HostConfig config;
  std::unique_ptr<PosixHost> posix;
  std::unique_ptr<FaultHost> faults;
  FixtureForm form;
};

}  // namespace ldg::test

// A record-store test bed: drive C: over a fresh temporary directory (the
// current directory of the program), the host wrapped in a FaultHost so
// that any file call can be made to fail, work buffers sized by the test,
// and a small file set "CUST" written byte by byte by the fileset fixture.
// The drive, the state reset and the buffers are the shared ones of
// support/drive_session.h.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "form/form_state.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg::test {

// The message line of a snapshot, trailing blanks dropped.
inline std::string snapshot_message(const std::string& snapshot) { return trimmed(snapshot_row(snapshot, 15)); }

// A fault plan from its text form, e.g. "seek=1,read=2".
inline FaultPlan fault_plan(const char* text) {
  FaultPlan plan;
  std::string error;
  EXPECT_TRUE(parse_fault_plan(text, plan, error)) << error;
  return plan;
}

class StoreTest : public FaultDriveTest {
 protected:
  static constexpr int NUMBER_LENGTH = 18;  // the one field: S = 2 + 18 = 20

  void SetUp() override {
    reset_program_state();
    screen_marks().menu_drawn = false;
    use_script("");  // a test that reads a key it did not script ends the run

    size_buffers(4000, 8000);
    form.fields = {text_field("NUMBER", NUMBER_LENGTH)};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    clear_work_buffers();
  }

  // The buffers the record store and its loaders use, sized from settings()
  // as load_settings does, with the two RAM windows as given.
  static void size_buffers(size_t file_ram, size_t index_ram) { size_work_buffers(file_ram, index_ram); }

  // Record i of the test files: its number as text in the one field.
  std::string numbered_record(int i) const { return fixture_record(form, {std::to_string(i)}); }

  // An index over field 1 with `entries_per_block`, one empty data block
  // (as a new file has it).
  static std::string index_bytes(int entries_per_block, const std::string& owner = "CUST", int key_length = 4) {
    return ndx_bytes(owner, 1, key_length, entries_per_block, {{}});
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
  static void select_set(const std::string& base = "CUST") { select_fixture_set(base); }

  // The number a record image holds, or -1 when it holds none.
  static int number_in(const uint8_t* record) {
    if (record == nullptr) return -1;
    std::string text(reinterpret_cast<const char*>(record) + 2, NUMBER_LENGTH);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (text.empty()) return -1;
    return std::stoi(text);
  }

  std::string record_file() const { return tmp.read_file("c/CUST.fil"); }

  FixtureForm form;
};

}  // namespace ldg::test

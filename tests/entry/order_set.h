// A test bed for commands that work on the records of a loaded file set:
// the file set CUST on drive C: (behind a FaultHost) with its record file
// held open, as the main loop holds it around a command. The form is a small
// order:
//
//   NAME  'A' 10        QTY  'N' qty_length
//   PRICE 'N' 6         TOTAL 'C' 8, formula "[2]*[3]%2"
//   NOTE  'A' 6
//
// on rows 3..7 of page 1, names at column 0 and data at column 6. Records
// are written with the fileset fixture, so the program's encoders are never
// on both sides of a check.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "entry/field_editor.h"
#include "entry/formula.h"
#include "platform/fault_host.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg::test {

// One record: the values of NAME, QTY, PRICE, TOTAL, NOTE, and its status
// word (0 = live).
struct OrderRecord {
  std::vector<std::string> values;
  int status = 0;
};

inline FixtureForm order_form(int qty_length) {
  FixtureForm form;
  form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10},
                 {"QTY", 'N', 4, 0, 4, 6, qty_length},
                 {"PRICE", 'N', 5, 0, 5, 6, 6},
                 {"TOTAL", 'C', 6, 0, 6, 6, 8, 1, false, "[2]*[3]%2"},
                 {"NOTE", 'A', 7, 0, 7, 6, 6}};
  return form;
}

class OrderSetTest : public FaultDriveTest {
 protected:
  // qty_length sets the record size (2 + 30 + qty_length, raised to even);
  // the work buffers are sized as the default settings size them, with
  // index RAM as given.
  OrderSetTest(int qty_length, size_t index_ram) : form(order_form(qty_length)), index_ram_(index_ram) {}

  void SetUp() override {
    reset_program_state();
    main_menu() = MainMenu{};
    screen_marks() = ScreenMarks{};
    main_loop_state() = MainLoopState{};
    formula_state() = FormulaState{};
    entry_state() = EntryState{};
    give_buffers();
  }

  void TearDown() override {
    faults->set_plan({});
    close_record_file();
    formula_state() = FormulaState{};
    entry_state() = EntryState{};
  }

  // Every work buffer the record commands use, as load_settings sizes them.
  void give_buffers() const {
    size_work_buffers(4000, index_ram_);
    work_buffers().table = WorkBuffer{};
    work_buffers().report_form_buffer = WorkBuffer{};
  }

  std::string record_bytes(const OrderRecord& r) const {
    std::string bytes = fixture_record(form, r.values, r.status);
    if (pad_byte) {
      const size_t end = static_cast<size_t>(fixture_offsets(form).back() + form.fields.back().length);
      for (size_t at = end; at < bytes.size(); ++at) bytes[at] = *pad_byte;
    }
    return bytes;
  }

  std::string fil_bytes(const std::vector<OrderRecord>& records, int first_deleted = 0) const {
    FixtureRecordFile fil;
    fil.first_deleted = first_deleted;
    for (const OrderRecord& r : records) fil.records.push_back(record_bytes(r));
    return fixture_fil_bytes(form, fil);
  }

  // Writes and loads the set, the record file left open; `index` empty: no
  // index file.
  bool load(const std::vector<OrderRecord>& records, int first_deleted = 0, const std::string& index = "") {
    FixtureFileSet set;
    set.form = form;
    set.fil = fil_bytes(records, first_deleted);
    if (!index.empty()) set.ndx = index;
    // A file whose deleted records are not reused says so at load.
    use_script(first_deleted == DELETED_NOT_FILLED ? " " : "");
    return load_fixture_set_open(dir(), set, *faults);
  }

  std::string fil() const { return tmp.read_file("c/CUST.fil"); }
  std::string ndx() const { return tmp.read_file("c/CUST.ndx"); }

  void keys(const std::string& script) { backend = &use_script(script); }
  std::string snap_row(size_t i, int row) const { return snapshot_line(backend, i, row); }
  size_t snapshot_count() const { return backend == nullptr ? 0 : backend->snapshots().size(); }

  FixtureForm form;
  // When set, the bytes after the last field of every record written (the
  // pad up to an even size) hold this instead of NUL: no command may touch
  // them.
  std::optional<char> pad_byte;
  HeadlessBackend* backend = nullptr;

 private:
  size_t index_ram_;
};

}  // namespace ldg::test

// Test beds for the index: drive C: over a fresh temporary directory behind
// a FaultHost, the work buffers sized by the test, and one record layout of
// three fields shared by every index test:
//
//   field 1 NAME   'A' offset 2,  size 12
//   field 2 AMOUNT 'N' offset 14, size 10
//   field 3 TOTAL  'C' offset 24, size 6   (formula AMOUNT*2)
//   record size 30
//
// IndexTest puts that layout straight into the field table and writes
// "CUST.ndx" byte by byte (support/ndx_fixture.h): for the index file, its
// blocks and its maintenance, with no record file loaded. BuildTest writes a
// whole file set "CUST" with the fileset fixture and loads it as selecting it
// does: for building indexes over records. The drive, the state reset and the
// buffers are the shared ones of support/drive_session.h.
//
// Index files are read back here with the test's own arithmetic (read_ndx),
// so that a fault in the program's encoder cannot hide itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/le_bytes.h"
#include "support/ndx_fixture.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg::test {

constexpr int NAME_FIELD = 1;
constexpr int AMOUNT_FIELD = 2;
constexpr int TOTAL_FIELD = 3;
constexpr int NAME_OFFSET = 2;
constexpr int NAME_SIZE = 12;
constexpr int AMOUNT_OFFSET = 14;
constexpr int AMOUNT_SIZE = 10;
constexpr int TOTAL_SIZE = 6;
constexpr int RECORD_SIZE = 30;

// The layout above as a screen form: names at column 0 and data at column 8
// of rows 3, 4 and 5 of page 1.
inline FixtureForm cust_form() {
  FixtureForm form;
  form.fields = {{"NAME", 'A', 3, 0, 3, 8, NAME_SIZE},
                 {"AMOUNT", 'N', 4, 0, 4, 8, AMOUNT_SIZE},
                 {"TOTAL", 'C', 5, 0, 5, 8, TOTAL_SIZE, 1, false, "AMOUNT*2"}};
  return form;
}

// The 8 bytes of a numeric key.
inline std::string number_key(double value) {
  std::string out(8, '\0');
  std::memcpy(out.data(), &value, 8);  // the test host is little-endian like the file format
  return out;
}

// A text index on NAME whose data blocks hold the given entries; the
// directory gets each block's highest key. Key length and entries per block
// as given.
inline std::string text_index_bytes(int key_length, int epb, const std::vector<std::vector<NdxEntry>>& blocks,
                                    const std::string& owner = "CUST") {
  return ndx_bytes(owner, NAME_FIELD, key_length, epb, blocks);
}

// An empty index, as a new file has it: one empty data block.
inline std::string empty_index_bytes(int field, int key_length, int epb, const std::string& owner = "CUST") {
  return ndx_bytes(owner, field, key_length, epb, {{}});
}

// An index header and `blocks` empty blocks after the directory; `mark` is
// the last byte of the owner name: "*" when the index is not current.
inline std::string empty_ndx(int field, int key_length, int epb, char mark = 0, int blocks = 1) {
  std::string out =
      ndx_bytes("CUST", field, key_length, epb, std::vector<std::vector<NdxEntry>>(static_cast<size_t>(blocks)));
  out[7] = mark;
  return out;
}

inline uint16_t word_at(const std::string& bytes, size_t at) { return le16_at(bytes, at); }

// An index file as the test reads it.
struct NdxFile {
  bool ok = false;       // the header and all blocks are there
  std::string owner;     // 8 bytes as stored
  int field = 0, key_length = 0, entries_per_block = 0, block_count = 0, key_count = 0;
  struct Entry {
    std::string key;
    int record = 0;
  };
  std::vector<Entry> directory;             // used directory entries
  std::vector<std::vector<Entry>> blocks;   // data blocks 1..block_count, used entries
  std::vector<Entry> in_order;              // data entries in directory order

  bool current_mark_is_star() const { return owner.size() == 8 && owner[7] == '*'; }
};

inline NdxFile read_ndx(const std::string& bytes) {
  NdxFile f;
  if (bytes.size() < 18) return f;
  f.owner = bytes.substr(0, 8);
  f.field = word_at(bytes, 8);
  f.key_length = word_at(bytes, 10);
  f.entries_per_block = word_at(bytes, 12);
  f.block_count = word_at(bytes, 14);
  f.key_count = word_at(bytes, 16);
  const size_t entry = static_cast<size_t>(f.key_length) + 2;
  const size_t block = entry * static_cast<size_t>(f.entries_per_block);
  if (block == 0 || bytes.size() < 18 + block * (static_cast<size_t>(f.block_count) + 1)) return f;
  auto read_block = [&](int n) {
    std::vector<NdxFile::Entry> out;
    for (int i = 0; i < f.entries_per_block; ++i) {
      const size_t at = 18 + block * static_cast<size_t>(n) + entry * static_cast<size_t>(i);
      const int record = word_at(bytes, at + static_cast<size_t>(f.key_length));
      if (record == 0) continue;
      out.push_back({bytes.substr(at, static_cast<size_t>(f.key_length)), record});
    }
    return out;
  };
  f.directory = read_block(0);
  for (int b = 1; b <= f.block_count; ++b) f.blocks.push_back(read_block(b));
  for (const auto& d : f.directory) {
    if (d.record >= 1 && d.record <= f.block_count) {
      for (const auto& e : f.blocks[static_cast<size_t>(d.record - 1)]) f.in_order.push_back(e);
    }
  }
  f.ok = true;
  return f;
}

// What both beds share: the layout, the clean-up and the readers.
class IndexBedTest : public FaultDriveTest {
 protected:
  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    index_state() = IndexState{};
    clear_work_buffers();
  }

  // The constants above and the form must describe the same records.
  void expect_layout() const {
    EXPECT_EQ(fixture_offsets(form), (std::vector<int>{NAME_OFFSET, AMOUNT_OFFSET, 24}));
    EXPECT_EQ(fixture_record_size(form), RECORD_SIZE);
  }

  // The index file <base>.ndx as drive C: holds it now.
  std::string index_file(const std::string& base = "CUST") const { return tmp.read_file("c/" + base + ".ndx"); }
  std::string fil_bytes() const { return tmp.read_file("c/CUST.fil"); }

  // The message line as it is now, trailing blanks dropped.
  static std::string message_line() { return test::message_line(); }

  const FixtureForm form = cust_form();
};

// The layout in the field table, an empty record window of 4000 bytes and
// index RAM of 8000, menu state Add, the active file "CUST" with no record
// file loaded, a console without keys (a test that expects a message gives
// its keys).
class IndexTest : public IndexBedTest {
 protected:
  void SetUp() override {
    expect_layout();
    reset_program_state();
    program().menu_state = MENU_ADD;
    use_script("");

    WorkBuffers& b = work_buffers();
    b.form_block.bytes.assign(form_block_bytes(settings().max_fields), 0);
    b.record_buffer.bytes.assign(static_cast<size_t>(settings().max_record_size) + 2, 0);
    b.file_ram.bytes.assign(4000, 0);
    b.overlay.bytes.assign(OVERLAY_BYTES, 0);
    set_index_ram(8000);
    define_fields();

    ActiveFile& file = active_file();
    file.base_name = "CUST";
    file.screen_name = "CUST";
    file.index_name = "CUST";
    file.record_size = RECORD_SIZE;
  }

  static void set_index_ram(size_t size) { work_buffers().index_ram.bytes.assign(size, 0); }

  // The form's fields as the field table holds them after a load.
  void define_fields() const {
    reset_field_table();
    const std::vector<int> offsets = fixture_offsets(form);
    for (size_t i = 0; i < form.fields.size(); ++i) {
      const FixtureField& f = form.fields[i];
      FieldDef def;
      def.page = static_cast<int16_t>(f.page);
      def.set_name(f.name);
      def.type = f.type;
      def.name_row = static_cast<int16_t>(f.name_row);
      def.name_col = static_cast<int16_t>(f.name_col);
      def.data_row = static_cast<int16_t>(f.data_row);
      def.data_col = static_cast<int16_t>(f.data_col);
      def.length = static_cast<int16_t>(f.length);
      def.offset = static_cast<int16_t>(offsets[i]);
      set_field_def(static_cast<int>(i) + 1, def);
    }
  }

  void write_index(const std::string& bytes) const { write_fixture_ndx(dir(), "CUST", bytes); }

  // A record image with the NAME and AMOUNT texts (cut to their sizes).
  static std::vector<uint8_t> record(const std::string& name, const std::string& amount = "") {
    std::vector<uint8_t> r(RECORD_SIZE, 0);
    std::memcpy(r.data() + NAME_OFFSET, name.data(), std::min<size_t>(name.size(), NAME_SIZE));
    std::memcpy(r.data() + AMOUNT_OFFSET, amount.data(), std::min<size_t>(amount.size(), AMOUNT_SIZE));
    return r;
  }

  // The key of entry i of a block as text, NUL padding dropped.
  static std::string key_text(const IndexBlock& block, int i) {
    const uint8_t* k = block.key(i);
    if (k == nullptr) return "<none>";
    std::string s(reinterpret_cast<const char*>(k), static_cast<size_t>(block.key_length));
    return s.substr(0, s.find('\0'));
  }

  // Block contents as "key:record key:record ...".
  static std::string block_text(const IndexBlock& block) {
    std::string out;
    for (int i = 0; i < block.entries && block.used(i); ++i) {
      if (!out.empty()) out += ' ';
      out += key_text(block, i) + ":" + std::to_string(block.record(i));
    }
    return out;
  }
};

// The file set "CUST" of the layout, written and loaded by write_and_load;
// record window 4000 and index RAM 8000 bytes, search criteria filled with
// 0xAA (a build must not read them), menu state Create, data directory
// "C:\", and blanks to acknowledge whatever message a test meets.
class BuildTest : public IndexBedTest {
 protected:
  void SetUp() override {
    expect_layout();
    reset_program_state();
    program().data_dir = "C:\\";
    program().menu_state = MENU_CREATE;
    use_script(std::string(40, ' '));
    size_buffers(4000, 8000);
  }

  static void size_buffers(size_t file_ram, size_t index_ram) { size_work_buffers(file_ram, index_ram, 0xAA); }

  // One record: name and amount texts, live unless a status word is given.
  std::string record(const std::string& name, const std::string& amount = "", int status = 0) const {
    return fixture_record(form, {name, amount}, status);
  }

  // Writes CUST.scn, CUST.fil and CUST.ndx (an empty index as given) and
  // loads the set, as selecting it does.
  void write_and_load(const std::vector<std::string>& records, const std::string& ndx) {
    FixtureFileSet set;
    set.form = form;
    FixtureRecordFile fil;
    fil.records = records;
    set.fil = fixture_fil_bytes(form, fil);
    set.ndx = ndx;
    ASSERT_TRUE(load_fixture_set(dir(), set));
    ASSERT_TRUE(index_state().loaded);
  }

  // Names of files in drive C: that look like run files ("xt" and digits).
  std::vector<std::string> run_files_left() const {
    std::vector<std::string> out;
    for (int run = 1; run <= 200; ++run) {
      const std::string name = "xt" + std::to_string(run);
      if (tmp.exists("c/" + name)) out.push_back(name);
    }
    return out;
  }
};

}  // namespace ldg::test

// A test bed for the index file and its maintenance: drive C: over a fresh
// temporary directory behind a FaultHost, the work buffers sized by the
// test, a record layout of three fields held in the field table, and an
// index file "CUST.ndx" written byte by byte here (independent of the
// program's own header encoder, by support/ndx_fixture.h). The drive, the
// state reset and the buffers are the shared ones of support/drive_session.h.
//
// Record layout (record size 30):
//   field 1 NAME   'A' offset 2,  size 12
//   field 2 AMOUNT 'N' offset 14, size 10
//   field 3 TOTAL  'C' offset 24, size 6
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
constexpr int RECORD_SIZE = 30;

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

class IndexTest : public FaultDriveTest {
 protected:
  void SetUp() override {
    reset_program_state();
    program().menu_state = MENU_ADD;
    // A console without keys: a test that expects a message gives its keys.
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

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    index_state() = IndexState{};
    clear_work_buffers();
  }

  static void set_index_ram(size_t size) { work_buffers().index_ram.bytes.assign(size, 0); }

  static void define_fields() {
    reset_field_table();
    struct Def {
      const char* name;
      char type;
      int offset, length;
    };
    const Def defs[] = {{"NAME", 'A', NAME_OFFSET, NAME_SIZE},
                        {"AMOUNT", 'N', AMOUNT_OFFSET, AMOUNT_SIZE},
                        {"TOTAL", 'C', 24, 6}};
    int i = 1;
    for (const Def& d : defs) {
      FieldDef def;
      def.page = 1;
      def.set_name(d.name);
      def.type = d.type;
      def.data_row = static_cast<int16_t>(2 + i);
      def.name_row = def.data_row;
      def.data_col = 10;
      def.length = static_cast<int16_t>(d.length);
      def.offset = static_cast<int16_t>(d.offset);
      set_field_def(i++, def);
    }
  }

  void write_index(const std::string& bytes) const { write_fixture_ndx(dir(), "CUST", bytes); }
  std::string index_file() const { return tmp.read_file("c/CUST.ndx"); }

  // A record image with the NAME and AMOUNT texts (cut to their sizes).
  static std::vector<uint8_t> record(const std::string& name, const std::string& amount = "") {
    std::vector<uint8_t> r(RECORD_SIZE, 0);
    std::memcpy(r.data() + NAME_OFFSET, name.data(), std::min<size_t>(name.size(), NAME_SIZE));
    std::memcpy(r.data() + AMOUNT_OFFSET, amount.data(), std::min<size_t>(amount.size(), AMOUNT_SIZE));
    return r;
  }

  // The message line as it is now, trailing blanks dropped.
  static std::string message_line() { return test::message_line(); }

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

}  // namespace ldg::test

// A test bed for the index file and its maintenance: drive C: over a fresh
// temporary directory behind a FaultHost, the work buffers sized by the
// test, a record layout of three fields held in the field table, and an
// index file "CUST.ndx" written byte by byte here (independent of the
// program's own header encoder).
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
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "index/index_state.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/fileset_fixture.h"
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

// One entry of a hand-built block: the key's bytes (padded with NUL to the
// key length) and the record number.
struct NdxEntry {
  std::string key;
  int record = 0;
};

inline std::string ndx_header(const std::string& owner, int field, int key_length, int entries_per_block,
                              int block_count, int key_count) {
  std::string out = owner;
  out.resize(8, '\0');
  put16(out, field);
  put16(out, key_length);
  put16(out, entries_per_block);
  put16(out, block_count);
  put16(out, key_count);
  return out;
}

inline std::string ndx_block(int entries_per_block, int key_length, const std::vector<NdxEntry>& entries) {
  std::string out;
  for (int i = 0; i < entries_per_block; ++i) {
    std::string key;
    int record = 0;
    if (i < static_cast<int>(entries.size())) {
      key = entries[static_cast<size_t>(i)].key;
      record = entries[static_cast<size_t>(i)].record;
    }
    key.resize(static_cast<size_t>(std::max(key_length, 0)), '\0');
    out += key;
    put16(out, record);
  }
  return out;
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
  int keys = 0;
  std::vector<NdxEntry> directory;
  for (size_t b = 0; b < blocks.size(); ++b) {
    keys += static_cast<int>(blocks[b].size());
    if (!blocks[b].empty()) directory.push_back({blocks[b].back().key, static_cast<int>(b + 1)});
  }
  std::string out = ndx_header(owner, NAME_FIELD, key_length, epb, static_cast<int>(blocks.size()), keys);
  out += ndx_block(epb, key_length, directory);
  for (const auto& block : blocks) out += ndx_block(epb, key_length, block);
  return out;
}

// An empty index, as a new file has it: one empty data block.
inline std::string empty_index_bytes(int field, int key_length, int epb, const std::string& owner = "CUST") {
  return ndx_header(owner, field, key_length, epb, 1, 0) + ndx_block(epb, key_length, {}) +
         ndx_block(epb, key_length, {});
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("c");
    HostConfig config;
    config.drives['C' - 'A'] = tmp.file("c");
    posix = std::make_unique<PosixHost>(config);
    faults = std::make_unique<FaultHost>(*posix);
    set_host(faults.get());

    program() = Program{};
    program().data_drive = "C:";
    program().menu_state = MENU_ADD;
    settings() = Settings{};
    index_state() = IndexState{};
    form_state() = FormState{};
    active_file() = ActiveFile{};
    fresh_console();
    prompt_state() = PromptState{};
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
    set_host(nullptr);
    WorkBuffers& b = work_buffers();
    for (WorkBuffer* w : {&b.record_buffer, &b.overlay, &b.form_block, &b.file_ram, &b.index_ram}) w->bytes.clear();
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

  void write_index(const std::string& bytes) const { write_fixture_ndx(tmp.file("c"), "CUST", bytes); }
  std::string index_file() const { return tmp.read_file("c/CUST.ndx"); }

  // A record image with the NAME and AMOUNT texts (cut to their sizes).
  static std::vector<uint8_t> record(const std::string& name, const std::string& amount = "") {
    std::vector<uint8_t> r(RECORD_SIZE, 0);
    std::memcpy(r.data() + NAME_OFFSET, name.data(), std::min<size_t>(name.size(), NAME_SIZE));
    std::memcpy(r.data() + AMOUNT_OFFSET, amount.data(), std::min<size_t>(amount.size(), AMOUNT_SIZE));
    return r;
  }

  // The message line as it is now, trailing blanks dropped.
  static std::string message_line() {
    std::string line = screen_text(15);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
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

  TempDir tmp;
  std::unique_ptr<PosixHost> posix;
  std::unique_ptr<FaultHost> faults;
};

}  // namespace ldg::test

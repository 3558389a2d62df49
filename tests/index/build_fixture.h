// A test bed for building indexes: drive C: over a fresh temporary directory
// behind a FaultHost, the work buffers sized by the test, and a file set
// "CUST" written byte by byte by the fileset fixture and loaded with
// load_file_set, as selecting it does.
//
// Form (record size 2 + 12 + 10 + 6 = 30):
//   field 1 NAME   'A' size 12
//   field 2 AMOUNT 'N' size 10
//   field 3 TOTAL  'C' size 6
//
// The reading of index files here (header, entries, directory) is the
// test's own, so that a fault in the program's encoder cannot hide itself.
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

constexpr int BUILD_NAME_FIELD = 1;
constexpr int BUILD_AMOUNT_FIELD = 2;
constexpr int BUILD_TOTAL_FIELD = 3;
constexpr int BUILD_NAME_SIZE = 12;
constexpr int BUILD_AMOUNT_SIZE = 10;

inline uint16_t word_at(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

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

// An index header and `blocks` empty blocks after the directory.
inline std::string empty_ndx(int field, int key_length, int epb, char mark = 0, int blocks = 1) {
  std::string out = "CUST";
  out.resize(7, '\0');
  out.push_back(mark);
  put16(out, field);
  put16(out, key_length);
  put16(out, epb);
  put16(out, blocks);
  put16(out, 0);
  out += std::string(static_cast<size_t>(blocks + 1) * static_cast<size_t>(epb) * static_cast<size_t>(key_length + 2),
                     '\0');
  return out;
}

class BuildTest : public ::testing::Test {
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
    program().data_dir = "C:\\";
    program().menu_state = MENU_CREATE;
    settings() = Settings{};
    index_state() = IndexState{};
    form_state() = FormState{};
    active_file() = ActiveFile{};
    fresh_console();
    prompt_state() = PromptState{};
    // Acknowledgements for whatever message a test meets.
    use_script(std::string(40, ' '));
    size_buffers(4000, 8000);

    FixtureField name;
    name.name = "NAME";
    name.type = 'A';
    name.name_row = name.data_row = 3;
    name.data_col = 8;
    name.length = BUILD_NAME_SIZE;
    FixtureField amount = name;
    amount.name = "AMOUNT";
    amount.type = 'N';
    amount.name_row = amount.data_row = 4;
    amount.length = BUILD_AMOUNT_SIZE;
    FixtureField total = name;
    total.name = "TOTAL";
    total.type = 'C';
    total.name_row = total.data_row = 5;
    total.length = 6;
    total.text = "AMOUNT*2";
    form.fields = {name, amount, total};
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    index_state() = IndexState{};
    set_host(nullptr);
    WorkBuffers& b = work_buffers();
    for (WorkBuffer* w : {&b.record_buffer, &b.overlay, &b.form_block, &b.file_ram, &b.index_ram, &b.name_list,
                          &b.search_criteria, &b.field_selection}) {
      w->bytes.clear();
    }
  }

  static void size_buffers(size_t file_ram, size_t index_ram) {
    const Settings& s = settings();
    WorkBuffers& b = work_buffers();
    b.record_buffer.bytes.assign(static_cast<size_t>(s.max_record_size) + 2, 0);
    b.overlay.bytes.assign(OVERLAY_BYTES, 0);
    b.form_block.bytes.assign(form_block_bytes(s.max_fields), 0);
    b.file_ram.bytes.assign(file_ram, 0);
    b.index_ram.bytes.assign(index_ram, 0);
    b.name_list.bytes.assign(NAME_LIST_BYTES, 0);
    b.search_criteria.bytes.assign(2 * s.max_fields + 4, 0xAA);
    b.field_selection.bytes.assign(2 * s.max_fields + 4, 0);
  }

  // One record: name and amount texts, live unless a status word is given.
  std::string record(const std::string& name, const std::string& amount = "", int status = 0) const {
    return fixture_record(form, {name, amount}, status);
  }

  // Writes CUST.scn, CUST.fil and CUST.ndx (an empty index as given) and
  // loads the set, as selecting it does.
  void write_and_load(const std::vector<std::string>& records, const std::string& ndx) {
    write_fixture_scn(dir(), "CUST", form);
    FixtureRecordFile fil;
    fil.records = records;
    write_fixture_fil(dir(), "CUST", form, fil);
    write_fixture_ndx(dir(), "CUST", ndx);
    ActiveFile& f = active_file();
    f.base_name = f.screen_name = f.index_name = "CUST";
    build_file_names();
    ASSERT_TRUE(load_file_set());
    ASSERT_TRUE(index_state().loaded);
  }

  std::string dir() const { return tmp.file("c"); }
  std::string ndx_bytes(const std::string& base = "CUST") const { return tmp.read_file("c/" + base + ".ndx"); }
  std::string fil_bytes() const { return tmp.read_file("c/CUST.fil"); }

  // Names of files in drive C: that look like run files ("xt" and digits).
  std::vector<std::string> run_files_left() const {
    std::vector<std::string> out;
    for (int run = 1; run <= 200; ++run) {
      const std::string name = "xt" + std::to_string(run);
      if (tmp.exists("c/" + name)) out.push_back(name);
    }
    return out;
  }

  // Message line now, trailing blanks dropped.
  static std::string message_line() {
    std::string line = screen_text(15);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  TempDir tmp;
  std::unique_ptr<PosixHost> posix;
  std::unique_ptr<FaultHost> faults;
  FixtureForm form;
};

}  // namespace ldg::test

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
// The drive, the state reset, the buffers and the loading are the shared
// ones of support/drive_session.h.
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

constexpr int BUILD_NAME_FIELD = 1;
constexpr int BUILD_AMOUNT_FIELD = 2;
constexpr int BUILD_TOTAL_FIELD = 3;
constexpr int BUILD_NAME_SIZE = 12;
constexpr int BUILD_AMOUNT_SIZE = 10;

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

// An index header and `blocks` empty blocks after the directory.
inline std::string empty_ndx(int field, int key_length, int epb, char mark = 0, int blocks = 1) {
  std::string out =
      ndx_bytes("CUST", field, key_length, epb, std::vector<std::vector<NdxEntry>>(static_cast<size_t>(blocks)));
  out[7] = mark;  // the last byte of the owner name: "*" when the index is not current
  return out;
}

class BuildTest : public FaultDriveTest {
 protected:
  void SetUp() override {
    reset_program_state();
    program().data_dir = "C:\\";
    program().menu_state = MENU_CREATE;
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
    clear_work_buffers();
  }

  // The search criteria are filled with 0xAA: a build must not read them.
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
  static std::string message_line() { return test::message_line(); }

  FixtureForm form;
};

}  // namespace ldg::test

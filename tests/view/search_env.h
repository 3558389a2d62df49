// A test bed for the search: the index bed of tests/index (drive C:,
// work buffers, the three-field layout NAME 'A' 12 / AMOUNT 'N' 10 /
// TOTAL 'C' 6 in the field table, CUST.ndx), records held in memory by a
// fake record source, and an action that collects the records found.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "entry/record_view.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "index/index_bed.h"
#include "core/program.h"
#include "view/record_source.h"
#include "view/search.h"
#include "view/search_criteria.h"

namespace ldg::test {

constexpr int TOTAL_OFFSET = 24;


// Records 1..n in memory; any of them can be made unreadable.
class FakeSource final : public RecordSource {
 public:
  std::vector<std::vector<uint8_t>> records;  // records[0] is record 1
  unsigned fail_at = 0;                       // a read of this record fails
  int reads = 0;

  unsigned record_count() override { return static_cast<unsigned>(records.size()); }
  size_t record_size() override { return RECORD_SIZE; }
  uint8_t* read(unsigned n, bool) override {
    ++reads;
    if (n < 1 || n > records.size() || n == fail_at) return nullptr;
    return records[n - 1].data();
  }
};

class SearchTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    program().menu_state = MENU_VIEW_EDIT;
    selection() = SelectionState{};
    selection().source = &source;
    selection().action = [this](unsigned n, uint8_t*, int) {
      found.push_back(n);
      return 1;
    };
    record_view_state() = RecordViewState{};
    reset_selection_hooks();
    clear_search_criteria(RECORD_SIZE, 4);
  }
  void TearDown() override {
    selection() = SelectionState{};
    reset_selection_hooks();
    IndexTest::TearDown();
  }

  // A live (or, with status, deleted) record of NAME, AMOUNT and TOTAL.
  static std::vector<uint8_t> make(const std::string& name, const std::string& amount = "",
                                   const std::string& total = "", uint16_t status = 0) {
    std::vector<uint8_t> r = record(name, amount);
    std::memcpy(r.data() + TOTAL_OFFSET, total.data(), std::min<size_t>(total.size(), TOTAL_SIZE));
    r[0] = static_cast<uint8_t>(status & 0xFF);
    r[1] = static_cast<uint8_t>(status >> 8);
    return r;
  }

  // The criterion of a field: image-1 text, operator, image-2 text.
  static void criterion(int field, const std::string& c1, int op = SEARCH_EQ, const std::string& c2 = "") {
    static const int offsets[] = {0, NAME_OFFSET, AMOUNT_OFFSET, TOTAL_OFFSET};
    static const int sizes[] = {0, NAME_SIZE, AMOUNT_SIZE, TOTAL_SIZE};
    SearchCriteria& c = search_criteria();
    const size_t at = static_cast<size_t>(offsets[field]);
    const size_t size = static_cast<size_t>(sizes[field]);
    std::memset(c.image1.data() + at, 0, size);
    std::memset(c.image2.data() + at, 0, size);
    std::memcpy(c.image1.data() + at, c1.data(), std::min(c1.size(), size));
    std::memcpy(c.image2.data() + at, c2.data(), std::min(c2.size(), size));
    c.operators[static_cast<size_t>(field)] = op;
  }

  // Builds an index on `field` by inserting the live records in record
  // order, with the index code itself (block splits and all).
  void index_records(int field, int key_length, int epb) {
    write_index(empty_index_bytes(field, key_length, epb));
    ASSERT_TRUE(open_index());
    for (size_t i = 0; i < source.records.size(); ++i) {
      const std::vector<uint8_t>& r = source.records[i];
      if (r[0] != 0 || r[1] != 0) continue;
      ASSERT_TRUE(insert_index_key(static_cast<uint16_t>(i + 1), r.data())) << "record " << i + 1;
    }
  }

  // Runs the search with `keys` for its questions (a key for "Records
  // found" is added); the records found, in the order they were found.
  std::vector<unsigned> search(const std::string& keys = "", const std::string& after = "<Space><Space>") {
    found.clear();
    use_script(keys + after);
    run_search();
    return found;
  }

  // The key script in use (the last use_script).
  static HeadlessBackend& backend() { return static_cast<HeadlessBackend&>(console_backend()); }

  FakeSource source;
  std::vector<unsigned> found;
};

}  // namespace ldg::test

/*
 * Serves the search from the active file: reads are range-checked and go through read_record, and
 * read_run adds how many records follow in the window, so a scan can step through them by
 * record_size.
 */
#include "view/record_source.h"

#include "store/active_file.h"
#include "store/record_access.h"

namespace ldg {
namespace {

class RecordFileSource final : public RecordSource {
 public:
  unsigned record_count() override { return active_file().record_count; }
  size_t record_size() override { return active_file().record_size; }
  uint8_t* read(unsigned n, bool reload) override {
    if (n < 1 || n > record_count()) return nullptr;
    return read_record(n, reload);
  }
  // The records of the record window that follow n.
  uint8_t* read_run(unsigned n, bool reload, unsigned& run) override {
    uint8_t* record = read(n, reload);
    const ActiveFile& file = active_file();
    run = 0;
    if (record == nullptr) return nullptr;
    run = 1;
    // With a window of 11 to 20, n = 14 gives 20 - 14 + 1 = 7; otherwise the run stays 1.
    if (!file.single_record_mode && file.window_first <= static_cast<int>(n) &&
        static_cast<int>(n) <= file.window_last)
      run = static_cast<unsigned>(file.window_last - static_cast<int>(n) + 1);
    return record;
  }
};

}  // namespace

RecordSource& record_file_source() {
  static RecordFileSource source;
  return source;
}

}  // namespace ldg

// Where the search reads its records from. The record file through the
// record window in the program; tests hand the search records held in
// memory, so that it runs without a screen or files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ldg {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The number of the last record (records count from 1).
  virtual unsigned record_count() = 0;
  virtual size_t record_size() = 0;
  // Record n's bytes (record_size of them), or nullptr when it cannot be
  // read. Valid until the next read. `reload`: read past any copy held.
  virtual uint8_t* read(unsigned n, bool reload) = 0;
  // read, and in `run` how many records from n on lie one after another
  // at the address given (at least 1 on success), valid until the next
  // read of any kind.
  virtual uint8_t* read_run(unsigned n, bool reload, unsigned& run) {
    uint8_t* record = read(n, reload);
    run = record != nullptr ? 1 : 0;
    return record;
  }
};

// The active file's records through read_record.
RecordSource& record_file_source();

}  // namespace ldg

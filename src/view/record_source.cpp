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
};

}  // namespace

RecordSource& record_file_source() {
  static RecordFileSource source;
  return source;
}

}  // namespace ldg

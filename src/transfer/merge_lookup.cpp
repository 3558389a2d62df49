#include "transfer/merge_lookup.h"

#include <string>

#include "index/index_file.h"
#include "index/keys.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/record_access.h"
#include "transfer/transfer_fields.h"

namespace ldg {

// Until the index search's merge mode is wired in, the records are compared
// one by one with the search's own comparison.
bool find_merge_record(const uint8_t* scratch, unsigned& number) {
  if (!index_active()) return false;
  const TransferField key = transfer_field(index_header().index_field);
  if (key.number == -1) return false;
  // The pattern as the search holds it: NUL-terminated.
  std::string pattern(reinterpret_cast<const char*>(scratch + key.offset), static_cast<size_t>(key.length));
  pattern = pattern.substr(0, pattern.find('\0'));
  const ActiveFile& file = active_file();
  for (unsigned n = 1; n <= file.record_count; ++n) {
    const uint8_t* record = read_record(n);
    if (record == nullptr) return false;
    StatusWord word;
    if (!decode_status_word(record, file.record_size, word) || !word.live()) continue;
    if (compare_key(reinterpret_cast<const char*>(record + key.offset), pattern.c_str(), OP_EQ, key.length, key.type)) {
      number = n;
      return true;
    }
  }
  return false;
}

}  // namespace ldg

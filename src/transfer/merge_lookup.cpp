#include "transfer/merge_lookup.h"

#include <algorithm>

#include "form/field_table.h"
#include "index/index_file.h"
#include "store/active_file.h"
#include "transfer/transfer_fields.h"
#include "view/search.h"
#include "view/search_criteria.h"

namespace ldg {

// The key is the search data of the key field with the operator EQ, looked
// up by the search in merge mode: through the index, stopping at the first
// live record that meets it.
bool find_merge_record(const uint8_t* scratch, unsigned& number) {
  if (!index_active()) return false;
  const TransferField key = transfer_field(index_header().index_field);
  if (key.number == -1) return false;
  const size_t size = active_file().record_size;
  clear_search_criteria(size, count_fields());
  SearchCriteria& c = search_criteria();
  if (c.image1.size() < static_cast<size_t>(key.offset + key.length)) return false;
  std::copy(scratch + key.offset, scratch + key.offset + key.length, c.image1.begin() + key.offset);
  if (static_cast<size_t>(key.number) < c.operators.size()) c.operators[static_cast<size_t>(key.number)] = SEARCH_EQ;

  SelectionState& s = selection();
  const bool table_mode = s.table_mode;
  s = SelectionState{};
  s.merge_mode = true;
  const bool found = run_search() == 1 && s.merge_record != 0;
  number = s.merge_record;
  s = SelectionState{};
  s.table_mode = table_mode;
  return found;
}

}  // namespace ldg

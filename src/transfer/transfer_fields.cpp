/*
 * Turns the chosen field numbers into places in the record image, in transfer order; a number that
 * cannot be placed still yields an entry, so the items after it keep their position.
 */
#include "transfer/transfer_fields.h"

#include "form/field_table.h"
#include "store/active_file.h"
#include "transfer/transfer_state.h"

namespace ldg {

TransferField transfer_field(int number) {
  const TransferField skip{-1, 0, 0, SKIP_ITEM_LENGTH};
  if (number < 1 || number >= count_fields()) return skip;
  const FieldDef f = field_def(number);
  const int size = active_file().record_size;
  // A field ending exactly at record_size still fits; one starting below offset 2 is refused.
  if (f.offset < 2 || f.length < 0 || f.offset + f.length > size) return skip;
  return TransferField{number, f.type, f.offset, f.length};
}

std::vector<TransferField> transfer_fields() {
  std::vector<TransferField> fields;
  if (transfer_session().all_fields) {
    for (int f = 1; f < count_fields(); ++f) fields.push_back(transfer_field(f));
    return fields;
  }
  const ColumnTable& t = column_table();
  for (int i = 0; i < column_count(t); ++i) fields.push_back(transfer_field(t.column_field[static_cast<size_t>(i)]));
  return fields;
}

}  // namespace ldg

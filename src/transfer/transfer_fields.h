// The fields a transfer takes, in order, with their place in the record.
#pragma once

#include <vector>

#include "transfer/ascii_format.h"

namespace ldg {

// From the column table (or all fields 1 .. count - 1 with all_fields). A
// -1 entry is a skip item of SKIP_ITEM_LENGTH bytes; a field number the form
// does not hold, or whose bytes do not lie inside the record, is read as a
// skip item and written as nothing.
std::vector<TransferField> transfer_fields();

// The layout of one field of the form (number -1 when it has none).
TransferField transfer_field(int number);

}  // namespace ldg

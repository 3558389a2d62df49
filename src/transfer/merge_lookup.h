// Finding the record a MERGE line updates.
#pragma once

#include <cstdint>

namespace ldg {

// `scratch` holds the line's key at the key field's offset of a record image
// (NUL-padded to the field's length). True with the number of the first
// live record the search finds for it through the active index (the key as
// the key field's search data, operator EQ: pattern characters keep their
// search meaning); false when there is none or no index is active.
bool find_merge_record(const uint8_t* scratch, unsigned& number);

}  // namespace ldg

// Import's ASCII data lines. The first four bytes choose the break
// characters and the fields: the field break (its low bit clear: fixed-
// length fields, no break and no delimiter), the delimiter, the record
// break, and the length of every field (1 to 64). The rest is the data,
// read item by item as import reads it, each field into a buffer of exactly
// its length so that a byte stored past it is caught, every third item a
// skipped one with nothing to store into.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "transfer/ascii_format.h"

LDG_FUZZ_TARGET(ascii_data) {
  if (size < 4) return;
  ldg::BreakChars chars;
  const bool fixed = (data[0] & 1) == 0;
  chars.field_break = fixed ? 0 : data[0];
  chars.delimiter = fixed ? 0 : data[1];
  chars.record_break = data[2];
  const int length = 1 + data[3] % 64;
  const char types[] = {'A', 'N', 'C'};
  ldg::MemorySource in(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  std::vector<uint8_t> destination(static_cast<size_t>(length));
  for (int item = 0; item < 4096; ++item) {
    const bool skipped = item % 3 == 2;
    const ldg::TransferField field =
        skipped ? ldg::TransferField{-1, 0, 0, ldg::SKIP_ITEM_LENGTH}
                : ldg::TransferField{1 + item % 3, types[item % 3], 0, length};
    ldg::ItemFault fault;
    const int result =
        ldg::read_data_item(in, chars, field, skipped ? nullptr : destination.data(), item % 2 == 0, &fault);
    if (result == ldg::ITEM_END_OF_FILE) return;
  }
}

#include "view/table_list.h"

#include "core/settings.h"

namespace ldg {
namespace {

int list_count = 0;

WorkBuffer& table() { return work_buffers().table; }

}  // namespace

int table_list_capacity() {
  const int room = static_cast<int>(table().size() / 2);
  return settings().table_size < room ? settings().table_size : room;
}

int table_list_count() { return list_count < table_list_capacity() ? list_count : table_list_capacity(); }

unsigned table_list_at(int i) {
  if (i < 0 || i >= table_list_count()) return 0;
  const size_t at = 2 * static_cast<size_t>(i);
  return static_cast<unsigned>(table().get(at) | (table().get(at + 1) << 8));
}

bool table_list_add(unsigned record_number) {
  if (list_count >= table_list_capacity()) return false;
  const size_t at = 2 * static_cast<size_t>(list_count);
  table().put(at, static_cast<uint8_t>(record_number & 0xFF));
  table().put(at + 1, static_cast<uint8_t>((record_number >> 8) & 0xFF));
  ++list_count;
  // The word after the last number ends the list.
  table().put(at + 2, 0);
  table().put(at + 3, 0);
  return true;
}

void table_list_clear() {
  list_count = 0;
  table().put(0, 0);
  table().put(1, 0);
}

}  // namespace ldg

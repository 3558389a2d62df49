/*
 * Keeps a list of 16-bit record numbers in the shared table work buffer, with its length in
 * list_count. Adding and clearing also write a closing 0 behind the last number, for which the
 * buffer may have no room once it is full. Reads and replacements are held to the current count.
 */
#include "view/table_list.h"

#include <span>

#include "core/little_endian.h"
#include "core/settings.h"
#include "index/sort.h"

namespace ldg {
namespace {

int list_count = 0;

WorkBuffer& table() { return work_buffers().table; }

// The word at position i of the table buffer, when the buffer holds it.
uint8_t* word_at(int i) {
  const size_t at = 2 * static_cast<size_t>(i);
  return i >= 0 && table().fits(at, 2) ? table().data() + at : nullptr;
}

}  // namespace

int table_list_capacity() {
  // Two bytes per number: a buffer of 1000 bytes holds at most 500, whatever the setting allows.
  const int room = static_cast<int>(table().size() / 2);
  return settings().table_size < room ? settings().table_size : room;
}

// The setting can shrink after numbers were added, so the count is cut to the present capacity.
int table_list_count() { return list_count < table_list_capacity() ? list_count : table_list_capacity(); }

unsigned table_list_at(int i) {
  if (i < 0 || i >= table_list_count()) return 0;
  const uint8_t* word = word_at(i);
  return word != nullptr ? read_u16le(word) : 0;
}

bool table_list_add(unsigned record_number) {
  if (list_count >= table_list_capacity()) return false;
  uint8_t* word = word_at(list_count);
  if (word == nullptr) return false;
  // Only the low 16 bits are kept: 65537 would be stored as 1.
  write_u16le(word, static_cast<uint16_t>(record_number));
  ++list_count;
  // The word after the last number ends the list.
  if (uint8_t* end = word_at(list_count)) write_u16le(end, 0);
  return true;
}

void table_list_clear() {
  list_count = 0;
  if (uint8_t* end = word_at(0)) write_u16le(end, 0);
}

bool table_list_set(int i, unsigned record_number) {
  if (i < 0 || i >= table_list_count()) return false;
  uint8_t* word = word_at(i);
  if (word == nullptr) return false;
  write_u16le(word, static_cast<uint16_t>(record_number));
  return true;
}

bool sort_table_list_by_number() {
  const size_t count = static_cast<size_t>(table_list_count());
  return sort_entries(std::span<uint8_t>(table().data(), 2 * count), count, 2,
                      [](const uint8_t* a, const uint8_t* b) {
                        // Read as signed, 40000 becomes -25536 and sorts before 1.
                        const int x = read_i16le(a);
                        const int y = read_i16le(b);
                        return x < y ? -1 : (x > y ? 1 : 0);
                      });
}

}  // namespace ldg

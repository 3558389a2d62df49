// The table sort in index RAM.
#include "view/table_sort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "core/index_state.h"
#include "core/little_endian.h"
#include "console/screen.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "index/keys.h"
#include "index/scratch_lease.h"
#include "index/sort.h"
#include "core/settings.h"
#include "store/active_file.h"
#include "store/record_access.h"
#include "view/table_list.h"

namespace ldg {

namespace {

// Reorders the table's record list through fixed-size elements built in borrowed index RAM, each
// one a sort key followed by a 16-bit record number. sort_table asks for the order, fits the key
// to the room per element, writes a touched index back to its file and takes the lease before it
// overwrites the memory. The list then goes into record order, one element is filled per record,
// the elements are sorted, and their record numbers are copied back into the list before the lease
// ends.
constexpr const char* ORDER_QUESTION = "Ascending or Descending (A/D): <A>";
constexpr int ORDER_DEFAULT_COLUMN = 32;  // the "A" between "<" and ">"

// 'A', 'D', or 0 when the user stopped.
int ask_order() {
  show_message(ORDER_QUESTION);
  for (;;) {
    set_cursor(MESSAGE_ROW, ORDER_DEFAULT_COLUMN);
    const int key = get_key();
    // Extended keys report codes of their own, which could coincide with a letter, so they are
    // turned away before the comparisons below.
    if (console().extended_key) {
      beep();
      continue;
    }
    if (key == KEY_ESC_CODE) return 0;
    if (key == KEY_ENTER_CODE) return 'A';
    const int upper = key == 'a' ? 'A' : (key == 'd' ? 'D' : key);
    if (upper == 'A' || upper == 'D') {
      set_cursor(MESSAGE_ROW, ORDER_DEFAULT_COLUMN);
      put_char(upper);
      return upper;
    }
    beep();
  }
}

void notice(const char* text) {
  show_message(text);
  wait_message_key();
}

// The work area is index RAM, borrowed under a lease. What the index holds
// only there (directory and header of a touched index) goes to its file
// first, as the main loop would write it, so that loading it again when the
// lease ends loses nothing.
void save_touched_index() {
  IndexState& index = index_state();
  if (index.index_touched && index_active()) {
    save_index_block(index_directory(), 0);
    save_index_header();
  }
  // The flag goes down even when no index is active and nothing was written.
  index.index_touched = false;
}

}  // namespace

size_t table_sort_room(size_t index_ram_size, int table_size) {
  // The first test keeps the unsigned subtraction from wrapping, and the added 2 keeps the divisor
  // above zero. With 10128 bytes and a table size of 998 the room is 10000 / 1000 = 10 bytes, just
  // enough for a numeric element.
  if (index_ram_size <= TABLE_SORT_RESERVE || table_size < 0) return 0;
  return (index_ram_size - TABLE_SORT_RESERVE) / (static_cast<size_t>(table_size) + 2);
}

int compare_table_elements(const uint8_t* a, const uint8_t* b, const TableSortPlan& plan) {
  if (plan.numeric) return compare_sort_keys(a, b, NUMERIC_KEY_LENGTH, FIELD_NUMERIC);
  if (plan.key_bytes <= 0) return 0;
  return compare_sort_keys(a, b, plan.key_bytes, FIELD_TEXT);
}

bool put_table_element(std::span<uint8_t> area, size_t i, const TableSortPlan& plan, const uint8_t* field,
                       int field_size, uint16_t record_number) {
  const size_t size = plan.element_size();
  // Comparing i with a quotient avoids an overflow in i * size. An area of 25 bytes with 10-byte
  // elements gives 25 / 10 = 2, so elements 0 and 1 fit and element 2 is refused.
  if (plan.key_bytes < 0 || size > area.size() || i >= area.size() / size) return false;
  uint8_t* element = area.data() + i * size;
  if (plan.numeric) {
    encode_number_key(parse_number(reinterpret_cast<const char*>(field), field_size), element);
  } else {
    const size_t k = static_cast<size_t>(plan.key_bytes);
    const size_t from_field = std::min(k, static_cast<size_t>(std::max(field_size, 0)));
    // A field shorter than the key leaves zero bytes behind its text, so earlier contents of the
    // area cannot influence the comparison.
    std::memset(element, 0, k);
    if (from_field > 0) std::memcpy(element, field, from_field);
  }
  write_u16le(element + plan.key_bytes, record_number);
  return true;
}

uint16_t table_element_record(std::span<const uint8_t> area, size_t i, const TableSortPlan& plan) {
  const size_t size = plan.element_size();
  if (size > area.size() || i >= area.size() / size) return 0;
  return read_u16le(area.data() + i * size + plan.key_bytes);
}

bool sort_table_elements(std::span<uint8_t> area, size_t count, const TableSortPlan& plan, bool descending) {
  return sort_entries(area, count, plan.element_size(), [&plan, descending](const uint8_t* a, const uint8_t* b) {
    // Negating the result reverses the order while equal elements stay equal.
    const int order = compare_table_elements(a, b, plan);
    return descending ? -order : order;
  });
}

bool sort_table(int field) {
  const int count = table_list_count();
  if (count == 0) return false;
  if (field == 0) return sort_table_list_by_number();
  if (field < 1 || field >= count_fields()) return false;

  const int order = ask_order();
  if (order == 0) return false;
  const FieldDef def = field_def(field);
  if (def.length <= 0) {
    notice("Can't sort zero length field");
    return false;
  }
  const size_t record_size = active_file().record_size;
  if (def.offset < 0 || static_cast<size_t>(def.offset) + static_cast<size_t>(def.length) > record_size) return false;

  const size_t room = table_sort_room(work_buffers().index_ram.size(), settings().table_size);
  TableSortPlan plan;
  if (def.type == FIELD_TEXT) {
    // With a 20-character field and room for 12 bytes, the element takes 12 bytes and the key 10,
    // so the user is asked whether 10 characters will do.
    const size_t element = std::min(static_cast<size_t>(def.length) + 2, room);
    // Without room for one character after the record number there is
    // nothing to sort on.
    if (element < 3) {
      notice("No room for a sort");
      return false;
    }
    plan.key_bytes = static_cast<int>(element - 2);
    if (plan.key_bytes < def.length) {
      char question[48];
      std::snprintf(question, sizeof question, "Sort will use %d chars. OK? (Y/N) <Y>", plan.key_bytes);
      show_message(question);
      const int answer = ask_yes_no();
      if (answer == 'N' || answer == KEY_ESC_CODE) {
        clear_message_line();
        return false;
      }
    }
  } else {
    if (room < NUMERIC_ELEMENT_BYTES) {
      notice("No room for a numerical sort");
      return false;
    }
    plan.numeric = true;
    plan.key_bytes = NUMERIC_KEY_LENGTH;
  }

  // This has to come before the lease and the clear, because the index contents held in this RAM
  // are overwritten from there on.
  save_touched_index();
  ScratchLease lease(SCRATCH_INDEX_RAM);
  WorkBuffer& ram = work_buffers().index_ram;
  ram.clear();
  const std::span<uint8_t> area(ram.data(), ram.size());
  // The records are then read in file order, sequentially through the window.
  sort_table_list_by_number();
  show_message("Reading field data...");
  for (int i = 0; i < count; ++i) {
    const unsigned n = table_list_at(i);
    const uint8_t* record = read_record(n);
    if (record == nullptr ||
        !put_table_element(area, static_cast<size_t>(i), plan, record + def.offset, def.length,
                           static_cast<uint16_t>(n))) {
      // The list stays in record order; the index comes back as it was.
      ram.clear();
      lease.release();
      clear_message_line();
      return false;
    }
  }
  put_text(" sorting...");
  const bool sorted = sort_table_elements(area, static_cast<size_t>(count), plan, order == 'D');
  clear_message_line();
  if (sorted) {
    // The list is rewritten only after a successful sort, and while the area still holds the
    // elements. After a failed sort it stays in record order.
    for (int i = 0; i < count; ++i) table_list_set(i, table_element_record(area, static_cast<size_t>(i), plan));
  }
  ram.clear();
  lease.release();
  return sorted;
}

}  // namespace ldg

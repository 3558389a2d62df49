#include "entry/add_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "entry/field_editor.h"
#include "entry/formula.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {
namespace {

constexpr int OPERATION_ADD_RECORDS = 31;

// Where the new record goes.
struct Slot {
  unsigned number = 0;
  bool reused = false;             // the head of the deleted-record chain is filled
  int16_t next_head = 0;           // the chain head once the record is stored
  std::vector<uint8_t> old_image;  // the deleted record as the file holds it
};

// A chain head that cannot be a deleted record of this file: refused, so
// that no live record is ever overwritten. Rebuilding the chain repairs it.
bool chain_is_corrupt() {
  show_error(PLACE_ADD_READ_DELETED, "The chain is corrupt");
  return false;
}

bool choose_record_number(Slot& slot) {
  ActiveFile& file = active_file();
  const int head = file.first_deleted;
  if (head == 0 || head == DELETED_NOT_FILLED || file.deleted_not_filled) {
    const unsigned number = static_cast<unsigned>(file.record_count) + 1;
    const int limit = std::max(0, std::min(file.max_records, RECORD_NUMBER_LIMIT));
    if (number > static_cast<unsigned>(limit)) {
      char text[48];
      std::snprintf(text, sizeof text, "Record limit (%u) reached", static_cast<unsigned>(limit));
      show_message(text);
      beep();
      wait_message_key();
      return false;
    }
    slot.number = number;
    return true;
  }
  if (head < 0 || head > static_cast<int>(file.record_count)) return chain_is_corrupt();
  const uint8_t* record = read_record(static_cast<unsigned>(head));
  if (record == nullptr) return show_error(PLACE_ADD_READ_DELETED, " ");
  StatusWord word;
  if (!decode_status_word(record, file.record_size, word) || !word.marked_deleted()) return chain_is_corrupt();
  slot.number = static_cast<unsigned>(head);
  slot.reused = true;
  slot.next_head = static_cast<int16_t>(word.link());
  slot.old_image.assign(record, record + file.record_size);
  return true;
}

// A field the user can type into: shown, not calculated, holding data.
bool editable(const FieldDef& f) { return !f.hidden() && !f.calculated() && f.length > 0; }

bool form_has_editable_field(int fields) {
  for (int i = 1; i < fields; ++i)
    if (editable(field_def(i))) return true;
  return false;
}

// The first character of a field, NUL for a field outside the record.
uint8_t first_char(const FieldDef& f, const uint8_t* record, size_t size) {
  if (f.length <= 0 || f.offset < 0 || static_cast<size_t>(f.offset) >= size) return 0;
  return record[f.offset];
}

// True when some field the user fills holds data. Checked again on F10:
// text typed and then cleared again leaves nothing worth storing.
bool record_has_data(const uint8_t* record, size_t size, int fields) {
  for (int i = 1; i < fields; ++i) {
    const FieldDef f = field_def(i);
    if (!f.calculated() && first_char(f, record, size) != 0) return true;
  }
  return false;
}

// The last field of a page, or the first; 0 when the page has none.
int last_field_of_page(int page, int fields) {
  int found = 0;
  for (int i = 1; i < fields; ++i)
    if (field_def(i).page == page) found = i;
  return found;
}
int first_field_of_page(int page, int fields) {
  for (int i = 1; i < fields; ++i)
    if (field_def(i).page == page) return i;
  return 0;
}

// The nearest page before (step -1) or after (step +1) `page` that holds a
// field; 0 when there is none.
int neighbour_page(int page, int step, int fields) {
  int best = 0;
  for (int i = 1; i < fields; ++i) {
    const int p = field_def(i).page;
    if (step < 0 && p < page && p > best) best = p;
    if (step > 0 && p > page && (best == 0 || p < best)) best = p;
  }
  return best;
}

// Hidden fields are stepped over: backwards while moving back (turning
// forward at field 1), otherwise forwards with the wrap to field 1. The
// caller made sure that a shown field exists, so the walk ends.
int step_over_hidden(int field, bool backward, int fields) {
  for (int guard = 0; guard < 2 * fields && field_def(field).hidden(); ++guard) {
    if (backward && field == 1) backward = false;
    if (backward) {
      --field;
    } else {
      ++field;
      if (field >= fields) field = 1;
    }
  }
  return field;
}

// How the record ended.
enum class Ending { abandon, store };

// The field loop: the user fills the record at `record` field by field.
Ending enter_record(uint8_t* record, size_t size, unsigned number, int fields) {
  FormState& form = form_state();
  EntryState& entry = entry_state();
  const int last_page = field_def(fields - 1).page;
  int field = 1;
  int remembered = EDIT_RET;  // the direction of the last movement
  bool has_data = false;
  bool draw = true;

  for (;;) {
    if (draw) {
      clear_message_line();
      form.form_field = field;
      draw_screen_header();
      draw_form_page(has_data ? 1 : 0, record, size);
      draw = false;
    }

    const FieldDef current = field_def(field);
    int key;
    if (current.calculated()) {
      // Not edited: the field passes the movement on. Moving back onto a
      // calculated field 1 turns forward, or the loop would stay there.
      key = remembered;
      if (key == SCAN_F1 && field == 1) key = remembered = EDIT_RET;
    } else {
      key = edit_field(field, record, size, true, number);
      switch (key) {
        case EDIT_RET:
        case SCAN_F1:
        case SCAN_F2:
          remembered = key;
          break;
        case SCAN_F3:
        case SCAN_PGUP:
          key = SCAN_F3;
          remembered = SCAN_F1;
          break;
        case SCAN_F4:
        case SCAN_PGDN:
          key = SCAN_F4;
          remembered = SCAN_F2;
          break;
        default:
          break;
      }
    }
    if (!has_data && first_char(current, record, size) != 0) has_data = true;

    int next = field;
    bool backward = false;
    switch (key) {
      case EDIT_CTRL_F:
        if (entry.jump_field >= 1 && entry.jump_field < fields) next = entry.jump_field;
        break;
      case SCAN_F1:
        backward = true;
        if (field > 1) next = field - 1;
        break;
      case SCAN_F3:
        if (form.form_page > 1) {
          const int page = neighbour_page(form.form_page, -1, fields);
          if (page != 0) next = last_field_of_page(page, fields);
          backward = true;  // so that a hidden last field does not lead back to this page
        }
        break;
      case SCAN_F4:
        if (form.form_page < last_page) {
          const int page = neighbour_page(form.form_page, +1, fields);
          if (page != 0) next = first_field_of_page(page, fields);
        }
        break;
      case SCAN_F5:
      case SCAN_F9:
        break;
      default:
        next = field + 1;
        break;
    }
    if (next < 1 || next >= fields) next = 1;
    if (key != SCAN_F10) next = step_over_hidden(next, backward, fields);
    field = next;

    if (key == EDIT_ESC && confirm_escape()) return Ending::abandon;
    if (key == SCAN_F10) return has_data && record_has_data(record, size, fields) ? Ending::store : Ending::abandon;

    const int page = field_def(field).page;
    if (page != form.form_page) {
      form.form_page = page;
      draw = true;
    }
  }
}

// The header slot as it was before the record was stored, to put back
// when the header cannot be written.
struct HeaderBefore {
  std::vector<uint8_t> slot;
  uint16_t record_count = 0;
  int16_t first_deleted = 0;
};

HeaderBefore remember_header() {
  ActiveFile& file = active_file();
  HeaderBefore before;
  before.record_count = file.record_count;
  before.first_deleted = file.first_deleted;
  if (const uint8_t* slot = read_record(0)) before.slot.assign(slot, slot + file.record_size);
  return before;
}

void restore_header(const HeaderBefore& before) {
  ActiveFile& file = active_file();
  file.record_count = before.record_count;
  file.first_deleted = before.first_deleted;
  uint8_t* slot = read_record(0);
  if (slot != nullptr && before.slot.size() == file.record_size) std::memcpy(slot, before.slot.data(), before.slot.size());
}

// The window serves records without disk access, so a copy it holds of the
// record just written must show the new contents: the batch update of the
// index reads the record back through it.
void refresh_window_copy(unsigned number, const uint8_t* record) {
  ActiveFile& file = active_file();
  if (file.window_last < file.window_first || static_cast<int>(number) < file.window_first ||
      static_cast<int>(number) > file.window_last)
    return;
  WorkBuffer& ram = work_buffers().file_ram;
  const size_t at = file.record_size + (number - static_cast<unsigned>(file.window_first)) * file.record_size;
  ram.write(at, record, file.record_size);
}

// Writes the record and the header; on any failure the file and the
// program's header values are as they were before (the record store has
// reported the cause). Returns false then.
//
// A reused record goes from deleted to live while the header moves the
// chain head past it: two writes, and between them either the head names a
// live record or a deleted one lies outside the chain. So the file first
// says its deleted records are not chained (head -1), a state that is sound
// at every step; the last header write gives the chain its new head.
bool write_record_and_header(const Slot& slot, const uint8_t* record) {
  ActiveFile& file = active_file();
  const HeaderBefore before = remember_header();
  if (slot.reused) {
    file.first_deleted = DELETED_NOT_FILLED;
    if (!write_file_header()) {
      restore_header(before);
      return false;
    }
  }
  bool ok = write_record(slot.number, record);
  if (ok) {
    if (slot.reused) file.first_deleted = slot.next_head;
    if (file.record_count < slot.number) file.record_count = static_cast<uint16_t>(slot.number);
    ok = write_file_header();
    // The header still names the old count (or the set-aside head): the
    // appended record is cut off, or the reused slot gets its deleted image
    // back, so the file stays as it was.
    if (!ok && slot.reused) write_record(slot.number, slot.old_image.data());
    if (!ok && !slot.reused) cut_record_file(before.record_count);
  }
  if (ok) return true;
  restore_header(before);
  // The old chain head goes back into the file; when even that fails, the
  // main loop rebuilds the chain after the command.
  if (slot.reused && !write_file_header()) file.undelete_count += 1;
  return false;
}

// Stores the new record; the result is its number, or 0.
unsigned store_record(const Slot& slot, uint8_t* record, size_t size) {
  ActiveFile& file = active_file();
  file.reload = true;
  if (form_state().calc_field_count > 0) recalc_record(record, size, true);
  encode_status_word(record, size, StatusWord::live_word());

  if (!mark_index_before_record_write() || !write_record_and_header(slot, record)) {
    show_error(PLACE_ADD_READ_DELETED, "Record not added. ");
    return 0;
  }
  refresh_window_copy(slot.number, record);
  entry_state().previous_record.assign(record, record + size);

  const Settings& s = settings();
  if (!index_active() || index_not_current()) return slot.number;
  if (s.index_update_count == 0) {
    // Records added without index updates are missing from the index:
    // marked, so that nothing relies on it until it is built again.
    mark_index_not_current();
    return slot.number;
  }
  if (s.deferred_index_update) return slot.number;  // the main loop merges the batch
  if (!insert_index_key(static_cast<uint16_t>(slot.number), record)) {
    mark_index_not_current();
    show_error(PLACE_ADD_INDEX_INSERT, " Index insert. ");
    return 0;
  }
  return slot.number;
}

}  // namespace

unsigned add_record() {
  entry_state().jump_field = 0;
  form_state().form_page = 1;
  program().operation_code = OPERATION_ADD_RECORDS;
  prompt_state().screen_title = "  ADD RECORDS  ";
  const AddingRecordsMode adding;

  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  uint8_t* record = spare_record_area();
  const int fields = count_fields();
  if (record == nullptr || size < 2) return show_error(PLACE_ADD_READ_DELETED, " No record area. ");
  if (!form_has_editable_field(fields)) {
    show_message("No fields to fill in");
    wait_message_key();
    return 0;
  }

  Slot slot;
  if (!choose_record_number(slot)) return 0;
  std::memset(record, 0, size);
  if (enter_record(record, size, slot.number, fields) != Ending::store) return 0;
  return store_record(slot, record, size);
}

}  // namespace ldg

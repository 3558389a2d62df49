#include "entry/recalculate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "entry/formula.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "core/index_state.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/record_access.h"

namespace ldg {

namespace {

// The work runs with the cursor after the progress text.
void prompt_progress(const char* text) {
  clear_message_line();
  prompt_text(text);
  const ConsoleState& s = console();
  set_cursor(s.out_row, s.out_col < WINDOW_COLS ? s.out_col : WINDOW_COLS - 1);
  show_cursor();
}

// The records no longer match the keys: the mark already on the file stays,
// RAM says so too, and the end of the command leaves the header alone.
void leave_index_not_current() {
  if (index_active() && !index_not_current()) mark_index_not_current();
  index_state().index_touched = false;
}

// "Done" right after the progress text: record access moves the output
// position while the work runs.
void prompt_done(const char* progress) {
  const size_t column = std::strlen(progress);
  set_cursor(PROMPT_ROW, static_cast<int>(std::min<size_t>(column, WINDOW_COLS - 1)));
  put_text("Done");
  wait_message_key();
}

// Runs `change` over every record 1 .. record count through the record
// window and writes each back. A record whose write fails gets its old bytes
// back in the window, so that RAM never shows what the file does not hold.
// Reports how far it got when a record cannot be read or written (after
// the record store's own message, where it gives one). The index is marked
// not current on disk first: a change may reach the indexed field, and a
// crash part way must not leave an index that claims to match. When the
// mark cannot be written nothing is changed (the user has been told).
//
// The change may reach the indexed field itself (an index on a calculated
// field, or blanks cut from an indexed text). The keys are not rewritten
// here: once a live record's key bytes changed, the index stays marked not
// current, and the end of the command must not put the current mark back.
template <typename Change>
bool rewrite_all_records(Change change) {
  if (!mark_index_before_record_write()) return false;
  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  std::vector<uint8_t> before(size);
  IndexFieldLayout key;
  const bool keyed = index_active() && !index_not_current() &&
                     index_field_layout(index_header().index_field, key) &&
                     static_cast<size_t>(key.offset) + static_cast<size_t>(key.size) <= size;
  bool key_changed = false;
  for (unsigned n = 1; n <= file.record_count; ++n) {
    uint8_t* record = read_record(n);
    bool ok = record != nullptr;
    if (ok) {
      std::copy(record, record + size, before.begin());
      change(record, size);
      ok = write_record(n, record);
      if (!ok) {
        std::copy(before.begin(), before.end(), record);
      } else if (keyed && !key_changed) {
        StatusWord word;
        key_changed = decode_status_word(record, size, word) && word.live() &&
                      !std::equal(record + key.offset, record + key.offset + key.size, before.begin() + key.offset);
        if (key_changed) leave_index_not_current();
      }
    }
    if (!ok) {
      char text[48];
      std::snprintf(text, sizeof text, "Stopped at record %u of %u", n,
                    static_cast<unsigned>(file.record_count));
      show_message(text);
      wait_message_key();
      return false;
    }
  }
  return true;
}

// Turns the blanks at the end of one field into NUL; NUL positions are
// passed over, any other character ends the walk.
void trim_field(uint8_t* record, size_t size, const FieldDef& def) {
  if (def.length <= 0 || def.offset < 0) return;
  const size_t start = static_cast<size_t>(def.offset);
  if (start >= size) return;
  size_t end = std::min(size, start + static_cast<size_t>(def.length));
  while (end > start) {
    uint8_t& c = record[end - 1];
    if (c == ' ')
      c = 0;
    else if (c != 0)
      break;
    --end;
  }
}

}  // namespace

bool recalculate_all() {
  clear_prompt_line();
  if (form_state().calc_field_count == 0) {
    put_text("There are no calculated fields");
    wait_message_key();
    return false;
  }
  if (prompt_question("Recalculate all records (Y/N)? <N>") != 'Y') return false;
  const int blanks = prompt_question("Calc's with blanks/0 = blank (Y/N)<N>");
  formula_state().blank_results_mode = blanks == 'Y';
  if (blanks == KEY_ESC_CODE) return false;

  const char* progress = "Recalculating...";
  prompt_progress(progress);
  const bool ok = rewrite_all_records([](uint8_t* record, size_t size) { recalc_record(record, size, false); });
  if (!ok) return false;
  prompt_done(progress);
  return true;
}

bool delete_trailing_spaces() {
  if (prompt_question("Delete trailing spaces (Y/N)? <N>") != 'Y') return false;

  const char* progress = "Deleting trailing spaces...";
  prompt_progress(progress);
  const int entries = count_fields();
  std::vector<FieldDef> fields;
  for (int i = 1; i < entries; ++i) fields.push_back(field_def(i));
  const bool ok = rewrite_all_records([&fields](uint8_t* record, size_t size) {
    for (const FieldDef& def : fields) trim_field(record, size, def);
  });
  if (!ok) return false;
  prompt_done(progress);
  clear_prompt_line();
  return true;
}

}  // namespace ldg

// The record form of View/Edit: one record on the screen form, browsed field
// by field, edited with the field entry editor, deleted or undeleted, and
// left towards the next or previous record.
//
// The form keeps the record as the file holds it (`disk_`) beside the
// caller's buffer, which receives the edits. Whatever is not saved is copied
// back from there, so that the buffer (usually the record window itself)
// never shows what the file does not hold, and a deletion or undeletion
// writes the stored contents with the new status word while edits stay
// pending.
#include "entry/record_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "entry/field_editor.h"
#include "entry/formula.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {

RecordViewState& record_view_state() {
  static RecordViewState state;
  return state;
}

void reset_record_view_state() { record_view_state() = RecordViewState{}; }

namespace {

constexpr int RESULT_LEAVE = 0;
constexpr int RESULT_NEXT = 1;
constexpr int RESULT_PREVIOUS = 2;

constexpr int KEY_CTRL_F = 6;
constexpr int KEY_CTRL_T = 20;
constexpr int KEY_CTRL_U = 21;
constexpr int MARK_COLUMN = 36;        // "Del", "Cal", "Idx" on the prompt line
constexpr int INDEX_BESIDE_DEL_COLUMN = 32;  // "Idx" of a deleted record
constexpr int FIELD1_KEPT_MAX = 30;    // characters of field 1 Alt-F1 shows
constexpr int TAB_ANSWER_MAX = 3;
constexpr int LAST_DATA_COLUMN = 38;   // data wraps after this column
constexpr int SEQUENCE_MIN_LENGTH = 5; // "#" numbers only fields this long

constexpr const char* HELP_DELETE = "F6:Del-rec ";
constexpr const char* HELP_EDIT = "F7/F9:Edit-fld ";
constexpr const char* HELP_NEXT = "F10:Next-rec";
constexpr const char* HELP_PREVIOUS_FIELD = "F1:-fld ";
constexpr const char* HELP_NEXT_FIELD = "Ret/F2:+fld ";
constexpr const char* HELP_PREVIOUS_PAGE = "F3:-page ";
constexpr const char* HELP_NEXT_PAGE = "F4:+page ";

bool is_index_field(int field) { return index_active() && index_header().index_field == field; }

bool record_is_live(const uint8_t* record, size_t size) {
  StatusWord word;
  return decode_status_word(record, size, word) && word.live();
}

// A record change the index does not follow: a live record whose index
// field now differs from what the file held. Counted once the change is
// written, so that edits taken back cost the index nothing.
void count_index_miss(const uint8_t* stored, const uint8_t* record, size_t size) {
  if (!index_active() || !record_is_live(record, size)) return;
  IndexFieldLayout layout;
  if (!index_field_layout(index_header().index_field, layout)) return;
  const size_t at = static_cast<size_t>(layout.offset);
  const size_t length = static_cast<size_t>(layout.size);
  if (at + length > size) return;
  if (std::memcmp(stored + at, record + at, length) != 0) ++record_view_state().missed_index_count;
}

// After `data` was written as record n from a buffer of its own, the
// window's copy of the record (if it holds one elsewhere) shows the same.
void bring_window_in_step(unsigned n, const uint8_t* data, const uint8_t* buffer) {
  uint8_t* held = held_record(n);
  if (held != nullptr && held != buffer && held != data) std::memcpy(held, data, active_file().record_size);
}

// The batch change proper; `stored` is what the file holds for the record
// (for the index check).
int apply_batch(int record_number, uint8_t* record, const uint8_t* stored) {
  RecordViewState& view = record_view_state();
  const size_t size = active_file().record_size;
  const int field = view.batch_field;
  if (record == nullptr || record_number < 1 || size == 0 || field < 1 || field >= count_fields()) return 0;
  const FieldDef def = field_def(field);
  if (def.length <= 0 || def.offset < 0 || static_cast<size_t>(def.offset) >= size) return 0;
  const size_t at = static_cast<size_t>(def.offset);
  const size_t length = std::min(static_cast<size_t>(def.length), size - at);

  const std::vector<uint8_t> before(record, record + size);
  const int sequence_before = view.sequence_counter;
  const std::vector<uint8_t>& text = view.batch_text;
  if (!text.empty() && text[0] == '#' && def.type == 'N' && def.length >= SEQUENCE_MIN_LENGTH) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", view.sequence_counter);
    std::memset(record + at, 0, length);
    std::memcpy(record + at, number, std::min(length, std::strlen(number)));
    ++view.sequence_counter;
  } else {
    for (size_t k = 0; k < length; ++k) record[at + k] = k < text.size() ? text[k] : 0;
  }
  // A numbered field feeds the formulas just as a copied value does.
  if (form_state().calc_field_count > 0 && def.type == 'N') recalc_record(record, size, false);

  // The index file is marked before the record changes (write-safety.md).
  if (!mark_index_before_record_write() || !write_record(static_cast<unsigned>(record_number), record)) {
    std::memcpy(record, before.data(), size);
    view.sequence_counter = sequence_before;
    // A short write may have left part of the record behind: the stored
    // contents go back, so the record is either changed or untouched.
    write_record(static_cast<unsigned>(record_number), stored);
    report_batch_stop(record_number);
    return 0;
  }
  count_index_miss(stored, record, size);
  bring_window_in_step(static_cast<unsigned>(record_number), record, record);
  return 1;
}

// Which way a move went, for stepping over hidden fields.
enum class Direction { forward, backward };

// What a pass of the inner loop decided.
enum class Outcome { stay, leave, quit };

class RecordForm {
 public:
  RecordForm(int number, uint8_t* record)
      : number_(number), record_(record), size_(active_file().record_size) {}

  int run();

 private:
  bool start();
  Outcome browse_pass();
  Outcome edit_pass();
  Outcome leave_to(int result);
  int finish();

  // Screen.
  void draw_page();
  void show_key_help() const;
  void show_prompt_marks() const;
  void place_cursor() const;

  // Movement.
  int page_of(int field) const { return field_def(field).page; }
  bool hidden(int field) const { return field_def(field).hidden(); }
  bool calculated(int field) const { return field_def(field).calculated(); }
  int previous_visible(int field) const;
  int last_field_of_page(int page) const;
  int first_field_of_page(int page) const;
  int neighbour_page(int page, int step) const;
  bool move_by_key(int key, bool extended, Direction& direction);
  void settle(Direction direction);

  // Actions.
  void ask_tab_step();
  void jump_to_named_field();
  void start_edit(bool batch);
  bool delete_record();
  void undelete_record();
  bool delete_stored(bool update_index);
  void became_live(const std::vector<uint8_t>& image);
  // The stored status word into the buffer; pending edits stay.
  void copy_status_word() {
    StatusWord word;
    decode_status_word(disk_.data(), size_, word);
    encode_status_word(record_, size_, word);
  }

  bool changes_pending() const { return std::memcmp(record_, disk_.data(), size_) != 0; }
  void drop_changes();
  void take_back(const std::vector<uint8_t>& image);
  bool field_differs(const std::vector<uint8_t>& image, int field) const;

  int number_;
  uint8_t* record_;
  size_t size_;
  std::vector<uint8_t> disk_;            // the record as the file holds it
  std::vector<uint8_t> batch_snapshot_;  // the record when F7 started its edit
  int field_ = 1;
  int last_ = 0;       // last field in use
  int last_page_ = 1;
  bool deleted_ = false;
  bool other_help_ = false;
  bool editing_ = false;
  bool batch_armed_ = false;      // F7's edit is running and not yet confirmed
  bool batch_confirmed_ = false;  // "Change in selected records" answered Y
  bool save_confirmed_ = false;   // "Save edited record" answered Y
  int result_ = RESULT_NEXT;
  std::string field1_start_;
};

int RecordForm::previous_visible(int field) const {
  for (int f = field - 1; f >= 1; --f)
    if (!hidden(f)) return f;
  return field;
}

int RecordForm::last_field_of_page(int page) const {
  int found = 0;
  for (int f = 1; f <= last_; ++f)
    if (page_of(f) == page) found = f;
  return found;
}

int RecordForm::first_field_of_page(int page) const {
  for (int f = 1; f <= last_; ++f)
    if (page_of(f) == page) return f;
  return 0;
}

// The nearest page before (step -1) or after (step +1) `page` that holds a
// field; 0 when there is none.
int RecordForm::neighbour_page(int page, int step) const {
  int best = 0;
  for (int f = 1; f <= last_; ++f) {
    const int p = page_of(f);
    if (step < 0 && p < page && p > best) best = p;
    if (step > 0 && p > page && (best == 0 || p < best)) best = p;
  }
  return best;
}

// The moves that browsing and editing share: Ret/F2, F1, F3/PgUp, F4/PgDn.
// False for any other key.
bool RecordForm::move_by_key(int key, bool extended, Direction& direction) {
  const int page = form_state().form_page;
  if (!extended && key == KEY_ENTER_CODE) {
    if (field_ < last_) ++field_;
    return true;
  }
  if (!extended) return false;
  switch (key) {
    case SCAN_F2:
      if (field_ < last_) ++field_;
      return true;
    case SCAN_F1:
      field_ = previous_visible(field_);
      direction = Direction::backward;
      return true;
    case SCAN_F3:
    case SCAN_PGUP:
      if (page > 1) {
        const int p = neighbour_page(page, -1);
        if (p != 0) field_ = last_field_of_page(p);
        // A hidden last field must not lead back to this page.
        direction = Direction::backward;
      }
      return true;
    case SCAN_F4:
    case SCAN_PGDN:
      if (page < last_page_) {
        const int p = neighbour_page(page, +1);
        if (p != 0) field_ = first_field_of_page(p);
      }
      return true;
    default:
      return false;
  }
}

// A hidden current field is stepped over, forwards (backwards after a move
// back); when no shown field lies that way, the nearest one the other way
// is taken. A form whose fields are all hidden keeps the field it has.
void RecordForm::settle(Direction direction) {
  field_ = std::clamp(field_, 1, std::max(last_, 1));
  if (!hidden(field_)) return;
  const int way = direction == Direction::backward ? -1 : 1;
  for (int pass = 0; pass < 2; ++pass) {
    const int step = pass == 0 ? way : -way;
    for (int f = field_ + step; f >= 1 && f <= last_; f += step) {
      if (!hidden(f)) {
        field_ = f;
        return;
      }
    }
  }
}

void RecordForm::draw_page() {
  draw_form_page(1, record_, size_);
  char text[16];
  std::snprintf(text, sizeof text, "[%5d] ", number_);
  const uint16_t remembered = console().attrs.current;
  use_normal_attribute();
  put_text_at(HEADER_ROW, 0, text);
  console().attrs.current = remembered;
}

void RecordForm::show_key_help() const {
  set_cursor(MESSAGE_ROW, 0);
  if (other_help_) {
    const int page = form_state().form_page;
    if (field_ > 1) put_text(HELP_PREVIOUS_FIELD);
    if (field_ < last_) put_text(HELP_NEXT_FIELD);
    if (page > 1) put_text(HELP_PREVIOUS_PAGE);
    if (page < last_page_) put_text(HELP_NEXT_PAGE);
  } else {
    put_text(HELP_DELETE);
    if (!calculated(field_)) put_text(HELP_EDIT);
    put_text(HELP_NEXT);
  }
  clear_to_eol();
}

void RecordForm::show_prompt_marks() const {
  clear_prompt_line();
  if (deleted_) put_text_at(PROMPT_ROW, MARK_COLUMN, "Del");
  if (calculated(field_)) {
    const std::string formula = field_text(field_);
    set_cursor(PROMPT_ROW, 0);
    for (size_t k = 0; k < formula.size() && k < static_cast<size_t>(MARK_COLUMN); ++k)
      put_char(static_cast<unsigned char>(formula[k]));
    put_text_at(PROMPT_ROW, MARK_COLUMN, "Cal");
  }
  // A deleted record keeps its "Del" on the index field too: "Idx" moves
  // left of it instead of hiding it (a formula ends before that column).
  if (is_index_field(field_)) put_text_at(PROMPT_ROW, deleted_ ? INDEX_BESIDE_DEL_COLUMN : MARK_COLUMN, "Idx");
}

// On the field's first data position, wrapping as the data does.
void RecordForm::place_cursor() const {
  const FieldDef def = field_def(field_);
  int row = def.data_row;
  int column = def.data_col + 1;
  if (column > LAST_DATA_COLUMN) {
    ++row;
    column = 0;
  }
  set_cursor(std::clamp(row, WORK_TOP_ROW, WORK_BOTTOM_ROW), std::clamp(column, 0, WINDOW_COLS - 1));
}

void RecordForm::ask_tab_step() {
  prompt_text("No. of fields to tab:");
  char answer[TAB_ANSWER_MAX + 1] = {};
  if (input_number(answer, TAB_ANSWER_MAX, true) <= 0) return;
  int step = std::atoi(answer);
  if (step > last_) step = last_ - 1;
  if (step < 1) step = 1;
  record_view_state().tab_step = step;
}

void RecordForm::jump_to_named_field() {
  show_message("Field: ");
  char name[JUMP_NAME_MAX + 1] = {};
  const int typed = input_text(name, JUMP_NAME_MAX, true);
  clear_message_line();
  const int target = field_number_from_text(std::string_view(name, static_cast<size_t>(std::max(typed, 0))));
  if (target >= 1 && target <= last_) field_ = target;
}

bool RecordForm::field_differs(const std::vector<uint8_t>& image, int field) const {
  const FieldDef def = field_def(field);
  if (def.length <= 0 || def.offset < 0 || static_cast<size_t>(def.offset) >= size_) return false;
  const size_t at = static_cast<size_t>(def.offset);
  const size_t length = std::min(static_cast<size_t>(def.length), size_ - at);
  return std::memcmp(record_ + at, image.data() + at, length) != 0;
}

// Puts an earlier image back into the buffer and onto the screen.
void RecordForm::take_back(const std::vector<uint8_t>& image) {
  std::memcpy(record_, image.data(), size_);
  draw_page();
}

void RecordForm::drop_changes() {
  if (changes_pending()) {
    record_view_state().record_reload = true;
    std::memcpy(record_, disk_.data(), size_);
  }
  record_view_state().batch_field = 0;
  batch_confirmed_ = false;
}

void RecordForm::start_edit(bool batch) {
  RecordViewState& view = record_view_state();
  editing_ = true;
  if (calculated(field_)) {
    view.batch_field = 0;
    batch_armed_ = false;
    return;
  }
  if (batch) {
    view.batch_field = field_;
    batch_armed_ = true;
    batch_snapshot_.assign(record_, record_ + size_);
  }
}

// The stored image with a new status word is written; true when the
// record counts as deleted afterwards.
bool RecordForm::delete_stored(bool update_index) {
  ActiveFile& file = active_file();
  std::vector<uint8_t> image = disk_;
  const int repairs_before = file.undelete_count;
  const bool index_updated = delete_index_key(static_cast<uint16_t>(number_), image.data(), update_index);
  if (record_is_live(image.data(), size_)) {
    prompt_notice("Record not deleted");
    return false;
  }
  deleted_ = true;
  disk_ = image;
  copy_status_word();
  bring_window_in_step(static_cast<unsigned>(number_), disk_.data(), record_);
  if (!index_updated && index_active()) ++record_view_state().missed_index_count;
  // Linked, but the header could not take the new head: the record is
  // outside the chain until the main loop rebuilds it after the command.
  // (The deletion itself asks for that when the header write failed.)
  if (file.undelete_count == repairs_before && !file.deleted_not_filled &&
      file.first_deleted != DELETED_NOT_FILLED && file.first_deleted != number_)
    ++file.undelete_count;
  return true;
}

// True when the user confirmed deleting all selected records and this one
// is deleted: the form is left then.
bool RecordForm::delete_record() {
  RecordViewState& view = record_view_state();
  prompt_text("Delete this record (Y/N/A)? ");
  int answer = 0;
  while (answer == 0) {
    int key = get_key();
    if (console().extended_key) {
      beep();
      continue;
    }
    key = std::toupper(key);
    if (key == KEY_ESC_CODE) key = 'N';
    if (key == 'Y' || key == 'N' || key == 'A') {
      answer = key;
    } else {
      beep();
    }
  }
  if (answer == 'N') return false;
  if (answer == 'Y') {
    delete_stored(true);
    return false;
  }
  prompt_text("Delete all selected records (Y/N)?<N>");
  beep();
  if (ask_yes_no() != 'Y') return false;
  bool skip_index = false;
  if (view.index_search_running) {
    skip_index = true;
  } else if (index_active() && !index_not_current()) {
    // Only an index that follows the records can be kept up to date.
    skip_index = prompt_question("Update index (Y/N)? <N>") != 'Y';
  }
  view.skip_index_on_delete = skip_index;
  show_message("Deleting selected records...");
  if (!delete_stored(!skip_index)) {
    // The first deletion failed: the mass delete does not start.
    view.skip_index_on_delete = false;
    clear_message_line();
    return false;
  }
  view.delete_all_selected = true;
  return true;
}

void RecordForm::became_live(const std::vector<uint8_t>& image) {
  deleted_ = false;
  disk_ = image;
  copy_status_word();
  bring_window_in_step(static_cast<unsigned>(number_), disk_.data(), record_);
  if (index_active() && !index_not_current() && !insert_index_key(static_cast<uint16_t>(number_), disk_.data()))
    ++record_view_state().missed_index_count;
}

void RecordForm::undelete_record() {
  ActiveFile& file = active_file();
  if (!deleted_) {
    prompt_notice("No deleted records indicated");
    return;
  }
  StatusWord word;
  decode_status_word(disk_.data(), size_, word);
  std::vector<uint8_t> image = disk_;
  encode_status_word(image.data(), size_, StatusWord::live_word());
  // While the record becomes live the file's chain is set aside (head -1,
  // write-safety.md): between the record and the header the chain would
  // otherwise run through a live record.
  const int16_t head_before = file.first_deleted;
  const bool chained = !file.deleted_not_filled && head_before != DELETED_NOT_FILLED && word.marked_deleted();
  if (!mark_index_before_record_write() || (chained && !write_chain_head(DELETED_NOT_FILLED))) {
    prompt_notice("Bad Un-delete");
    return;
  }
  if (chained) file.first_deleted = head_before;  // the program still follows the old chain below
  if (!write_record(static_cast<unsigned>(number_), image.data())) {
    // The old head goes back; when it cannot, the chain is rebuilt after the command.
    if (chained && !write_chain_head(head_before)) ++file.undelete_count;
    prompt_notice("Bad Un-delete");
    return;
  }
  // The record is not the head: the chain runs through it, so the file
  // keeps the set-aside head and the chain is rebuilt after the command.
  if (chained && head_before != number_) {
    file.first_deleted = DELETED_NOT_FILLED;
    ++file.undelete_count;
    became_live(image);
    return;
  }
  if (word.marked_deleted() && file.first_deleted == number_) {
    int next = word.link();
    // A link past the file cannot start a chain; the rebuild after the
    // command makes a sound one.
    if (next > static_cast<int>(file.record_count)) {
      next = 0;
      ++file.undelete_count;
    }
    const int16_t head = file.first_deleted;
    file.first_deleted = static_cast<int16_t>(next);
    if (!write_file_header()) {
      // The file still names this record as the head: rebuilt after the
      // command, before anything is added.
      file.first_deleted = head;
      ++file.undelete_count;
      became_live(image);
      return;
    }
    became_live(image);
    if (next != 0) {
      char text[40];
      std::snprintf(text, sizeof text, "Next deleted rec: [%d]", next);
      prompt_notice(text);
    }
    return;
  }
  became_live(image);
  ++file.undelete_count;
}

bool RecordForm::start() {
  RecordViewState& view = record_view_state();
  FormState& form = form_state();
  entry_state().numeric_change_count = 0;
  view.sequence_counter = 1;
  last_ = count_fields() - 1;
  if (record_ == nullptr || size_ < 2 || last_ < 1) return false;
  disk_.assign(record_, record_ + size_);
  last_page_ = page_of(last_);

  if (view.start_field == -1) {
    field_ = form.form_field >= 1 && form.form_field <= last_ && page_of(form.form_field) == 1 ? form.form_field : 1;
    view.start_field = 0;
  } else if (view.start_field >= 1 && view.start_field <= last_) {
    field_ = view.start_field;
  } else {
    field_ = 1;
  }
  settle(Direction::forward);
  form.form_page = page_of(field_);
  form.form_field = field_;
  // The screen may hold anything (a table, a search summary): the frame is
  // drawn anew for every record.
  draw_screen_header();

  deleted_ = !record_is_live(record_, size_);
  const FieldDef first = field_def(1);
  if (first.offset >= 0 && first.length > 0) {
    const size_t at = static_cast<size_t>(first.offset);
    for (size_t k = 0; k < static_cast<size_t>(std::min<int>(first.length, FIELD1_KEPT_MAX)) && at + k < size_; ++k) {
      if (record_[at + k] == 0) break;
      field1_start_.push_back(static_cast<char>(record_[at + k]));
    }
  }
  return true;
}

Outcome RecordForm::leave_to(int result) {
  result_ = result;
  if (changes_pending() && !save_confirmed_) {
    const int answer = prompt_question("Save with all changes (Y/N) <Y>");
    if (answer == 'N' || answer == KEY_ESC_CODE) drop_changes();
  }
  return Outcome::leave;
}

Outcome RecordForm::browse_pass() {
  RecordViewState& view = record_view_state();
  FormState& form = form_state();
  show_key_help();
  show_prompt_marks();
  form.form_field = field_;
  show_page_field(form.form_page, field_);
  place_cursor();
  const int key = get_key();
  const bool extended = console().extended_key;

  // A pause on a calculated field lasts through moves; anything else ends
  // editing mode.
  if (editing_) {
    const bool keeps = (!extended && (key == KEY_ENTER_CODE || key == KEY_TAB_CODE || key == KEY_CTRL_F ||
                                      key == KEY_CTRL_T)) ||
                       (extended && (key == SCAN_F1 || key == SCAN_F2 || key == SCAN_F3 || key == SCAN_F4 ||
                                     key == SCAN_PGUP || key == SCAN_PGDN || key == SCAN_HOME ||
                                     key == SCAN_SHIFT_TAB || key == SCAN_CTRL_LEFT || key == SCAN_CTRL_RIGHT ||
                                     key == SCAN_F9));
    if (!keeps) editing_ = false;
  }

  Direction direction = Direction::forward;
  if (move_by_key(key, extended, direction)) {
    settle(direction);
    return Outcome::stay;
  }
  if (!extended) {
    switch (key) {
      case KEY_TAB_CODE:
        field_ = std::min(last_, field_ + std::max(1, view.tab_step));
        break;
      case KEY_CTRL_T:
        ask_tab_step();
        break;
      case KEY_CTRL_F:
        jump_to_named_field();
        break;
      case KEY_CTRL_U:
        undelete_record();
        break;
      case KEY_ESC_CODE:
        drop_changes();
        return Outcome::quit;
      default:
        beep();
        break;
    }
    settle(direction);
    return Outcome::stay;
  }
  switch (key) {
    case SCAN_HOME:
      field_ = field_ == 1 ? last_ : 1;
      break;
    case SCAN_SHIFT_TAB:
      field_ = std::max(1, field_ - std::max(1, view.tab_step));
      direction = Direction::backward;
      break;
    case SCAN_F5:
      view.start_field = field_;
      break;
    case SCAN_ALT_F1:
      prompt_text(field1_start_.c_str());
      get_key();
      break;
    case SCAN_F6:
      if (!deleted_ && delete_record()) {
        result_ = RESULT_NEXT;
        return Outcome::leave;
      }
      break;
    case SCAN_F9:
      start_edit(false);
      break;
    case SCAN_F7:
      if (view.table_batch_pending) {
        show_message("Do batch changes from table form");
        beep();
        wait_message_key();
      } else if (is_index_field(field_)) {
        show_message("Can't batch update the index field");
        beep();
        wait_message_key();
      } else {
        start_edit(!deleted_ && !active_file().single_record_mode);
      }
      break;
    case SCAN_F10:
    case SCAN_DOWN:
      return leave_to(RESULT_NEXT);
    case SCAN_F8:
    case SCAN_UP:
      if (program().menu_state == MENU_VIEW_EDIT) return leave_to(RESULT_PREVIOUS);
      break;
    case SCAN_CTRL_LEFT:
    case SCAN_CTRL_RIGHT:
      other_help_ = !other_help_;
      break;
    default:
      beep();
      break;
  }
  settle(direction);
  return Outcome::stay;
}

Outcome RecordForm::edit_pass() {
  RecordViewState& view = record_view_state();
  show_page_field(form_state().form_page, field_);
  form_state().form_field = field_;
  const int key = edit_field(field_, record_, size_, true, static_cast<unsigned>(number_));
  // The editor's ending keys: its own codes for Esc, Ret, Tab, Ctrl-T and
  // Ctrl-F, scan codes for the rest.
  const bool extended = key != EDIT_ESC && key != EDIT_RET && key != EDIT_TAB && key != EDIT_CTRL_T &&
                        key != EDIT_CTRL_F;

  if (key == EDIT_ESC && confirm_escape()) {
    drop_changes();
    return Outcome::quit;
  }

  // F7's edit is confirmed (or dropped) when it really ends: F9 edits the
  // same field again first.
  if (batch_armed_ && key != SCAN_F9) {
    batch_armed_ = false;
    if (key != SCAN_F5 && field_differs(batch_snapshot_, field_)) {
      const int answer = prompt_question("Change in selected records (Y/N)<N>");
      if (answer == 'Y') {
        const FieldDef def = field_def(field_);
        const size_t at = static_cast<size_t>(def.offset);
        const size_t length = std::min(static_cast<size_t>(def.length), size_ - at);
        view.batch_text.assign(record_ + at, record_ + at + length);
        batch_confirmed_ = true;
        show_message("Changing selected records...");
        result_ = RESULT_NEXT;
        return Outcome::leave;
      }
      // Not for the selected records: the edit is taken back, as the table
      // view does with a declined batch update.
      take_back(batch_snapshot_);
    }
    view.batch_field = 0;
  }

  Direction direction = Direction::forward;
  if (key == EDIT_CTRL_F) {
    if (entry_state().jump_field >= 1 && entry_state().jump_field <= last_) field_ = entry_state().jump_field;
  } else if (key == SCAN_F9) {
    // Stays on the field, editing it again.
  } else if (!move_by_key(key, extended, direction)) {
    editing_ = false;
    if (key == SCAN_F10 && !deleted_) {
      if (changes_pending()) {
        const int answer = prompt_question("Save edited record (Y/N)? <Y>");
        if (answer == 'Y' || answer == KEY_ENTER_CODE) {
          save_confirmed_ = true;
          result_ = RESULT_NEXT;
          return Outcome::leave;
        }
      } else {
        view.record_reload = true;
      }
    }
  }
  settle(direction);
  return Outcome::stay;
}

int RecordForm::finish() {
  RecordViewState& view = record_view_state();
  int result = result_;
  if (changes_pending()) {
    if (batch_confirmed_) {
      result = apply_batch(number_, record_, disk_.data());
      if (result == 0) {
        std::memcpy(record_, disk_.data(), size_);
        view.record_reload = true;
        view.batch_field = 0;
      }
    } else if (mark_index_before_record_write() && write_record(static_cast<unsigned>(number_), record_)) {
      count_index_miss(disk_.data(), record_, size_);
      bring_window_in_step(static_cast<unsigned>(number_), record_, record_);
      view.record_reload = false;
    } else {
      char message[40];
      std::snprintf(message, sizeof message, "Record %d not saved", number_);
      show_message(message);
      wait_message_key();
      std::memcpy(record_, disk_.data(), size_);
      view.record_reload = true;
      result = RESULT_LEAVE;
    }
  }
  if (!batch_confirmed_) view.batch_field = 0;
  if (form_state().form_page != 1) draw_screen_header();
  return result;
}

int RecordForm::run() {
  if (!start()) {
    show_message("No record to show");
    wait_message_key();
    return RESULT_LEAVE;
  }
  for (;;) {
    draw_page();
    for (;;) {
      const Outcome outcome = editing_ && !calculated(field_) ? edit_pass() : browse_pass();
      if (outcome == Outcome::quit) {
        record_view_state().batch_field = 0;
        return RESULT_LEAVE;
      }
      if (outcome == Outcome::leave) return finish();
      const int page = page_of(field_);
      if (page != form_state().form_page) {
        form_state().form_page = page;
        form_state().form_field = field_;
        draw_screen_header();
        break;
      }
    }
  }
}

// The editor works as in View/Edit while the form is shown, whatever the
// caller was doing with it before.
struct ViewingRecords {
  ViewingRecords() : adding(entry_state().adding_records) { entry_state().adding_records = false; }
  ~ViewingRecords() { entry_state().adding_records = adding; }
  ViewingRecords(const ViewingRecords&) = delete;
  ViewingRecords& operator=(const ViewingRecords&) = delete;
  bool adding;
};

}  // namespace

int show_record_form(int record_number, uint8_t* record) {
  const ViewingRecords viewing;
  RecordForm form(record_number, record);
  return form.run();
}

void report_batch_stop(int record_number) {
  char message[48];
  std::snprintf(message, sizeof message, "Batch change stopped at record %d", record_number);
  show_message(message);
  wait_message_key();
}

int apply_batch_change(int record_number, uint8_t* record) {
  const size_t size = active_file().record_size;
  if (record == nullptr || size == 0) return 0;
  const std::vector<uint8_t> stored(record, record + size);
  return apply_batch(record_number, record, stored.data());
}

}  // namespace ldg

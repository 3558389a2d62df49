// The field entry editor. The user edits a working copy of the field in
// place on the form; the record receives it only when the edit ends, after
// the entry pattern accepted it. The working copy is held here, sized from
// the field, so no form file can make the editor write outside it or
// outside the record.
#include "entry/field_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "entry/formula.h"
#include "entry/patterns.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "index/index_file.h"
#include "platform/host.h"

namespace ldg {

EntryState& entry_state() {
  static EntryState state;
  return state;
}

AddingRecordsMode::AddingRecordsMode() { entry_state().adding_records = true; }

AddingRecordsMode::~AddingRecordsMode() {
  entry_state().adding_records = false;
  form_state().form_page = 0;
}

namespace {

constexpr int LAST_DATA_COLUMN = 38;      // data wraps after this column
constexpr int INSERT_MARK_ROW = 2;        // "INS" sits on the upper separator
constexpr int INSERT_MARK_COLUMN = 36;
constexpr int INDEX_MARK_COLUMN = 39;     // "I" on the prompt line
constexpr int RECORD_NUMBER_COLUMN = 32;  // "[%5d]" on the prompt line
constexpr int ADD_OPERATION = 31;         // operation code of Add records
constexpr uint8_t SEPARATOR_CHAR = 0xC4;
constexpr int RESTART = -1000;            // internal: start the edit again
constexpr int KEY_CTRL_D = 4;
constexpr int KEY_CTRL_F = 6;
constexpr int KEY_CTRL_T = 20;

constexpr const char* KEY_HELP_PREVIOUS = "F1:-fld  ";
constexpr const char* KEY_HELP_MAIN = "F6:Clear  F9:Restore  F10:Done";
constexpr const char* KEY_HELP_OTHER = "[Esc Arr BS Home Ins Del]  Ret:+fld";

bool is_trailing_blank(uint8_t c) { return c <= 32; }

// "YY/MM/DD" into out (9 bytes with the NUL). Every part is taken modulo
// 100, so a clock that reports odd values still gives exactly 8 characters.
void format_date_stamp(char (&out)[DATE_STAMP_LENGTH + 1]) {
  const DosDate date = host().today();
  auto two = [](int v) { return ((v % 100) + 100) % 100; };
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", two(date.year), two(date.month), two(date.day));
}

class FieldEditor {
 public:
  FieldEditor(int field, uint8_t* record, size_t record_bytes, bool show_help, unsigned record_number)
      : field_(field), record_(record), record_bytes_(record_bytes), show_help_(show_help),
        record_number_(record_number) {}

  int run();

 private:
  // Start of an edit (also after a refused pattern or a failed jump):
  // false when there is nothing to edit.
  bool start();
  int key_loop();
  int act_on_plain_key(int key);
  int act_on_extended_key(int key);
  void finish();

  // Screen positions: index i of the field's data, wrapping from column 38
  // to column 0 of the next row. False when the position is not in the work
  // area (only a damaged form puts data there); nothing is drawn there.
  bool position(int index, int& row, int& column) const;
  void echo(int index, uint8_t c) const;
  void place_cursor(int index) const;
  void draw_all(char nul_char, const uint8_t* source) const;
  void redraw_after_change(int old_extent) const;
  int extent() const;  // one past the last non-NUL position
  void show_key_help() const;
  void show_insert_mark() const;
  void show_prompt_marks() const;

  uint8_t record_at(int k) const { return record_[offset_ + k]; }
  bool record_field_empty() const;
  bool jump();
  void type_character(uint8_t c);
  void ditto();
  void paste();

  int field_;
  uint8_t* record_;
  size_t record_bytes_;
  bool show_help_;
  unsigned record_number_;

  FieldDef def_;
  size_t offset_ = 0;
  int length_ = 0;          // positions edited: the field's length, within the record
  bool has_pattern_ = false;
  std::string text_;        // the working copy: length_ bytes, NUL for empty positions
  int cursor_ = 0;
  bool insert_ = false;
  bool other_help_ = false;  // the second key help text is chosen
  bool help_due_ = true;
};

bool FieldEditor::position(int index, int& row, int& column) const {
  if (def_.data_row < WORK_TOP_ROW || def_.data_row > WORK_BOTTOM_ROW) return false;
  if (def_.data_col < 0 || def_.data_col >= WINDOW_COLS) return false;
  int base_row = def_.data_row;
  int base_col = def_.data_col + 1;
  if (base_col > LAST_DATA_COLUMN) {  // the start character itself ended the row
    ++base_row;
    base_col = 0;
  }
  const long linear = static_cast<long>(base_col) + index;
  const long r = base_row + linear / (LAST_DATA_COLUMN + 1);
  if (r > WORK_BOTTOM_ROW) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(linear % (LAST_DATA_COLUMN + 1));
  return true;
}

void FieldEditor::echo(int index, uint8_t c) const {
  int row = 0;
  int column = 0;
  if (!position(index, row, column)) return;
  ConsoleState& s = console();
  const uint16_t remembered = s.attrs.current;
  use_data_attribute();
  s.out_row = row;
  s.out_col = column;
  put_char(c);
  s.attrs.current = remembered;
}

void FieldEditor::place_cursor(int index) const {
  int row = 0;
  int column = 0;
  if (position(index, row, column)) {
    set_cursor(row, column);
    return;
  }
  // Only a damaged form gets here: keep the cursor inside the work area.
  int last_row = 0;
  int last_column = 0;
  for (int k = std::min(index, length_); k >= 0; --k) {
    if (position(k, last_row, last_column)) {
      set_cursor(last_row, last_column);
      return;
    }
  }
  set_cursor(std::clamp<int>(def_.data_row, WORK_TOP_ROW, WORK_BOTTOM_ROW), 0);
}

void FieldEditor::draw_all(char nul_char, const uint8_t* source) const {
  for (int k = 0; k < length_; ++k) {
    const uint8_t c = source[k];
    echo(k, c == 0 ? static_cast<uint8_t>(nul_char) : c);
  }
}

int FieldEditor::extent() const {
  int end = length_;
  while (end > 0 && text_[static_cast<size_t>(end) - 1] == '\0') --end;
  return end;
}

// After a change the echo did not show: the text from the cursor up to its
// first NUL, one fill character there, and fill characters over whatever
// the change left standing further on (a shorter paste or ditto), so no
// stale character stays on the screen.
void FieldEditor::redraw_after_change(int old_extent) const {
  const uint8_t fill = static_cast<uint8_t>(settings().data_fill_char);
  int k = cursor_;
  while (k < length_ && text_[static_cast<size_t>(k)] != '\0') {
    echo(k, static_cast<uint8_t>(text_[static_cast<size_t>(k)]));
    ++k;
  }
  if (k < length_) echo(k++, fill);
  const int end = std::min(length_, std::max(old_extent, extent()));
  for (; k < end; ++k) {
    const uint8_t c = static_cast<uint8_t>(text_[static_cast<size_t>(k)]);
    echo(k, c == 0 ? fill : c);
  }
}

void FieldEditor::show_key_help() const {
  ConsoleState& s = console();
  const uint16_t remembered = s.attrs.current;
  use_normal_attribute();
  set_cursor(MESSAGE_ROW, 0);
  if (other_help_) {
    put_text(KEY_HELP_OTHER);
  } else {
    if (field_ > 1) put_text(KEY_HELP_PREVIOUS);
    put_text(KEY_HELP_MAIN);
  }
  clear_to_eol();
  s.attrs.current = remembered;
}

void FieldEditor::show_insert_mark() const {
  ConsoleState& s = console();
  const uint16_t remembered = s.attrs.current;
  use_normal_attribute();
  s.out_row = INSERT_MARK_ROW;
  s.out_col = INSERT_MARK_COLUMN;
  if (insert_) {
    put_text("INS");
  } else {
    for (int k = 0; k < 3; ++k) put_char(SEPARATOR_CHAR);
  }
  s.attrs.current = remembered;
}

void FieldEditor::show_prompt_marks() const {
  ConsoleState& s = console();
  const uint16_t remembered = s.attrs.current;
  use_normal_attribute();
  s.out_row = PROMPT_ROW;
  s.out_col = INDEX_MARK_COLUMN;
  put_char(index_active() && index_header().index_field == field_ ? 'I' : ' ');
  if (program().operation_code == ADD_OPERATION) {
    char number[16];
    std::snprintf(number, sizeof number, "[%5u]", record_number_);
    s.out_col = RECORD_NUMBER_COLUMN;
    for (int k = 0; number[k] != '\0' && s.out_col < INDEX_MARK_COLUMN; ++k) put_char(number[k]);
  }
  s.attrs.current = remembered;
}

bool FieldEditor::record_field_empty() const {
  for (int k = 0; k < length_; ++k)
    if (record_at(k) != 0) return false;
  return true;
}

bool FieldEditor::start() {
  EntryState& state = entry_state();
  state.field_changed = false;
  other_help_ = false;
  help_due_ = true;
  show_page_field(form_state().form_page, field_);

  // Entry 0 is the status word, not a field; entries past the last one in
  // use are not fields either.
  if (field_ < 1 || field_ >= count_fields()) return false;
  def_ = field_def(field_);
  if (record_ == nullptr || def_.length <= 0 || def_.offset < 0) return false;
  offset_ = static_cast<size_t>(def_.offset);
  if (offset_ >= record_bytes_) return false;
  length_ = static_cast<int>(std::min<size_t>(static_cast<size_t>(def_.length), record_bytes_ - offset_));

  const std::string help = field_text(field_);
  has_pattern_ = has_entry_pattern(help);
  if (has_pattern_ || (show_help_ && settings().help_messages)) {
    const uint16_t remembered = console().attrs.current;
    use_normal_attribute();
    clear_prompt_line();
    if (!help.empty()) {
      for (size_t k = 0; k < help.size() && k < static_cast<size_t>(WINDOW_COLS); ++k)
        put_char(static_cast<unsigned char>(help[k]));
    }
    console().attrs.current = remembered;
  }

  text_.assign(static_cast<size_t>(length_), '\0');
  for (int k = 0; k < length_; ++k) text_[static_cast<size_t>(k)] = static_cast<char>(record_at(k));
  cursor_ = 0;
  insert_ = false;
  if (!(state.adding_records && record_field_empty() && !has_pattern_))
    draw_all(settings().data_fill_char, record_ + offset_);

  show_prompt_marks();
  return true;
}

bool FieldEditor::jump() {
  const uint16_t remembered = console().attrs.current;
  use_normal_attribute();
  show_message("Field: ");
  char name[JUMP_NAME_MAX + 1] = {};
  const int typed = input_text(name, JUMP_NAME_MAX, true);
  clear_message_line();
  console().attrs.current = remembered;
  const int target = field_number_from_text(std::string_view(name, static_cast<size_t>(std::max(typed, 0))));
  if (target <= 0 || target >= count_fields()) return false;
  entry_state().jump_field = target;
  return true;
}

void FieldEditor::type_character(uint8_t c) {
  if (cursor_ >= length_) {
    beep();
    return;
  }
  const int old_extent = extent();
  const size_t at = static_cast<size_t>(cursor_);
  if (insert_) {
    // The last character of the field is pushed out.
    text_.insert(at, 1, static_cast<char>(c));
    text_.resize(static_cast<size_t>(length_));
  } else {
    text_[at] = static_cast<char>(c);
  }
  echo(cursor_, c);
  ++cursor_;
  if (insert_) redraw_after_change(old_extent);
}

void FieldEditor::ditto() {
  const std::vector<uint8_t>& previous = entry_state().previous_record;
  for (int k = 0; k < length_; ++k) {
    const size_t at = offset_ + static_cast<size_t>(k);
    text_[static_cast<size_t>(k)] = at < previous.size() ? static_cast<char>(previous[at]) : '\0';
  }
}

void FieldEditor::paste() {
  const std::array<char, ENTRY_CLIPBOARD_BYTES>& clip = entry_state().entry_clipboard;
  size_t from = 0;
  for (int k = cursor_; k < length_; ++k) {
    char c = '\0';
    if (from < clip.size() && clip[from] != '\0') c = clip[from++];
    text_[static_cast<size_t>(k)] = c;
  }
}

int FieldEditor::act_on_plain_key(int key) {
  const bool adding_menu = program().menu_state == MENU_ADD;
  if (key == '\\' && cursor_ == 0 && adding_menu) {
    const int old_extent = extent();
    ditto();
    redraw_after_change(old_extent);
    return 0;
  }
  if (key >= 32) {
    type_character(static_cast<uint8_t>(key));
    return 0;
  }
  switch (key) {
    case KEY_BACKSPACE_CODE: {
      if (cursor_ == 0) {
        beep();
        return 0;
      }
      const int old_extent = extent();
      --cursor_;
      text_.erase(static_cast<size_t>(cursor_), 1);
      text_.push_back('\0');
      redraw_after_change(old_extent);
      return 0;
    }
    case KEY_ENTER_CODE:
    case KEY_TAB_CODE:
    case KEY_CTRL_T:
      return key;
    case KEY_ESC_CODE:
      return EDIT_ESC;
    case KEY_CTRL_D:
      if (length_ >= DATE_STAMP_LENGTH && cursor_ <= length_ - DATE_STAMP_LENGTH) {
        char stamp[DATE_STAMP_LENGTH + 1];
        format_date_stamp(stamp);
        for (int k = 0; k < DATE_STAMP_LENGTH; ++k) {
          text_[static_cast<size_t>(cursor_ + k)] = stamp[k];
          echo(cursor_ + k, static_cast<uint8_t>(stamp[k]));
        }
        cursor_ += DATE_STAMP_LENGTH;
      }
      return 0;
    case KEY_CTRL_F:
      if (cursor_ != 0) {
        beep();
        return 0;
      }
      return jump() ? EDIT_CTRL_F : RESTART;
    default:
      beep();
      return 0;
  }
}

int FieldEditor::act_on_extended_key(int key) {
  const bool view_edit = program().menu_state == MENU_VIEW_EDIT;
  switch (key) {
    case SCAN_LEFT:
      if (cursor_ > 0) --cursor_;
      return 0;
    case SCAN_RIGHT:
      if (cursor_ < length_ - 1 && text_[static_cast<size_t>(cursor_)] != '\0') ++cursor_;
      return 0;
    case SCAN_UP:
      if (cursor_ >= FIELD_ROW_POSITIONS) cursor_ -= FIELD_ROW_POSITIONS;
      return 0;
    case SCAN_DOWN:
      if (cursor_ + FIELD_ROW_POSITIONS < length_ && text_[static_cast<size_t>(cursor_ + FIELD_ROW_POSITIONS)] != '\0')
        cursor_ += FIELD_ROW_POSITIONS;
      return 0;
    case SCAN_HOME:
      cursor_ = 0;
      return 0;
    case SCAN_END:
      while (cursor_ < length_ - 1 && text_[static_cast<size_t>(cursor_)] != '\0') ++cursor_;
      return 0;
    case SCAN_INS:
      insert_ = !insert_;
      show_insert_mark();
      return 0;
    case SCAN_DEL: {
      if (cursor_ >= length_) {
        beep();
        return 0;
      }
      const int old_extent = extent();
      text_.erase(static_cast<size_t>(cursor_), 1);
      text_.push_back('\0');
      redraw_after_change(old_extent);
      return 0;
    }
    case SCAN_F6:
      std::fill(text_.begin(), text_.end(), '\0');
      cursor_ = 0;
      draw_all(settings().data_fill_char, reinterpret_cast<const uint8_t*>(text_.data()));
      return 0;
    case SCAN_F9: {
      const uint16_t remembered = console().attrs.current;
      use_normal_attribute();
      show_message("Use previous contents (Y/N)? <N>");
      const int answer = ask_yes_no();
      console().attrs.current = remembered;
      if (answer == 'Y') {
        for (int k = 0; k < length_; ++k) text_[static_cast<size_t>(k)] = static_cast<char>(record_at(k));
        draw_all(settings().data_fill_char, record_ + offset_);
        entry_state().field_changed = false;
      }
      cursor_ = 0;
      return SCAN_F9;
    }
    case SCAN_ALT_C: {
      std::array<char, ENTRY_CLIPBOARD_BYTES>& clip = entry_state().entry_clipboard;
      clip.fill('\0');
      size_t n = 0;
      for (int k = cursor_; k < length_ && text_[static_cast<size_t>(k)] != '\0' && n + 1 < clip.size(); ++k)
        clip[n++] = text_[static_cast<size_t>(k)];
      return 0;
    }
    case SCAN_ALT_V: {
      const int old_extent = extent();
      paste();
      redraw_after_change(old_extent);
      return 0;
    }
    case SCAN_F1:
    case SCAN_F3:
    case SCAN_F4:
    case SCAN_F5:
    case SCAN_F10:
    case SCAN_PGUP:
    case SCAN_PGDN:
    case SCAN_SHIFT_TAB:
      return key;
    case SCAN_F2:
      return view_edit ? SCAN_F2 : EDIT_RET;
    case SCAN_F8:
      return view_edit ? SCAN_F8 : 0;
    case SCAN_CTRL_LEFT:
    case SCAN_CTRL_RIGHT:
      other_help_ = !other_help_;
      help_due_ = true;
      return 0;
    default:
      beep();
      return 0;
  }
}

int FieldEditor::key_loop() {
  EntryState& state = entry_state();
  for (;;) {
    if (help_due_) {
      show_key_help();
      help_due_ = false;
    }
    place_cursor(cursor_);
    const int key = get_key();
    const bool extended = console().extended_key;
    const std::string before = text_;
    const int result = extended ? act_on_extended_key(key) : act_on_plain_key(key);
    // F9 decides about field_changed itself.
    if (text_ != before && !(extended && key == SCAN_F9)) state.field_changed = true;
    if (result != 0) return result;
  }
}

void FieldEditor::finish() {
  EntryState& state = entry_state();
  if (state.field_changed) {
    for (int k = 0; k < length_; ++k) record_[offset_ + static_cast<size_t>(k)] = static_cast<uint8_t>(text_[static_cast<size_t>(k)]);
    clear_trailing_blanks(record_ + offset_, length_);
  }
  // A field drawn with fill characters at the start (any pattern field) is
  // drawn again, or its fill would stay on the form as if it held data.
  if (!(state.adding_records && record_field_empty() && !has_pattern_)) draw_all(' ', record_ + offset_);

  insert_ = false;
  show_insert_mark();
  if (state.field_changed && def_.type == 'N') {
    ++state.numeric_change_count;
    if (form_state().calc_field_count > 0 && program().menu_state == MENU_VIEW_EDIT && !state.adding_records)
      recalc_record(record_, record_bytes_, true);
  }
  place_cursor(0);
}

int FieldEditor::run() {
  const uint16_t remembered = console().attrs.current;
  int result = EDIT_RET;
  for (;;) {
    if (!start()) break;
    result = key_loop();
    if (result == RESTART) continue;
    place_cursor(0);
    if (has_pattern_ && entry_state().field_changed) {
      // The entry is tested as the record will hold it: without the
      // trailing blanks that storing drops.
      int end = length_;
      while (end > 0 && is_trailing_blank(static_cast<uint8_t>(text_[static_cast<size_t>(end) - 1]))) --end;
      if (check_entry_pattern(field_, std::string_view(text_.data(), static_cast<size_t>(end)))) {
        use_normal_attribute();
        show_message("Entry does not fit pattern");
        beep();
        wait_message_key();
        console().attrs.current = remembered;
        continue;
      }
    }
    finish();
    break;
  }
  console().attrs.current = remembered;
  return result;
}

}  // namespace

int edit_field(int field, uint8_t* record, size_t record_bytes, bool show_help, unsigned record_number) {
  FieldEditor editor(field, record, record_bytes, show_help, record_number);
  return editor.run();
}

bool stamp_date(char* text, int length, int position) {
  if (text == nullptr || position < 0 || length < DATE_STAMP_LENGTH || position > length - DATE_STAMP_LENGTH)
    return false;
  char stamp[DATE_STAMP_LENGTH + 1];
  format_date_stamp(stamp);
  for (int k = 0; k < DATE_STAMP_LENGTH; ++k) {
    text[position + k] = stamp[k];
    put_char_wrapped(static_cast<unsigned char>(stamp[k]));
  }
  return true;
}

void clear_trailing_blanks(uint8_t* data, int length) {
  if (data == nullptr) return;
  while (length > 0 && is_trailing_blank(data[length - 1])) data[--length] = 0;
}

}  // namespace ldg

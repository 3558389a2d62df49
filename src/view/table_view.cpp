// The table view: drawing, its keys, cell editing and the batch update.
#include "view/table_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "entry/field_editor.h"
#include "entry/formula.h"
#include "entry/patterns.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "index/index_maintenance.h"
#include "index/index_file.h"
#include "core/settings.h"
#include "store/active_file.h"
#include "store/record_access.h"
#include "view/search.h"
#include "view/table_list.h"
#include "view/table_sort.h"

namespace ldg {

namespace {

// Shows the listed records as a grid of form columns and lets the user move, sort, reshape the
// columns, edit cells and open a record's form. show_table starts a TableView, whose run loop
// hands each key to act until one ends the view. Cell edits go through edit_table_cell, where a
// CellEditor changes a private copy of the field and the record is touched only once the user
// agrees to save. The batch field, the reload flags and the count of missed index updates travel
// in state shared with the record form, so they are set before a call and reset after it.
constexpr const char* TABLE_TITLE = "VIEW/EDIT TABLE";
constexpr const char* FORM_TITLE = "VIEW/EDIT FORM ";
constexpr const char* KEY_HELP = "F5:Wid F6:Srt F8:Frm F7/F9:Edt F10:Go";
constexpr const char* EDIT_HELP = "F6:Clear  F9:Restore  F10:Done";
constexpr int SCREEN_WIDTH = 40;
constexpr int RECORD_NUMBER_COLUMN = 30;
constexpr int INSERT_MARK_COLUMN = 34;
constexpr int DEFAULT_PAGE_SIZE = 10;
// The shifted function keys have consecutive codes, so F6 lies five after F1.
constexpr int SCAN_SHIFT_F6 = SCAN_SHIFT_F1 + 5;
constexpr int KEY_CTRL_BACKSPACE = 127;
constexpr int FIELD_ANSWER_MAX = 13;

bool is_index_field(int field) { return index_active() && index_header().index_field == field; }

// Enter counts as yes, which suits questions whose default is <Y>. Where Enter must not agree, as
// in delete_column and the batch question, the code compares with 'Y' directly.
bool yes(int answer) { return answer == 'Y' || answer == KEY_ENTER_CODE; }

int message_question(const char* text) {
  show_message(text);
  return ask_yes_no();
}

void message_notice(const char* text) {
  show_message(text);
  wait_message_key();
}

// Where a field's characters lie in a record of `size` bytes; false when
// the form and the record disagree (nothing is read then).
bool field_span(const FieldDef& def, size_t size, size_t& at, size_t& length) {
  if (def.offset < 0 || def.length < 0) return false;
  at = static_cast<size_t>(def.offset);
  length = static_cast<size_t>(def.length);
  // Testing at first keeps size - at from wrapping. In a record of 100 bytes, a field at 95 passes
  // with length 5 and fails with length 6.
  return at <= size && length <= size - at;
}

// What a cell shows: the field's characters up to NUL, at most its width;
// a calculated field that stores nothing shows its formula's result.
std::string cell_text(int field, const uint8_t* record, size_t size, int width) {
  const FieldDef def = field_def(field);
  std::string text;
  if (def.length == 0 && def.calculated()) {
    text = calc_field_display(field, record, size);
  } else {
    size_t at = 0;
    size_t length = 0;
    if (record != nullptr && field_span(def, size, at, length)) {
      for (size_t k = 0; k < length && record[at + k] != 0; ++k) text.push_back(static_cast<char>(record[at + k]));
    }
  }
  // The cut applies to stored text and formula results alike, and a negative width counts as 0.
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(std::max(width, 0)));
  return text;
}

void put_clipped(int row, int column, const std::string& text) {
  for (size_t k = 0; k < text.size() && column + static_cast<int>(k) < SCREEN_WIDTH; ++k) {
    set_cursor(row, column + static_cast<int>(k));
    put_char(static_cast<unsigned char>(text[k]));
  }
}

class TableView {
 public:
  // first is an index into the record list, not a record number, and show_table clamps it into
  // 0..count - 1.
  TableView(int first, int count) : first_(first), count_(count) {}
  int run();

 private:
  TableForm& form() { return table_form(); }
  // Read from the shared form on each call, so an inserted or deleted column counts at once.
  int columns() { return table_column_count(form()); }
  int width(int c) { return form().width[static_cast<size_t>(c)]; }
  int field(int c) { return form().field[static_cast<size_t>(c)]; }
  // Screen column of column c, or -1 when it lies left of the first shown
  // column or starts beyond the screen.
  int position(int c);
  // Near the end of the list fewer rows remain than the screen has: with 25 records and first_ at
  // 20, at most 5 rows are shown.
  int rows_shown() { return std::max(0, std::min(TABLE_ROWS, count_ - first_)); }
  unsigned record_at_row(int row) { return table_list_at(first_ + row); }

  void draw();
  void draw_headings();
  void draw_row(int row);
  void show_key_help() { show_message(KEY_HELP); }
  void keep_cursor_in_view();
  void follow_cursor_column();

  bool act(int key, bool extended, int& result);
  void column_width();
  void sort_on_cursor_field();
  void record_order();
  void edit_cell(bool batch);
  void show_form();
  void page_size();
  void insert_column();
  void delete_column();
  void page_columns_right();
  void page_columns_left();

  // List index of the record in the top row; the record under the cursor is at first_ + row_.
  int first_;
  int count_;
  int row_ = 0;
  // Counted from the form's first column, not from the first one shown, so it must not fall below
  // first_column_.
  int column_ = 0;
  int first_column_ = 0;
  int page_ = DEFAULT_PAGE_SIZE;
  // Set when a record in memory may differ from the file. It is passed to read_record by the next
  // drawing or form call and cleared once the rows are drawn.
  bool reload_ = false;
};

int TableView::position(int c) {
  if (c < first_column_) return -1;
  int x = 0;
  // The extra 1 is the bar after each column. Widths 10, 5 and 20 put the columns at 0, 11 and 17.
  for (int k = first_column_; k < c; ++k) x += width(k) + 1;
  // A column that would start in the last screen position counts as not shown.
  return x < SCREEN_WIDTH - 1 ? x : -1;
}

void TableView::draw_headings() {
  for (int row : {1, 2}) {
    set_cursor(row, 0);
    clear_to_eol();
  }
  for (int c = first_column_; c < columns(); ++c) {
    const int x = position(c);
    if (x < 0) break;
    std::string name = field_def(field(c)).display_name();
    if (static_cast<int>(name.size()) > width(c)) name.resize(static_cast<size_t>(width(c)));
    name.resize(static_cast<size_t>(width(c)), ' ');
    // The attributes are saved and put back so that the highlight covers the index field's name
    // alone and not the bar or the next heading.
    const ScreenAttributes saved = console().attrs;
    if (is_index_field(field(c))) use_name_attribute();
    put_clipped(1, x, name);
    console().attrs = saved;
    put_clipped(1, x + width(c), "|");
    put_clipped(2, x, std::string(static_cast<size_t>(width(c)), '-') + "|");
  }
}

void TableView::draw_row(int row) {
  const int screen_row = WORK_TOP_ROW + row;
  set_cursor(screen_row, 0);
  // The row is cleared before the record is read, so a list entry of 0 or a failed read leaves a
  // blank row instead of old text.
  clear_to_eol();
  const unsigned n = record_at_row(row);
  if (n == 0) return;
  const uint8_t* record = read_record(n, reload_);
  if (record == nullptr) return;
  const size_t size = active_file().record_size;
  for (int c = first_column_; c < columns(); ++c) {
    const int x = position(c);
    if (x < 0) break;
    std::string text = cell_text(field(c), record, size, width(c));
    text.resize(static_cast<size_t>(width(c)), ' ');
    put_clipped(screen_row, x, text + "|");
  }
}

void TableView::draw() {
  prompt_state().screen_title = TABLE_TITLE;
  // The table has no form page: the header's page and field stay off, so
  // that the record number has its place.
  form_state().form_page = 0;
  draw_screen_header();
  char recs[16];
  std::snprintf(recs, sizeof recs, "<%4d recs>", count_);
  put_text_at(HEADER_ROW, 0, recs);
  draw_headings();
  for (int r = 0; r < TABLE_ROWS; ++r) {
    if (r < rows_shown()) {
      draw_row(r);
    } else {
      set_cursor(WORK_TOP_ROW + r, 0);
      clear_to_eol();
    }
  }
  // The reload has served all rows by now; later drawing goes back to ordinary reads.
  reload_ = false;
  keep_cursor_in_view();
  show_key_help();
}

void TableView::keep_cursor_in_view() {
  // The order matters: first_column_ is compared with column_ after column_ has been brought into
  // range. The outer max keeps both indexes at 0 when there are no rows or columns.
  if (row_ >= rows_shown()) row_ = std::max(0, rows_shown() - 1);
  if (column_ >= columns()) column_ = std::max(0, columns() - 1);
  if (first_column_ > column_) first_column_ = column_;
}

// After a move to the right: the columns scroll until the cursor column
// ends within the screen (or is the first shown).
void TableView::follow_cursor_column() {
  if (column_ < first_column_) first_column_ = column_;
  // With three columns of width 15 and the cursor on the third, it starts at 32 and would end at
  // 47, so first_column_ moves to 1. The column then starts at 16, ends at 31, and the loop stops.
  // The loop is bounded because first_column_ stops at column_ even if that column is too wide for
  // the screen.
  for (;;) {
    const int x = position(column_);
    if (first_column_ >= column_ || (x >= 0 && x + width(column_) < SCREEN_WIDTH)) break;
    ++first_column_;
  }
}

void TableView::page_columns_right() {
  // k ends on the first column that does not fit whole, which then opens the next page. With three
  // columns of width 15 starting at column 0, the third would end at 47, so k is 2.
  int k = first_column_;
  while (k < columns() && position(k) >= 0 && position(k) + width(k) < SCREEN_WIDTH) ++k;
  // When even the first shown column does not fit, the page still advances by one column instead
  // of standing still.
  if (k <= first_column_) k = first_column_ + 1;
  // Everything up to the last column is already in view, so neither the page nor the cursor moves.
  if (k >= columns()) return;
  first_column_ = k;
  column_ = k;
}

void TableView::page_columns_left() {
  if (first_column_ == 0) {
    column_ = 0;
    return;
  }
  int used = 0;
  int k = first_column_;
  // Fills a screen backwards from the column left of the current page, counting each bar. With
  // columns of width 10 and first_column_ at 4, three take 33 positions and a fourth would need
  // 44, so the page starts at column 1.
  while (k > 0 && used + width(k - 1) + 1 <= SCREEN_WIDTH) {
    used += width(k - 1) + 1;
    --k;
  }
  // A column too wide for the screen would leave k unchanged, so one step is forced. k is above 0
  // here because the case of column 0 returned earlier.
  if (k == first_column_) --k;
  first_column_ = k;
  column_ = k;
}

void TableView::column_width() {
  char prompt[24];
  std::snprintf(prompt, sizeof prompt, "Col width <%d>:", width(column_));
  prompt_text(prompt);
  char answer[3] = {};
  const int got = input_number(answer, 2, true);
  clear_prompt_line();
  // An empty or cancelled answer and a negative number leave the width as it was.
  if (got <= 0 || answer[0] == '-') return;
  const int w = std::min(std::atoi(answer), MAX_COLUMN_WIDTH);
  form().width[static_cast<size_t>(column_)] = w;
  // setup_table_view looks at this flag to decide whether a form loaded from a file should be
  // offered for saving again.
  table_form_state().changed = true;
}

void TableView::sort_on_cursor_field() {
  // The test is on the configured table size, not on the number of records listed, because
  // table_sort_room divides the index RAM by that size.
  if (settings().table_size > TABLE_SORT_SIZE_MAX) {
    message_notice("Can't sort; size is over 4000");
    return;
  }
  char question[40];
  std::snprintf(question, sizeof question, "Sort on field %d (Y/N) <Y>", field(column_));
  if (yes(message_question(question))) sort_table(field(column_));
}

void TableView::record_order() {
  // Field 0 stands for record order, which sort_table handles without asking for ascending or
  // descending.
  if (yes(message_question("Put table in record order (Y/N)? <Y>"))) sort_table(0);
}

void TableView::edit_cell(bool batch) {
  const int f = field(column_);
  // A calculated field is the formula's: nothing to edit.
  if (field_def(f).calculated()) return;
  if (batch) {
    if (is_index_field(f)) {
      show_message("Can't batch update an index field");
      beep();
      wait_message_key();
      return;
    }
    // edit_table_cell reads this field to choose between the batch question and the plain save
    // question, so it must be set before the call.
    record_view_state().batch_field = f;
  }
  TableCell cell;
  cell.row = row_;
  cell.column = column_;
  cell.screen_column = position(column_);
  cell.record_number = record_at_row(row_);
  // Remembered now because edit_table_cell can clear batch_field itself. A batch may have changed
  // any listed record and needs a full redraw, while a single edit needs only its own row.
  const bool was_batch = record_view_state().batch_field != 0;
  edit_table_cell(cell);
  record_view_state().batch_field = 0;
  // edit_table_cell raises reload_next when it takes a change back. The request is moved into
  // reload_ so that the redraw below carries it out.
  if (selection().reload_next) {
    reload_ = true;
    selection().reload_next = false;
  }
  if (was_batch) {
    draw();
  } else {
    draw_row(row_);
    reload_ = false;
  }
}

void TableView::show_form() {
  const unsigned n = record_at_row(row_);
  if (n == 0) return;
  uint8_t* record = read_record(n, reload_);
  if (record == nullptr) return;
  RecordViewState& view = record_view_state();
  // The running number of the table's batch updates is its own.
  const int sequence = view.sequence_counter;
  // The form takes over the title and the form page; draw() at the end sets both back for the
  // table.
  prompt_state().screen_title = FORM_TITLE;
  form_state().form_page = 1;
  draw_screen_header();
  // Changes to many records are the table's own business here: F7 on the
  // form sends the user back to the table, and a "delete all selected" on
  // the form deletes the record shown, not records the user never saw.
  view.table_batch_pending = true;
  show_record_form(static_cast<int>(n), record);
  view.table_batch_pending = false;
  // Whatever the form left in these shared fields is dropped here, so that it cannot turn the next
  // cell edit into a batch update or affect a later delete.
  view.batch_field = 0;
  view.delete_all_selected = false;
  view.skip_index_on_delete = false;
  view.sequence_counter = sequence;
  if (view.record_reload) {
    reload_ = true;
    view.record_reload = false;
  }
  draw();
}

void TableView::page_size() {
  prompt_text("Page size: ");
  char answer[3] = {};
  const int got = input_number(answer, 2, true);
  clear_prompt_line();
  if (got <= 0 || answer[0] == '-') return;
  const int size = std::atoi(answer);
  // The page stays below the number of records but at least 1: with 5 records an answer of 20
  // gives 4, and with a single record it gives 1. An answer of 0 changes nothing.
  if (size >= 1) page_ = std::min(size, std::max(count_ - 1, 1));
}

void TableView::insert_column() {
  if (columns() >= TABLE_COLUMNS) {
    message_notice("Maximum fields already selected");
    return;
  }
  prompt_text("Insert field:");
  char answer[FIELD_ANSWER_MAX + 1] = {};
  const int got = input_text(answer, FIELD_ANSWER_MAX, true);
  clear_prompt_line();
  if (got <= 0) return;
  const int f = field_number_from_text(answer);
  // Valid fields run from 1 to count_fields() - 1, so field 0 is refused along with numbers past
  // the end.
  if (f < 1 || f >= count_fields()) {
    message_notice("Bad field");
    return;
  }
  if (insert_table_column(form(), std::min(column_, columns()), f, DEFAULT_COLUMN_WIDTH)) {
    table_form_state().changed = true;
    follow_cursor_column();
  }
}

void TableView::delete_column() {
  prompt_text("Delete cursor column? (Y/N):  ");
  const int answer = ask_yes_no();
  clear_prompt_line();
  // Enter does not count as yes here, since the prompt offers no default.
  if (answer != 'Y') return;
  // The last column stays: a table without columns shows nothing to act on.
  if (columns() <= 1) {
    beep();
    return;
  }
  if (delete_table_column(form(), column_)) {
    table_form_state().changed = true;
    // Deleting the rightmost column can leave the cursor past the end, so it is pulled back before
    // the caller redraws.
    keep_cursor_in_view();
  }
}

// One key; true when the view ends with `result`.
bool TableView::act(int key, bool extended, int& result) {
  // Plain and extended keys are handled by separate switches because their code ranges can
  // overlap.
  if (!extended) {
    switch (key) {
      case KEY_ESC_CODE:
        if (confirm_escape()) {
          result = 0;
          return true;
        }
        show_key_help();
        return false;
      case '#':
        page_size();
        return false;
      case 'I':
      case 'i':
        insert_column();
        draw();
        return false;
      case 'D':
      case 'd':
        delete_column();
        draw();
        return false;
      default:
        beep();
        return false;
    }
  }
  switch (key) {
    case SCAN_PGUP:
    case SCAN_F3:
      first_ = std::max(0, first_ - page_);
      row_ = 0;
      draw();
      return false;
    case SCAN_PGDN:
    case SCAN_F4:
      // Paging stops with the last record in the top row: with 25 records, first_ at 20 and a page
      // of 10, first_ becomes 24 and not 30. The page size need not equal the number of rows on
      // the screen.
      first_ = std::min(first_ + page_, count_ - 1);
      row_ = 0;
      draw();
      return false;
    case SCAN_UP:
      if (row_ > 0) {
        --row_;
      } else if (first_ > 0) {
        // The cursor stays in the top row while the rows move down by one, so only the row
        // uncovered at the top has to be drawn.
        --first_;
        scroll_window_down(WORK_TOP_ROW, 0, WORK_BOTTOM_ROW, SCREEN_WIDTH - 1, 1);
        draw_row(0);
      }
      return false;
    case SCAN_DOWN:
      if (row_ + 1 < rows_shown() && row_ < TABLE_ROWS - 1) {
        ++row_;
      } else if (row_ == TABLE_ROWS - 1 && first_ + TABLE_ROWS < count_) {
        // The mirror case: the cursor stays in the bottom row, and that row alone is drawn after
        // the scroll.
        ++first_;
        scroll_window_up(WORK_TOP_ROW, 0, WORK_BOTTOM_ROW, SCREEN_WIDTH - 1, 1);
        draw_row(TABLE_ROWS - 1);
      }
      return false;
    case SCAN_RIGHT:
      if (column_ + 1 < columns()) {
        ++column_;
        const int before = first_column_;
        follow_cursor_column();
        // The table is redrawn only if the cursor column forced a scroll; otherwise run() just
        // places the cursor.
        if (first_column_ != before) draw();
      }
      return false;
    case SCAN_LEFT:
      if (column_ > 0) {
        --column_;
        if (column_ < first_column_) {
          first_column_ = column_;
          draw();
        }
      }
      return false;
    case SCAN_CTRL_RIGHT:
      page_columns_right();
      draw();
      return false;
    case SCAN_CTRL_LEFT:
      page_columns_left();
      draw();
      return false;
    case SCAN_HOME:
      // Home works in stages: the first press goes to the first column, the next to the top row,
      // and a further one to the start of the list.
      if (column_ != 0 || first_column_ != 0) {
        const bool scrolled = first_column_ != 0;
        column_ = 0;
        first_column_ = 0;
        if (scrolled) draw();
      } else if (row_ != 0) {
        row_ = 0;
      } else if (first_ != 0) {
        first_ = 0;
        draw();
      }
      return false;
    case SCAN_END:
      // End goes to the last row shown first, and when the cursor is already there, to the last
      // screenful of the list.
      if (row_ != rows_shown() - 1) {
        row_ = rows_shown() - 1;
      } else {
        first_ = std::max(0, count_ - TABLE_ROWS);
        draw();
        // Set once first_ has changed, because rows_shown() depends on it.
        row_ = rows_shown() - 1;
      }
      return false;
    case SCAN_F5:
      column_width();
      draw();
      return false;
    case SCAN_F6:
      sort_on_cursor_field();
      draw();
      return false;
    case SCAN_SHIFT_F6:
      record_order();
      draw();
      return false;
    case SCAN_F7:
      edit_cell(true);
      show_key_help();
      return false;
    case SCAN_F9:
      edit_cell(false);
      show_key_help();
      return false;
    case SCAN_F8:
      show_form();
      return false;
    case SCAN_F10:
      // A full list may mean that the search stopped for lack of room, so the user can ask to go
      // on with a result of 1. Esc stays in the table, and a list that is not full ends the view
      // with 0 at once.
      if (count_ >= table_list_capacity()) {
        const int answer = message_question("Continue search (Y/N) <Y>");
        if (answer == KEY_ESC_CODE) {
          show_key_help();
          return false;
        }
        result = yes(answer) ? 1 : 0;
        return true;
      }
      result = 0;
      return true;
    default:
      beep();
      return false;
  }
}

int TableView::run() {
  draw();
  for (;;) {
    char number[16];
    // Refreshed before each key, because moves within the screen change the record under the
    // cursor without a call to draw().
    std::snprintf(number, sizeof number, "[%5u]", record_at_row(row_));
    put_text_at(HEADER_ROW, RECORD_NUMBER_COLUMN, number);
    const int x = position(column_);
    set_cursor(WORK_TOP_ROW + row_, std::max(x, 0));
    const int key = get_key();
    const bool extended = console().extended_key;
    int result = 0;
    if (act(key, extended, result)) return result;
  }
}

// The cell editor's working copy and its screen.
class CellEditor {
 public:
  // The editor works on its own copy of the field's bytes and never writes to the record. The
  // record pointer must stay valid through the edit, since restore() copies from it again.
  CellEditor(const TableCell& cell, uint8_t* record, size_t at, int length, int shown)
      : cell_(cell), record_(record), at_(at), length_(length), shown_(shown),
        text_(record + at, record + at + length) {}

  // Keys until F10 or Esc.
  void edit();
  const std::vector<uint8_t>& text() const { return text_; }
  void restore() { text_.assign(record_ + at_, record_ + at_ + length_); cursor_ = 0; offset_ = 0; }

 private:
  void draw();
  void insert_mark();
  // Gives the index of the first NUL, or length_ when the field is full.
  int end_of_text() const {
    int k = 0;
    while (k < length_ && text_[static_cast<size_t>(k)] != 0) ++k;
    return k;
  }

  TableCell cell_;
  uint8_t* record_;
  size_t at_;
  int length_;
  int shown_;
  std::vector<uint8_t> text_;
  int cursor_ = 0;
  int offset_ = 0;
  bool insert_ = false;
};

void CellEditor::draw() {
  // These two steps scroll a long field inside its cell so that the cursor stays visible. With 5
  // positions shown and the cursor at 7, offset_ becomes 3 and the cell shows characters 3 to 7.
  if (cursor_ < offset_) offset_ = cursor_;
  if (shown_ > 0 && cursor_ >= offset_ + shown_) offset_ = cursor_ - shown_ + 1;
  const int row = WORK_TOP_ROW + cell_.row;
  for (int k = 0; k < shown_; ++k) {
    const int i = offset_ + k;
    const uint8_t c = i < length_ ? text_[static_cast<size_t>(i)] : ' ';
    set_cursor(row, cell_.screen_column + k);
    // An underscore marks an unused position, so it can be told from a typed blank. Positions
    // beyond the field's length are drawn as blanks.
    put_char(i < length_ && c == 0 ? '_' : c);
  }
  set_cursor(row, cell_.screen_column + std::min(cursor_ - offset_, std::max(shown_ - 1, 0)));
}

void CellEditor::insert_mark() {
  put_text_at(MESSAGE_ROW, INSERT_MARK_COLUMN, insert_ ? "INS" : "   ");
}

void CellEditor::edit() {
  show_message(EDIT_HELP);
  insert_mark();
  for (;;) {
    draw();
    const int key = get_key();
    const bool extended = console().extended_key;
    if (!extended && key >= 32 && key != KEY_CTRL_BACKSPACE) {
      // After the last position has been typed the cursor equals length_ and nothing more fits. In
      // insert mode a used last byte also refuses the key, because the shift would push that byte
      // out.
      if (cursor_ >= length_ || (insert_ && text_[static_cast<size_t>(length_ - 1)] != 0)) {
        beep();
        continue;
      }
      if (insert_) {
        // Runs from the end so that each byte is moved before it is overwritten. Inserting X at
        // position 1 of "abc" with one free byte gives "aXbc".
        for (int k = length_ - 1; k > cursor_; --k) text_[static_cast<size_t>(k)] = text_[static_cast<size_t>(k - 1)];
      }
      text_[static_cast<size_t>(cursor_++)] = static_cast<uint8_t>(key);
      continue;
    }
    if (!extended) {
      switch (key) {
        case KEY_ESC_CODE:
          // Esc leaves the typed text in place just as F10 does; the question in edit_table_cell
          // decides whether it is kept.
          return;
        case KEY_BACKSPACE_CODE:
          if (cursor_ == 0) break;
          --cursor_;
          // With the cursor moved back one position, the deletion below removes the character that
          // was to its left.
          [[fallthrough]];
        case KEY_CTRL_BACKSPACE:
          if (cursor_ < length_) {
            text_.erase(text_.begin() + cursor_);
            // The NUL added at the end keeps the text at exactly length_ bytes, which the indexing
            // here and the final copy into the record rely on.
            text_.push_back(0);
          }
          break;
        default:
          beep();
      }
      continue;
    }
    switch (key) {
      case SCAN_F10:
        return;
      case SCAN_DEL:
        if (cursor_ < length_) {
          text_.erase(text_.begin() + cursor_);
          text_.push_back(0);
        }
        break;
      case SCAN_LEFT:
        if (cursor_ > 0) --cursor_;
        break;
      case SCAN_RIGHT:
        if (cursor_ < length_ - 1) ++cursor_;
        break;
      case SCAN_HOME:
        cursor_ = 0;
        break;
      case SCAN_END:
        // A full field has no NUL to stop on, so the cursor goes to its last character.
        cursor_ = std::min(end_of_text(), length_ - 1);
        break;
      case SCAN_INS:
        insert_ = !insert_;
        insert_mark();
        break;
      case SCAN_F6:
        std::fill(text_.begin(), text_.end(), uint8_t{0});
        cursor_ = 0;
        break;
      case SCAN_F9:
        restore();
        break;
      case SCAN_ALT_C: {
        auto& clip = entry_state().entry_clipboard;
        clip.fill('\0');
        size_t n = 0;
        // Copies from the cursor to the first NUL or the end of the field, and leaves at least the
        // last clipboard byte as NUL.
        for (int k = cursor_; k < length_ && text_[static_cast<size_t>(k)] != 0 && n + 1 < clip.size(); ++k)
          clip[n++] = static_cast<char>(text_[static_cast<size_t>(k)]);
        break;
      }
      case SCAN_ALT_V: {
        const auto& clip = entry_state().entry_clipboard;
        size_t from = 0;
        // Pasting replaces everything from the cursor to the end, whatever the insert mode. With
        // "abcdef", the cursor at 2 and "XY" in the clipboard, the result is "abXY" followed by
        // two NULs.
        for (int k = cursor_; k < length_; ++k) {
          char c = '\0';
          if (from < clip.size() && clip[from] != '\0') c = clip[from++];
          text_[static_cast<size_t>(k)] = static_cast<uint8_t>(c);
        }
        break;
      }
      default:
        beep();
    }
  }
}

// The edited text into the batch field of every record listed, in table
// order, through the record form's batch change ("#" in a numeric field of
// at least 5 characters numbers the records instead).
void run_batch_update(const std::vector<uint8_t>& text) {
  RecordViewState& view = record_view_state();
  // The batch_change call passes only a record number and a record, so the new text is handed over
  // through the shared view state and cleared after the loop.
  view.batch_text = text;
  show_message("Batch updating...");
  const int count = table_list_count();
  for (int i = 0; i < count; ++i) {
    const unsigned n = table_list_at(i);
    uint8_t* record = read_record(n);
    // A record that cannot be read or written ends the update; the ones
    // before it are changed, the rest are as they were. The batch change
    // reports a failed write; a failed read is said here.
    if (record == nullptr) {
      report_batch_stop(static_cast<int>(n));
      break;
    }
    if (selection_hooks().batch_change(static_cast<int>(n), record) == 0) break;
  }
  view.batch_text.clear();
}

}  // namespace

// Returns 0 when no change was up for saving, otherwise the user's answer to the save question,
// even if the write then failed. A cell that is scrolled out of view or has no record or valid
// field is refused before anything is read.
int edit_table_cell(const TableCell& cell) {
  RecordViewState& view = record_view_state();
  const int f = table_form().field[static_cast<size_t>(cell.column)];
  const int w = table_form().width[static_cast<size_t>(cell.column)];
  if (w <= 0 || cell.record_number == 0 || f < 1 || f >= count_fields() || cell.screen_column < 0) return 0;
  const FieldDef def = field_def(f);
  const size_t size = active_file().record_size;
  size_t at = 0;
  size_t length = 0;
  if (!field_span(def, size, at, length) || length == 0) return 0;
  length = std::min<size_t>(length, ENTRY_BUFFER_BYTES);
  uint8_t* record = read_record(cell.record_number);
  if (record == nullptr) {
    // The row may show nothing, or what the window held before: no edit
    // starts on a record the file did not give, and the user learns why.
    message_notice("Read error");
    return 0;
  }
  // The whole record is kept, not just the field, because recalculation may change other fields
  // that take_back must restore as well.
  const std::vector<uint8_t> stored(record, record + size);
  const int shown = std::min(w, SCREEN_WIDTH - cell.screen_column);

  CellEditor editor(cell, record, at, static_cast<int>(length), shown);
  std::vector<uint8_t> text;
  for (;;) {
    editor.edit();
    text = editor.text();
    // The record still holds the stored bytes at this point, so an unchanged text ends the edit
    // without a question or a write.
    if (std::equal(text.begin(), text.end(), record + at)) {
      clear_message_line();
      return 0;
    }
    clear_trailing_blanks(text.data(), static_cast<int>(text.size()));
    const std::string help = field_text(f);
    const std::string entry(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
    if (has_entry_pattern(help) && check_entry_pattern(f, entry)) {
      char line[48];
      // The help text is cut or padded to 28 characters, and the 10 that follow make a line of 38,
      // which fits the 40-column screen.
      std::snprintf(line, sizeof line, "%-28.28s | Hit key", help.c_str());
      show_message(line);
      beep();
      editor.restore();
      wait_message_key();
      continue;
    }
    break;
  }

  if (def.type == 'N') ++entry_state().numeric_change_count;
  const bool index_changed = is_index_field(f);
  if (index_changed) {
    // An edit of the index field goes down the single-record path even if a batch was set. The
    // missed update is counted now, taken back if the change is dropped, and otherwise lets
    // setup_table_view mark the index as not current.
    view.batch_field = 0;
    ++view.missed_index_count;
  }
  const auto take_back = [&] {
    if (index_changed && view.missed_index_count > 0) --view.missed_index_count;
    std::memcpy(record, stored.data(), size);
    selection().reload_next = true;
  };

  int answer = 0;
  if (view.batch_field != 0) {
    answer = message_question("Save and batch update (Y/N)? <N>");
    // The default is no, so Enter, like any answer other than Y, drops the change.
    if (answer == 'Y') {
      // apply_batch_change puts the text into this record as into every
      // other; the window keeps what the file holds until then, so that a
      // failed write leaves nothing in memory that the file lacks.
      run_batch_update(text);
    } else {
      view.batch_field = 0;
      take_back();
    }
    clear_message_line();
    return answer;
  }
  answer = message_question("Save change (Y/N)? <Y>");
  if (yes(answer)) {
    std::memcpy(record + at, text.data(), length);
    // Recalculation follows the copy so that the formulas see the new number, and is skipped when
    // the form has no calculated fields.
    if (def.type == 'N' && form_state().calc_field_count > 0) recalc_record(record, size, false);
    // The index file is marked before the record changes (write-safety.md).
    if (!mark_index_before_record_write() || !write_record(cell.record_number, record)) {
      // The record in memory goes back to what the file holds, and the user
      // learns that the cell shown again is the old one: most failures (a
      // write error, an old image that cannot be read) the record store
      // does not report itself.
      take_back();
      char line[40];
      std::snprintf(line, sizeof line, "Record %u not saved", cell.record_number);
      message_notice(line);
    }
  } else {
    take_back();
  }
  clear_message_line();
  return answer;
}

int show_table(int first, int, int count) {
  if (count <= 0) return 0;
  // Numbering for batch updates starts again at 1 each time the table is shown, but runs on across
  // several batches within one showing.
  record_view_state().sequence_counter = 1;
  TableView view(std::max(0, std::min(first, count - 1)), count);
  return view.run();
}

}  // namespace ldg

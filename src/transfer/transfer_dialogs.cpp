// The order screen, transfer form files and the field list of a transfer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "index/index_file.h"
#include "platform/host.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/whole_file.h"
#include "store/file_set.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_form.h"
#include "transfer/transfer_menu.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int PLACE_FORM_WRITE = 47;
constexpr int PLACE_FORM_READ = 48;
constexpr int ORDER_PAGE_ROWS = 10;
// A form file is a few thousand bytes; anything much longer is not one.
constexpr size_t FORM_FILE_MAX = 16384;

// The active index's key field, 0 when no index is active.
int index_key_field() { return index_active() ? index_header().index_field : 0; }

// True for Add and Data Merge alike, since run_transfer_menu sets TRANSFER_LOAD for both; code
// that must tell them apart looks at `merging`.
bool loading() { return transfer_session().mode == TRANSFER_LOAD; }

// The field numbers a transfer takes, in order.
std::vector<int> transfer_entries() {
  std::vector<int> entries;
  // With all_fields set the column table is not read at all. Numbering starts at 1, so
  // count_fields() is one past the last field.
  if (transfer_session().all_fields) {
    for (int f = 1; f < count_fields(); ++f) entries.push_back(f);
    return entries;
  }
  const ColumnTable& t = column_table();
  for (int i = 0; i < column_count(t); ++i) entries.push_back(t.column_field[static_cast<size_t>(i)]);
  return entries;
}

// The separator on row 14 closes the page: ten entries fill rows 4 to 13 above it.
void start_order_page(const char* heading) {
  clear_rows_from(WORK_TOP_ROW);
  set_cursor(14, 0);
  draw_separator();
  put_text_at(WORK_TOP_ROW, 0, heading);
}

// "%3d. %-*s %4d" as the field list shows a field.
std::string field_line(int field) {
  const FieldDef f = field_def(field);
  char line[48];
  std::snprintf(line, sizeof line, "%3d. %-*s %4d", field, 14, f.display_name().c_str(), f.length);
  return line;
}

// A field's line followed by a question on the message line. The list's
// padding does not leave room for the question within the 40 columns, so
// the line is written without it there (the name cut when it must be).
std::string field_question(int field, const char* question) {
  // A name of up to 14 characters gives a 24-column line. With two blanks and the 18 characters of
  // "Correct (Y/N)? <Y>" that makes 44, too wide for 40 columns. For a field 3 of length 20 the
  // short form has a tail of 23, which leaves 16 columns for "3. " and 13 characters of the name.
  // The question itself is never cut, and choose_transfer_fields relies on finding it whole at the
  // end.
  const std::string line = field_line(field) + "  " + question;
  if (line.size() < WINDOW_COLS) return line;
  const FieldDef f = field_def(field);
  const std::string tail = " " + std::to_string(f.length) + "  " + question;
  std::string head = std::to_string(field) + ". " + f.display_name();
  // The inner min keeps the unsigned subtraction from wrapping when the tail alone fills the line;
  // room is then 0.
  const size_t room = WINDOW_COLS - 1 - std::min<size_t>(tail.size(), WINDOW_COLS - 1);
  if (head.size() > room) head.resize(room);
  return head + tail;
}

}  // namespace

bool show_transfer_order() {
  const TransferSession& s = transfer_session();
  const bool load = loading();
  clear_prompt_line();
  if (load) {
    char text[40];
    std::snprintf(text, sizeof text, "Order data will be %s:", s.merging ? "merged" : "added");
    put_text(text);
  } else {
    put_text("Fields transfer order is:");
  }
  const char* heading = load ? "Pos    No. Field name  " : "   Field name No.    Pos";
  const int key_field = index_key_field();
  start_order_page(heading);
  int position = 1;
  // In a merge the key comes first on each line of data, so it takes position 1 and the chosen
  // fields count from 2.
  if (load && s.merging) {
    char line[40];
    std::snprintf(line, sizeof line, "  1 == %3d    ** Index **", key_field);
    put_text_at(4, 0, line);
    position = 2;
  }
  for (int field : transfer_entries()) {
    // Position 11 gives 10 % 10 == 0 and starts a new page on row 4. Position 10 is on row 13, the
    // last of its page, and waits for a key below so that the page can be read before it is
    // cleared.
    if ((position - 1) % ORDER_PAGE_ROWS == 0 && position > 1) start_order_page(heading);
    // "*>" marks the key field. key_field is 0 when no index is active, and the test for field > 0
    // keeps an entry of 0 from matching it.
    const char* arrow = field == key_field && field > 0 ? "*>" : "->";
    char line[64];
    if (!load) {
      std::snprintf(line, sizeof line, "%*s %3d %s %3d", 13, field_def(field).display_name().c_str(), field, arrow,
                    position);
    } else if (field == -1) {
      std::snprintf(line, sizeof line, "%3d %s     ** Skip **", position, arrow);
    } else {
      std::snprintf(line, sizeof line, "%3d %s %3d %s", position, arrow, field, field_def(field).display_name().c_str());
    }
    put_text_at(4 + (position - 1) % ORDER_PAGE_ROWS, 0, line);
    if ((position - 1) % ORDER_PAGE_ROWS == ORDER_PAGE_ROWS - 1) {
      show_message("Press a key");
      wait_message_key();
    }
    ++position;
  }
  show_message("Proceed with transfer (Y/N)? <Y>");
  const int answer = ask_yes_no();
  return answer != 'N' && answer != KEY_ESC_CODE;
}

bool save_transfer_form(const char* extension) {
  std::string path;
  // A refused overwrite asks for another name; giving no name is the way out without saving.
  // run_transfer ignores the result, so the transfer goes on even if the form was not saved.
  for (;;) {
    clear_name_list();
    std::string name;
    if (enter_file_name(name) == 0) return false;
    path = build_file_name(name, extension);
    if (confirm_overwrite(path)) break;
  }
  // Written whole beside the old form and put in its place: a failure
  // leaves the old form as it was.
  const std::string bytes = encode_transfer_form(break_chars(), column_table(), active_file().base_name);
  if (!write_whole_file(path, bytes.data(), bytes.size()))
    return show_error(PLACE_FORM_WRITE, "Can't create form file.");
  return true;
}

bool load_transfer_form(const char* extension) {
  // The directory list takes the extension without its dot ("xfd"), build_file_name below takes it
  // with the dot.
  if (!list_directory(program().data_dir, extension + 1)) return false;
  std::string name;
  if (enter_file_name(name) == 0) return false;
  const FileHandle h = host().open(build_file_name(name, extension), OpenMode::read);
  if (h == NO_FILE) return show_error(PLACE_FORM_READ, "Can't open form file.");
  std::string bytes(FORM_FILE_MAX, '\0');
  size_t got = 0;
  // A read may deliver less than asked for, so it is repeated until the buffer is full or a read
  // returns 0 or less. A read error thus looks like a short file, which the decoder refuses if the
  // layout is incomplete.
  for (long n; got < bytes.size() && (n = host().read(h, bytes.data() + got, bytes.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  host().close(h);
  bytes.resize(got);

  std::string owner;
  BreakChars& chars = break_chars();
  // This decodes straight into the live break characters and column table. After a refused form
  // the values already read stay there; run_transfer then shows the break characters for
  // confirmation and has the field list chosen afresh.
  const bool read = decode_transfer_form(bytes, chars, column_table(), owner);
  // A list naming fields this file lacks would transfer the wrong bytes.
  const bool skip_allowed = loading() && chars.field_break != 0;
  if (!read || !transfer_list_usable(column_table(), count_fields(), skip_allowed)) {
    show_message("Form file reading error");
    beep();
    wait_message_key();
    return false;
  }
  transfer_state().output_mode = OUTPUT_TO_EXPORT;
  if (compare_names(owner, active_file().base_name, BASE_NAME_MAX) != 0) return confirm_form_for_file(owner);
  return true;
}

int confirm_field_again(int field) {
  show_message("Select field again (Y/N)? <Y>");
  const int again = ask_yes_no();
  return again == 'N' || again == KEY_ESC_CODE ? 0 : field;
}

// Builds the list one answer at a time. `count` is both the number of entries and the next free
// slot, and the slots from `count` on stay 0, which ends the list for its readers. An empty answer
// or a full table ends the dialogue, Tab shows more names, "<" takes back the last entry, and
// anything else is looked up as a field. Escape returns false with the entries so far still in the
// table.
bool choose_transfer_fields() {
  TransferSession& s = transfer_session();
  ColumnTable& table = column_table();
  table.column_field.fill(0);
  table.column_width.fill(0);
  clear_field_marks();
  const bool load = loading();
  const int fields = count_fields();
  const int key_field = index_key_field();
  draw_screen_header();
  int last_shown = list_field_names(1);
  show_message("Ret=end  Esc=Quit  '<'=del");
  int count = 0;
  while (count < COLUMN_SLOTS) {
    std::string prompt = std::string("Field to ") + (load ? "load" : "save");
    if (load && break_chars().field_break != 0) prompt += " (-1=skip)";
    if (count == 0 && !s.merging) prompt += " {0=all}";
    prompt += ": ";
    clear_prompt_line();
    put_text(prompt.c_str());
    clear_to_eol();
    char answer[FIELD_NAME_MAX + 1] = {};
    input_text(answer, FIELD_NAME_MAX, true);
    if (prompt_state().input_cancelled) return false;
    if (answer[0] == 0) break;
    if (answer[0] == '\t') {
      last_shown = list_field_names(last_shown + 1);
      continue;
    }
    if (answer[0] == '<' && answer[1] == 0) {
      if (count == 0) continue;
      const int removed = table.column_field[static_cast<size_t>(--count)];
      // Zeroing the freed slot keeps the list ending at `count`.
      table.column_field[static_cast<size_t>(count)] = 0;
      if (removed < 1) {
        // A skip entry has no line in the list to show it again on.
        show_message("Skip removed. Press <Ret>:  ");
        ask_yes_no();
      } else {
        set_field_mark(removed, false);
        const bool on_page = removed > 10 * (last_shown / 11) && removed <= last_shown;
        if (on_page) {
          // Field 13 is on row 4 + 12 % 10 = 6, so this overwrites its highlighted line with a
          // plain one.
          put_text_at(4 + (removed - 1) % 10, 0, field_line(removed).c_str());
        } else {
          show_message(field_question(removed, "Removed. Press <Ret>:").c_str());
          ask_yes_no();
        }
      }
      continue;
    }
    const int n = field_number_from_text(answer);
    // 0 means all fields only as the very first answer. Later, or in a merge, where the key field
    // must stay out of the list, it falls through to the range test and is refused as a bad field.
    if (n == 0 && count == 0 && !s.merging) {
      s.all_fields = true;
      // The session flag serves this run; the table carries the choice into a saved form, from
      // which run_transfer recovers it with holds_all_fields.
      set_all_fields(table);
      return true;
    }
    // Skips may repeat without a question, so they are stored before the duplicate check. When
    // saving, -1 goes on to the range test and is refused.
    if (n == -1 && load) {
      if (break_chars().field_break != 0) {
        table.column_field[static_cast<size_t>(count++)] = -1;
        continue;
      }
      show_message("Can't skip with NULL field breaks");
      wait_message_key();
    }
    if (n < 1 || n >= fields || field_def(n).hidden()) {
      show_message("Bad field ");
      beep();
      continue;
    }
    // The key picks the record a merge line updates, so it cannot also be one of the fields filled
    // from that line.
    if (s.merging && n == key_field) {
      show_message("Cannot merge index field.");
      beep();
      continue;
    }
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || table.column_field[static_cast<size_t>(i)] == n;
    if (listed && confirm_field_again(n) == 0) continue;
    // With a length of 0 the field has no bytes in the record to transfer.
    if (field_def(n).calculated() && field_def(n).length == 0) {
      show_message("Can't transfer this calculated field");
      beep();
      continue;
    }
    const bool on_page = n > 10 * (last_shown / 11) && n <= last_shown;
    if (on_page) {
      use_name_attribute();
      put_text_at(4 + (n - 1) % 10, 0, field_line(n).c_str());
      use_normal_attribute();
    } else {
      // The field's line is not on the screen here, so the user confirms it by name before it is
      // added.
      const std::string question = field_question(n, "Correct (Y/N)? <Y>");
      // Splitting by the question's length lets the field part be written in the name attribute
      // and the question in the normal one. The text here must match the one passed to
      // field_question.
      const size_t split = question.size() - std::strlen("Correct (Y/N)? <Y>");
      clear_message_line();
      use_name_attribute();
      put_text(question.substr(0, split).c_str());
      use_normal_attribute();
      put_text(question.substr(split).c_str());
      const int correct = ask_yes_no();
      if (correct == 'N' || correct == KEY_ESC_CODE) continue;
    }
    table.column_field[static_cast<size_t>(count++)] = static_cast<int16_t>(n);
    set_field_mark(n, true);
    show_message("Ret to end, Esc to exit)");
  }
  // False also when every entry was taken back with "<" before Return; run_transfer then gives up
  // the transfer.
  return count > 0;
}

}  // namespace ldg

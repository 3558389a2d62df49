// Entering search criteria on the screen form, the walk by record number
// ("=" or "+" in field 1) and the start of the search. docs/search.md
// describes the keys and the decisions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "entry/field_editor.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/keys.h"
#include "core/program.h"
#include "core/settings.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/record_access.h"
#include "view/search.h"

namespace ldg {
namespace {

constexpr int RECORD_NUMBER_DIGITS = 5;
constexpr int TAB_STEP_DIGITS = 3;
constexpr int SECOND_CRITERION_COLUMN = 21;

// Fields Tab and Shift-Tab move over in the criteria entry.
int criteria_tab_step = 5;

// The first field of a page, the last one, and the nearest page before
// (step -1) or after (+1) that holds a field.
int first_field_of_page(int page, int fields) {
  for (int i = 1; i < fields; ++i)
    if (field_def(i).page == page) return i;
  return 0;
}
int last_field_of_page(int page, int fields) {
  int found = 0;
  for (int i = 1; i < fields; ++i)
    if (field_def(i).page == page) found = i;
  return found;
}
int neighbour_page(int page, int step, int fields) {
  int best = 0;
  for (int i = 1; i < fields; ++i) {
    const int p = field_def(i).page;
    if (step < 0 && p < page && p > best) best = p;
    if (step > 0 && p > page && (best == 0 || p < best)) best = p;
  }
  return best;
}

// A field the user can type criteria into.
bool enterable(int field) {
  const FieldDef f = field_def(field);
  return !f.hidden() && f.length > 0;
}

// From `field`, the next field that can take criteria in the direction
// given (wrapping both ways); `field` itself when none can.
int step_to_enterable(int field, bool backward, int fields) {
  for (int guard = 0; guard < fields && !enterable(field); ++guard) {
    if (backward) {
      field = field > 1 ? field - 1 : fields - 1;
    } else {
      field = field + 1 < fields ? field + 1 : 1;
    }
  }
  return field;
}

// The field's image-1 text up to its NUL.
std::string field_data(const std::vector<uint8_t>& image, int field) {
  const FieldDef f = field_def(field);
  if (f.length <= 0 || f.offset < 0 || static_cast<size_t>(f.offset) + f.length > image.size()) return {};
  std::string text(reinterpret_cast<const char*>(image.data() + f.offset), static_cast<size_t>(f.length));
  return text.substr(0, text.find('\0'));
}

void ask_tab_step() {
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, "No. of fields to tab:");
  char answer[TAB_STEP_DIGITS + 1] = {};
  if (input_number(answer, TAB_STEP_DIGITS, true) > 0) {
    const int step = static_cast<int>(parse_number(answer, TAB_STEP_DIGITS));
    criteria_tab_step = std::max(step, 1);
  }
  clear_prompt_line();
}

// "NE EQ GT GE LT LE BT BE && OR: <%s>" for the field just left.
void ask_operator(int field) {
  SearchCriteria& c = search_criteria();
  if (field < 0 || static_cast<size_t>(field) >= c.operators.size()) return;
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "%s: <%s>", SEARCH_KEYWORDS,
                search_keyword(c.operators[static_cast<size_t>(field)]).c_str());
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, prompt);
  char answer[3] = {};
  input_text(answer, 2, true);
  const int op = search_keyword_index(answer);
  if (op >= 0) c.operators[static_cast<size_t>(field)] = op;
  clear_prompt_line();
}

// "Enter upper limit   [" and the like for BT, BE, && and OR.
void ask_second_criterion(int field) {
  SearchCriteria& c = search_criteria();
  const int op = c.operators[static_cast<size_t>(field)];
  const char* label = nullptr;
  if (op == SEARCH_BT || op == SEARCH_BE) label = "upper limit   [";
  if (op == SEARCH_AND) label = "AND criterion [";
  if (op == SEARCH_OR) label = "OR criterion  [";
  if (label == nullptr) return;
  const FieldDef f = field_def(field);
  if (f.length <= 0 || static_cast<size_t>(f.offset) + f.length > c.image2.size()) return;
  const int width = std::min<int>(f.length, WINDOW_COLS);
  // The brackets stay on the line: the shown part ends at column 38.
  const int shown = std::min(width, WINDOW_COLS - 1 - SECOND_CRITERION_COLUMN);
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, "Enter ");
  put_text(label);
  const std::string current = field_data(c.image2, field);
  put_text_at(PROMPT_ROW, SECOND_CRITERION_COLUMN, current.substr(0, static_cast<size_t>(shown)).c_str());
  put_text_at(PROMPT_ROW, SECOND_CRITERION_COLUMN + shown, "]");
  set_cursor(PROMPT_ROW, SECOND_CRITERION_COLUMN);
  std::vector<char> answer(static_cast<size_t>(width) + 1, '\0');
  // A long answer scrolls between the brackets.
  const int typed = input_text_within(answer.data(), width, true, shown);
  if (typed > 0) {
    uint8_t* target = c.image2.data() + f.offset;
    std::memset(target, 0, static_cast<size_t>(f.length));
    std::memcpy(target, answer.data(), static_cast<size_t>(std::min(typed, static_cast<int>(f.length))));
    clear_trailing_blanks(target, f.length);
  }
  clear_prompt_line();
}

// The start of a walk by record number: "Record #: " and up to 5 digits
// with an optional minus. False after Esc.
bool ask_record_number(int& number) {
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, "Record #: ");
  char answer[RECORD_NUMBER_DIGITS + 1] = {};
  input_number(answer, RECORD_NUMBER_DIGITS, true);
  if (prompt_state().input_cancelled) return false;
  // A minus counts only in front; digits after another minus are ignored.
  int value = 0;
  const bool negative = answer[0] == '-';
  for (const char* p = answer + (negative ? 1 : 0); *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  number = negative ? -1 : std::max(value, 1);
  return true;
}

// The next member of the deleted chain after record n (0 at its end or
// when the chain is damaged there).
unsigned next_in_chain(const uint8_t* record, size_t size) {
  StatusWord word;
  if (!decode_status_word(record, size, word) || !word.marked_deleted()) return 0;
  return word.link();
}

// How a walk by record number ended.
enum class Walk { cancelled, new_data, done };

// The walk by record number. `plus`: the record becomes the search data,
// and the entry starts again with it (new_data). Esc at "Record #: "
// (cancelled) goes back to the entry.
Walk walk_by_record_number(bool plus) {
  ActiveFile& file = active_file();
  SelectionState& s = selection();
  int asked = 0;
  if (!ask_record_number(asked)) return Walk::cancelled;
  const size_t size = file.record_size;
  const unsigned count = file.record_count;

  // Following the chain: every record at most once, and only records that
  // are marked deleted, so a damaged chain cannot loop or show live data.
  const bool chain = asked < 0;
  std::vector<unsigned> visited;  // the walk so far, for stepping back
  std::vector<uint8_t> seen(static_cast<size_t>(count) + 1, 0);
  unsigned n = 0;
  if (chain) {
    const int head = file.first_deleted;
    n = head > 0 && head <= static_cast<int>(count) ? static_cast<unsigned>(head) : 0;
  } else {
    n = static_cast<unsigned>(asked);
  }
  if (s.table_mode) put_text_at(PROMPT_ROW, 0, "Searching ...");

  file.single_record_mode = !s.table_mode && !plus;
  int shown = 0;
  while (n != 0) {
    if (n > count) {
      char last[32];
      std::snprintf(last, sizeof last, "Last record is %u", count);
      clear_prompt_line();
      put_text_at(PROMPT_ROW, 0, last);
      break;
    }
    uint8_t* record = read_record(n, true);
    if (record == nullptr) {
      show_message("Read error");
      wait_message_key();
      break;
    }
    if (chain) {
      if (seen[n] != 0) break;
      StatusWord word;
      if (!decode_status_word(record, size, word) || !word.marked_deleted()) break;
      seen[n] = 1;
    }
    if (plus) {
      SearchCriteria& c = search_criteria();
      const size_t bytes = std::min(c.image1.size(), size);
      std::memcpy(c.image1.data(), record, bytes);
      // The status word is not search data.
      if (bytes >= 2) c.image1[0] = c.image1[1] = 0;
      file.single_record_mode = false;
      return Walk::new_data;
    }
    ++shown;
    const unsigned next = chain ? next_in_chain(record, size) : n + 1;
    if (s.table_mode) {
      if (handle_found_record(n, record, shown) == 0) break;
      n = next;
      continue;
    }
    const int answer = selection_hooks().show_form(static_cast<int>(n), record);
    if (answer == 0) break;
    if (answer == 2) {
      if (chain) {
        if (visited.empty()) continue;  // the head: shown again
        const unsigned back = visited.back();
        visited.pop_back();
        seen[back] = 0;
        seen[n] = 0;
        n = back;
      } else if (n > 1) {
        --n;
      }
      continue;
    }
    visited.push_back(n);
    n = next;
  }
  file.single_record_mode = false;
  finish_search(shown);
  return Walk::done;
}

}  // namespace

int enter_search_criteria() {
  ActiveFile& file = active_file();
  FormState& form = form_state();
  EntryState& entry = entry_state();
  SelectionState& s = selection();
  RecordViewState& view = record_view_state();
  const int fields = count_fields();
  const size_t size = file.record_size;
  if (fields < 2 || size < 2) return 0;

  clear_search_criteria(size, fields);
  view.batch_field = 0;
  view.delete_all_selected = false;
  s.previous_record = 0;
  s.display_records = true;
  s.partial_match = false;
  if (program().menu_state == MENU_VIEW_EDIT) prompt_state().screen_title = "VIEW/EDIT REC'S";
  // While criteria are typed, empty fields stay blank.
  const AddingRecordsMode entering;
  bool show_help = false;

  for (;;) {  // one entry; again after "+" or "Keep previous data"
    SearchCriteria& c = search_criteria();
    form.form_page = field_def(1).page;
    int field = step_to_enterable(1, false, fields);
    int direction = EDIT_RET;
    bool draw = true;
    int ending = 0;
    while (ending == 0) {
      if (draw) {
        form.form_field = field;
        draw_screen_header();
        draw_form_page(1, c.image1.data(), c.image1.size());
        draw = false;
      }
      if (!enterable(field)) return 0;  // nothing on the form takes criteria
      form.form_field = field;
      show_page_field(form.form_page, field);
      clear_prompt_line();
      put_text_at(PROMPT_ROW, 0, "Enter search data [ESC to exit]");
      int key = edit_field(field, c.image1.data(), c.image1.size(), show_help, 0);
      if (key == EDIT_ESC) return 0;
      const std::string data = field_data(c.image1, field);
      // The keys that only move (F1 to F4) or start the search (F10, F8)
      // leave a field without the operator question.
      const bool operator_key = (key == EDIT_RET || key == EDIT_TAB || key == SCAN_SHIFT_TAB || key == SCAN_PGUP ||
                                 key == SCAN_PGDN) &&
                                !data.empty();
      if (key == SCAN_PGUP) key = SCAN_F3;
      if (field == 1 && operator_key && (data == "=" || data == "+")) {
        const Walk walked = walk_by_record_number(data == "+");
        if (walked == Walk::done) return 1;
        // New search data, or Esc: the entry goes on from field 1.
        clear_prompt_line();
        field = step_to_enterable(1, false, fields);
        form.form_page = field_def(field).page;
        draw = true;
        continue;
      }
      if (operator_key) {
        ask_operator(field);
        ask_second_criterion(field);
      }

      int next = field;
      bool backward = false;
      switch (key) {
        case EDIT_RET:
        case SCAN_F2:
          direction = EDIT_RET;
          next = field + 1;
          break;
        case SCAN_F1:
          direction = SCAN_F1;
          backward = true;
          if (field > 1) next = field - 1;
          break;
        case SCAN_F3: {
          direction = SCAN_F1;
          backward = true;
          const int page = neighbour_page(form.form_page, -1, fields);
          if (page != 0) next = last_field_of_page(page, fields);
          break;
        }
        case SCAN_F4:
        case SCAN_PGDN: {
          direction = EDIT_RET;
          const int page = neighbour_page(form.form_page, +1, fields);
          if (page != 0) next = first_field_of_page(page, fields);
          break;
        }
        case EDIT_TAB:
          direction = EDIT_RET;
          next = std::min(field + criteria_tab_step, fields - 1);
          break;
        case SCAN_SHIFT_TAB:
          direction = SCAN_F1;
          backward = true;
          next = std::max(field - criteria_tab_step, 1);
          break;
        case EDIT_CTRL_F:
          if (entry.jump_field >= 1 && entry.jump_field < fields) next = entry.jump_field;
          break;
        case EDIT_CTRL_T:
          ask_tab_step();
          break;
        case SCAN_F5:
          if (settings().help_messages) show_help = !show_help;
          break;
        case SCAN_F10:
        case SCAN_F8:
          ending = key;
          break;
        default:
          break;
      }
      if (ending != 0) break;
      if (next >= fields) next = 1;
      if (next < 1) next = fields - 1;
      if (next != field) next = step_to_enterable(next, backward || direction == SCAN_F1, fields);
      field = next;
      const int page = field_def(field).page;
      if (page != form.form_page) {
        form.form_page = page;
        draw = true;
      }
    }

    clear_prompt_line();
    s.partial_match = ending == SCAN_F8;
    const int result = run_search();
    if (result == 0) return 0;
    if (!s.partial_match) return 1;
    show_message("Keep previous data (Y/N)? <N>");
    const int keep = ask_yes_no();
    if (keep == KEY_ESC_CODE) return 0;
    if (keep != 'Y') return 1;
    s.display_records = true;
  }
}

}  // namespace ldg

// The search itself: choosing index or scan, the partial-match questions,
// the scan with its busy mark, the found-record actions in their order and
// the summary. docs/search.md has the rules and the decisions.
#include "view/search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "index/index_search.h"
#include "index/keys.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "view/selection_outlets.h"
#include "view/table_list.h"

namespace ldg {

namespace {

constexpr int SCAN_MARK_ROW = MESSAGE_ROW;
constexpr int SCAN_MARK_COLUMN = 38;
constexpr unsigned SCAN_MARK_EVERY = 32;
constexpr int TABLE_PAGE_ROWS = 11;
constexpr int TABLE_FINAL_ROWS = 10;

SelectionHooks default_hooks() { return SelectionHooks{apply_batch_change, delete_index_key, show_record_form}; }

RecordSource& source() {
  SelectionState& s = selection();
  return s.source != nullptr ? *s.source : record_file_source();
}

uint8_t* read_found(unsigned n) {
  SelectionState& s = selection();
  const bool reload = s.reload_next;
  s.reload_next = false;
  return source().read(n, reload);
}

bool live(const uint8_t* record, size_t size) {
  StatusWord word;
  return decode_status_word(record, size, word) && word.live();
}

std::vector<CriterionField> field_layouts() {
  const int fields = count_fields();
  std::vector<CriterionField> out(static_cast<size_t>(std::max(fields, 1)));
  for (int i = 1; i < fields; ++i) {
    const FieldDef def = field_def(i);
    out[static_cast<size_t>(i)] = CriterionField{def.type, def.offset, def.length};
  }
  return out;
}

std::string field_text(const std::vector<uint8_t>& image, const Criterion& c) {
  std::string text(reinterpret_cast<const char*>(image.data() + c.offset), static_cast<size_t>(c.size));
  return text.substr(0, text.find('\0'));
}

// Whether the keys a criterion matches lie together in key order, so that
// the index walk finds them all. Not for '*' and '@' in front (matches
// anywhere, sounds-like), nor for a '?' anywhere: "s?ith" matches "SAITH"
// and "SMITH" with other keys between them, and the walk stops after a
// block without a match.
bool follows_key_order(const std::string& text) {
  return !text.empty() && text[0] != '*' && text[0] != '@' && text.find('?') == std::string::npos;
}

// "Match >= (1-%d): " until the answer lies in 1..count; 0 after Esc.
int ask_required_matches(int count) {
  for (;;) {
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "Match >= (1-%d): ", count);
    clear_prompt_line();
    put_text_at(PROMPT_ROW, 0, prompt);
    char answer[4] = {};
    input_number(answer, 3, true);
    if (prompt_state().input_cancelled) return 0;
    const int value = static_cast<int>(parse_number(answer, 3));
    if (answer[0] != '-' && value >= 1 && value <= count) return value;
    beep();
  }
}

// Esc was pressed during the scan: true when the user wants it to end.
bool abort_scan() {
  show_message("Abort search (Y/N) <Y>");
  const int answer = ask_yes_no();
  if (answer == 'Y' || answer == KEY_ENTER_CODE) return true;
  show_message("Searching records...");
  return false;
}

// A record the search cannot read ends the scan (the walk passes over the
// rest of its block). Said on the message line, so that the count of records
// found is not taken for all there are. A batch change must not pass a
// record by: it stops there, as at a failed write; true then.
bool unreadable_record(unsigned n) {
  if (record_view_state().batch_field != 0) {
    report_batch_stop(static_cast<int>(n));
    return true;
  }
  show_message("Read error");
  wait_message_key();
  return false;
}

// The index walk, with the remaining criteria tested on each record.
// Returns run_search's result; `used` is cleared when it could not run.
int search_through_index(const std::vector<Criterion>& list, bool no_criterion, const SearchCriteria& c) {
  SelectionState& s = selection();
  const size_t size = source().record_size();
  IndexSearchRequest request;
  request.op = no_criterion ? OP_NONE : list[0].op;
  request.low = field_text(c.image1, list[0]);
  request.high = field_text(c.image2, list[0]);
  request.merge_mode = s.merge_mode;

  int found = 0;
  const auto visit = [&](uint16_t n) {
    uint8_t* record = read_found(n);
    if (record == nullptr) return unreadable_record(n) ? IndexVisit::stop : IndexVisit::end_block;
    // An index that no longer follows the records may name deleted records
    // or records whose field changed: those are not found. The index
    // field's own criterion is tested on the record as well, so that "*"
    // with an upper limit or an OR criterion selects what the scan selects.
    if (!live(record, size)) return IndexVisit::next;
    if (!criterion_met(list[0], c, record, size)) return IndexVisit::next;
    if (count_criteria_met(list, 1, c, record, size, false) != static_cast<int>(list.size()) - 1)
      return IndexVisit::next;
    ++found;
    if (s.merge_mode) return IndexVisit::found;
    return handle_found_record(n, record, found) == 0 ? IndexVisit::stop : IndexVisit::next;
  };

  record_view_state().index_search_running = true;
  const IndexSearchResult result = search_index(request, visit);
  record_view_state().index_search_running = false;

  switch (result.status) {
    case IndexSearchStatus::error:
      return 0;
    case IndexSearchStatus::stopped:
      return 1;
    case IndexSearchStatus::found:
      s.merge_record = result.record;
      return 1;
    case IndexSearchStatus::complete:
      break;
  }
  const int finished = finish_search(found);
  return s.merge_mode ? finished : 1;
}

// The sequential scan; false when a found-record action stopped it (no
// summary then).
bool scan_records(const std::vector<Criterion>& list, const SearchCriteria& c, int required, int& found) {
  SelectionState& s = selection();
  RecordSource& src = source();
  show_message("Searching records...");
  put_text_at(SCAN_MARK_ROW, SCAN_MARK_COLUMN, "O");
  bool mark = false;
  const unsigned count = src.record_count();
  const size_t size = src.record_size();
  const PreparedCriteria tests(list, 0, c);
  // Records are taken a run at a time from the record window; an action
  // may read other records, so after a find the next record is read anew.
  uint8_t* run_start = nullptr;
  unsigned run_first = 0;
  unsigned run_length = 0;
  for (unsigned n = 1; n <= count; ++n) {
    uint8_t* record = nullptr;
    if (run_start != nullptr && n - run_first < run_length) {
      record = run_start + static_cast<size_t>(n - run_first) * size;
    } else {
      const bool reload = s.reload_next;
      s.reload_next = false;
      run_start = src.read_run(n, reload, run_length);
      run_first = n;
      record = run_start;
    }
    if (record == nullptr) {
      if (unreadable_record(n)) return false;
      break;
    }
    if (live(record, size) && tests.count_met(record, size, s.partial_match) >= required) {
      ++found;
      run_start = nullptr;
      if (handle_found_record(n, record, found) == 0) return false;
    }
    if (n % SCAN_MARK_EVERY == 0) {
      mark = !mark;
      put_text_at(SCAN_MARK_ROW, SCAN_MARK_COLUMN, mark ? "*" : "O");
      if (poll_escape() && abort_scan()) break;
    }
  }
  return true;
}

}  // namespace

SelectionState& selection() {
  static SelectionState state;
  return state;
}

SelectionHooks& selection_hooks() {
  static SelectionHooks hooks = default_hooks();
  return hooks;
}

void reset_selection_hooks() { selection_hooks() = default_hooks(); }

int show_found_record(unsigned record_number, uint8_t* record, int ordinal) {
  SelectionState& s = selection();
  RecordViewState& view = record_view_state();
  SelectionHooks& hooks = selection_hooks();
  int answer = hooks.show_form(static_cast<int>(record_number), record);
  while (answer == 2) {
    // Stepping back shows the record found before this one once, then
    // this one again.
    if (s.previous_record != 0 && s.previous_record != record_number) {
      uint8_t* before = source().read(s.previous_record, true);
      if (before != nullptr && hooks.show_form(static_cast<int>(s.previous_record), before) == 0) {
        answer = 0;
        break;
      }
    }
    record = source().read(record_number, true);
    if (record == nullptr) {
      answer = 1;
      break;
    }
    answer = hooks.show_form(static_cast<int>(record_number), record);
  }
  s.previous_record = record_number;
  if (view.record_reload) {
    s.reload_next = true;
    view.record_reload = false;
  }
  if (answer == 0) return ask_continue_search(ordinal);
  return 1;
}

int collect_found_record(unsigned record_number, uint8_t*, int) {
  if (!table_list_add(record_number)) return 0;
  if (table_list_count() < table_list_capacity()) return 1;
  const int count = table_list_count();
  const int go_on = show_table(0, std::min(count, TABLE_PAGE_ROWS), count);
  table_list_clear();
  return go_on;
}

int export_found_record(unsigned record_number, uint8_t* record, int) {
  const SelectionOutlets& outlets = selection_outlets();
  if (!outlets.export_record) return 1;
  return outlets.export_record(record_number, record) ? 1 : 0;
}

int handle_found_record(unsigned record_number, uint8_t* record, int ordinal) {
  SelectionState& s = selection();
  RecordViewState& view = record_view_state();
  SelectionHooks& hooks = selection_hooks();
  if (view.batch_field != 0) {
    // A failed write ends the change: the records before this one are
    // changed, this one and the rest are as they were.
    return hooks.batch_change(static_cast<int>(record_number), record) != 0 ? 1 : 0;
  }
  if (view.delete_all_selected) {
    if (poll_escape()) {
      view.delete_all_selected = false;
    } else {
      const bool update_index = !view.skip_index_on_delete && !record_view_state().index_search_running;
      if (hooks.delete_record(static_cast<uint16_t>(record_number), record, update_index)) return 1;
      ++view.missed_index_count;
      // An index whose not-current mark cannot be written refuses every
      // deletion, each with its error to acknowledge: the mass delete ends
      // there, as Esc ends it, and this record and the rest go to the form.
      if (!index_mark_refused()) return 1;
      view.delete_all_selected = false;
    }
  }
  if (!s.display_records) return 1;
  if (s.action) return s.action(record_number, record, ordinal);
  if (s.output_mode != 0) return export_found_record(record_number, record, ordinal);
  if (s.table_mode) return collect_found_record(record_number, record, ordinal);
  return show_found_record(record_number, record, ordinal);
}

int ask_continue_search(int count) {
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, "Continue this search (Y/N)?<N>");
  if (ask_yes_no() == 'Y') {
    clear_prompt_line();
    return 1;
  }
  finish_search(count);
  return 0;
}

int finish_search(int count) {
  SelectionState& s = selection();
  RecordViewState& view = record_view_state();
  if (s.merge_mode) return 0;
  if (count > 0 && selection_outlets().print_statistics) selection_outlets().print_statistics();
  if (s.table_mode) {
    const int listed = table_list_count();
    // The rest of the list stays after the view: a report or a transfer may
    // still use the records in the table. The next table search or View/Edit
    // command starts a new list.
    if (listed > 0) show_table(0, std::min(listed, TABLE_FINAL_ROWS), listed);
  }
  if (view.missed_index_count > 0 && index_active()) {
    char caution[48];
    std::snprintf(caution, sizeof caution, "CAUTION: Index [%.8s] not current", active_file().index_name.c_str());
    clear_prompt_line();
    put_text_at(PROMPT_ROW, 0, caution);
    beep();
    mark_index_not_current();
  }
  if (s.output_mode != 0) {
    set_cursor(14, 0);
    clear_to_eol();
  }
  char found[32];
  std::snprintf(found, sizeof found, "Records found = %d", count);
  show_message(found);
  if (s.output_mode != 2) wait_message_key();
  view.skip_index_on_delete = false;
  view.delete_all_selected = false;
  view.batch_field = 0;
  return 1;
}

namespace {

// The search proper; run_search adds what must follow it however it ended.
int search_and_act() {
  SelectionState& s = selection();
  SearchCriteria& c = search_criteria();
  const size_t size = source().record_size();
  if (c.image1.size() < size) c.image1.resize(size, 0);
  if (c.image2.size() < size) c.image2.resize(size, 0);
  const std::vector<CriterionField> fields = field_layouts();
  const int index_field = index_active() ? index_header().index_field : 0;

  for (;;) {
    const std::vector<Criterion> list = build_criteria_list(c, fields, index_field);
    const int count = static_cast<int>(list.size());
    bool use_index = false;
    bool no_criterion = false;
    if (count > 0 && index_field > 0 && list[0].field == index_field && list[0].op != SEARCH_NE &&
        list[0].op != SEARCH_AND) {
      const std::string text = field_text(c.image1, list[0]);
      const std::string second = field_text(c.image2, list[0]);
      const bool two = list[0].op == SEARCH_BT || list[0].op == SEARCH_BE || list[0].op == SEARCH_OR;
      no_criterion = text == "*";
      use_index = no_criterion || (follows_key_order(text) && (!two || second.empty() || follows_key_order(second)));
      // An index marked not current may lack the keys of records changed
      // since: walking it would miss them, so the records are read instead.
      // ASCII merge keeps its lookup through the index.
      if (index_not_current() && !s.merge_mode) use_index = false;
    }

    int required = count;
    if (s.partial_match && count > 0) {
      required = ask_required_matches(count);
      if (required == 0) return 0;
      if (required < count) use_index = false;
      clear_prompt_line();
      show_message("Display records (Y/N)? <N>");
      const int answer = ask_yes_no();
      if (answer == KEY_ESC_CODE) return 0;
      if (answer != 'Y') s.display_records = false;
    }
    c.required_matches = required;
    record_view_state().missed_index_count = 0;

    if (use_index) return search_through_index(list, no_criterion, c);
    if (s.merge_mode) return 0;

    int found = 0;
    if (!scan_records(list, c, required, found)) return 1;
    finish_search(found);
    if (!s.partial_match) return 1;
    show_message("Search again (Y/N) <Y>");
    const int again = ask_yes_no();
    if (again != 'Y' && again != KEY_ENTER_CODE) return 1;
    s.display_records = true;
  }
}

}  // namespace

int run_search() {
  const int result = search_and_act();
  // A search that ends without its summary (a batch change stopped by a
  // failed write, a walk ended by an unreadable block) still leaves changes
  // the index did not follow: the index must not go back to current at the
  // end of the command.
  if (record_view_state().missed_index_count > 0 && index_active() && !index_not_current()) mark_index_not_current();
  return result;
}

}  // namespace ldg

#include "fileset/create_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/settings.h"
#include "fileset/load_file_set.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "index/keys.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"

namespace ldg {
namespace {

constexpr int PLACE_NO_FILE = 40;
constexpr int PLACE_INDEX_WRITE = 5;
constexpr int PLACE_INDEX_LOAD = 22;
constexpr int PLACE_RAM_TOO_SMALL = 56;
constexpr int MAX_RECORDS_DIGITS = 6;
constexpr int FIELD_TEXT_CHARS = 13;
constexpr int KEY_LENGTH_DIGITS = 3;
constexpr int NAME_COLUMN = 12;  // where "Enter name:[" leaves the name
constexpr size_t RAM_RESERVE = 4;

// The choices of one run of the dialog.
struct IndexChoice {
  std::string name;
  int max_records = 0;
  int entries_per_block = 0;
  int field = 0;
  int key_length = 0;
};

WorkBuffer& index_ram() { return work_buffers().index_ram; }

void clear_index_ram_from_directory() {
  WorkBuffer& ram = index_ram();
  if (ram.size() > INDEX_HEADER_SIZE) std::memset(ram.data() + INDEX_HEADER_SIZE, 0, ram.size() - INDEX_HEADER_SIZE);
}

void clear_search_criteria_list() { work_buffers().search_criteria.clear(); }

void show_on_prompt(const char* text) {
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, text);
}

// A refused answer: the message with a bell, and a key before asking again.
void refuse(const char* message) {
  clear_message_line();
  show_message(message);
  beep();
  wait_message_key();
  clear_message_line();
}

bool all_digits(const char* text) {
  if (*text == 0) return false;
  for (; *text != 0; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// Step 3: the index name. Returns 1 to go on, 0 when the user stopped, and
// 2 when the dialog is over with `result` (an unchanged rebuild, or Esc at
// "Any modifications").
int ask_index_name(IndexChoice& choice, bool& result) {
  prompt_state().screen_title = " CREATE INDEX  ";
  draw_screen_header();
  // Offer the indexes of the data directory for picking; with none the user
  // types the name straight away instead of acknowledging "No files".
  FindData found;
  std::string pattern = program().data_dir;
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += "????????.ndx";
  clear_name_list();
  if (host().find_first(pattern, found)) {
    list_directory(program().data_dir, "ndx");
  }
  std::string name;
  if (enter_file_name(name) == 0) {
    if (prompt_state().input_cancelled) return 0;
    const ActiveFile& file = active_file();
    name = file.index_name.empty() ? file.base_name : file.index_name;
    put_text_at(PROMPT_ROW, NAME_COLUMN, name.c_str());
  }
  if (name.empty()) return 0;
  const std::string& current = active_file().index_name;
  if (!current.empty() && compare_names(name, current, BASE_NAME_MAX) == 0) {
    show_message("Any modifications (Y/N) <N>");
    const int answer = ask_yes_no();
    clear_message_line();
    if (answer == 27) {
      result = true;
      return 2;
    }
    if (answer != 'Y') {
      result = build_index();
      return 2;
    }
  }
  choice.name = name.substr(0, BASE_NAME_MAX);
  return 1;
}

// Step 5: max records. False on Esc.
bool ask_max_records(int default_value, int& max_records) {
  const int lower = std::clamp(static_cast<int>(active_file().record_count), INDEX_MAX_RECORDS_MIN,
                               INDEX_MAX_RECORDS_MAX);
  const int upper = INDEX_MAX_RECORDS_MAX;
  default_value = std::clamp(default_value, lower, upper);
  char question[64];
  std::snprintf(question, sizeof question, "Max records (%u-%u) <%u>: ", static_cast<unsigned>(lower),
                static_cast<unsigned>(upper), static_cast<unsigned>(default_value));
  for (;;) {
    show_on_prompt(question);
    char answer[MAX_RECORDS_DIGITS + 1];
    const int length = input_number(answer, MAX_RECORDS_DIGITS, true);
    if (prompt_state().input_cancelled) return false;
    if (length == 0) {
      max_records = default_value;
      clear_message_line();
      return true;
    }
    const long value = all_digits(answer) ? std::strtol(answer, nullptr, 10) : -1;
    if (value >= lower && value <= upper) {
      max_records = static_cast<int>(value);
      clear_message_line();
      return true;
    }
    show_message("Please stay within limits.");
    beep();
  }
}

// Step 8: the index field. False on Esc.
bool ask_index_field(int max_key, int& field) {
  const int fields = count_fields() - 1;
  for (;;) {
    show_on_prompt("Enter field for index: ");
    char answer[FIELD_TEXT_CHARS + 1];
    input_text(answer, FIELD_TEXT_CHARS, true);
    if (prompt_state().input_cancelled) return false;
    const int number = field_number_from_text(answer);
    if (number < 1 || number > fields) {
      refuse("Not a valid field");
      continue;
    }
    const FieldDef def = field_def(number);
    if (def.type == FIELD_CALCULATED) {
      refuse("Can't use a calculated field");
      continue;
    }
    if (def.type == FIELD_NUMERIC && max_key < NUMERIC_KEY_LENGTH) {
      refuse("Index space too small to index N field");
      continue;
    }
    if (def.type != FIELD_NUMERIC && def.type != FIELD_TEXT) {
      refuse("Not a valid field");
      continue;
    }
    field = number;
    return true;
  }
}

// Step 9: the key length of a text field. False on Esc.
bool ask_key_length(int limit, int& key_length) {
  char question[48];
  std::snprintf(question, sizeof question, "Enter # chars for index (1-%d): ", limit);
  for (;;) {
    show_on_prompt(question);
    char answer[KEY_LENGTH_DIGITS + 1];
    input_number(answer, KEY_LENGTH_DIGITS, true);
    if (prompt_state().input_cancelled) return false;
    const long value = all_digits(answer) ? std::strtol(answer, nullptr, 10) : 0;
    if (value >= 1 && value <= limit) {
      key_length = static_cast<int>(value);
      return true;
    }
    refuse("Not a valid size");
  }
}

// Step 10: 'Y', 'N' or Esc (27).
int confirm_choice(const IndexChoice& choice) {
  char line[64];
  std::snprintf(line, sizeof line, "Index: Name=%s  Field=%d", choice.name.c_str(), choice.field);
  show_on_prompt(line);
  show_message("Press a key for rest:");
  set_cursor(console().out_row, console().out_col);
  get_key();
  std::snprintf(line, sizeof line, "Chars=%d  Max. records=%d", choice.key_length, choice.max_records);
  show_on_prompt(line);
  for (;;) {
    show_message("Is that correct (Y/N/Esc)?  ");
    const int answer = ask_yes_no();
    if (answer == 'Y' || answer == 'N' || answer == 27) {
      clear_message_line();
      return answer;
    }
    beep();
  }
}

// Steps 4 to 10. False when the user stopped.
bool run_questions(IndexChoice& choice) {
  // With no even count up to 800 fitting the max records, the entries a
  // block of the index held so far stay.
  const int previous_epb = index_header().entries_per_block;
  set_index_header(IndexHeader{});
  clear_message_line();
  draw_screen_header();
  list_field_names(0);

  int default_max = active_file().max_records;
  for (;;) {
    if (!ask_max_records(default_max, choice.max_records)) return false;
    choice.entries_per_block = entries_per_block_for(choice.max_records, previous_epb);
    const int max_key = max_key_length_for(index_ram().size(), choice.entries_per_block);
    if (!ask_index_field(max_key, choice.field)) return false;
    const FieldDef def = field_def(choice.field);
    if (def.type == FIELD_NUMERIC) {
      choice.key_length = NUMERIC_KEY_LENGTH;
    } else {
      const int limit = std::min<int>(def.length, max_key);
      // No key length could ever be accepted: the same end as a block that
      // does not fit in index RAM, rather than a question without an answer.
      if (limit < 1) {
        show_error(PLACE_RAM_TOO_SMALL, "Max index RAM too small");
        return false;
      }
      if (!ask_key_length(limit, choice.key_length)) return false;
    }
    const int answer = confirm_choice(choice);
    if (answer == 'Y') return true;
    if (answer == 27) return false;
    default_max = choice.max_records;
  }
}

// Step 11: the new header in index RAM. False (error 56) when index RAM
// cannot hold the directory, one window block and the scratch block.
bool prepare_header(const IndexChoice& choice, uint8_t mark) {
  IndexHeader header;
  const std::string& base = active_file().base_name;
  for (size_t i = 0; i < 8 && i < base.size(); ++i) {
    header.owner[i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(base[i])));
  }
  header.owner[7] = mark;
  header.index_field = static_cast<int16_t>(choice.field);
  header.key_length = static_cast<int16_t>(choice.key_length);
  header.entries_per_block = static_cast<int16_t>(choice.entries_per_block);
  header.block_count = 1;
  header.key_count = 0;
  set_index_header(header);
  const size_t block_size =
      static_cast<size_t>(choice.key_length + 2) * static_cast<size_t>(choice.entries_per_block);
  const size_t ram = index_ram().size();
  if (ram < INDEX_HEADER_SIZE + RAM_RESERVE || (ram - INDEX_HEADER_SIZE - RAM_RESERVE) / block_size < 3) {
    return show_error(PLACE_RAM_TOO_SMALL, "Max index RAM too small");
  }
  return true;
}

uint8_t file_name_mark() {
  const std::string& name = active_file().base_name;
  return name.size() < 8 ? 0 : static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[7])));
}

}  // namespace

bool create_index(std::string_view target) {
  ActiveFile& file = active_file();
  if (file.base_name.empty()) return show_error(PLACE_NO_FILE, "A file must be active first. ");
  clear_search_criteria_list();
  clear_index_ram_from_directory();

  const bool from_menu = target.empty();
  if (from_menu) {
    if (file.reload && !load_file_set()) return false;
    // The set is loaded again when the Create action ends, so index RAM,
    // used as scratch here, describes the file again afterwards. Create file
    // loads the new set itself.
    file.reload = true;
  }

  IndexChoice choice;
  if (from_menu) {
    bool result = false;
    const int step = ask_index_name(choice, result);
    if (step != 1) return step == 2 && result;
    file.index_name = choice.name;
    file.index_file_name = build_file_name(choice.name, ".ndx");
  } else {
    choice.name = std::string(target.substr(0, BASE_NAME_MAX));
  }

  if (!run_questions(choice)) return false;

  if (!from_menu) return prepare_header(choice, file_name_mark());

  // Until build_index has put every key in, the file says it is not current.
  if (!prepare_header(choice, INDEX_NOT_CURRENT_MARK)) return false;
  clear_index_ram_from_directory();
  if (!write_index_file()) return show_error(PLACE_INDEX_WRITE, " ");
  if (!load_index()) return show_error(PLACE_INDEX_LOAD, " ");
  return build_index();
}

}  // namespace ldg

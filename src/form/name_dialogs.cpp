#include "form/name_dialogs.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_entry.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"

namespace ldg {
namespace {

int upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

// The character at `i`, 0 past the end of the text.
int char_at(std::string_view text, size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }

// Writes one listed name into its slot of name_list, blank-padded to 8
// characters, NUL after it.
void store_listed_name(int slot, const std::string& base) {
  WorkBuffer& list = work_buffers().name_list;
  for (size_t k = 0; k < BASE_NAME_MAX; ++k) {
    const int c = k < base.size() ? static_cast<unsigned char>(base[k]) : ' ';
    list.put(static_cast<size_t>(slot) * NAME_SLOT_BYTES + k, static_cast<uint8_t>(c));
  }
}

// The base name of a found file: the part before the ".", upper-cased as
// base names are kept.
std::string base_of(const std::string& file_name) {
  std::string base = file_name.substr(0, file_name.find('.'));
  if (base.size() > BASE_NAME_MAX) base.resize(BASE_NAME_MAX);
  for (char& c : base) c = static_cast<char>(upper(c));
  return base;
}

// DOS's "invalid drive" error: the one reason the current directory of a
// drive the program has just changed to cannot be had.
constexpr int DOS_INVALID_DRIVE = 15;
// DOS's "path not found": the directory exists but its full name is longer
// than a path the program can keep.
constexpr int DOS_PATH_NOT_FOUND = 3;

// The current directory of a drive, "" when there is none.
std::string directory_of(char letter) { return host().current_directory(letter); }

// One answer to "Enter {drive:} path: ". On success `drive` and `path` hold
// the new drive and full directory; otherwise the reason was shown and the
// user is asked again.
bool take_typed_path(std::string text, std::string& drive, std::string& path) {
  const Program& p = program();
  if (text[0] == '=') text = p.home_dir;
  if (text.empty()) text = p.home_dir;
  const bool names_drive = text.size() >= 2 && text[1] == ':';
  if (names_drive && !drive_is_valid(text[0])) {
    char line[48];
    std::snprintf(line, sizeof line, "%c: is not a valid drive. ", text[0]);
    show_message(line);
    return false;
  }
  const char letter =
      static_cast<char>(upper(names_drive ? text[0] : (p.data_drive.empty() ? host().current_drive() : p.data_drive[0])));
  if (names_drive && text.size() == 2) {
    // The drive alone: its current directory.
    const std::string current = directory_of(letter);
    if (current.size() > 2) text += current.substr(2);
  }
  // Without a drive the path is taken on the data drive, so that the drive
  // and the directory kept for it always belong together.
  const std::string target = names_drive ? text : std::string{letter, ':'} + text;
  const std::string before = directory_of(letter);
  if (!host().change_directory(target)) {
    char line[80];
    std::snprintf(line, sizeof line, "Can't find <%.60s>", text.c_str());
    show_message(line);
    beep();
    return false;
  }
  // The full directory is kept even when the typed path was relative, so
  // that changing to it again later finds the same place.
  const std::string full = directory_of(letter);
  if (full.empty() || full.size() > PATH_TEXT_MAX) {
    // Leave the drive where it was: the path is not taken.
    if (!before.empty()) host().change_directory(before);
    char line[48];
    std::snprintf(line, sizeof line, "Bad path. Error [%d]", full.empty() ? DOS_INVALID_DRIVE : DOS_PATH_NOT_FOUND);
    show_message(line);
    beep();
    wait_message_key();
    return false;
  }
  drive = std::string{letter, ':'};
  path = full;
  return true;
}

}  // namespace

bool enter_drive_path(std::string& drive, std::string& path, int mode) {
  Program& p = program();
  drive = p.data_drive;
  set_cursor(WORK_TOP_ROW, 0);
  clear_to_eol();
  char line[80];
  std::snprintf(line, sizeof line, "Current path is %.50s. ", p.data_dir.c_str());
  put_text(line);

  bool cancelled = false;
  bool new_path = false;
  for (;;) {
    clear_prompt_line();
    put_text("Enter {drive:} path: ");
    char typed[PATH_TEXT_MAX + 1] = {};
    if (input_text(typed, static_cast<int>(PATH_TEXT_MAX), true) == 0) {
      cancelled = prompt_state().input_cancelled;
      path = p.data_dir;
      break;
    }
    if (take_typed_path(typed, drive, path)) {
      new_path = true;
      break;
    }
  }

  if (mode == PATH_SELECT && new_path) clear_file_set();
  if (mode == PATH_CHANGE && !host().change_directory(path) && p.debug_mode) {
    std::snprintf(line, sizeof line, "Can't change to %.50s", path.c_str());
    show_message(line);
    wait_message_key();
  }
  clear_message_line();
  clear_prompt_line();
  std::snprintf(line, sizeof line, "Path is %.50s", path.c_str());
  put_text(line);
  set_cursor(WORK_TOP_ROW, 0);
  clear_to_eol();
  return !cancelled;
}

bool list_directory(const std::string& directory, const char* extension) {
  clear_name_list();
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  char tail[16];
  std::snprintf(tail, sizeof tail, "%s%.3s", "????????.", extension == nullptr ? "" : extension);
  pattern += tail;

  park_cursor();
  std::vector<std::string> names;
  FindData found;
  for (bool more = host().find_first(pattern, found); more && names.size() < static_cast<size_t>(NAME_SLOTS);
       more = host().find_next(found)) {
    if (found.is_dir) continue;  // only normal files
    const std::string base = base_of(found.name);
    if (!base.empty()) names.push_back(base);
  }

  if (names.empty()) {
    // The parked cursor is at row 10, column 0.
    put_text("No files");
    wait_message_key();
    restore_cursor();
    set_cursor(WORK_TOP_ROW, 0);
    clear_to_eol();
    return false;
  }
  restore_cursor();

  int row = WORK_TOP_ROW;
  for (size_t i = 0; i < names.size(); ++i) {
    store_listed_name(static_cast<int>(i), names[i]);
    const int column = 12 * static_cast<int>(i % 3);
    if (column == 0) {
      set_cursor(row, 0);
      clear_to_eol();
    }
    char cell[BASE_NAME_MAX + 1] = {};
    std::snprintf(cell, sizeof cell, "%-8.8s", names[i].c_str());
    put_text_at(row, column, cell);
    if (i % 3 == 2) ++row;
  }
  if (names.size() % 3 != 0) ++row;
  for (; row <= WORK_BOTTOM_ROW; ++row) {
    set_cursor(row, 0);
    clear_to_eol();
  }
  clear_message_line();
  return true;
}

bool select_index() {
  prompt_state().screen_title = " SELECT INDEX  ";
  clear_message_line();
  draw_screen_header();
  program().operation_code = 24;
  if (!list_directory(program().data_dir, "ndx")) return false;
  std::string name;
  if (enter_file_name(name) == 0) return false;
  active_file().index_name = name;
  build_file_names();
  return true;
}

int compare_names(std::string_view a, std::string_view b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int ca = upper(char_at(a, i));
    const int cb = upper(char_at(b, i));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;  // both ended here
  }
  return 0;
}

int field_number_from_text(std::string_view text) {
  const int first = char_at(text, 0);
  if (std::isdigit(first) != 0 || first == '-') {
    // Read as a number the way a typed count is read: leading digits after
    // an optional "-"; a text that runs out of int range stops at its limit.
    bool negative = first == '-';
    long long value = 0;
    for (size_t i = negative ? 1 : 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
      value = value * 10 + (text[i] - '0');
      if (value > INT_MAX) {
        value = INT_MAX;
        break;
      }
    }
    return static_cast<int>(negative ? -value : value);
  }
  const int entries = field_table_entries();
  for (int i = 1; i < entries; ++i) {
    const FieldDef def = field_def(i);
    if (def.page == 0) break;
    if (def.hidden()) continue;
    if (compare_names(def.display_name(), text, FIELD_NAME_MAX) == 0) return i;
  }
  if (compare_names(text, "ALL", 3) == 0) return FIELD_TEXT_ALL;
  if (compare_names(text, "SKIP", 4) == 0) return FIELD_TEXT_SKIP;
  return FIELD_TEXT_NONE;
}

bool confirm_overwrite(const std::string& path) {
  if (!host().file_exists(path)) return true;
  clear_prompt_line();
  put_text("WARNING: File exists. OK (Y/N)<N>");
  beep();
  return ask_yes_no() == 'Y';
}

bool confirm_form_for_file(std::string_view file_name) {
  // A form file is hostile input: only the first 8 characters of a name
  // are shown, whatever it holds.
  std::string shown;
  for (size_t i = 0; i < file_name.size() && i < BASE_NAME_MAX && file_name[i] != 0; ++i)
    shown.push_back(file_name[i]);
  char line[48];
  std::snprintf(line, sizeof line, "Form is for file [%s] OK? <Y>", shown.c_str());
  show_message(line);
  beep();
  const int answer = ask_yes_no();
  return answer == 'Y' || answer == KEY_ENTER_CODE;
}

}  // namespace ldg

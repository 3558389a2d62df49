// The table form's columns and its ".tbl" file.
#include "view/table_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "console/prompts.h"
#include "form/field_table.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "platform/host.h"
#include "core/program.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/whole_file.h"
#include "view/view_edit_menu.h"

namespace ldg {

namespace {

constexpr int PLACE_SAVE_OPEN = 47;
constexpr int PLACE_LOAD_OPEN = 48;
constexpr size_t OWNER_MAX = 8;
// A sound file is about 250 bytes; anything past this is not read.
constexpr size_t TABLE_FILE_READ_MAX = 16384;
// Numbers beyond this are cut here already; they are clamped afterwards.
constexpr long long NUMBER_LIMIT = 1000000000LL;

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skip_blanks(std::string_view text, size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
}

// One decimal number as formatted input reads it: blanks, a sign, digits.
bool read_number(std::string_view text, size_t& at, long long& value) {
  skip_blanks(text, at);
  size_t p = at;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
    negative = text[p] == '-';
    ++p;
  }
  if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
  long long v = 0;
  for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
    if (v < NUMBER_LIMIT) v = v * 10 + (text[p] - '0');
  }
  value = negative ? -v : v;
  at = p;
  return true;
}

int clamp_width(long long width) {
  if (width < 0) return 0;
  if (width > MAX_COLUMN_WIDTH) return MAX_COLUMN_WIDTH;
  return static_cast<int>(width);
}

}  // namespace

TableFormState& table_form_state() {
  static TableFormState state;
  return state;
}

TableForm& table_form() { return table_form_state().form; }

bool table_form_defined() { return view_state().table_form_defined; }

void set_table_form_defined(bool defined) { view_state().table_form_defined = defined; }

int table_column_count(const TableForm& form) {
  int n = 0;
  while (n < TABLE_COLUMNS && form.field[static_cast<size_t>(n)] != 0) ++n;
  return n;
}

bool insert_table_column(TableForm& form, int at, int field, int width) {
  const int count = table_column_count(form);
  if (count >= TABLE_COLUMNS || at < 0 || at > count || field == 0) return false;
  for (int k = count; k > at; --k) {
    form.field[static_cast<size_t>(k)] = form.field[static_cast<size_t>(k - 1)];
    form.width[static_cast<size_t>(k)] = form.width[static_cast<size_t>(k - 1)];
  }
  form.field[static_cast<size_t>(at)] = field;
  form.width[static_cast<size_t>(at)] = clamp_width(width);
  return true;
}

bool delete_table_column(TableForm& form, int at) {
  const int count = table_column_count(form);
  if (at < 0 || at >= count) return false;
  for (int k = at; k + 1 < TABLE_COLUMNS; ++k) {
    form.field[static_cast<size_t>(k)] = form.field[static_cast<size_t>(k + 1)];
    form.width[static_cast<size_t>(k)] = form.width[static_cast<size_t>(k + 1)];
  }
  form.field[TABLE_COLUMNS - 1] = 0;
  form.width[TABLE_COLUMNS - 1] = 0;
  return true;
}

std::string format_table_form(const TableForm& form, std::string_view base_name) {
  std::string out;
  char number[16];
  for (int f : form.field) {
    std::snprintf(number, sizeof number, "%d ", f);
    out += number;
  }
  for (int w : form.width) {
    std::snprintf(number, sizeof number, "%d ", w);
    out += number;
  }
  out += TABLE_FORM_MARK;
  const std::string name(base_name.substr(0, std::min(base_name.size(), OWNER_MAX)));
  char owner[16];
  std::snprintf(owner, sizeof owner, "%8s", name.c_str());
  out += owner;
  return out;
}

bool parse_table_form(std::string_view text, int field_count, ParsedTableForm& out) {
  long long numbers[2 * TABLE_COLUMNS];
  size_t at = 0;
  for (long long& n : numbers) {
    if (!read_number(text, at, n)) return false;
  }
  skip_blanks(text, at);
  if (at >= text.size() || text[at] != TABLE_FORM_MARK) return false;
  ++at;
  skip_blanks(text, at);
  out.owner.clear();
  while (at < text.size() && !is_blank(text[at]) && out.owner.size() < OWNER_MAX) out.owner.push_back(text[at++]);

  // Only columns the form can show are kept, in their order; the first
  // empty slot ends them as it does in memory.
  out.form = TableForm{};
  int kept = 0;
  for (int slot = 0; slot < TABLE_COLUMNS; ++slot) {
    const long long field = numbers[slot];
    if (field == 0) break;
    if (field < 1 || field >= field_count) continue;
    out.form.field[static_cast<size_t>(kept)] = static_cast<int>(field);
    out.form.width[static_cast<size_t>(kept)] = clamp_width(numbers[TABLE_COLUMNS + slot]);
    ++kept;
  }
  return true;
}

bool save_table_form() {
  // The name is typed: a listing left by an earlier dialogue is no choice here.
  clear_name_list();
  std::string name;
  if (enter_file_name(name) == 0) return false;
  const std::string file_name = build_file_name(name, ".tbl");
  // Written whole beside the old form and put in its place: a full disk or
  // a crash part way leaves the old columns as they were, never a cut-off
  // file that no longer reads back. The helper has said what went wrong;
  // the command's own message follows it.
  const std::string text = format_table_form(table_form(), active_file().base_name);
  if (!write_whole_file(file_name, text.data(), text.size()))
    return show_error(PLACE_SAVE_OPEN, "Can't open form file.");
  return true;
}

bool load_table_form() {
  if (!list_directory(program().data_dir, "tbl")) return false;
  std::string name;
  if (enter_file_name(name) == 0) return false;
  const std::string file_name = build_file_name(name, ".tbl");
  std::FILE* file = host().open_text(file_name, "rb");
  if (file == nullptr) return show_error(PLACE_LOAD_OPEN, "Can't open form file.");
  std::string text(TABLE_FILE_READ_MAX, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  text.resize(got);

  ParsedTableForm parsed;
  // A file without one column the form can show is as unusable as one that
  // cannot be read: the user chooses the columns instead.
  if (!parse_table_form(text, count_fields(), parsed) || table_column_count(parsed.form) == 0) {
    show_message("Form file reading error");
    beep();
    wait_message_key();
    return false;
  }
  if (compare_names(parsed.owner, active_file().base_name, OWNER_MAX) != 0 && !confirm_form_for_file(parsed.owner))
    return false;
  table_form() = parsed.form;
  return true;
}

}  // namespace ldg

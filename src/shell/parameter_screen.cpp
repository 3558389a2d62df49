// The PARAMETER FILE screen: shows the settings on two pages, lets the user
// change them, and saves them to a parameter file.
#include <cctype>
#include <cstdio>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/name_entry.h"
#include "platform/host.h"
#include "shell/settings.h"

namespace ldg {
namespace {

// Items 1 to 6 are changed in a copy: they size the buffers, so they only
// take effect when a saved file is loaded.
struct WorkingCopy {
  uint16_t max_fields = 0;
  int16_t max_records = 0;
  int16_t max_record_size = 0;
  uint16_t index_ram = 0;
  uint16_t file_ram = 0;
  int16_t table_size = 0;
};

constexpr int FIRST_ITEM_ROW = 4;

const char* on_off(bool on) { return on ? "ON " : "OFF"; }

void put_item(int row, const std::string& text) { put_text_at(row, 2, text.c_str()); }

std::string format(const char* pattern, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string attribute_text(bool is_reverse, uint16_t attribute) {
  char text[16];
  std::snprintf(text, sizeof text, "%s %d", is_reverse ? "Rev" : "Nor", (attribute >> 8) & 0x0F);
  return text;
}

void draw_page(const WorkingCopy& w, bool letters) {
  const Settings& s = settings();
  draw_screen_header();
  put_text_at(WORK_TOP_ROW, 2, "0. Save file/Exit");
  int row = FIRST_ITEM_ROW;
  if (!letters) {
    const bool program_sets = w.index_ram < PROGRAM_SETS_RAM || w.file_ram < PROGRAM_SETS_RAM;
    const char* ram = program_sets ? "Set by LDGY (%u)" : "%u";
    put_item(row++, format("1. Max fields       : %u", unsigned{w.max_fields} - 1));
    put_item(row++, format("2. Max records      : %u", static_cast<unsigned>(w.max_records)));
    put_item(row++, format("3. Max record size  : %u", static_cast<unsigned>(w.max_record_size)));
    put_item(row++, "4. Max index RAM    : " + format(ram, w.index_ram));
    put_item(row++, "5. Max file RAM     : " + format(ram, w.file_ram));
    char text[48];
    std::snprintf(text, sizeof text, "6. Max. table size  : %d", int{w.table_size});
    put_item(row++, text);
    std::snprintf(text, sizeof text, "7. Data start char  : '%c'", s.data_start_char);
    put_item(row++, text);
    std::snprintf(text, sizeof text, "8. Data fill char   : '%c'", s.data_fill_char);
    put_item(row++, text);
    std::snprintf(text, sizeof text, "9. Data end char    : '%c'", s.data_end_char);
    put_item(row++, text);
  } else {
    put_item(row++, "A. Name attribute   : " + attribute_text(s.name_is_reverse, s.name_attribute));
    put_item(row++, "B. Data attribute   : " + attribute_text(s.data_is_reverse, s.data_attribute));
    put_item(row++, std::string("C. User help msgs   : ") + on_off(s.help_messages));
    char text[48];
    std::snprintf(text, sizeof text, "D. Colors (bg fg)   : %c %c", s.background, s.foreground);
    put_item(row++, text);
    put_item(row++, "E. Valid drives     : " + program().valid_drives.substr(0, 11));
    put_item(row++, "F. Reserved         : ");
    put_item(row++, std::string("G. Ignore ini spcs  : ") + on_off(s.ignore_initial_spaces));
    put_item(row++, std::string("H. Calc: Blank=zero : ") + on_off(s.calc_blank_is_zero));
  }
}

// The colour a colour character stands for, as the console takes it.
int colour_number(int character) { return (character - '0') & 0x0F; }

// A prompt on the prompt line and one character typed: the character, or 0.
int ask_one_character(const char* prompt) {
  clear_prompt_line();
  put_text(prompt);
  char typed[2] = {};
  return input_text(typed, 1, true) > 0 ? static_cast<unsigned char>(typed[0]) : 0;
}

// Takes a number typed for an item when it is in range; an empty answer
// leaves the item without a beep.
template <typename T>
void take_number(T& item, long low, long high, long offset = 0) {
  const int value = ask_number();
  if (value == -1) return;
  if (value < low || value > high) {
    beep();
    return;
  }
  item = static_cast<T>(value + offset);
}

void take_character(char& item) {
  const int c = ask_character();
  if (c == 0) return;
  if (c < 32 || c > 126) {
    beep();
    return;
  }
  item = static_cast<char>(c);
}

void take_attribute(const char* prompt, uint16_t& attribute, bool& is_reverse, uint16_t& console_attribute) {
  const int c = ask_one_character(prompt);
  if (c == 'R' || c == 'r') {
    attribute = console().attrs.reverse;
  } else if (c >= '0' && c <= '9') {
    // A foreground the same as the background would hide every field name
    // (or all data) on the forms.
    if (colour_number(c) == ((console().attrs.normal >> 12) & 0x0F)) {
      beep();
      return;
    }
    attribute = attribute_for_foreground(c);
  } else {
    return;
  }
  console_attribute = attribute;
  is_reverse = attribute == console().attrs.reverse;
}

// New colours. The name and data attributes that were the normal or the
// reverse attribute follow the new ones, so that what is saved matches
// what is on the screen.
void change_colours() {
  Settings& s = settings();
  const int background = ask_one_character("Background color: ");
  const int foreground = ask_one_character("Foreground color: ");
  const char new_background = background != 0 ? static_cast<char>(background) : s.background;
  const char new_foreground = foreground != 0 ? static_cast<char>(foreground) : s.foreground;
  // Text in the colour of its background is invisible, and the screen one
  // would have to read to undo it is invisible too: such a pair is refused.
  if (colour_number(new_background) == colour_number(new_foreground)) {
    beep();
    return;
  }
  s.background = new_background;
  s.foreground = new_foreground;
  ScreenAttributes& attrs = console().attrs;
  const uint16_t old_normal = attrs.normal;
  const uint16_t old_reverse = attrs.reverse;
  set_colours(s.foreground, s.background);
  auto follow = [&](uint16_t& attribute, bool& is_reverse, uint16_t& console_attribute) {
    if (attribute == old_reverse)
      attribute = attrs.reverse;
    else if (attribute == old_normal)
      attribute = attrs.normal;
    console_attribute = attribute;
    is_reverse = attribute == attrs.reverse;
  };
  follow(s.name_attribute, s.name_is_reverse, attrs.name);
  follow(s.data_attribute, s.data_is_reverse, attrs.data);
}

void change_valid_drives() {
  clear_prompt_line();
  put_text("Valid drive letters: ");
  char typed[11] = {};
  if (input_text(typed, 10, true) == 0) return;
  // An answer without a leading letter would leave no list, which also
  // could not be saved; it changes nothing.
  const std::string letters = valid_drive_letters(typed);
  if (letters.empty()) {
    beep();
    return;
  }
  program().valid_drives = letters;
}

void run_item(int key, WorkingCopy& w) {
  Settings& s = settings();
  switch (key) {
    case '1': take_number(w.max_fields, 1, MAX_MAX_FIELDS - 1, 1); break;
    case '2': take_number(w.max_records, 1, 32767); break;
    case '3': take_number(w.max_record_size, 1, MAX_RECORD_SIZE_LIMIT); break;
    case '4': take_number(w.index_ram, 1, 0xFFFF); break;
    case '5': take_number(w.file_ram, 1, 0xFFFF); break;
    case '6': take_number(w.table_size, 0, TABLE_SIZE_LIMIT); break;
    case '7': take_character(s.data_start_char); break;
    case '8': take_character(s.data_fill_char); break;
    case '9': take_character(s.data_end_char); break;
    case 'A':
      take_attribute("Field name color (R=Rev): ", s.name_attribute, s.name_is_reverse, console().attrs.name);
      break;
    case 'B': take_attribute("Data color (R=Rev): ", s.data_attribute, s.data_is_reverse, console().attrs.data); break;
    case 'C': s.help_messages = !s.help_messages; break;
    case 'D': change_colours(); break;
    case 'E': change_valid_drives(); break;
    case 'G': s.ignore_initial_spaces = !s.ignore_initial_spaces; break;
    case 'H': s.calc_blank_is_zero = !s.calc_blank_is_zero; break;
    default: break;  // 'F' has nothing to change
  }
}

void save_dialogue(const WorkingCopy& w, int numbered_changes) {
  Program& p = program();
  show_message("Save these parameters (Y/N)? <Y>");
  const int answer = ask_yes_no();
  if (answer == 'Y' || answer == KEY_ENTER_CODE) {
    show_message("Enter parameter file name (Ret=Def)");
    clear_name_list();
    std::string name;
    if (enter_file_name(name) == 0) {
      if (prompt_state().input_cancelled) return;
      name = "default";
    }
    const std::string file_name = build_file_name(name, ".par");
    Settings values = settings();
    values.max_fields = w.max_fields;
    values.max_records = w.max_records;
    values.max_record_size = w.max_record_size;
    values.index_ram_size = w.index_ram;
    values.file_ram_size = w.file_ram;
    values.max_table_size = w.table_size;
    if (!write_parameter_file(file_name, values, p.valid_drives)) {
      show_message("Can't save file");
      wait_message_key();
      beep();
      return;
    }
    // Named only once written, so a failed save leaves the file in use named.
    p.parameter_file_name = file_name;
    if (numbered_changes != 0) {
      show_message("Also activate changes 1-6 (Y/N) <N>");
      if (ask_yes_no() == 'Y') {
        release_work_buffers();
        load_settings();
      }
    }
    return;
  }
  if (!p.parameter_file_name.empty() && host().file_exists(p.parameter_file_name)) {
    show_message("Delete current default file (Y/N)?<N>");
    if (ask_yes_no() == 'Y') host().remove(p.parameter_file_name);
  }
}

}  // namespace

int ask_number() {
  clear_prompt_line();
  put_text("Enter number & Ret: ");
  char typed[6] = {};
  const int length = input_number(typed, 5, true);
  if (length == 0) return -1;
  int at = typed[0] == '-' ? 1 : 0;
  if (at == length) return -2;
  int value = 0;
  for (; at < length; ++at) {
    if (typed[at] < '0' || typed[at] > '9') return -2;  // such as "1-2"
    value = value * 10 + (typed[at] - '0');
  }
  return typed[0] == '-' ? -value : value;
}

int ask_character() { return ask_one_character("Enter character & Ret: "); }

void show_parameter_screen() {
  Settings& s = settings();
  prompt_state().screen_title = "PARAMETER  FILE";
  WorkingCopy w;
  w.max_fields = s.max_fields;
  w.max_records = s.max_records;
  w.max_record_size = s.max_record_size;
  w.index_ram = s.index_ram_size;
  w.file_ram = s.file_ram_size;
  w.table_size = s.max_table_size;
  const uint32_t half = s.program_ram_total / 2;
  if (s.program_ram_total != 0 && s.index_ram_size == half && s.file_ram_size == half) {
    w.index_ram = 1;
    w.file_ram = 1;
  }
  int numbered_changes = 0;
  bool letters = false;
  for (;;) {
    draw_page(w, letters);
    show_message(letters ? "Selection Ltr (M=more): " : "Selection Num (M=more): ");
    set_cursor(MESSAGE_ROW, 23);
    int key = get_key();
    if (console().extended_key) {
      if (key == SCAN_PGDN)
        letters = true;
      else if (key == SCAN_PGUP)
        letters = false;
      else
        beep();
      continue;
    }
    if (key == KEY_ESC_CODE) return;
    if (key >= 0 && key <= 255) key = std::toupper(key);
    if (key == 'M' || key == KEY_TAB_CODE) {
      letters = !letters;
      continue;
    }
    int row = 0;
    if (key == '0')
      row = WORK_TOP_ROW;
    else if (!letters && key >= '1' && key <= '9')
      row = FIRST_ITEM_ROW + key - '1';
    else if (letters && key >= 'A' && key <= 'H')
      row = FIRST_ITEM_ROW + key - 'A';
    if (row == 0) {
      beep();
      continue;
    }
    put_char(key);
    clear_message_line();
    put_text_at(row, 0, "->");
    if (key >= '1' && key <= '6') ++numbered_changes;
    if (key == '0') {
      if ((w.index_ram < PROGRAM_SETS_RAM) != (w.file_ram < PROGRAM_SETS_RAM)) {
        // Shown until a key, as the page drawn next would clear it at once.
        show_message("Both max RAM: LT 10 or GE 10");
        beep();
        wait_message_key();
        continue;
      }
      save_dialogue(w, numbered_changes);
      return;
    }
    run_item(key, w);
  }
}

}  // namespace ldg

// The Select command: parameters, update modes and the debug switch. File,
// screen form and index selection ("1", "3", "4") arrive with the record
// store and the file dialogs.
#include <cstdio>
#include <cstdlib>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/form_state.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings.h"

namespace ldg {
namespace {

// The typed answer of an update-mode question: the number, or false when
// the text is not a number (a lone "-" or a "-" after digits).
bool parse_count(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0;
}

// Asks for one update count until nothing is typed or a value in range is
// given. `message` holds "%d record%s" for the current value.
void ask_update_count(const char* message, const char* prompt, int low, int high, int& count) {
  for (;;) {
    char line[64];
    std::snprintf(line, sizeof line, message, count, count == 1 ? "." : "s.");
    show_message(line);
    clear_prompt_line();
    put_text(prompt);
    char answer[4] = {};
    if (input_number(answer, 3, true) == 0) return;  // nothing typed, or Esc
    long value = 0;
    if (parse_count(answer, value) && value >= low && value <= high) {
      count = static_cast<int>(value);
      return;
    }
    beep();
  }
}

void update_modes() {
  Settings& s = settings();
  ask_update_count("Update index every %d record%s", "Index update mode (0 - 99): ", 0, 99, s.index_update_count);
  s.deferred_index_update = s.index_update_count != 1;
  // The header count matters only while each record goes into the index at
  // once; batches bring their own header updates.
  if (!s.deferred_index_update)
    ask_update_count("Update file header every %d record%s", "New file update mode (1-99): ", 1, 99,
                     s.header_update_count);
  clear_prompt_line();
  clear_message_line();
}

void toggle_debug() {
  Program& p = program();
  p.debug_mode = !p.debug_mode;
  show_message(p.debug_mode ? "Debug ON " : "Debug OFF");
  wait_message_key();
}

}  // namespace

void run_select_menu(int key) {
  command_state().output_mode = 0;
  command_state().table_form_defined = false;
  main_menu().menu_drawn = false;
  form_state().form_page = 0;
  switch (key) {
    case '2':
      program().operation_code = 22;
      main_menu().menu_drawn = false;
      show_parameter_screen();
      break;
    case '5':
      update_modes();
      break;
    case 4:  // Ctrl-D on the Select item
      toggle_debug();
      break;
    default:
      // "1" File, "3" Screen and "4" Index come with the record store and
      // the file dialogs.
      break;
  }
}

}  // namespace ldg

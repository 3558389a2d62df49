// The Select command: which file (after choosing drive and path), which
// screen form and which index of the file set, the parameter file, the
// update modes and the debug switch.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "fileset/load_file_set.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "form/overlay.h"
#include "platform/host.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "transfer/transfer_menu.h"
#include "view/view_edit_menu.h"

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

// The overlays belong to the screen form: a form newly in use has its own
// to be probed.
void forget_overlays() {
  reset_overlay_table();
  overlay_state().current = 0;
}

// A parameter file named after the file set, when there is one to read.
std::string own_parameter_file(const std::string& base_name) {
  const std::string name = build_file_name(base_name, ".par");
  std::FILE* file = host().open_text(name, "r");
  if (file == nullptr) return {};
  std::fclose(file);
  return name;
}

void select_file() {
  Program& p = program();
  prompt_state().screen_title = "  SELECT FILE  ";
  draw_screen_header();
  p.operation_code = 21;
  std::string drive = p.data_drive;
  std::string path = p.data_dir;
  const bool chosen = enter_drive_path(drive, path, PATH_SELECT);
  p.data_drive = drive;
  p.data_dir = path;
  if (!chosen) return;

  Settings& s = settings();
  s.index_update_count = 1;
  s.deferred_index_update = false;

  if (!list_directory(p.data_dir, "fil")) return;
  std::string name;
  if (enter_file_name(name) == 0) return;

  clear_file_set();
  ActiveFile& file = active_file();
  file.base_name = name;
  file.password_given = false;
  file.index_name = name;
  file.screen_name = name;
  build_file_names();

  p.menu_state = MENU_QUIT;
  forget_overlays();
  const std::string parameters = own_parameter_file(name);
  if (!parameters.empty()) {
    // Loading the settings ends with the autoload step, which loads the
    // named file set into the new buffers (or deselects it when it cannot
    // be loaded); loading it here again would only repeat its messages.
    reload_parameters(parameters);
    return;
  }
  if (!load_file_set()) clear_file_set_names();
}

// "Select a file first" on the prompt line; false when no file is selected.
bool file_selected() {
  if (!active_file().base_name.empty()) return true;
  clear_prompt_line();
  put_text("Select a file first");
  wait_message_key();
  return false;
}

void select_screen() {
  if (!file_selected()) return;
  prompt_state().screen_title = " SELECT SCREEN ";
  draw_screen_header();
  program().operation_code = 23;
  if (!list_directory(program().data_dir, "scn")) return;
  ActiveFile& file = active_file();
  std::string name;
  file.screen_name = enter_file_name(name) > 0 ? name : file.base_name;
  build_file_names();
  forget_overlays();
  if (!load_screen_form(false)) {
    file.screen_name = file.base_name;
    build_file_names();
    forget_overlays();
    if (!load_screen_form(false)) {
      // Not even the file's own form can be read now: the set cannot be
      // used any more.
      show_error(6, "File(s) can't be loaded. ");
      clear_file_set_names();
      return;
    }
  }
  clear_prompt_line();
  char line[48];
  std::snprintf(line, sizeof line, "Active screen is <%s>", file.screen_name.c_str());
  put_text(line);
  wait_message_key();
}

void select_index_of_file() {
  if (!file_selected()) return;
  if (select_index() && !load_file_set()) clear_file_set_names();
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
  transfer_state().output_mode = OUTPUT_TO_SCREEN;
  view_state().table_form_defined = false;
  screen_overwritten();
  form_state().form_page = 0;
  switch (key) {
    case '1':
      select_file();
      break;
    case '2':
      program().operation_code = 22;
      screen_overwritten();
      show_parameter_screen();
      break;
    case '3':
      select_screen();
      break;
    case '4':
      select_index_of_file();
      break;
    case '5':
      update_modes();
      break;
    case 4:  // Ctrl-D on the Select item
      toggle_debug();
      break;
    default:
      break;
  }
}

}  // namespace ldg

#include "shell/misc_commands.h"

#include <cstdio>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/host.h"
#include "shell/autoload.h"
#include "shell/startup.h"
#include "store/active_file.h"

namespace ldg {
namespace {

constexpr int RAM_FILE_ROW = 12;
constexpr int RAM_TOTAL_ROW = 13;
constexpr int COMMAND_MAX = 48;

// A row of the work area cleared and written from column 0.
void write_row(int row, const char* text) {
  set_cursor(row, 0);
  clear_to_eol();
  put_text(text);
}

}  // namespace

void show_ram_usage() {
  const ActiveFile& file = active_file();
  const Settings& s = settings();
  const WorkBuffers& buffers = work_buffers();
  // The least each window can work with: file RAM for a window of one
  // record with the header slot and the work areas around it; index RAM
  // for its header, the directory and two data blocks, and the slack the
  // index loader asks for.
  const unsigned long file_needed = 4UL * file.record_size + 6;
  const unsigned long index_needed = 3UL * index_state().block_size + 18 + 4;
  char line[64];
  std::snprintf(line, sizeof line, "File=%lu/%lu Index=%lu/%lu", file_needed,
                static_cast<unsigned long>(buffers.file_ram.size()), index_needed,
                static_cast<unsigned long>(buffers.index_ram.size()));
  write_row(RAM_FILE_ROW, line);
  std::snprintf(line, sizeof line, "[Max=%lu] (Table Max=%u)", static_cast<unsigned long>(s.program_ram_total),
                static_cast<unsigned>(s.table_size));
  write_row(RAM_TOTAL_ROW, line);
  show_message("Press Space to cont:");
  get_key();
}

void edit_autoload_file() {
  const Program& p = program();
  const ActiveFile& file = active_file();
  const std::string name = autoload_file_in(p.home_dir);
  char line[64];
  clear_prompt_line();
  std::snprintf(line, sizeof line, "Autoload file <%.8s> (Y/N)? <Y>", file.base_name.c_str());
  put_text(line);
  const int answer = ask_yes_no();
  if (answer == 'Y' || answer == 13) {
    if (!write_autoload_file(name, autoload_text(p.data_dir, file.base_name, file.screen_name))) {
      clear_prompt_line();
      put_text("Error creating <file.def>");
      wait_message_key();
    }
    return;
  }
  if (!host().file_exists(name)) return;
  clear_prompt_line();
  put_text("Delete autoload file (Y/N)? <N>");
  if (ask_yes_no() != 'Y') return;
  // A file left behind loads again at the next start: the user must know.
  if (!host().remove(name)) {
    clear_prompt_line();
    put_text("Can't delete <file.def>");
    wait_message_key();
  }
}

void run_dos_commands() {
  for (;;) {
    show_message("Enter command: ");
    char command[COMMAND_MAX + 1] = {};
    if (input_text(command, COMMAND_MAX, true) == 0) break;
    clear_rows_from(0);
    set_cursor(0, 0);
    // The command is the user's own and goes to the interpreter as typed;
    // the terminal is the command's until it ends.
    ConsoleBackend& backend = console_backend();
    backend.suspend();
    const int status = host().run_command(command);
    backend.wait_after_command();
    backend.resume();
    if (status != 0) {
      char line[32];
      std::snprintf(line, sizeof line, "Disk op Error %d", status);
      show_message(line);
      wait_message_key();
    }
  }
  init_console();
}

}  // namespace ldg

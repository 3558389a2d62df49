// Ledgerly: start-up, the main loop and the way out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/headless.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "core/program.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

#ifndef LEDGERLY_VERSION
#define LEDGERLY_VERSION "unknown"
#endif

namespace {

// The key script back end when LEDGERLY_KEYS names a script, else the
// terminal. Nothing has been drawn yet.
bool open_console() {
  const char* keys = std::getenv("LEDGERLY_KEYS");
  if (keys != nullptr && keys[0] != 0) {
    const char* screen = std::getenv("LEDGERLY_SCREEN");
    ldg::set_console_backend(ldg::open_headless_backend(keys, screen != nullptr ? screen : ""));
    return true;
  }
  std::unique_ptr<ldg::ConsoleBackend> terminal = ldg::open_terminal_backend();
  if (!terminal) return false;  // it has said why on stderr
  ldg::set_console_backend(std::move(terminal));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ldg::CommandLine line = ldg::parse_command_line(argc, argv);
  if (line.want_help) {
    std::fputs(ldg::usage_text().c_str(), stdout);
    return 0;
  }
  if (line.want_version) {
    std::printf("ledgerly %s\n", LEDGERLY_VERSION);
    return 0;
  }
  // Checking reads the files only and never touches the terminal.
  if (line.want_check) return ldg::run_file_set_check(line);

  ldg::program().pc_mode = line.pc_mode;
  // Refused before the terminal is touched, so the message stays readable.
  if (!ldg::machine_supported(line.pc_mode)) {
    std::fputs("\nOnly runs on HP95\n", stdout);
    return 2;
  }
  if (!open_console()) return 1;

  ldg::start_program(line);
  while (ldg::program().menu_state != ldg::MENU_LEAVE) ldg::run_menu_pass();

  ldg::set_video_mode();
  ldg::restore_home_directory();
  ldg::close_terminal();
  ldg::set_console_backend(nullptr);
  // The line end after the farewell gives the shell prompt a line of its own.
  std::fputs("\n Thank you for using Ledgerly.\n", stdout);
  std::fflush(stdout);
  return 0;
}

// The Misc. menu's own commands: how much RAM the active file needs, the
// autoload file, and commands run through the host's command interpreter.
// The autoload file's reader is shell/autoload.h.
#pragma once

namespace ldg {

// Misc. "1": rows 12 and 13 show what the active set needs of file RAM and
// index RAM against what is allocated; waits for a key.
void show_ram_usage();
// Misc. "2": writes "file.def" into home_dir naming the active set, or
// offers to delete it.
void edit_autoload_file();
// Misc. "3": asks for commands and runs each through the command
// interpreter until an empty answer or Esc.
void run_dos_commands();

}  // namespace ldg

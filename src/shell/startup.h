// Start-up and shut-down: the command line, the display mode, the console
// set-up, the title screen and the directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ldg {

// Limits of the option values.
constexpr size_t PARAMETER_NAME_MAX = 58;  // "-p" as given, before ".par"
constexpr size_t VALID_DRIVES_MAX = 11;    // "-v"
constexpr size_t HELP_DIR_MAX = 48;        // "-l"
constexpr size_t DATA_DIR_MAX = 50;        // data_dir taken from the system
constexpr size_t HOME_DIR_MAX = 62;
constexpr uint16_t DEFAULT_MEMORY_RESERVE = 5000;

// What the command line asks for, before anything is applied. Options given
// twice: the earlier one wins, because the arguments are read from the last
// to the first.
struct CommandLine {
  bool pc_mode = false;
  bool want_help = false;     // "--help"
  bool want_version = false;  // "--version"
  bool want_check = false;    // "--check NAME"
  std::string check_name;     // the NAME after "--check"; empty when none was given

  // Values of "-f", in the order they are applied (last argument first);
  // each one changes directory and drive as it is applied.
  std::vector<std::string> file_values;

  bool parameter_given = false;
  std::string parameter_file_name;  // ".par" already appended
  bool autoload_given = false;
  std::string autoload_drive;       // letter and colon
  bool colours_given = false;
  char foreground = '7';
  char background = '0';
  bool debug_mode = false;
  bool drives_given = false;
  std::string valid_drives;
  bool reserve_given = false;
  uint16_t memory_reserve = DEFAULT_MEMORY_RESERVE;
  bool show_hidden_fields = false;
  bool help_dir_given = false;
  std::string help_dir;
};

// Reads argv (argv[0] is the program name). Pure: touches nothing.
CommandLine parse_command_line(int argc, const char* const* argv);

// The base name in the name part of a "-f" value: at most 8 letters or
// digits, upper-cased; the first other character ends it.
std::string base_name_from(const std::string& name_part);

// Result of applying one "-f" value.
struct FileOption {
  std::string base_name;
  std::string data_dir;    // unchanged when the value names no directory
  std::string data_drive;  // unchanged when the value names no drive
};

// Applies one "-f" value: changes to its directory through the host when it
// names one, then takes drive and base name. `data_dir`, `data_drive` and
// `home_dir` are the values in force before it.
FileOption apply_file_option(const std::string& value, const std::string& home_dir,
                             const std::string& data_dir, const std::string& data_drive);

// Applies everything of the command line to the program-wide values.
void apply_command_line(const CommandLine& line);

// "--check NAME": verifies the file set NAME (with the drive and directory
// rules of "-f") without changing it, prints one line per problem and a
// summary on standard output, and returns the exit status (check_file_set.h).
int run_file_set_check(const CommandLine& line);

// The usage text of "--help".
std::string usage_text();

// False on a machine that cannot run in the chosen mode (HP95 mode away
// from an HP95).
bool machine_supported(bool pc_mode);
// Clears the screen and shows the underline cursor (start and exit).
void set_video_mode();
// The console set-up: the first call checks the DOS version (exit 1 below
// 2.00) and sets up the console; every call selects the underline cursor
// and hides it.
void init_console();
void show_title_screen();
// home_dir, data_drive, data_dir and help_dir at start-up.
void set_start_directories();
// Makes home_dir current again (exit).
void restore_home_directory();

// The whole start-up, steps 1 to 10; returns false only for "--help" style
// early exits handled by main.
void start_program(const CommandLine& line);

}  // namespace ldg

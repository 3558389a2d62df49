// Program-wide values: modes, directories, options and the state of the main
// loop. The shell sets them; every layer reads them through program().
#pragma once

#include <cstdint>
#include <string>

namespace ldg {

// menu_state values.
constexpr int MENU_QUIT = 0;
constexpr int MENU_CREATE = 1;
constexpr int MENU_SELECT = 2;
constexpr int MENU_ADD = 3;
constexpr int MENU_VIEW_EDIT = 4;
constexpr int MENU_TRANSFER = 5;
constexpr int MENU_REPORTS = 6;
constexpr int MENU_MISC = 7;
constexpr int MENU_LEAVE = 9;

struct Program {
  bool pc_mode = false;
  std::string home_dir;             // at most 62 characters
  std::string data_dir;             // at most 50 characters
  std::string data_drive = "A:";    // drive letter and colon
  std::string help_dir;             // at most 48 characters
  std::string autoload_drive;       // "" or letter and colon
  std::string parameter_file_name;  // at most 63 characters
  bool debug_mode = false;
  std::string valid_drives = "ABC";  // at most 11 characters
  uint16_t memory_reserve = 5000;
  bool memory_reserve_given = false;  // "-x" set it
  bool show_hidden_fields = false;
  int menu_state = MENU_QUIT;
  int operation_code = 0;
  std::string status_text;
  std::string version;  // the build's version string, for the menu's version line
};

Program& program();

}  // namespace ldg

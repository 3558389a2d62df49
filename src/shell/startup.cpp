/*
 * Turns the command line into program state and brings the program up to its first menu.
 * parse_command_line only records what was asked for in a CommandLine; apply_command_line later
 * writes it into the shared Program, the settings and the active file. Between the two,
 * set_start_directories must have supplied the home directory and drive on which file options
 * build. start_program fixes that order for an interactive run, while run_file_set_check takes a
 * shorter path without console or settings, prints its findings and returns an exit status.
 */
#include "shell/startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "core/file_name.h"
#include "core/program.h"
#include "fileset/check_file_set.h"
#include "platform/host.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"

#ifndef LEDGERLY_VERSION
// Used when the build defines no version; the title screen then shows "Version unknown".
#define LEDGERLY_VERSION "unknown"
#endif

namespace ldg {
namespace {

// Plain range tests do not depend on the locale and accept a negative char, so an accented letter
// is simply no letter here.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "-x": the leading decimal digits; none, or 0, means the default reserve.
// A value beyond 16 bits is held at the largest one.
uint16_t parse_reserve(const char* value) {
  unsigned long n = 0;
  const char* p = value;
  while (is_ascii_digit(*p)) {
    n = n * 10 + static_cast<unsigned long>(*p - '0');
    // Held inside the loop, so n is at most 655359 before the cut and cannot overflow however many
    // digits follow. "70000" gives 65535 and "12k" gives 12.
    if (n > 65535) n = 65535;
    ++p;
  }
  return n == 0 ? DEFAULT_MEMORY_RESERVE : static_cast<uint16_t>(n);
}

// One option argument ("-" and a letter, the value behind it).
void take_option(CommandLine& line, char letter, const std::string& value) {
  // A value that is refused leaves its "given" flag off, so apply_command_line keeps what was
  // there before. Letters are case-sensitive.
  switch (letter) {
    case 'f':
      // The only option whose values are collected; the others overwrite the value of an earlier
      // call.
      if (!value.empty()) line.file_values.push_back(value);
      break;
    case 'p':
      // A name that does not fit is not cut into another name.
      if (value.empty() || value.size() > PARAMETER_NAME_MAX) break;
      line.parameter_given = true;
      line.parameter_file_name = value;
      if (value.find('.') == std::string::npos) line.parameter_file_name += ".par";
      break;
    case 'a':
      // Only the first letter counts: "-ab" gives "B:".
      if (value.empty() || !is_ascii_letter(value[0])) break;
      line.autoload_given = true;
      line.autoload_drive = std::string(1, to_upper(value[0])) + ":";
      break;
    case 'c':
      // Both digits are needed: "-c70" sets foreground '7' and background '0', while "-c7" is
      // ignored as a whole.
      if (value.size() < 2 || !is_ascii_digit(value[0]) || !is_ascii_digit(value[1])) break;
      line.colours_given = true;
      line.foreground = value[0];
      line.background = value[1];
      break;
    case 'd':
      line.debug_mode = true;
      break;
    case 'v':
      if (value.empty()) break;
      line.drives_given = true;
      line.valid_drives = value.substr(0, VALID_DRIVES_MAX);
      break;
    case 'x':
      line.reserve_given = true;
      // A bare "-x" still counts as given and yields the default reserve.
      line.memory_reserve = parse_reserve(value.c_str());
      break;
    case 'h':
      line.show_hidden_fields = true;
      break;
    case 'l':
      // A path that is too long is dropped, because a shortened one would name another directory.
      if (value.empty() || value.size() > HELP_DIR_MAX) break;
      line.help_dir_given = true;
      line.help_dir = value;
      break;
    default:
      break;  // letters not in the table are ignored
  }
}

// A directory part as DOS's chdir wants it: "X:" alone and "" stand for
// the root ("X:\", "\").
std::string directory_part(const std::string& value, size_t backslash) {
  // In DOS "C:" alone means the current directory of that drive, so a file in the root needs the
  // backslash put back: "C:\CUST" gives "C:\", while "C:\SALES\CUST" gives "C:\SALES".
  std::string dir = value.substr(0, backslash);
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '\\';
  return dir;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  if (argc > 1 && argv[1] != nullptr) {
    const char* first = argv[1];
    // Looks only at the first argument and its first two characters. take_option has no 'P', so
    // the later pass ignores a "-P".
    if ((first[0] == '/' || first[0] == '-') && first[1] == 'P') line.pc_mode = true;
  }
  // A pass of its own for the long options, which stops at the first one found: "--help --version"
  // asks only for the help.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (std::strcmp(argv[i], "--help") == 0) {
      line.want_help = true;
      break;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      line.want_version = true;
      break;
    }
    if (std::strcmp(argv[i], "--check") == 0) {
      line.want_check = true;
      // The next argument is taken as the name whatever it looks like. Without one check_name
      // stays empty, which run_file_set_check reports.
      if (i + 1 < argc && argv[i + 1] != nullptr) line.check_name = argv[i + 1];
      break;
    }
  }
  // From the last argument to the first: of an option given twice the
  // earlier one is applied last and wins.
  for (int i = argc - 1; i >= 1; --i) {
    const char* arg = argv[i];
    // Skips "/P", plain words and a lone "-". A long option does get through, but its letter is
    // then '-', which take_option ignores.
    if (arg == nullptr || arg[0] != '-' || arg[1] == 0) continue;
    // For "-fA -fB" the collected values are B, then A; apply_command_line works through them in
    // that order, so A is the one that stays.
    take_option(line, arg[1], std::string(arg + 2));
  }
  return line;
}

// Stops at the first character that is not an ASCII letter or digit, so "cust.fil" gives "CUST"
// and ".fil" gives an empty name. Callers must expect the empty result.
std::string base_name_from(const std::string& name_part) {
  std::string name;
  for (char c : name_part) {
    if (name.size() >= BASE_NAME_MAX || !(is_ascii_letter(c) || is_ascii_digit(c))) break;
    name += to_upper(c);
  }
  return name;
}

FileOption apply_file_option(const std::string& value, const std::string& home_dir,
                             const std::string& data_dir, const std::string& data_drive) {
  // Not a pure calculation: a directory in the value is really entered on the host. For
  // "C:\SALES\CUST" the program changes to "C:\SALES", data_dir becomes the directory the host
  // then reports, data_drive "C:" and base_name "CUST". For "b:cust", which has no backslash,
  // data_dir stays as passed in and only drive and name change.
  FileOption result{std::string(), data_dir, data_drive};
  const bool names_drive = value.size() >= 2 && value[1] == ':' && is_ascii_letter(value[0]);
  std::string name = value;
  bool split = false;

  const size_t backslash = value.rfind('\\');
  if (backslash != std::string::npos) {
    const std::string dir = directory_part(value, backslash);
    const char drive = names_drive ? to_upper(value[0]) : 0;
    Host& h = host();
    // Read before the change, as the way back if the new directory proves too long. When it cannot
    // be had, no change is tried.
    const std::string before = h.current_directory(drive);
    if (!before.empty() && h.change_directory(dir)) {
      const std::string now = h.current_directory(drive);
      if (!now.empty() && now.size() <= DATA_DIR_MAX) {
        result.data_dir = now;
        name = value.substr(backslash + 1);
        split = true;
      } else {
        // A directory the program cannot keep in data_dir is left again, so
        // that data_dir and the drive's current directory agree.
        h.change_directory(before);
      }
    }
    // The directory could not be used, so the data directory falls back to the home directory and
    // not to the one passed in.
    if (!split) result.data_dir = home_dir;
  }
  if (names_drive) {
    result.data_drive = std::string(1, to_upper(value[0])) + ":";
    // The drive prefix belongs to the directory once that was entered.
    if (!split) name = name.substr(2);
  }
  result.base_name = base_name_from(name);
  return result;
}

// Only options that were given touch the state. It must run after show_title_screen and
// set_start_directories, which preset the drive list and the directories changed here, and before
// load_settings, which uses the names and the reserve.
void apply_command_line(const CommandLine& line) {
  Program& p = program();
  // Each value starts from the directory and drive left by the one before, and the last one
  // decides the base name.
  for (const std::string& value : line.file_values) {
    const FileOption option = apply_file_option(value, p.home_dir, p.data_dir, p.data_drive);
    p.data_dir = option.data_dir;
    p.data_drive = option.data_drive;
    active_file().base_name = option.base_name;
  }
  if (line.parameter_given) p.parameter_file_name = line.parameter_file_name;
  if (line.autoload_given) p.autoload_drive = line.autoload_drive;
  if (line.colours_given) {
    // Set on the console as well as in the settings, because the internal defaults later derive
    // their colours from the console.
    set_colours(line.foreground, line.background);
    settings().foreground = line.foreground;
    settings().background = line.background;
  }
  if (line.debug_mode) p.debug_mode = true;
  if (line.drives_given) p.valid_drives = line.valid_drives;
  if (line.reserve_given) {
    p.memory_reserve = line.memory_reserve;
    p.memory_reserve_given = true;
  }
  if (line.show_hidden_fields) p.show_hidden_fields = true;
  if (line.help_dir_given) p.help_dir = line.help_dir;
}

int run_file_set_check(const CommandLine& line) {
  Program& p = program();
  // Must precede set_start_directories, which picks the home directory by this mode.
  p.pc_mode = line.pc_mode;
  set_start_directories();
  std::string base;
  if (!line.check_name.empty()) {
    const FileOption option = apply_file_option(line.check_name, p.home_dir, p.data_dir, p.data_drive);
    p.data_dir = option.data_dir;
    p.data_drive = option.data_drive;
    base = option.base_name;
  }
  // Empty when no name was given, and also when the name part does not begin with a letter or
  // digit.
  if (base.empty()) {
    std::fputs("ledgerly: --check needs the name of a file set\n", stderr);
    return CHECK_STATUS_UNREADABLE;
  }
  const FileSetCheck check = verify_file_set(host(), p.data_drive, base);
  for (const std::string& problem : check.problems) std::printf("%s\n", problem.c_str());
  // Tested before the problem count: a set that could not be read must not be called sound just
  // because no problem was listed.
  if (check.unreadable) {
    std::printf("%s: cannot be checked\n", base.c_str());
  } else if (check.problems.empty()) {
    std::printf("%s: sound\n", base.c_str());
  } else {
    std::printf("%s: %zu problem%s\n", base.c_str(), check.problems.size(), check.problems.size() == 1 ? "" : "s");
  }
  std::fflush(stdout);
  // apply_file_option may have changed the current directory, and in DOS that change outlasts the
  // program.
  restore_home_directory();
  return check.exit_status();
}

// Kept by hand: a change to take_option, parse_command_line or the exit codes has to be repeated
// here.
std::string usage_text() {
  return "Usage: ledgerly [/P] [options]\n"
         "A flat-file database manager for a 16 x 40 text screen.\n"
         "\n"
         "  /P        run in PC mode (first argument only; without it the\n"
         "            program runs only on an HP95)\n"
         "  -fNAME    open the file set NAME at start (may hold a directory\n"
         "            and a drive: -fC:\\SALES\\CUST)\n"
         "  -pNAME    read the parameter file NAME (.par added without a \".\")\n"
         "  -aL       look for the autoload file file.def on drive L\n"
         "  -cFB      screen colours: foreground and background digits\n"
         "  -d        debug mode: show the debug-only error messages\n"
         "  -vLIST    drive letters the user may choose (at most 11)\n"
         "  -xN       bytes of memory kept free (0 or absent: 5000)\n"
         "  -h        the screen designer stops on hidden fields\n"
         "  -lPATH    directory of the help file\n"
         "  --check NAME  verify the file set NAME (drive and directory as\n"
         "            with -f) without changing it; one line per problem\n"
         "  --help    show this text\n"
         "  --version show the version\n"
         "\n"
         "Values follow the option letter without a blank. Exit status: 0 after\n"
         "Quit, 1 on a start-up failure, 2 when HP95 mode is refused, 3 when the\n"
         "index sort fails, 4 when a key script ends, 5 on a bad key script. --check:\n"
         "0 sound, 1 problems found, 6 the set cannot be found or read.\n";
}

// In PC mode the host is not asked at all.
bool machine_supported(bool pc_mode) { return pc_mode || host().is_hp95(); }

void set_video_mode() {
  console().block_cursor = false;
  set_cursor(0, 0);
  clear_rows_from(0);
  set_cursor_shape(true);
}

void init_console() {
  const bool pc_mode = program().pc_mode;
  // Checked at every call, not only the first: the answer never changes, and
  // a check hidden behind the once-only set-up would depend on call order.
  if (pc_mode && host().dos_version() < 200) {
    close_terminal();
    std::fputs("\nRequires DOS 2.00 or higher\n", stdout);
    std::fflush(stdout);
    std::exit(1);
  }
  // Later calls skip the reset, so console state set since then is kept; they only put the cursor
  // back.
  static bool done = false;
  if (!done) {
    done = true;
    reset_console_state(pc_mode);
    // "F. Reserved" is preset from a display property of the PC; there is
    // no such property here, so it starts at 0.
    if (pc_mode) settings().reserved = 0;
  }
  console().block_cursor = false;
  set_cursor_shape(false);
}

// Also presets program state: the version text and the drive list "ABC", which "-v" or a usable
// parameter file replaces later.
void show_title_screen() {
  Program& p = program();
  p.version = LEDGERLY_VERSION;
  use_normal_attribute();
  put_text_at(1, 6, " * *  Ledgerly  * *");
  draw_box(3, 0, 36, 12, 2);
  // Inside the box: columns 4 to 35.
  auto centred = [](int row, const char* text) {
    // The inside of the box is 32 columns wide, so the 26 characters of "Flat-file database
    // manager" start at 4 + (32 - 26) / 2 = 7. A longer text is held at column 4 so that it does
    // not start on or before the left border.
    const int width = static_cast<int>(std::strlen(text));
    const int column = 4 + (32 - width) / 2;
    put_text_at(row, column < 4 ? 4 : column, text);
  };
  centred(3, "Flat-file database manager");
  char version[40];
  // At most 20 characters of the version are used, which with "Version " makes 28 and fits both
  // the array and the box.
  std::snprintf(version, sizeof version, "Version %.20s", p.version.c_str());
  centred(5, version);
  centred(7, "Records, forms and indexes,");
  centred(8, "searches, transfers, reports");
  centred(10, "Press any key");
  clear_message_line();
  set_cursor(14, 0);
  p.valid_drives = "ABC";
}

void set_start_directories() {
  Program& p = program();
  Host& h = host();
  // Read first, because the palmtop attempt below may switch the current drive.
  const char current = h.current_drive();
  p.data_drive = "A:";
  p.home_dir = "a:\\ldg";
  bool palmtop_home = false;
  // Both steps must succeed for the fixed home to be used. In PC mode, or when either fails, the
  // directory and drive the program was started from serve instead.
  if (!p.pc_mode && h.change_directory(p.home_dir)) palmtop_home = h.set_current_drive('A');
  if (!palmtop_home) {
    p.home_dir = h.current_directory();
    p.data_drive = std::string(1, current) + ":";
  }
  // Starting points only; "-f" and "-l" may move them afterwards, while home_dir stays as the
  // place to return to.
  p.data_dir = p.home_dir;
  p.help_dir = p.home_dir;
}

void restore_home_directory() {
  Program& p = program();
  Host& h = host();
  // In DOS a change of directory does not select the drive, so the drive is set separately.
  if (p.home_dir.size() >= 2 && p.home_dir[1] == ':') h.set_current_drive(p.home_dir[0]);
  h.change_directory(p.home_dir);
}

void start_program(const CommandLine& line) {
  set_video_mode();
  init_console();
  // Has to come before apply_command_line, or the file set named with "-f" would be cleared again.
  clear_file_set_names();
  set_cursor(0, 0);
  clear_rows_from(0);
  hide_cursor();
  show_title_screen();
  set_start_directories();
  apply_command_line(line);
  load_settings();
  program().menu_state = MENU_QUIT;
  // Judged after the load, so the title stays up for the timed wait only when no file set is
  // selected by then.
  if (active_file().base_name.empty()) wait_key_or_timeout(8000);
}

}  // namespace ldg

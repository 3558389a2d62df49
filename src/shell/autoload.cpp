#include "shell/autoload.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "core/program.h"
#include "fileset/load_file_set.h"
#include "platform/host.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/whole_file.h"

namespace ldg {
namespace {

constexpr size_t AUTOLOAD_READ_MAX = 256;  // far more than three words can take
constexpr size_t AUTOLOAD_PATH_MAX = 50;
constexpr size_t AUTOLOAD_NAME_MAX = 8;

// Error numbers of "Can't load default file [%d].".
constexpr int AUTOLOAD_NO_DIRECTORY = 1;
constexpr int AUTOLOAD_BAD_DRIVE = 2;
constexpr int AUTOLOAD_UNUSABLE = 3;

// The words of the autoload file, split at white space. The file is read
// whole (at most AUTOLOAD_READ_MAX bytes), so that no word can run over
// what holds it, whatever the file contains.
std::vector<std::string> read_words(std::FILE* file) {
  std::string text;
  int c;
  while (text.size() < AUTOLOAD_READ_MAX && (c = std::fgetc(file)) != EOF) text.push_back(static_cast<char>(c));
  std::vector<std::string> words;
  // A NUL byte has no place in a text file: the file is damaged.
  if (text.find('\0') != std::string::npos) return words;
  std::string word;
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch)) != 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(ch);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A base name as the file set's files are named: 1 to 8 letters, digits
// and "_"; upper-cased into `name`.
bool take_base_name(const std::string& word, std::string& name) {
  if (word.empty() || word.size() > AUTOLOAD_NAME_MAX) return false;
  name.clear();
  for (char c : word) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) == 0 && c != '_') return false;
    name.push_back(static_cast<char>(std::toupper(u)));
  }
  return true;
}

// Makes the autoload file's directory the data directory: 0 on success,
// else the error number. Drive and directory change together or not at
// all, so that after a failure the file set is looked for where the data
// directory already was.
int enter_directory(const std::string& path) {
  Program& p = program();
  const bool names_drive = path.size() >= 2 && path[1] == ':';
  const char letter = static_cast<char>(
      std::toupper(static_cast<unsigned char>(names_drive ? path[0] : (p.data_drive.empty() ? host().current_drive() : p.data_drive[0]))));
  if (names_drive && !drive_is_valid(letter)) return AUTOLOAD_BAD_DRIVE;
  const std::string target = names_drive ? path : std::string{letter, ':'} + path;
  const std::string before = host().current_directory(letter);
  if (!host().change_directory(target)) return AUTOLOAD_NO_DIRECTORY;
  // The full directory is kept, so that a relative path in the file means
  // the same place when the program changes to the data directory again.
  const std::string full = host().current_directory(letter);
  if (full.empty() || full.size() > AUTOLOAD_PATH_MAX) {
    if (!before.empty()) host().change_directory(before);
    return AUTOLOAD_NO_DIRECTORY;
  }
  p.data_drive = std::string{letter, ':'};
  p.data_dir = full;
  return 0;
}

// Steps 2 to 5: reads the autoload file and takes the file set it names.
void read_autoload_file() {
  Program& p = program();
  ActiveFile& file = active_file();
  std::FILE* in = host().open_text(p.autoload_drive + "file.def", "r");
  if (in == nullptr) return;
  const std::vector<std::string> words = read_words(in);
  std::fclose(in);

  int error = 0;
  std::string base;
  std::string screen;
  if (words.size() < 2 || words[0].size() > AUTOLOAD_PATH_MAX || !take_base_name(words[1], base) ||
      (words.size() >= 3 && !take_base_name(words[2], screen))) {
    file.base_name.clear();
    file.screen_name.clear();
    error = AUTOLOAD_UNUSABLE;
  } else {
    const std::string& path = words[0];
    char line[80];
    std::snprintf(line, sizeof line, "Looking for %s\\%s.", path.c_str(), base.c_str());
    show_message(line);
    file.base_name = base;
    file.screen_name = words.size() >= 3 ? screen : base;
    error = enter_directory(path);
  }
  if (error == 0) return;
  char line[48];
  std::snprintf(line, sizeof line, "Can't load default file [%d].", error);
  show_message(line);
  // After a directory or drive error the file set is still looked for in
  // the data directory, and that load would cover the message at once.
  if (error != AUTOLOAD_UNUSABLE) wait_message_key();
}

}  // namespace

std::string autoload_file_in(const std::string& directory) {
  std::string name = directory;
  if (!name.empty() && name.back() != '\\') name += '\\';
  return name + "file.def";
}

std::string autoload_text(const std::string& directory, const std::string& base, const std::string& screen) {
  return directory + ' ' + base + ' ' + screen;
}

bool write_autoload_file(const std::string& file_name, const std::string& text) {
  // Written whole beside the old file and put in its place: a failure or a
  // crash part way keeps the file set the old file named, and a cut-off
  // file never sends the next start to some other directory or set.
  return write_whole_file(file_name, text.data(), text.size());
}

void run_autoload() {
  ActiveFile& file = active_file();
  if (file.base_name.empty()) read_autoload_file();
  if (file.base_name.empty()) return;
  file.index_name = file.base_name;
  build_file_names();
  if (load_file_set()) {
    // At start-up nobody has moved the highlight yet: the file set is ready,
    // so View/Edit is what the user most likely wants. A later load (new
    // settings) keeps the user's highlight unless it is on Quit.
    if (!settings().loaded_once || main_menu().current_item == MENU_QUIT) select_main_item(MENU_VIEW_EDIT);
  } else {
    clear_file_set_names();
  }
}

}  // namespace ldg

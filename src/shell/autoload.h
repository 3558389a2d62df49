// The autoload file "file.def": the file set opened at start-up.
#pragma once

#include <string>

namespace ldg {

// Run at the end of load_settings.
void run_autoload();

// The name of the autoload file in a directory: "file.def" after it, with
// a backslash between when the directory does not end in one.
std::string autoload_file_in(const std::string& directory);
// What the autoload file holds for a file set: directory, base name and
// screen form name with single blanks between and no line end. run_autoload
// reads back exactly these three words.
std::string autoload_text(const std::string& directory, const std::string& base, const std::string& screen);
// Writes the autoload file whole through write_whole_file: false after its
// message when it cannot be, the old file left as it was.
bool write_autoload_file(const std::string& file_name, const std::string& text);

}  // namespace ldg

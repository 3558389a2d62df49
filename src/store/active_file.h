// The active file set: its names and state. Exactly one file set is active
// at a time; an empty base name means no file is selected.
#pragma once

#include <string>

namespace ldg {

struct ActiveFile {
  std::string base_name;    // file_base_name: at most 8 characters, upper case
  std::string screen_name;  // screen form base name
  std::string index_name;   // index base name
};

ActiveFile& active_file();

}  // namespace ldg

// The active file set: its names and state. Exactly one file set is active
// at a time; an empty base name means no file is selected.
#pragma once

#include <cstdint>
#include <string>

namespace ldg {

struct ActiveFile {
  std::string base_name;    // file_base_name: at most 8 characters, upper case
  std::string screen_name;  // screen form base name
  std::string index_name;   // index base name

  // Header values copied at load.
  uint16_t record_size = 0;
  uint16_t record_count = 0;   // number of the last record in the file
  int16_t first_deleted = 0;   // head of the deleted-record chain; -1: not reused
  bool deleted_not_filled = false;
  std::string password;        // decoded, at most 8 characters; empty: none
  bool password_given = false;
  bool record_file_open = false;
  bool damaged = false;        // a record read failed since the last header check
  bool reload = false;         // a command asked for the file set to be loaded again
  int window_direction = 0;    // direction of the last window refill
};

ActiveFile& active_file();

}  // namespace ldg

// Verifying a file set on disk without changing it ("ledgerly --check").
//
// Every file of the set is opened for reading only and decoded with the same
// decoders the program loads it with; nothing of the program-wide state (the
// active file, the work buffers, the screen) is used or changed, so the
// check runs in-process over any directory a Host can reach. What is
// checked, and the wording of each problem, is in docs/check.md.
#pragma once

#include <string>
#include <vector>

namespace ldg {

class Host;

// Exit statuses of "--check".
constexpr int CHECK_STATUS_SOUND = 0;
constexpr int CHECK_STATUS_DAMAGED = 1;
// The set cannot be verified at all: its record file is missing, or a file
// of it cannot be opened or read (an I/O failure, not a short file).
constexpr int CHECK_STATUS_UNREADABLE = 6;

struct FileSetCheck {
  // One line per problem, each starting with the file's name ("CUST.fil: ...").
  std::vector<std::string> problems;
  // The set could not be found or read: what was checked is incomplete.
  bool unreadable = false;

  int exit_status() const {
    if (unreadable) return CHECK_STATUS_UNREADABLE;
    return problems.empty() ? CHECK_STATUS_SOUND : CHECK_STATUS_DAMAGED;
  }
};

// Checks the file set `base_name` (at most 8 characters) on `drive` ("C:",
// its current directory): the record file against its header and its form,
// every status word, the deleted chain, the screen form's table and layout,
// the overlays, and, when the index claims to be current, every key.
FileSetCheck verify_file_set(Host& host, const std::string& drive, const std::string& base_name);

}  // namespace ldg

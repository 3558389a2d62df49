// The active file set: its names and state. Exactly one file set is active
// at a time; an empty base name means no file is selected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace ldg {

struct ActiveFile {
  std::string base_name;    // file_base_name: at most 8 characters, upper case
  std::string screen_name;  // screen form base name
  std::string index_name;   // index base name; empty: no index in use

  // Built by build_file_names: "%.2s%.8s%.4s" from the data drive, a base
  // name and the extension.
  std::string record_file_name;   // base name + ".fil"
  std::string index_file_name;    // index name + ".ndx"
  std::string screen_file_name;   // screen name + ".scn"
  std::string overlay_file_name;  // screen name + ".ov1"

  // Header values copied at load. The header itself stays at the start of
  // the file RAM window and is written back from there.
  uint16_t record_size = 0;
  uint16_t record_count = 0;   // number of the last record in the file
  int16_t first_deleted = 0;   // head of the deleted-record chain; -1: not reused
  bool deleted_not_filled = false;
  std::string password;        // decoded, at most 8 characters; empty: none
  bool password_given = false;
  bool record_file_open = false;
  FileHandle record_handle = NO_FILE;  // valid while record_file_open
  // The host was asked to answer reads of record_handle from a copy of the
  // file (scattered reads, docs/record-file.md); cleared with the handle.
  bool record_copy_asked = false;
  bool damaged = false;        // a record read failed since the last header check
  // The file holds fewer whole records than its header counts (found at
  // load, or by a write that would have left a hole); the next main-loop
  // pass runs the header check, which reports it and offers a correction.
  bool short_file = false;
  bool reload = false;         // a command asked for the file set to be loaded again

  // Most records the file may hold, from the index's entries a block
  // (set by check_file_set).
  int max_records = 0;

  // The record window in the file RAM window: records window_first to
  // window_last (none when last < first) start at offset record_size.
  int window_capacity = 0;     // W: records the window can hold; 0 when no set is loaded
  int window_first = 1;
  int window_last = 0;
  // The next refill puts the requested record at the end of the window
  // (backward searches); cleared at the start of every main-loop pass.
  bool window_backwards = false;
  int window_direction = 0;    // direction of the last refill: 1 forwards, -1 backwards, 0 none
  size_t spare_offset = 0;     // where spare_record_area() starts in the file RAM window
  // Scattered reads (records in key order): a refill for a record away
  // from the window, after a window of which nothing but its own record
  // was used, counts one more in a row. From SCATTERED_READS_BEFORE_SINGLE
  // in a row on, such a read brings only its record into the window.
  int window_anchor = 0;       // the record the last refill was made for
  bool window_used_other = false;  // a record other than the anchor served since
  int scattered_reads = 0;

  // While set, a read brings only the requested record into the record
  // buffer and leaves the window alone (View/Edit by record number).
  bool single_record_mode = false;
  // Records undeleted out of chain order during the command; the main loop
  // rebuilds the chain after it when this is not 0.
  int undelete_count = 0;
};

ActiveFile& active_file();

}  // namespace ldg

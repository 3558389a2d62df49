// A whole file set at once: loading the active set (its screen form, its
// index, the record file header and the first record window) with the
// checks against the settings, and writing the three files of a new set.
// This is the one place that knows how form, index and record file fit
// together; each of them loads and writes its own part.
#pragma once

namespace ldg {

// Loads the active file set; true on success. Shows every message itself.
bool load_file_set();
// Checks the loaded set against the settings and the index; on a problem
// shows "Bad:" and the problem, deselects the set and returns false.
bool check_file_set();

// Writes the three files of a new file set with `fields` table entries in
// use: the screen form, the index, then the record file. Stops at the
// first that fails (which shows why) and returns false.
bool write_new_file_set(int fields);

}  // namespace ldg

// Keeping the active index in step with the record file, one record at a
// time: insertion with block splits, deletion with block freeing.
#pragma once

#include <cstdint>

namespace ldg {

// Before a command writes a record whose key the index holds or is to
// hold, the index file gets the not-current mark, so that a crash between
// the record and its key never leaves an index that claims to be current;
// the end of the command puts the mark back (it sets index_touched). True
// when there is no index or the mark is on the file (an index already not
// current in RAM whose file does not say so yet, after a mark that failed,
// is marked now). False when the mark could not be written: the index then
// counts as not current, the user has been told, and the caller must change
// nothing.
bool mark_index_before_record_write();

// Before a command writes a record whose key the index will not follow (a
// deletion that leaves its key behind): the index is marked not current,
// in RAM and in the file. True when there is no index or the file carries
// the mark. False when the mark could not be written: the user has been
// told, and the caller must change nothing.
bool mark_index_before_missed_update();

// True after a not-current mark that could not be written and has not been
// written since: RAM says not current while the file may still claim to be
// current, so every record write the index covers is refused. A command
// that writes many records stops trying instead of failing each one.
bool index_mark_refused();

// Puts the key of `record` (record_size bytes, as read_record gives it) under
// record number r. False when no index is active, the index is not current,
// or the key could not be put in (a full directory marks the index not
// current). Sets index_touched whenever it finds a current index.
bool insert_index_key(uint16_t record_number, const uint8_t* record);

// Deletes record r: links it into the deleted-record chain (or marks it
// FFFFh when deleted records are not reused), writes the record (and the
// file header when the chain head changed), then takes its key out of the
// index unless update_index is false. `record` is the record's image
// (record_size bytes); its status word is changed in place. False when the
// index was not updated (no index, update_index false, not current, key not
// found or a write failed). Without update_index the index is marked not
// current (file and RAM) before the record is written. The record deletion
// is done in every case except a failed record write, which is reported by
// the record store, and an index whose not-current mark cannot be written.
bool delete_index_key(uint16_t record_number, uint8_t* record, bool update_index = true);

// Takes the key of `record` under record number r out of the index without
// touching the record itself: for callers that change a record's index
// field (out with the old contents, insert_index_key with the new ones).
bool remove_index_key(uint16_t record_number, const uint8_t* record);

// View/Edit "Un-delete": makes every deleted record live again and puts its
// key back into the active index when that index is current. Records whose
// key could not be inserted are reported as " (Bad Index)" and the index is
// then marked not current. Returns the number of records recovered.
int undelete_all();

}  // namespace ldg

// Insertion and deletion of single keys in the two-level index, with block
// splits and block freeing. Rules and the reasons for them are in
// docs/index-file.md ("Keeping the index in step").
#include "index/index_maintenance.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "core/index_state.h"
#include "index/index_file.h"
#include "index/keys.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {

namespace {

// The key of one record under the active index, with the field type its
// comparisons need.
struct RecordKey {
  std::vector<uint8_t> bytes;
  char type = 0;
};

bool form_key(const uint8_t* record, RecordKey& key) {
  if (record == nullptr) return false;
  const IndexHeader header = index_header();
  IndexFieldLayout field;
  if (!index_field_layout(header.index_field, field) || header.key_length < 1) return false;
  key.type = field.type;
  key.bytes.assign(static_cast<size_t>(header.key_length), 0);
  return make_index_key(record + field.offset, field.size, header.key_length, field.type, key.bytes.data());
}

// Keys are ordered by the same rule the bulk build sorts with, over the
// whole key: leading blanks count whatever the "Ignore ini spcs" setting
// says, and a key that merely begins with another one is greater than it.
// The search comparison (compare_key) treats a prefix as equal for some
// operators and not for others, so ordering and finding keys with it
// would lose keys such as "ABC" behind "AB".
int compare_to(const RecordKey& key, const IndexBlock& block, int i) {
  return compare_sort_keys(key.bytes.data(), block.key(i), block.key_length, key.type);
}

void copy_key(const IndexBlock& to, int i, const uint8_t* key) {
  uint8_t* target = to.key(i);
  if (target != nullptr && key != nullptr && target != key) std::memmove(target, key, static_cast<size_t>(to.key_length));
}

void copy_entry(const IndexBlock& to, int i, const IndexBlock& from, int j) {
  uint8_t* target = to.entry(i);
  const uint8_t* source = from.entry(j);
  if (target != nullptr && source != nullptr && target != source) std::memmove(target, source, to.entry_size());
}

void clear_entry(const IndexBlock& block, int i) {
  if (uint8_t* e = block.entry(i); e != nullptr) std::memset(e, 0, block.entry_size());
}

// Moves entries from..to one place toward the end (to + 1 must exist).
void shift_up(const IndexBlock& block, int from, int to) {
  for (int i = to; i >= from; --i) copy_entry(block, i + 1, block, i);
}

// Moves entries from..to one place toward the start (from - 1 must exist).
void shift_down(const IndexBlock& block, int from, int to) {
  for (int i = from; i <= to; ++i) copy_entry(block, i - 1, block, i);
}

void add_to_key_count(int delta) {
  IndexHeader header = index_header();
  header.key_count = static_cast<int16_t>(header.key_count + delta);
  set_index_header(header);
}

// Every failure after the index was found current leaves the index and the
// record file out of step, so the index is marked and left alone until it is
// made again. Returns false for the callers' convenience.
bool give_up(int place, const char* message) {
  if (message != nullptr) show_error(place, message);
  mark_index_not_current();
  // The RAM copies may be part way through a change; the file keeps what
  // was written, and the main loop must not write the directory over it.
  index_state().index_touched = false;
  return false;
}

bool usable_current_index() { return index_active() && !index_not_current(); }

// Before the first block of a change is written, the file's header gets the
// not-current mark while RAM keeps the current one, so that a block write
// that fails part way (or a crash) never leaves a half-changed block in an
// index the file calls current. The header save that completes the change
// (at once after a deletion or a split, at the end of the command after
// insertions) puts the mark back. False when the mark cannot be written:
// then no block is written either.
bool mark_file_before_writing() {
  IndexState& state = index_state();
  if (state.file_marked) return true;
  IndexHeader header = index_header();
  const uint8_t current = header.owner[7];
  header.owner[7] = INDEX_NOT_CURRENT_MARK;
  set_index_header(header);
  const bool saved = save_index_header();  // the file is marked from now on
  header.owner[7] = current;
  set_index_header(header);
  return saved;
}

}  // namespace

bool mark_index_before_record_write() {
  if (!index_active()) return true;
  IndexState& state = index_state();
  if (!index_not_current()) {
    if (mark_file_before_writing()) {
      state.index_touched = true;
      return true;
    }
    mark_index_not_current();
  } else if (state.file_marked || mark_index_not_current()) {
    // An index that is not current has no keys to keep up; only its file
    // must say so. After a mark that could not be written RAM says not
    // current while the file still claims to be: every later record write
    // of the command tries the mark again instead of passing unguarded.
    return true;
  }
  state.index_touched = false;
  return show_error(16, "Index not marked. ");
}

bool index_mark_refused() { return index_active() && index_not_current() && !index_state().file_marked; }

bool mark_index_before_missed_update() {
  if (!index_active()) return true;
  if (index_not_current() && index_state().file_marked) return true;
  if (mark_index_not_current()) return true;
  return show_error(16, "Index not marked. ");
}

namespace {

// The directory entry an insertion goes to: the first whose highest key is
// greater than the key, so that a new key follows every equal key already
// present, even when they fill several blocks. Past the last used entry:
// that entry (or entry 0 when none is used).
int insertion_entry(const RecordKey& key, const IndexBlock& directory) {
  int i = 0;
  while (i < directory.entries && directory.used(i) && compare_to(key, directory, i) >= 0) ++i;
  if (i == directory.entries) return i - 1;
  if (!directory.used(i) && i > 0) return i - 1;
  return i;
}

// Splits full block b (directory entry i) into b and a new last block.
// The index file's header carries the not-current mark while the blocks are
// being written, so that a failure part way never leaves a half-split index
// marked current; the mark goes back only when every block is written.
bool split_block(int b, int i) {
  IndexHeader header = index_header();
  const int epb = header.entries_per_block;
  if (header.block_count >= epb) {
    mark_index_not_current();
    return false;
  }
  const uint8_t current_mark = header.owner[7];
  header.owner[7] = INDEX_NOT_CURRENT_MARK;
  set_index_header(header);
  // Nothing is changed yet, but the key is not in the index either.
  if (!save_index_header()) return give_up(16, nullptr);

  IndexBlock block = get_index_block(b);
  const IndexBlock scratch = index_scratch_block();
  const IndexBlock directory = index_directory();
  if (!block || !scratch || !directory) return give_up(29, " Index update. ");

  const int m = header.block_count + 1;
  const int h = epb / 2;
  scratch.clear();
  for (int j = h; j < epb; ++j) {
    copy_entry(scratch, j - h, block, j);
    clear_entry(block, j);
  }
  copy_key(directory, i, block.key(h - 1));
  shift_up(directory, i + 1, epb - 2);
  clear_entry(directory, i + 1);
  copy_key(directory, i + 1, scratch.key(epb - h - 1));
  directory.set_record(i + 1, static_cast<uint16_t>(m));

  // The new block count goes into the header only after both blocks and
  // the directory are on disk, so that whatever write fails, the file still
  // loads (marked not current) with a header that matches its blocks.
  if (!save_index_block(scratch, m) || !save_index_block(block, b)) return give_up(26, " ");
  if (!save_index_block(directory, 0)) return give_up(26, " ");

  header = index_header();
  header.block_count = static_cast<int16_t>(m);
  header.owner[7] = current_mark;
  set_index_header(header);
  if (!save_index_header()) return give_up(16, nullptr);
  if (!load_index()) return give_up(29, " Index update. ");
  return true;
}

// Puts the key into the block the directory names; splits a full block and
// tells the caller to try again.
enum class Step { done, failed, again };

Step insert_once(uint16_t r, const RecordKey& key) {
  const IndexBlock directory = index_directory();
  if (!directory) {
    give_up(29, " Index update. ");
    return Step::failed;
  }
  const int d = insertion_entry(key, directory);
  int b = directory.record(d);
  const IndexHeader header = index_header();
  if (b == 0 && header.key_count == 0) {
    b = 1;
    directory.set_record(d, 1);
  }
  if (b == 0 || b > header.block_count) {
    give_up(30, " Index update. ");
    return Step::failed;
  }
  const IndexBlock block = get_index_block(b);
  if (!block) {
    give_up(29, " Index update. ");
    return Step::failed;
  }
  const int epb = block.entries;
  if (block.used(epb - 1)) return split_block(b, d) ? Step::again : Step::failed;

  int place = 0;
  while (place < epb && block.used(place) && compare_to(key, block, place) >= 0) ++place;
  shift_up(block, place, epb - 2);
  clear_entry(block, place);
  copy_key(block, place, key.bytes.data());
  block.set_record(place, r);
  add_to_key_count(1);
  if (place == epb - 1 || !block.used(place + 1)) copy_key(directory, d, block.key(place));
  if (!mark_file_before_writing() || !save_index_block(block, b)) {
    give_up(26, " ");
    return Step::failed;
  }
  return Step::done;
}

// Finds the entry of record r under `key`: its directory position, block
// number and place in the block. Shows the error and returns false when the
// index does not hold it.
struct Found {
  int d = 0;
  int b = 0;
  int j = 0;
};

bool find_entry(uint16_t r, const RecordKey& key, Found& found) {
  const IndexBlock directory = index_directory();
  if (!directory) return give_up(36, " Index read. ");
  int d = 0;
  while (d < directory.entries && directory.used(d) && compare_to(key, directory, d) > 0) ++d;
  // Past every block: the key is greater than all the index holds (or the
  // index is empty).
  if (d == directory.entries || !directory.used(d)) return give_up(34, " Index del. ");
  const int count = index_header().block_count;
  int b = directory.record(d);
  if (b == 0 || b > count) return give_up(35, " Index del. ");
  IndexBlock block = get_index_block(b);
  if (!block) return give_up(36, " Index read. ");
  int j = 0;
  while (j < block.entries && block.used(j) && compare_to(key, block, j) != 0) ++j;
  if (j == block.entries || !block.used(j)) return give_up(37, " Index ptr. ");
  // The run of equal keys, which may carry on into the following blocks.
  // A block that is not full may still be followed by a block that starts
  // with the same key (a split or a deletion leaves room behind the run), so
  // the run goes on at the next block from the end of the used entries.
  for (;;) {
    if (j == block.entries || !block.used(j)) {
      ++d;
      if (d >= directory.entries || !directory.used(d)) break;
      b = directory.record(d);
      if (b < 1 || b > count) break;
      block = get_index_block(b);
      if (!block) return give_up(36, " Index read. ");
      j = 0;
      continue;
    }
    if (compare_to(key, block, j) != 0) break;
    if (block.record(j) == r) {
      found = Found{d, b, j};
      return true;
    }
    ++j;
  }
  return give_up(38, " ");
}

bool remove_found(const Found& found) {
  const IndexBlock directory = index_directory();
  const IndexBlock block = get_index_block(found.b);
  if (!directory || !block) return give_up(36, " Index read. ");
  IndexHeader header = index_header();
  if (header.key_count <= 0) return give_up(37, " Index ptr. ");
  if (!mark_file_before_writing()) return give_up(16, nullptr);
  const int j = found.j;
  const int k = block.last_used();
  int block_count = header.block_count;

  // The counts in the header change only after the blocks and the directory
  // are written, so that a failed write leaves a file whose header still
  // matches its directory.
  if (k == 0 && header.block_count > 1) {
    // Free the block: the last block takes its number, so that block
    // numbers stay 1..block count.
    const int last_dir = directory.last_used();
    shift_down(directory, found.d + 1, last_dir);
    clear_entry(directory, last_dir);
    const int n = header.block_count;
    if (found.b != n) {
      const IndexBlock moved = get_index_block(n);
      if (!moved) return give_up(36, " ");
      for (int i = 0; i < directory.entries; ++i) {
        if (directory.record(i) == n) directory.set_record(i, static_cast<uint16_t>(found.b));
      }
      if (!save_index_block(moved, found.b)) return give_up(26, " ");
      // The window may hold the freed number too; it must show the moved
      // contents from now on.
      if (const IndexBlock held = held_index_block(found.b); held && held.bytes != moved.bytes) {
        std::memcpy(held.bytes, moved.bytes, held.size());
      }
    }
    block_count = n - 1;
  } else {
    if (j < k) {
      shift_down(block, j + 1, k);
    } else if (j > 0) {
      copy_key(directory, found.d, block.key(j - 1));
    } else {
      clear_entry(directory, found.d);
    }
    clear_entry(block, k);
    if (!save_index_block(block, found.b)) return give_up(26, " ");
  }
  if (!save_index_block(directory, 0)) return give_up(26, " ");

  header = index_header();
  header.block_count = static_cast<int16_t>(block_count);
  header.key_count = static_cast<int16_t>(header.key_count - 1);
  set_index_header(header);
  if (!save_index_header()) return give_up(16, nullptr);
  return true;
}

}  // namespace

bool insert_index_key(uint16_t record_number, const uint8_t* record) {
  if (!usable_current_index()) return false;
  index_state().index_touched = true;
  if (record_number == 0) return give_up(30, " Index update. ");
  if (index_header().key_count >= INT16_MAX) return give_up(30, " Index update. ");
  RecordKey key;
  if (!form_key(record, key)) return give_up(30, " Index update. ");
  // Each split leaves room where the key belongs, but equal keys may lead on
  // into the next full block; every round adds a block, so the directory
  // bounds the rounds.
  const int rounds = index_header().entries_per_block + 2;
  for (int round = 0; round < rounds; ++round) {
    if (!usable_current_index()) return false;
    switch (insert_once(record_number, key)) {
      case Step::done: return true;
      case Step::failed: return false;
      case Step::again: break;
    }
  }
  return give_up(30, " Index update. ");
}

bool remove_index_key(uint16_t record_number, const uint8_t* record) {
  if (!usable_current_index()) return false;
  RecordKey key;
  if (record_number == 0 || !form_key(record, key)) return give_up(35, " Index del. ");
  Found found;
  if (!find_entry(record_number, key, found)) return false;
  return remove_found(found);
}

bool delete_index_key(uint16_t record_number, uint8_t* record, bool update_index) {
  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  StatusWord status;
  if (record == nullptr || !decode_status_word(record, size, status)) return false;
  const int16_t head = file.first_deleted;
  // A key left behind (an index walk is running, or the user declined the
  // update) no longer matches the records once this record is deleted: the
  // file says so before the record changes, not only at the end of the
  // search, which a failed write, an aborted walk or a crash never reaches.
  if (!(update_index ? mark_index_before_record_write() : mark_index_before_missed_update())) return false;
  // A record that is already deleted keeps its place in the chain: linking
  // it again would make the chain run in a circle.
  if (status.live() && static_cast<int>(record_number) != head) {
    // The record becomes deleted and the header's head moves to it: two
    // writes, between which the record would lie outside the chain. The
    // chain is set aside in the file first (head -1), which is sound at
    // every step (write-safety.md).
    const bool chained = head != DELETED_NOT_FILLED;
    if (chained && !write_chain_head(DELETED_NOT_FILLED)) return false;
    encode_status_word(record, size, StatusWord::deleted(static_cast<uint16_t>(head)));
    if (!write_record(record_number, record)) {
      encode_status_word(record, size, status);
      // When the old head cannot go back, the chain is rebuilt after the command.
      if (chained && !write_chain_head(head)) {
        file.first_deleted = head;
        ++file.undelete_count;
      }
      return false;
    }
    if (chained && !write_chain_head(static_cast<int16_t>(record_number))) {
      // The file keeps the set-aside head; the program keeps the old one,
      // so the caller has the chain rebuilt after the command.
      file.first_deleted = head;
      FileHeader slot = window_header();
      slot.first_deleted = head;
      store_window_header(slot);
      ++file.undelete_count;
    }
  } else if (!write_record(record_number, record)) {
    return false;
  }
  if (!update_index) return false;
  return remove_index_key(record_number, record);
}

int undelete_all() {
  int missed = 0;
  const int recovered = recover_deleted_records(
      [](uint16_t record_number, const uint8_t* record) {
        // Without a current index there is no key to restore and none is missed.
        return !index_active() || index_not_current() || insert_index_key(record_number, record);
      },
      missed, mark_index_before_record_write);
  if (missed != 0) mark_index_not_current();
  return recovered;
}

}  // namespace ldg

// The deletion mark, the deleted-record chain and the recovery of deleted
// records.
//
// A deleted record keeps its slot and its contents; only its status word
// (the first 16-bit word, little-endian) changes. Deleted records are linked
// into a stack whose head is the record file header's first-deleted value, so
// that adding a record can reuse the most recently freed slot ("Autofill").
// The rules for chains that are damaged on disk are in docs/deleted-records.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ldg {

// The status word of a record: 0 for a live record; bit 15 set for a deleted
// one, whose bits 0-14 name the next record of the chain (0 at its end).
// A non-zero word with bit 15 clear is damage: it is neither live nor a
// chain member, and every operation that looks for "not live" treats it as
// deleted so that nothing is silently taken for a live record.
struct StatusWord {
  static constexpr uint16_t DELETED_BIT = 0x8000;
  static constexpr uint16_t LINK_MASK = 0x7FFF;
  // The word of a record deleted while reuse is off: marked, never chained.
  static constexpr uint16_t UNCHAINED = 0xFFFF;

  uint16_t value = 0;

  bool live() const { return value == 0; }
  bool marked_deleted() const { return (value & DELETED_BIT) != 0; }
  uint16_t link() const { return static_cast<uint16_t>(value & LINK_MASK); }

  static StatusWord live_word() { return StatusWord{0}; }
  // A deleted record linked to `next`. Only bits 0-14 of `next` are kept, so
  // a head of -1 (reuse off) gives the unchained mark FFFFh.
  static StatusWord deleted(uint16_t next) {
    return StatusWord{static_cast<uint16_t>(DELETED_BIT | (next & LINK_MASK))};
  }
};

// The one place where a status word is taken from or put into a record's
// bytes. A record shorter than two bytes (or none) has no status word:
// decoding gives false and leaves `word` live, encoding gives false and
// writes nothing.
bool decode_status_word(const uint8_t* record, size_t size, StatusWord& word);
bool encode_status_word(uint8_t* record, size_t size, StatusWord word);

// Writes a new chain head into the file header (DELETED_NOT_FILLED sets the
// chain aside: deleted records not chained, sound at every step of a change
// that takes several writes, docs/write-safety.md). On failure the old head
// is put back in memory and in the window's header slot. True on success.
bool write_chain_head(int16_t head);

// Add menu "Autofill": "Fill deleted records (Y/N)? " with the current state
// as the default. Turning reuse on rebuilds the chain; turning it off writes
// -1 as the chain head.
void toggle_fill_deleted();

// Rebuilds the chain from the status words of all records, ignoring the old
// links: every record that is not live is linked, highest number first. With
// reuse off it only says "Autofill must be on for new chain". Clears
// active_file().undelete_count.
void establish_deleted_chain();

// Walks the chain from the head, towards lower record numbers, and reports
// its length; offers to rebuild the chain afterwards. The walk visits every
// record at most once and never more records than the file holds, so a
// cyclic or damaged chain ends with "The chain is corrupt". Returns the
// number of chain members counted (0 when there is no chain to walk).
int count_deleted_chain();

// Puts a recovered record's key back where the layers above keep keys;
// false when it could not, and the record then counts as missing there.
using RestoreKey = bool (*)(uint16_t record_number, const uint8_t* record);
// Called once before the first record is written; false stops the
// recovery with nothing changed (the callee has told the user why).
using BeforeRecordWrites = bool (*)();

// The record store's part of View/Edit "Un-delete" (undelete_all in
// index/index_maintenance.h): asks, makes every deleted record live again
// and hands each to `restore_key` (after `before_writes`, when given, has
// agreed). The records it refused are reported as
// " (Bad Index)" and their number goes to missed_keys (0 when the function
// returns early). Returns the number of records recovered.
int recover_deleted_records(RestoreKey restore_key, int& missed_keys, BeforeRecordWrites before_writes = nullptr);

}  // namespace ldg

// The index file and index RAM: the 18-byte header, the directory block,
// the window of data blocks and the scratch block, loading with its checks,
// the window moves, and the writes of blocks and header.
//
// Index RAM is work_buffers().index_ram. Everything in it is reached through
// the functions here; every block they hand out lies wholly inside the
// buffer, whatever the file on disk held. The rules are in docs/index-file.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ldg {

constexpr size_t INDEX_HEADER_SIZE = 18;
// Index RAM holds the header at its start and the directory block right
// after it.
constexpr size_t INDEX_HEADER_OFFSET = 0;
constexpr size_t INDEX_BLOCK_OFFSET = INDEX_HEADER_OFFSET + INDEX_HEADER_SIZE;
constexpr uint8_t INDEX_NOT_CURRENT_MARK = '*';
constexpr int MIN_ENTRIES_PER_BLOCK = 10;
constexpr int MAX_ENTRIES_PER_BLOCK = 800;

// The header at offset 0 of the index file and of index RAM.
struct IndexHeader {
  uint8_t owner[8] = {};      // record file base name, NUL-padded; byte 7 is the current mark
  int16_t index_field = 0;    // field number in the field table, from 1
  int16_t key_length = 0;     // bytes of key in each entry
  int16_t entries_per_block = 0;
  int16_t block_count = 0;    // data blocks in use, numbered 1..block_count
  int16_t key_count = 0;      // used entries in all data blocks
};

// The one place where the header's bytes are encoded and decoded.
void encode_index_header(const IndexHeader& header, uint8_t (&bytes)[INDEX_HEADER_SIZE]);
IndexHeader decode_index_header(const uint8_t (&bytes)[INDEX_HEADER_SIZE]);

// One block of entries inside index RAM: `entries` entries of key_length + 2
// bytes, each a key followed by its record number word (0: empty entry).
// A default-made block (bytes == nullptr) stands for "none". Entry accessors
// take positions 0..entries-1; outside that they give nullptr / 0 / false.
struct IndexBlock {
  uint8_t* bytes = nullptr;
  int entries = 0;
  int key_length = 0;

  explicit operator bool() const { return bytes != nullptr; }
  size_t entry_size() const { return static_cast<size_t>(key_length) + 2; }
  size_t size() const { return entry_size() * static_cast<size_t>(entries); }
  uint8_t* entry(int i) const;
  uint8_t* key(int i) const { return entry(i); }
  uint16_t record(int i) const;
  void set_record(int i, uint16_t record_number) const;
  bool used(int i) const { return record(i) != 0; }
  // Position of the last used entry, -1 when the block is empty.
  int last_used() const;
  void clear() const;
};

// The header as index RAM holds it (all zero when index RAM is too small to
// hold one), and its replacement. Writing the header also brings
// index_state() (not_current, key_count) in step with it.
IndexHeader index_header();
void set_index_header(const IndexHeader& header);

// True when an index is active: the index name is not empty and a header
// with a usable block geometry is loaded.
bool index_active();
// True when the active index is marked not current (header byte 7 is '*').
bool index_not_current();

// Where the index field lies in a record and how it is typed ('A' or 'N'),
// from the field table. False for a field number the table does not hold or
// whose bytes do not lie inside the record size.
struct IndexFieldLayout {
  char type = 0;
  int offset = 0;  // from the start of the record (the status word is at 0)
  int size = 0;
};
bool index_field_layout(int field, IndexFieldLayout& layout);

// Whether a header can be used for an index on a field laid out as `field`
// (nullptr when its field number names no field a key can be made of):
// the checks load_index refuses an index for. Pure.
enum class IndexHeaderFault { none, improper, old_numeric };
IndexHeaderFault index_header_fault(const IndexHeader& header, const IndexFieldLayout* field);

// Whether a directory block as read from the file is usable: its first
// block_count entries name each data block 1..block_count once and the rest
// are empty; an index without keys may still have its one entry empty. Pure.
bool index_directory_sound(const IndexHeader& header, const IndexBlock& directory);

// "%.2s%.8s%.4s": data drive, index name, ".ndx".
std::string index_file_name();

// The directory (block 0), the scratch block used by a split, and the data
// block n through the window (moving it when n lies outside). get_index_block
// reports " Index blk too big. " (7) for n above the block count, and
// " Index read. " (9) when a window read fails (the slot is still returned,
// cleared, so nothing stale is taken for the block). Blocks are views into
// index RAM, valid until the next window move or load.
IndexBlock index_directory();
IndexBlock index_scratch_block();
IndexBlock get_index_block(int n);
// The window's copy of data block n when the window holds it; never reads
// and never reports.
IndexBlock held_index_block(int n);

// Writes one block size of bytes from `block` as block n of the index file.
// n above block count + 1: error 10 (debug only); a failed write: 12
// " Index blk save. ". False also when no index is active.
bool save_index_block(const IndexBlock& block, int n);
// Writes the 18 header bytes of index RAM at offset 0; failure: 16
// " Index hdr save. ".
bool save_index_header();
// Creates or truncates the index file and writes header and blocks
// 0..block count from index RAM in one piece. On failure with a block count
// above 0, block count and key count in RAM become 0.
bool write_index_file();
// With an index active: '*' into header byte 7, and the header saved.
// True when the saved header carries the mark.
bool mark_index_not_current();

// Loads the index named by active_file().index_name into index RAM with the
// checks of docs/index-file.md ("Improper index", "Old index - create a new
// one", error 57 "Index RAM too small."). False leaves index RAM unusable
// for the index; open_index then puts the "no index" header in.
bool load_index();
// load_index, or on failure the "no index" header (entries per block 10,
// everything else 0) and an empty index name.
bool open_index();
// The "no index" header in index RAM; no index is active afterwards.
void set_no_index_header();

// The capacity rule of an index with n entries a block: (n / 2) x n - 2
// keys (negative for nonsense n below 2).
long index_capacity(int entries_per_block);

// The most records a file whose index has this many entries a block may
// hold: index_capacity, never below 0 and never above RECORD_NUMBER_LIMIT,
// the largest count a 16-bit signed record number allows (an index of more
// than 256 entries a block could track more keys than records can be
// numbered). check_file_set (fileset/load_file_set.h) puts it in
// active_file().max_records.
int max_records_for(int entries_per_block);

}  // namespace ldg

// The file set of the active data file: its file names, the record file
// header, the record file held open around a command, and the block reader
// the loaders share. Loading a whole set is fileset/load_file_set.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_name.h"  // build_file_name: every file of the set is named by it
#include "store/password.h"

namespace ldg {

struct WorkBuffer;

// The first 14 bytes of the record file (and of the file RAM window).
constexpr size_t FILE_HEADER_BYTES = 14;
// The smallest record size a record file may have: its header slot (the
// place of record 0) must hold the whole header.
constexpr uint16_t MIN_RECORD_SIZE = 14;
// The most records any file may hold: record numbers are signed 16-bit
// words, and the deleted-record chain links them in 15 bits.
constexpr int RECORD_NUMBER_LIMIT = 32766;
// Deleted records are not reused when the header's first deleted record is this.
constexpr int16_t DELETED_NOT_FILLED = -1;

// The record file header. The password is held as stored (scrambled).
struct FileHeader {
  uint16_t record_size = 0;
  uint16_t record_count = 0;       // number of the last record in the file
  int16_t first_deleted = 0;       // head of the deleted-record chain, 0 none, -1 not reused
  std::array<uint8_t, PASSWORD_MAX> password{};
};

using FileHeaderBytes = std::array<uint8_t, FILE_HEADER_BYTES>;

// The one place the header's bytes are laid out (little-endian).
FileHeaderBytes encode_file_header(const FileHeader& header);
FileHeader decode_file_header(const FileHeaderBytes& bytes);

// The header kept at the start of the file RAM window (all zero when the
// window is too small to hold it), and storing one there (false when it
// does not fit).
FileHeader window_header();
bool store_window_header(const FileHeader& header);

// Builds the record, index, screen form and first overlay file names of the
// active set from the data drive and its three base names.
void build_file_names();
// Clears the three base names and the four built names: no file set is
// selected afterwards.
void clear_file_set_names();
// Clears the form block, index RAM, the file RAM window and the record
// window, then the names.
void clear_file_set();
// Forgets the record window: no record counts as held in file RAM.
void reset_record_window();

// Reads `length` bytes at `offset` of a file into a buffer; the file is
// opened and closed here. A short read of at least one byte is success; the
// number of bytes read goes to *bytes_read when given. Errors are shown with
// place codes 17 and 0.
bool read_file_block(const std::string& file_name, void* buffer, size_t length, uint32_t offset,
                     size_t* bytes_read = nullptr);
// The same into a work buffer at `at`; false (nothing read) when the bytes
// would not fit there.
bool read_file_block(const std::string& file_name, WorkBuffer& buffer, size_t at, size_t length,
                     uint32_t offset, size_t* bytes_read = nullptr);

// Opens the record file and keeps it open (true when it is open);
// "Can't open record file. " on failure.
bool open_record_file();
// Closes the record file when it is held open; "Can't close record file"
// on failure.
void close_record_file();

// True when the drive may be used: an empty valid-drive list accepts every
// drive; otherwise the upper-cased letter must be one of its first 11.
bool drive_is_valid(char letter);

}  // namespace ldg

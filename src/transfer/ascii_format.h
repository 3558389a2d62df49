// The ".asc" data format of ASCII transfer, without any screen: one field
// of a record written as text, and one data item read back. The rules are
// in docs/transfer.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "transfer/transfer_state.h"

namespace ldg {

// Where a field lies in a record. A field whose bytes reach past the record
// is cut at its end.
struct TransferField {
  int number = -1;   // field number from 1; -1: an item that is skipped
  char type = 0;     // 'A', 'N' or 'C'
  int offset = 0;
  int length = 0;
};

// The longest item a skip entry consumes when it has no field of its own.
constexpr int SKIP_ITEM_LENGTH = 1580;

// Appends the bytes of one field of `record` (size bytes) to `out`: its
// delimiters, its text and its field break. `more_follow` is true when
// another field of the record comes after it.
void format_field(const BreakChars& chars, const TransferField& field, const uint8_t* record, size_t size,
                  bool more_follow, std::string& out);
// Appends the record break (with its CR unless lf_only).
void format_record_break(const BreakChars& chars, std::string& out);

// Bytes read one at a time with one byte of look-ahead, from a block source.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  int get() {
    if (pos_ == len_ && !refill()) return -1;
    return buffer_[pos_++];
  }
  int peek() {
    if (pos_ == len_ && !refill()) return -1;
    return buffer_[pos_];
  }

 protected:
  // Up to `capacity` bytes into `buffer`: their count, 0 at the end.
  virtual size_t fill(uint8_t* buffer, size_t capacity) = 0;

 private:
  bool refill() {
    len_ = fill(buffer_.data(), buffer_.size());
    pos_ = 0;
    return len_ > 0;
  }
  std::array<uint8_t, 8192> buffer_{};
  size_t pos_ = 0;
  size_t len_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

 protected:
  size_t fill(uint8_t* buffer, size_t capacity) override;

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// A file of the host. A read that fails ends the data like its end would,
// and is remembered.
class HostFileSource : public ByteSource {
 public:
  explicit HostFileSource(FileHandle handle) : handle_(handle) {}
  bool failed() const { return failed_; }

 protected:
  size_t fill(uint8_t* buffer, size_t capacity) override;

 private:
  FileHandle handle_;
  bool failed_ = false;
};

constexpr int ITEM_BAD = -2;
constexpr int ITEM_END_OF_FILE = -1;
constexpr int ITEM_DONE = 1;

// Why an item was bad text: the two bytes of the debug message.
struct ItemFault {
  bool after_nul = false;  // a byte other than NUL after a NUL of data
  int delimiter = 0;       // delimited: the closing delimiter ...
  int byte = 0;            // ... and the byte that followed it (-1: none)
};

// Reads one data item into `destination` (at most field.length bytes; with
// field.number -1 the item is read and nothing stored). Returns ITEM_BAD,
// ITEM_END_OF_FILE, the record break character when the item ended on it,
// or ITEM_DONE. With `merging` the rest of the field after the stored bytes
// is filled with NUL bytes (delimited form).
int read_data_item(ByteSource& in, const BreakChars& chars, const TransferField& field, uint8_t* destination,
                   bool merging, ItemFault* fault = nullptr);

}  // namespace ldg

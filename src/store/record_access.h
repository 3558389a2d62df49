// Record access: every record read passes through read_record, which keeps
// a window of consecutive records in the file RAM window (the header at its
// start, record `window_first` at offset S) and serves requests inside it
// without disk access. Records are written one at a time with write_record.
// Also the block writer of the file creators, the writer of a new record
// file and the header check that follows a failed read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ldg {

// The record's S bytes: in the window, in the record buffer (single-record
// mode) or the header slot for n = 0; nullptr on failure (shown here). The
// address stays valid until the next read_record that refills the window.
// With reload set, the record is read from the file even when the window
// holds it.
uint8_t* read_record(unsigned n, bool reload = false);

// The window's copy of record n when the window holds it, without any
// read; nullptr otherwise. Callers that write a record from another buffer
// bring the window's copy in step through it.
uint8_t* held_record(unsigned n);

// Writes S bytes from `data` as record n (0 is the header slot; record
// count + 1 appends, and the caller then raises the count). True on success.
bool write_record(unsigned n, const uint8_t* data);

// Cuts the record file back to its header slot and `count` records: takes
// back an appended record whose header could not follow it. True on
// success.
bool cut_record_file(unsigned count);

// Writes the header values of ActiveFile (record count, first deleted
// record) into the header slot of the window and writes record 0.
bool write_file_header();

// Writes `length` bytes at `offset` of a file, creating or truncating it
// first when `create` is set. Errors are shown with place codes 1, 2 and 31.
bool write_file_block(bool create, const std::string& file_name, const void* buffer, size_t length,
                      uint32_t offset);

// Writes a record file that holds only its header slot: record size S from
// ActiveFile, the password, no records, an empty deleted chain.
bool write_new_record_file();

// After a failed record read (or a short file found at load): scans the
// records, and when fewer than the header's count can be read and the
// file's size holds fewer, reports it and offers to lower the count to what
// the file holds; a read that merely failed lowers nothing. True when the
// count was lowered: the caller then marks the index not current, since it
// may hold keys of the records given up.
bool check_file_header();

// A record-sized work area in the file RAM window that no window refill
// touches; nullptr when no file set is loaded.
uint8_t* spare_record_area();

}  // namespace ldg

// Writes file sets (.scn, .fil, .ovN, .ndx) byte by byte from a short
// description, for tests. Deliberately independent of the program's own
// encoders: a fault in an encoder cannot hide itself by being used on both
// sides of a test. All numbers are little-endian; files are written with
// plain std::ofstream into a host directory (e.g. a TempDir's path() that is
// mapped as drive C:), so the DOS name "C:CUST.scn" finds "<dir>/CUST.scn".
//
// Example:
//   FixtureForm form;
//   form.fields = {{"NAME", 'A', 3, 0, 3, 12, 20},
//                  {"AGE", 'N', 4, 0, 4, 12, 3, 1, false, "Years"}};
//   write_fixture_scn(dir.path(), "CUST", form);       // CUST.scn
//   FixtureRecordFile fil;
//   fil.records = {fixture_record(form, {"Smith", "42"})};
//   write_fixture_fil(dir.path(), "CUST", form, fil);  // CUST.fil
//
// FixtureDrive (below) maps a fresh directory as drive C: for the program,
// and size_form_buffers gives the form-related work buffers their sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace ldg {
class Host;
}

namespace ldg::test {

// One user field of a screen form (table entries 1..n-1).
struct FixtureField {
  std::string name;  // at most 13 characters are stored (14-byte slot, NUL-terminated)
  char type = 'A';   // 'A', 'N', 'C' (anything else is written as given)
  int name_row = 3, name_col = 0, data_row = 3, data_col = 0, length = 1;
  int page = 1;
  bool hidden = false;  // sets bit 7 of the first name byte
  std::string text;     // help message / pattern / formula (cut to the 60-byte slot, NUL-padded)

  FixtureField() = default;
  // Braces work with any trailing values left out:
  // {"NAME", 'A', name_row, name_col, data_row, data_col, length, page, hidden, text}.
  FixtureField(std::string name_, char type_, int name_row_, int name_col_, int data_row_, int data_col_,
               int length_, int page_ = 1, bool hidden_ = false, std::string text_ = std::string())
      : name(std::move(name_)), type(type_), name_row(name_row_), name_col(name_col_), data_row(data_row_),
        data_col(data_col_), length(length_), page(page_), hidden(hidden_), text(std::move(text_)) {}
};

// A text field on page 1: its name at column 0 and its data at column 8 of
// `row`.
FixtureField text_field(const std::string& name, int length, int row = 3);

// A whole screen form. Every value a hostile test may want to spoil can be
// overridden; by default the file is exactly what a sound program writes.
struct FixtureForm {
  std::vector<FixtureField> fields;
  std::string header_name;                   // header file name; empty = the base name given to the writer
  int format_mark = 14;                      // FORM_FORMAT_MARK
  int entry0_length = 2;                     // doubles as the form version
  std::optional<int> entry_count;            // header entry count; default fields.size() + 1
  std::optional<uint32_t> text_offset;       // default 30 * (n + 1) + 17 for the real n
  std::optional<size_t> truncate_to;         // cut the file to this many bytes
  std::string slot0_text;                    // first bytes of text slot 0; empty = the header name
};

// Encoders of little-endian words, appended to `out`.
void put16(std::string& out, int value);
void put32(std::string& out, uint32_t value);
// One 30-byte field descriptor, exactly as stored.
std::string fixture_field_def(int page, const std::string& name, bool hidden, char type, int name_col,
                              int name_row, int data_col, int data_row, int length, int offset);

// The .scn bytes: header, entry 0 (page 1, type 'N', length entry0_length,
// offset 0), the fields with offsets computed in order (2 + sum of earlier
// lengths; negative lengths count as given), the terminating entry (all
// zero), a filler byte 0, then the text slots 0..n (slot 0 starts with the
// header name, slot n zero). n = fields.size() + 1.
std::string fixture_scn_bytes(const std::string& base_name, const FixtureForm& form);
// Writes <dir>/<base_name>.scn; returns the path written.
std::string write_fixture_scn(const std::string& host_dir, const std::string& base_name,
                              const FixtureForm& form);

// Byte offset of each field's data within a record, in the order of
// form.fields (2 for the first one: the status word comes first).
std::vector<int> fixture_offsets(const FixtureForm& form);
// Record size as the layout gives: 2 + sum of lengths, raised to >= 14 and even.
int fixture_record_size(const FixtureForm& form);

// A record image: status word (0 = live), then each field's value
// left-aligned and NUL-padded to its length, then NUL up to the record size.
// Values beyond the fields given are ignored; missing ones are empty.
std::string fixture_record(const FixtureForm& form, const std::vector<std::string>& values,
                           int status = 0);

// A record file. Records are byte strings padded with NUL (or cut) to the
// record size.
struct FixtureRecordFile {
  std::optional<int> record_size;   // default fixture_record_size(form)
  std::optional<int> record_count;  // default records.size()
  int first_deleted = 0;            // -1: deleted records are not reused
  std::string password;             // stored as given, at most 8 bytes (pass scrambled bytes for a real password)
  std::vector<std::string> records;
};
std::string fixture_fil_bytes(const FixtureForm& form, const FixtureRecordFile& file);
// The stored bytes of a real password, for FixtureRecordFile::password: each
// character up to the first NUL (at most 8) XOR 0xA5, as the record file
// header holds them.
std::string fixture_password_bytes(const std::string& password);
std::string write_fixture_fil(const std::string& host_dir, const std::string& base_name,
                              const FixtureForm& form, const FixtureRecordFile& file);

// An overlay image, 640 bytes: rows 0..10 (screen rows 3..13) of 42 bytes
// each, built from up to 11 row strings: the row's characters (cut to 40),
// trailing blanks turned into NUL, NUL up to 42; then 178 filler blanks.
std::string fixture_overlay_bytes(const std::vector<std::string>& rows);
// Writes <dir>/<screen_base>.ov<page> (page 1..9).
std::string write_fixture_overlay(const std::string& host_dir, const std::string& screen_base, int page,
                                  const std::vector<std::string>& rows);

// Writes <dir>/<base_name>.ndx with exactly these bytes (use for a "no index"
// header or any hand-built index).
std::string write_fixture_ndx(const std::string& host_dir, const std::string& base_name,
                              const std::string& bytes);

// Writes any file with exactly these bytes; returns its path.
std::string write_fixture_bytes(const std::string& host_dir, const std::string& file_name,
                                const std::string& bytes);

// Gives the form block, overlay, record buffer and file RAM work buffers the
// sizes load_settings gives them for this max fields setting (and sets the
// setting), zero-filled, without touching the memory budget.
void size_form_buffers(int max_fields = 41, size_t file_ram_bytes = 8000);

// A fresh directory mapped as drive C: of a PosixHost that the program uses
// (set_host) while this object lives; program().data_drive is "C:" and the
// current drive C:. Write fixture files into dir.path(). At destruction the
// default host comes back (set_host(nullptr)) and so does the data drive.
class FixtureDrive {
 public:
  FixtureDrive();
  ~FixtureDrive();
  FixtureDrive(const FixtureDrive&) = delete;
  FixtureDrive& operator=(const FixtureDrive&) = delete;

  TempDir dir;
  // The host, to wrap in a FaultHost when a test needs failures.
  Host& host();

 private:
  std::unique_ptr<Host> host_;
  std::string saved_data_drive_;
};

}  // namespace ldg::test

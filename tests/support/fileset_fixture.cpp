/*
 * Builds screen, record and overlay files byte by byte from a form description, without the
 * program's own writers, and puts them in a host directory. The form decides the field offsets and
 * the record size, so the same form must be used for a set's screen file and its record file.
 * Optional values replace computed header numbers, which lets a test write files that contradict
 * themselves. FixtureDrive maps a directory to drive C: for its lifetime and puts the previous
 * data drive back afterwards.
 */
#include "support/fileset_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/program.h"
#include "platform/host.h"
#include "platform/posix_host.h"
#include "shell/settings.h"

namespace ldg::test {

// Low byte first: 14 is stored as 0E 00, and -1 as FF FF. Only the low 16 bits of a larger value
// are kept.
void put16(std::string& out, int value) {
  const auto v = static_cast<uint16_t>(value);
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

namespace {

// `text` cut to `width` bytes and NUL-padded to exactly `width`.
std::string fixed(const std::string& text, size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, '\0');
  return out;
}

// Truncates an existing file, so no tail of a longer earlier one remains, and writes in binary
// mode so that no byte is translated.
std::string write_file(const std::string& host_dir, const std::string& file_name, const std::string& bytes) {
  std::filesystem::create_directories(host_dir);
  const std::string path = host_dir + "/" + file_name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

FixtureField text_field(const std::string& name, int length, int row) {
  FixtureField f;
  f.name = name;
  f.type = 'A';
  f.name_row = f.data_row = row;
  f.data_col = 8;
  f.length = length;
  return f;
}

// One entry is exactly 30 bytes: page 2, name 14, reserved 1, type 1 and six 16-bit numbers. The
// text offset in fixture_scn_bytes relies on this size.
std::string fixture_field_def(int page, const std::string& name, bool hidden, char type, int name_col,
                              int name_row, int data_col, int data_row, int length, int offset) {
  std::string out;
  put16(out, page);
  // Cutting at 13 characters keeps the fourteenth byte NUL, so the stored name always ends.
  std::string stored = fixed(name.substr(0, std::min<size_t>(name.size(), 13)), 14);
  // The top bit of the first name byte marks a hidden field: 'N' (0x4E) becomes 0xCE.
  if (hidden) stored[0] = static_cast<char>(static_cast<unsigned char>(stored[0]) | 0x80);
  out += stored;
  out.push_back('\0');  // reserved
  out.push_back(type);
  put16(out, name_col);
  put16(out, name_row);
  put16(out, data_col);
  put16(out, data_row);
  put16(out, length);
  put16(out, offset);
  return out;
}

// Data starts after the two status bytes, so fields of length 10 and 5 lie at offsets 2 and 12.
std::vector<int> fixture_offsets(const FixtureForm& form) {
  std::vector<int> offsets;
  int running = 2;
  for (const FixtureField& f : form.fields) {
    offsets.push_back(running);
    running += f.length;
  }
  return offsets;
}

int fixture_record_size(const FixtureForm& form) {
  int size = 2;
  for (const FixtureField& f : form.fields) size += f.length;
  // The file header is 14 bytes and fills a record slot, hence the minimum; odd sizes are then
  // rounded up. One field of length 5 gives 7, raised to 14, while length 15 gives 17, rounded to
  // 18.
  size = std::max(size, 14);
  if (size % 2 != 0) ++size;
  return size;
}

std::string fixture_scn_bytes(const std::string& base_name, const FixtureForm& form) {
  // Entry 0 counts as well, so two fields give n = 3.
  const int n = static_cast<int>(form.fields.size()) + 1;
  const std::string header_name = form.header_name.empty() ? base_name : form.header_name;
  std::string out = fixed(header_name, 8);
  put16(out, form.entry_count.value_or(n));
  put16(out, form.format_mark);
  // The texts follow 16 header bytes, n + 1 entries of 30 bytes and one filler byte; n = 3 gives
  // 137.
  put32(out, form.text_offset.value_or(static_cast<uint32_t>(30 * (n + 1) + 17)));

  out += fixture_field_def(1, "", false, 'N', 0, 0, 0, 0, form.entry0_length, 0);
  const std::vector<int> offsets = fixture_offsets(form);
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FixtureField& f = form.fields[i];
    out += fixture_field_def(f.page, f.name, f.hidden, f.type, f.name_col, f.name_row, f.data_col, f.data_row,
                             f.length, offsets[i]);
  }
  out += std::string(30, '\0');  // terminating entry
  out.push_back('\0');           // filler

  out += fixed(form.slot0_text.empty() ? header_name : form.slot0_text, 60);
  for (const FixtureField& f : form.fields) out += fixed(f.text, 60);
  out += std::string(60, '\0');  // slot n

  // Can only shorten the file; a limit at or past the end changes nothing.
  if (form.truncate_to && *form.truncate_to < out.size()) out.resize(*form.truncate_to);
  return out;
}

std::string write_fixture_scn(const std::string& host_dir, const std::string& base_name,
                              const FixtureForm& form) {
  return write_file(host_dir, base_name + ".scn", fixture_scn_bytes(base_name, form));
}

std::string fixture_record(const FixtureForm& form, const std::vector<std::string>& values, int status) {
  std::string out;
  put16(out, status);
  for (size_t i = 0; i < form.fields.size(); ++i) {
    // A negative length is taken as 0, since the cast would otherwise ask for a huge width.
    // Missing values become NULs and surplus ones are ignored.
    const int length = std::max(form.fields[i].length, 0);
    out += fixed(i < values.size() ? values[i] : std::string(), static_cast<size_t>(length));
  }
  const auto size = static_cast<size_t>(fixture_record_size(form));
  if (out.size() < size) out.resize(size, '\0');
  return out;
}

std::string fixture_fil_bytes(const FixtureForm& form, const FixtureRecordFile& file) {
  const int size = file.record_size.value_or(fixture_record_size(form));
  std::string out;
  put16(out, size);
  put16(out, file.record_count.value_or(static_cast<int>(file.records.size())));
  put16(out, file.first_deleted);
  out += fixed(file.password, 8);
  // The header takes a whole slot, so with a record size of 22 record 1 starts at byte 22 and
  // record 2 at byte 44. A size given below 14 still leaves the header complete.
  const auto slot = static_cast<size_t>(std::max(size, 14));
  out.resize(slot, '\0');
  for (const std::string& record : file.records) out += fixed(record, static_cast<size_t>(std::max(size, 0)));
  return out;
}

// Stops at eight characters or the first NUL; 'S' (0x53) becomes 0xF6. The padding that
// fixture_fil_bytes adds to a shorter password is plain NUL, not scrambled.
std::string fixture_password_bytes(const std::string& password) {
  std::string out;
  for (size_t i = 0; i < password.size() && i < 8 && password[i] != '\0'; ++i)
    out.push_back(static_cast<char>(password[i] ^ 0xA5));
  return out;
}

std::string write_fixture_fil(const std::string& host_dir, const std::string& base_name,
                              const FixtureForm& form, const FixtureRecordFile& file) {
  return write_file(host_dir, base_name + ".fil", fixture_fil_bytes(form, file));
}

// Eleven rows of 42 bytes and 178 blanks make 640 bytes. Rows past the eleventh are dropped and
// absent ones are all NUL.
std::string fixture_overlay_bytes(const std::vector<std::string>& rows) {
  std::string out;
  for (size_t r = 0; r < 11; ++r) {
    // At most 40 characters leave two or more NULs in each row. Trailing blanks are trimmed so
    // that the NULs follow the last visible character.
    std::string row = r < rows.size() ? rows[r].substr(0, std::min<size_t>(rows[r].size(), 40)) : std::string();
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += fixed(row, 42);
  }
  out += std::string(178, ' ');
  return out;
}

std::string write_fixture_overlay(const std::string& host_dir, const std::string& screen_base, int page,
                                  const std::vector<std::string>& rows) {
  return write_file(host_dir, screen_base + ".ov" + std::to_string(page), fixture_overlay_bytes(rows));
}

std::string write_fixture_ndx(const std::string& host_dir, const std::string& base_name,
                              const std::string& bytes) {
  return write_file(host_dir, base_name + ".ndx", bytes);
}

std::string write_fixture_bytes(const std::string& host_dir, const std::string& file_name,
                                const std::string& bytes) {
  return write_file(host_dir, file_name, bytes);
}

// Changes the field limit in settings() and leaves it changed, while the record buffer uses
// whatever max_record_size is already set.
void size_form_buffers(int max_fields, size_t file_ram_bytes) {
  settings().max_fields = static_cast<uint16_t>(max_fields);
  WorkBuffers& b = work_buffers();
  b.form_block.bytes.assign(form_block_bytes(static_cast<size_t>(max_fields)), 0);
  b.overlay.bytes.assign(OVERLAY_BYTES, 0);
  b.record_buffer.bytes.assign(static_cast<size_t>(settings().max_record_size) + 2, 0);
  b.file_ram.bytes.assign(file_ram_bytes, 0);
}

FixtureDrive::FixtureDrive() {
  HostConfig config;
  config.drives['C' - 'A'] = dir.path();
  config.start_drive = 'C';
  host_ = std::make_unique<PosixHost>(config);
  set_host(host_.get());
  // The qualifier is needed because the member host() hides the free function, which now returns
  // the host just installed.
  ldg::host().set_current_drive('C');
  saved_data_drive_ = program().data_drive;
  program().data_drive = "C:";
}

// The program drops its pointer here, before host_ is destroyed with the members.
FixtureDrive::~FixtureDrive() {
  set_host(nullptr);
  program().data_drive = saved_data_drive_;
}

Host& FixtureDrive::host() { return *host_; }

}  // namespace ldg::test

// The index file and index RAM. Layout of index RAM (docs/index-file.md):
//   0 .. 17                the IndexHeader
//   18 ..                  the directory (block 0), one block size
//   18 + block size ..     the window: W data blocks, window_first..window_last
//   read size + 2 ..       the scratch block of a split
// Nothing outside this file computes an address in index RAM: blocks are
// handed out as IndexBlock views that are checked to lie inside the buffer.
#include "index/index_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "core/index_state.h"
#include "core/little_endian.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"
#include "store/whole_file.h"

namespace ldg {

namespace {

constexpr size_t RAM_RESERVE = 4;          // the two spare bytes and their twin at the end
constexpr int NO_INDEX_ENTRIES = 10;       // entries_per_block of the "no index" header

WorkBuffer& ram() { return work_buffers().index_ram; }

uint8_t fold_case(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }


// True when [p, p + size) lies inside index RAM. Compared as addresses so
// that a pointer from anywhere else is refused rather than trusted.
bool inside_ram(const uint8_t* p, size_t size) {
  WorkBuffer& buffer = ram();
  if (p == nullptr || buffer.empty()) return false;
  const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
  const auto at = reinterpret_cast<uintptr_t>(p);
  if (at < begin) return false;
  return buffer.fits(static_cast<size_t>(at - begin), size);
}

// The view of one block size at `offset` of index RAM, or none.
IndexBlock block_at(size_t offset) {
  const IndexState& state = index_state();
  if (!state.loaded || state.block_size == 0) return {};
  if (!ram().fits(offset, state.block_size)) return {};
  const IndexHeader header = index_header();
  IndexBlock block;
  block.bytes = ram().data() + offset;
  block.entries = header.entries_per_block;
  block.key_length = header.key_length;
  if (block.size() != state.block_size) return {};
  return block;
}

// Offset of window slot n, or 0 when n is not held by the window.
size_t window_slot_offset(int n) {
  const IndexState& state = index_state();
  if (n < state.window_first || n > state.window_last) return 0;
  const int slot = n - state.window_first;
  if (slot >= state.window_blocks) return 0;
  return INDEX_HEADER_SIZE + state.block_size * (1 + static_cast<size_t>(slot));
}

void forget_window() {
  IndexState& state = index_state();
  state.window_first = 1;
  state.window_last = 0;
}

void sync_state(const IndexHeader& header) {
  IndexState& state = index_state();
  state.not_current = header.owner[7] == INDEX_NOT_CURRENT_MARK && !active_file().index_name.empty();
  state.key_count = header.key_count > 0 ? static_cast<uint16_t>(header.key_count) : 0;
}

// Set by load_index when the index file could not be opened or read (as
// against being refused for what it holds).
bool index_read_failed = false;

// Puts the not-current mark into the index file itself, without reading it:
// for an index the program could not read, and so will not keep in step
// with the records changed meanwhile. Only a file long enough to hold a
// header is marked; a failure is reported like a failed header save.
void mark_index_file_not_current(const std::string& name) {
  Host& h = host();
  const FileHandle handle = h.open(name, OpenMode::read_write);
  if (handle == NO_FILE) {
    show_error(16, " Index hdr save. ");
    return;
  }
  const uint8_t mark = INDEX_NOT_CURRENT_MARK;
  const long size = h.seek(handle, 0, SeekFrom::end);
  const bool ok = size >= static_cast<long>(INDEX_HEADER_SIZE) && h.seek(handle, 7, SeekFrom::start) == 7 &&
                  h.write(handle, &mark, 1) == 1;
  if (!h.close(handle) || (!ok && size >= static_cast<long>(INDEX_HEADER_SIZE))) show_error(16, " Index hdr save. ");
}

bool refuse_index(const char* message) {
  clear_message_line();
  show_message(message);
  beep();
  wait_message_key();
  return false;
}

// The owner check: bytes 0..6 against the record file's base name, any case.
bool owner_matches(const IndexHeader& header) {
  const std::string& name = active_file().base_name;
  for (size_t i = 0; i < 7; ++i) {
    const uint8_t expected = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    if (fold_case(header.owner[i]) != fold_case(expected)) return false;
  }
  return true;
}

}  // namespace

bool index_directory_sound(const IndexHeader& header, const IndexBlock& directory) {
  if (!directory || header.block_count < 0) return false;
  std::vector<bool> named(static_cast<size_t>(header.block_count) + 1, false);
  int used = 0;
  for (int i = 0; i < directory.entries; ++i) {
    const uint16_t block = directory.record(i);
    if (block == 0) continue;
    if (i != used || block > header.block_count || named[block]) return false;
    named[block] = true;
    ++used;
  }
  if (used == header.block_count) return true;
  return header.key_count == 0 && header.block_count == 1 && used == 0;
}

IndexHeaderFault index_header_fault(const IndexHeader& header, const IndexFieldLayout* field) {
  if (field == nullptr || (field->type != 'A' && field->type != 'N')) return IndexHeaderFault::improper;
  if (field->type == 'N' && header.key_length != 8) return IndexHeaderFault::old_numeric;
  const int epb = header.entries_per_block;
  if ((field->type == 'A' && (header.key_length < 1 || header.key_length > field->size)) ||
      epb < MIN_ENTRIES_PER_BLOCK || epb > MAX_ENTRIES_PER_BLOCK || epb % 2 != 0 || header.block_count < 1 ||
      header.block_count > epb || header.key_count < 0 ||
      header.key_count > static_cast<long>(header.block_count) * epb) {
    return IndexHeaderFault::improper;
  }
  return IndexHeaderFault::none;
}

void encode_index_header(const IndexHeader& header, uint8_t (&bytes)[INDEX_HEADER_SIZE]) {
  std::memcpy(bytes, header.owner, sizeof header.owner);
  write_u16le(bytes + 8, static_cast<uint16_t>(header.index_field));
  write_u16le(bytes + 10, static_cast<uint16_t>(header.key_length));
  write_u16le(bytes + 12, static_cast<uint16_t>(header.entries_per_block));
  write_u16le(bytes + 14, static_cast<uint16_t>(header.block_count));
  write_u16le(bytes + 16, static_cast<uint16_t>(header.key_count));
}

IndexHeader decode_index_header(const uint8_t (&bytes)[INDEX_HEADER_SIZE]) {
  IndexHeader header;
  std::memcpy(header.owner, bytes, sizeof header.owner);
  header.index_field = static_cast<int16_t>(read_u16le(bytes + 8));
  header.key_length = static_cast<int16_t>(read_u16le(bytes + 10));
  header.entries_per_block = static_cast<int16_t>(read_u16le(bytes + 12));
  header.block_count = static_cast<int16_t>(read_u16le(bytes + 14));
  header.key_count = static_cast<int16_t>(read_u16le(bytes + 16));
  return header;
}

uint8_t* IndexBlock::entry(int i) const {
  if (bytes == nullptr || i < 0 || i >= entries) return nullptr;
  return bytes + entry_size() * static_cast<size_t>(i);
}

uint16_t IndexBlock::record(int i) const {
  const uint8_t* e = entry(i);
  return e == nullptr ? 0 : read_u16le(e + key_length);
}

void IndexBlock::set_record(int i, uint16_t record_number) const {
  uint8_t* e = entry(i);
  if (e != nullptr) write_u16le(e + key_length, record_number);
}

int IndexBlock::last_used() const {
  for (int i = entries - 1; i >= 0; --i) {
    if (used(i)) return i;
  }
  return -1;
}

void IndexBlock::clear() const {
  if (bytes != nullptr) std::memset(bytes, 0, size());
}

IndexHeader index_header() {
  uint8_t bytes[INDEX_HEADER_SIZE] = {};
  if (!ram().read(INDEX_HEADER_OFFSET, bytes, sizeof bytes)) return IndexHeader{};
  return decode_index_header(bytes);
}

void set_index_header(const IndexHeader& header) {
  uint8_t bytes[INDEX_HEADER_SIZE];
  encode_index_header(header, bytes);
  ram().write(INDEX_HEADER_OFFSET, bytes, sizeof bytes);
  sync_state(header);
}

bool index_active() { return !active_file().index_name.empty() && index_state().loaded; }

bool index_not_current() { return ram().get(7) == INDEX_NOT_CURRENT_MARK; }

bool index_field_layout(int field, IndexFieldLayout& layout) {
  if (field < 1 || field >= count_fields()) return false;
  const FieldDef def = field_def(field);
  if (def.length < 1 || def.offset < 2) return false;
  if (static_cast<int>(def.offset) + def.length > active_file().record_size) return false;
  layout.type = def.type;
  layout.offset = def.offset;
  layout.size = def.length;
  return true;
}

std::string index_file_name() { return build_file_name(active_file().index_name, ".ndx"); }

IndexBlock index_directory() { return block_at(INDEX_BLOCK_OFFSET); }

IndexBlock index_scratch_block() { return block_at(index_state().scratch_offset); }

IndexBlock get_index_block(int n) {
  IndexState& state = index_state();
  if (!state.loaded) return {};
  const IndexHeader header = index_header();
  if (n < 1 || n > header.block_count) {
    show_error(7, " Index blk too big. ");
    return {};
  }
  if (const size_t offset = window_slot_offset(n); offset != 0) return block_at(offset);

  int first = n;
  int last = n + state.window_blocks - 1;
  if (last > header.block_count) {
    last = header.block_count;
    first = last - state.window_blocks + 1;
    if (first < 1) first = 1;
  }
  const size_t length = static_cast<size_t>(last - first + 1) * state.block_size;
  const uint64_t offset = INDEX_HEADER_SIZE + static_cast<uint64_t>(first) * state.block_size;
  const size_t window_offset = INDEX_HEADER_SIZE + state.block_size;
  size_t got = 0;
  // Until the read has succeeded the window holds nothing, so a failed read
  // can never leave half-read blocks standing for the ones asked for.
  forget_window();
  // A short read (a file cut short) still serves the blocks it brought in
  // whole; the window then ends with the last of them.
  const bool read_ok =
      offset <= UINT32_MAX && ram().fits(window_offset, length) &&
      read_file_block(index_file_name(), ram(), window_offset, length, static_cast<uint32_t>(offset), &got);
  const int blocks_read = read_ok ? static_cast<int>(got / state.block_size) : 0;
  if (n - first >= blocks_read) {
    show_error(9, " Index read. ");
    return {};
  }
  state.window_first = first;
  state.window_last = std::min(last, first + blocks_read - 1);
  return block_at(window_slot_offset(n));
}

IndexBlock held_index_block(int n) {
  if (!index_state().loaded || n < 1 || n > index_header().block_count) return {};
  const size_t offset = window_slot_offset(n);
  return offset == 0 ? IndexBlock{} : block_at(offset);
}

bool save_index_block(const IndexBlock& block, int n) {
  const IndexState& state = index_state();
  if (!index_active() || !block || block.size() != state.block_size || !inside_ram(block.bytes, block.size())) {
    return false;
  }
  const IndexHeader header = index_header();
  if (n < 0 || n > header.block_count + 1) return show_error(10, " ");
  const uint64_t offset = INDEX_HEADER_SIZE + static_cast<uint64_t>(n) * state.block_size;
  if (offset > UINT32_MAX ||
      !write_file_block(false, index_file_name(), block.bytes, block.size(), static_cast<uint32_t>(offset))) {
    return show_error(12, " Index blk save. ");
  }
  return true;
}

bool save_index_header() {
  if (active_file().index_name.empty() || !ram().fits(INDEX_HEADER_OFFSET, INDEX_HEADER_SIZE)) return false;
  IndexState& state = index_state();
  const uint8_t* bytes = ram().data() + INDEX_HEADER_OFFSET;
  const std::string name = index_file_name();
  constexpr size_t OWNER_BYTES = 8;  // the owner name, byte 7 the current mark
  bool ok = false;
  if (state.file_marked && bytes[7] != INDEX_NOT_CURRENT_MARK) {
    // The mark goes back last, in a write of its own: a write cut short
    // after it can then never leave a current mark over stale counts.
    ok = write_file_block(false, name, bytes + OWNER_BYTES, INDEX_HEADER_SIZE - OWNER_BYTES, OWNER_BYTES) &&
         write_file_block(false, name, bytes, OWNER_BYTES, 0);
  } else {
    ok = write_file_block(false, name, bytes, INDEX_HEADER_SIZE, 0);
  }
  if (!ok) return show_error(16, " Index hdr save. ");
  state.file_marked = bytes[7] == INDEX_NOT_CURRENT_MARK;  // the file's header is RAM's again
  return true;
}

bool write_index_file() {
  if (active_file().index_name.empty()) return false;
  IndexHeader header = index_header();
  const bool geometry_ok = header.key_length > 0 && header.entries_per_block > 0 && header.block_count >= 0;
  const uint64_t block_size = geometry_ok ? static_cast<uint64_t>(header.key_length + 2) *
                                                static_cast<uint64_t>(header.entries_per_block)
                                          : 0;
  const uint64_t length = INDEX_HEADER_SIZE + (static_cast<uint64_t>(header.block_count) + 1) * block_size;
  bool ok = geometry_ok && ram().fits(0, length) &&
            write_whole_file(index_file_name(), ram().data(), static_cast<size_t>(length));
  if (ok) index_state().file_marked = header.owner[7] == INDEX_NOT_CURRENT_MARK;
  if (!ok && header.block_count != 0) {
    header.block_count = 0;
    header.key_count = 0;
    set_index_header(header);
  }
  return ok;
}

bool mark_index_not_current() {
  if (active_file().index_name.empty() || !ram().put(7, INDEX_NOT_CURRENT_MARK)) return false;
  index_state().not_current = true;
  return save_index_header();
}

bool load_index() {
  IndexState& state = index_state();
  state.loaded = false;
  state.file_marked = false;
  state.block_size = 0;
  state.window_blocks = 0;
  forget_window();
  if (active_file().index_name.empty()) return false;
  const std::string name = index_file_name();
  WorkBuffer& buffer = ram();
  if (buffer.size() < INDEX_HEADER_SIZE + RAM_RESERVE) return show_error(57, "Index RAM too small.");

  size_t got = 0;
  buffer.write(INDEX_HEADER_OFFSET, std::array<uint8_t, INDEX_HEADER_SIZE>{}.data(), INDEX_HEADER_SIZE);
  if (!read_file_block(name, buffer, INDEX_HEADER_OFFSET, INDEX_HEADER_SIZE, 0, &got)) {
    index_read_failed = host().file_exists(name);
    beep();
    return false;
  }
  const IndexHeader header = index_header();
  sync_state(header);
  state.file_marked = header.owner[7] == INDEX_NOT_CURRENT_MARK;
  if (got < INDEX_HEADER_SIZE || !owner_matches(header)) return refuse_index("Improper index");

  IndexFieldLayout field;
  const bool field_ok = index_field_layout(header.index_field, field);
  switch (index_header_fault(header, field_ok ? &field : nullptr)) {
    case IndexHeaderFault::none:
      break;
    case IndexHeaderFault::old_numeric:
      return refuse_index("Old index - create a new one");
    case IndexHeaderFault::improper:
      return refuse_index("Improper index");
  }
  const int epb = header.entries_per_block;
  const size_t block_size = static_cast<size_t>(header.key_length + 2) * static_cast<size_t>(epb);
  const size_t usable = buffer.size() - INDEX_HEADER_SIZE - RAM_RESERVE;
  if (usable / block_size < 3) return show_error(57, "Index RAM too small.");
  const size_t e = usable / block_size;
  const uint64_t total = INDEX_HEADER_SIZE + (static_cast<uint64_t>(header.block_count) + 1) * block_size;

  state.block_size = block_size;
  state.window_blocks = static_cast<int>(e - 2);
  size_t read_size = 0;
  if (buffer.size() >= INDEX_HEADER_SIZE + block_size + 2 &&
      buffer.size() - INDEX_HEADER_SIZE - block_size - 2 >= total) {
    state.window_last = header.block_count;
    read_size = static_cast<size_t>(total);
  } else {
    state.window_last = state.window_blocks;
    read_size = INDEX_HEADER_SIZE + (e - 1) * block_size;
  }
  state.scratch_offset = read_size + 2;

  // Keep the header so that a failed read still leaves it in place for
  // mark_index_not_current.
  uint8_t header_bytes[INDEX_HEADER_SIZE];
  buffer.read(INDEX_HEADER_OFFSET, header_bytes, sizeof header_bytes);
  std::memset(buffer.data(), 0, read_size);
  got = 0;
  const bool read_ok = read_file_block(name, buffer, 0, read_size, 0, &got);
  if (!read_ok || got != read_size) {
    buffer.write(INDEX_HEADER_OFFSET, header_bytes, sizeof header_bytes);
    forget_window();
    // A file shorter than the blocks its header promises. Blocks beyond the
    // part read here are checked as the window reaches them.
    index_read_failed = !read_ok;
    return read_ok ? refuse_index("Improper index") : false;
  }
  state.loaded = true;
  if (!index_directory_sound(header, index_directory())) {
    state.loaded = false;
    forget_window();
    return refuse_index("Improper index");
  }
  sync_state(index_header());
  return true;
}

void set_no_index_header() {
  IndexState& state = index_state();
  state.loaded = false;
  state.block_size = 0;
  state.window_blocks = 0;
  state.scratch_offset = 0;
  forget_window();
  IndexHeader header;
  header.entries_per_block = NO_INDEX_ENTRIES;
  set_index_header(header);
  state.not_current = false;
}

bool open_index() {
  index_read_failed = false;
  if (load_index()) return true;
  // Records changed while the index could not be read are not in it: on
  // disk it must no longer claim to be current.
  if (index_read_failed) mark_index_file_not_current(index_file_name());
  set_no_index_header();
  active_file().index_name.clear();
  active_file().index_file_name.clear();
  return false;
}

long index_capacity(int entries_per_block) {
  const long n = entries_per_block;
  return (n / 2) * n - 2;
}

int max_records_for(int entries_per_block) {
  if (entries_per_block < 2) return 0;  // only a nonsense header gives these
  return static_cast<int>(std::clamp(index_capacity(entries_per_block), 0L, static_cast<long>(RECORD_NUMBER_LIMIT)));
}

}  // namespace ldg

// Building an index from the record file, and the batch update.
//
// Index RAM during a build (the geometry is that of the freshly loaded,
// empty index, see index/index_file.h):
//   0 .. 17                 the header
//   18 ..                   the directory (block 0)
//   18 + block size ..      the window area: W blocks, which receive the
//                           extracted entries (entries_per_block x W of them)
// Every file on disk claims to be a current index only once it holds every
// key: the index is written with the not-current mark in byte 7 and the mark
// of the file's name is put back by the last write. A build that stops half
// way therefore leaves an index that shows "*" (or none at all), never one
// that looks sound while keys are missing.
#include "index/index_build.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/little_endian.h"
#include "core/program.h"
#include "core/settings.h"
#include "index/index_file.h"
#include "index/index_maintenance.h"
#include "index/key_order.h"
#include "index/keys.h"
#include "index/scratch_lease.h"
#include "index/sort.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {
namespace {

// Reserve of file RAM that the merge's output buffer leaves alone, and the
// entries it gives up besides: (file RAM - 128) div entry size - 4 entries.
constexpr size_t MERGE_RAM_RESERVE = 128;
constexpr size_t MERGE_SPARE_ENTRIES = 4;

WorkBuffer& index_ram() { return work_buffers().index_ram; }

size_t window_area_offset() { return INDEX_HEADER_SIZE + index_state().block_size; }

// Bytes of the window area that lie inside index RAM.
size_t window_area_bytes() {
  const IndexState& state = index_state();
  if (!state.loaded || state.block_size == 0 || state.window_blocks < 1) return 0;
  const size_t wanted = state.block_size * static_cast<size_t>(state.window_blocks);
  const size_t at = window_area_offset();
  if (!index_ram().fits(at, 0)) return 0;
  return std::min(wanted, index_ram().size() - at);
}


// The current mark of the active file: the upper-cased eighth character of
// its name, NUL for shorter names.
uint8_t current_mark() {
  const std::string& name = active_file().base_name;
  if (name.size() < 8) return 0;
  return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[7])));
}

void set_mark(uint8_t mark) {
  IndexHeader header = index_header();
  header.owner[7] = mark;
  set_index_header(header);
}

// How an extraction ended: a record that could not be read (or a key that
// could not be formed) must fail the build, while a batch of deleted
// records simply holds no entries.
struct Extraction {
  size_t count = 0;
  bool failed = false;
};

Extraction extract(unsigned& first_record, size_t capacity, int field) {
  Extraction result;
  show_message("Extracting index field...");
  const IndexHeader header = index_header();
  IndexFieldLayout layout;
  const int key_length = header.key_length;
  if (!index_field_layout(field, layout) || key_length < 1) {
    result.failed = true;
    clear_message_line();
    return result;
  }
  const size_t entry_size = static_cast<size_t>(key_length) + 2;
  // Never more entries than the window area holds, whatever the caller asks.
  capacity = std::min(capacity, window_area_bytes() / entry_size);
  uint8_t* area = capacity > 0 ? index_ram().data() + window_area_offset() : nullptr;

  const ActiveFile& file = active_file();
  unsigned n = first_record;
  bool refresh = true;
  while (result.count < capacity && n <= file.record_count) {
    const uint8_t* record = read_record(n, refresh);
    refresh = false;
    if (record == nullptr) {
      show_error(PLACE_EXTRACT_READ, " ");
      first_record = n;
      result.count = 0;
      result.failed = true;
      return result;
    }
    if (read_u16le(record) == 0) {
      uint8_t* entry = area + result.count * entry_size;
      if (!make_index_key(record + layout.offset, layout.size, key_length, layout.type, entry)) {
        first_record = n;
        result.count = 0;
        result.failed = true;
        return result;
      }
      write_u16le(entry + key_length, static_cast<uint16_t>(n));
      ++result.count;
    }
    ++n;
  }
  first_record = n;
  show_message("Sorting...");
  sort_index_entries(std::span<uint8_t>(area, result.count * entry_size), result.count);
  clear_message_line();
  return result;
}

// Keeps the record file open for the build and closes it afterwards unless
// the caller held it open already.
struct RecordFileHold {
  bool opened_here = false;
  bool open() {
    if (active_file().record_file_open) return true;
    if (!open_record_file()) return false;
    opened_here = true;
    return true;
  }
  ~RecordFileHold() {
    if (opened_here) close_record_file();
  }
};

// Run files of one build, removed when the build ends unless merged away.
struct RunFiles {
  int made = 0;  // runs 1..made may exist
  ~RunFiles() {
    for (int run = 1; run <= made; ++run) {
      const std::string name = run_file_name(run);
      // A run file left behind only wastes disk space, but nothing else
      // ever removes it: one more try before giving up.
      for (int attempt = 0; attempt < 2 && host().file_exists(name); ++attempt) host().remove(name);
    }
  }
};

// Writes `length` bytes to an open file; false on a short or failed write.
bool write_all(FileHandle h, const uint8_t* bytes, size_t length) {
  if (length == 0) return true;
  const long wrote = host().write(h, bytes, length);
  return wrote >= 0 && static_cast<size_t>(wrote) == length;
}

// Reads up to `length` bytes; the count read, -1 on failure.
long read_some(FileHandle h, uint8_t* bytes, size_t length) {
  size_t got = 0;
  while (got < length) {
    const long n = host().read(h, bytes + got, length - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

// Directory entry i - 1 for data block i: the block's highest key, or for an
// empty block the key of the entry before it.
void set_directory_entry(const IndexBlock& directory, int block_number, const IndexBlock& block) {
  uint8_t* target = directory.entry(block_number - 1);
  if (target == nullptr) return;
  const int last = block.last_used();
  const size_t key_length = static_cast<size_t>(directory.key_length);
  if (last >= 0) {
    std::memcpy(target, block.key(last), key_length);
  } else if (block_number >= 2) {
    std::memmove(target, directory.key(block_number - 2), key_length);
  } else {
    std::memset(target, 0, key_length);
  }
  directory.set_record(block_number - 1, static_cast<uint16_t>(block_number));
}

// The in-RAM layout of `total` sorted entries lying packed in the window
// area: blocks 1.. in the window slots, the directory filled in. False when
// the blocks would not fit in index RAM or the directory.
bool lay_out_in_ram(size_t total) {
  IndexHeader header = index_header();
  const int per_block = header.entries_per_block;
  const int blocks = static_cast<int>(total / static_cast<size_t>(per_block)) + 1;
  const size_t block_size = index_state().block_size;
  if (total > static_cast<size_t>(INT16_MAX)) return false;
  // An exact multiple ends in an empty block, which may lie one slot past
  // the window: it must be all zero there.
  const size_t end = INDEX_HEADER_SIZE + (static_cast<size_t>(blocks) + 1) * block_size;
  if (blocks > per_block || !index_ram().fits(0, end)) return false;
  const size_t used_bytes = total * (static_cast<size_t>(header.key_length) + 2);
  const size_t area = window_area_offset();
  std::memset(index_ram().data() + area + used_bytes, 0, end - area - used_bytes);

  const IndexBlock directory = index_directory();
  if (!directory) return false;
  directory.clear();
  header.block_count = static_cast<int16_t>(blocks);
  header.key_count = static_cast<int16_t>(total);
  set_index_header(header);
  for (int i = 1; i <= blocks; ++i) {
    IndexBlock block;
    block.bytes = index_ram().data() + area + static_cast<size_t>(i - 1) * block_size;
    block.entries = per_block;
    block.key_length = header.key_length;
    set_directory_entry(directory, i, block);
  }
  return true;
}

// An empty index (one empty data block) in RAM, written with the given mark.
bool write_empty_index(uint8_t mark) {
  IndexHeader header = index_header();
  const size_t block_size = index_state().block_size;
  const size_t end = INDEX_HEADER_SIZE + 2 * block_size;
  if (block_size == 0 || !index_ram().fits(0, end)) return false;
  std::memset(index_ram().data() + INDEX_HEADER_SIZE, 0, 2 * block_size);
  header.block_count = 1;
  header.key_count = 0;
  header.owner[7] = mark;
  set_index_header(header);
  return write_index_file();
}

// Puts the current mark into the file's header: the last write of a build.
bool finish_current() {
  set_mark(current_mark());
  if (save_index_header()) return true;
  set_mark(INDEX_NOT_CURRENT_MARK);
  return false;
}

enum class BuildEnd { done, no_entries, failed };

BuildEnd build_in_ram(int field, size_t capacity, bool& index_written) {
  unsigned first = 1;
  const Extraction got = extract(first, capacity, field);
  if (got.failed) return BuildEnd::failed;
  if (got.count == 0) return BuildEnd::no_entries;
  if (!lay_out_in_ram(got.count)) return BuildEnd::failed;
  set_mark(INDEX_NOT_CURRENT_MARK);
  index_written = true;
  if (!write_index_file()) return BuildEnd::failed;
  return finish_current() ? BuildEnd::done : BuildEnd::failed;
}

// Hands out the merged entries one block at a time: `fill` puts the next
// `count` entries (fewer at the end) at the start of the block buffer.
using BlockSource = std::function<bool(uint8_t* bytes, size_t count)>;

// Writes the index file from `total` sorted entries: header and directory
// area, the data blocks one at a time through `buffer`, then the directory
// and finally the current mark.
bool write_index_blocks(size_t total, const IndexBlock& buffer, const BlockSource& fill, bool& index_written) {
  IndexHeader header = index_header();
  const int per_block = header.entries_per_block;
  const int blocks = static_cast<int>(total / static_cast<size_t>(per_block)) + 1;
  const size_t block_size = index_state().block_size;
  const IndexBlock directory = index_directory();
  if (total > static_cast<size_t>(INT16_MAX) || blocks > per_block || !directory || !buffer ||
      buffer.size() != block_size) {
    return false;
  }
  directory.clear();
  header.block_count = static_cast<int16_t>(blocks);
  header.key_count = static_cast<int16_t>(total);
  header.owner[7] = INDEX_NOT_CURRENT_MARK;
  set_index_header(header);

  const std::string index_name = index_file_name();
  // The index is written over the old file in place, which is cut to the
  // new length at the end, rather than truncated to nothing first: a file
  // truncated to nothing and written again is written back by ext4 as it
  // is closed, about a millisecond for the 700 KB index of 32766 keys. The
  // first write is the not-current header either way, so a build that
  // stops part way leaves a file that says so.
  park_cursor();
  FileHandle out = host().open(index_name, OpenMode::write);
  if (out == NO_FILE) out = host().create(index_name);
  restore_cursor();
  if (out == NO_FILE) return false;
  index_written = true;
  const long file_size = static_cast<long>(INDEX_HEADER_SIZE + (static_cast<size_t>(blocks) + 1) * block_size);
  bool ok = write_all(out, index_ram().data(), INDEX_HEADER_SIZE + block_size);
  size_t left = total;
  for (int i = 1; ok && i <= blocks; ++i) {
    const size_t count = std::min(left, static_cast<size_t>(per_block));
    // fill writes the first count entries; only the unused rest is cleared.
    const size_t used = count * buffer.entry_size();
    std::memset(buffer.bytes + used, 0, block_size - used);
    ok = fill(buffer.bytes, count) && write_all(out, buffer.bytes, block_size);
    left -= count;
    set_directory_entry(directory, i, buffer);
  }
  if (ok) ok = host().truncate(out, file_size);
  if (!host().close(out)) ok = false;
  if (!ok) return false;
  return save_index_block(directory, 0) && finish_current();
}

// The index from one sorted run file; the window area is the block buffer.
bool write_index_from_run(int run, size_t total, bool& index_written) {
  const IndexHeader header = index_header();
  if (window_area_bytes() < index_state().block_size) return false;
  IndexBlock buffer;
  buffer.bytes = index_ram().data() + window_area_offset();
  buffer.entries = header.entries_per_block;
  buffer.key_length = header.key_length;
  const size_t entry_size = buffer.entry_size();
  park_cursor();
  const FileHandle in = host().open(run_file_name(run), OpenMode::read);
  restore_cursor();
  if (in == NO_FILE) return false;
  const bool ok = write_index_blocks(
      total, buffer,
      [&](uint8_t* bytes, size_t count) {
        const long got = read_some(in, bytes, count * entry_size);
        if (got < 0 || static_cast<size_t>(got) != count * entry_size) {
          show_error(PLACE_RUN_SHORT, " ");
          return false;
        }
        return true;
      },
      index_written);
  host().close(in);
  return ok;
}

// The order in which the pairwise merges would hand out equal keys of runs
// first..last: they would go on merging run a and a + 1 into a new run
// (a += 2) until one is left, each merge taking equal keys from its first
// input first, so equal keys leave in the left-to-right order of the leaves
// of that tree of merges. rank[run - first] is a run's place in it.
std::vector<int> equal_key_ranks(int first, int last) {
  std::vector<std::pair<int, int>> merged;  // the inputs of runs last + 1, ...
  int a = first;
  int k = last;
  while (a < k) {
    merged.push_back({a, a + 1});
    ++k;
    a += 2;
  }
  std::vector<int> rank(static_cast<size_t>(last - first + 1), 0);
  int place = 0;
  std::vector<int> pending{k};
  while (!pending.empty()) {
    const int run = pending.back();
    pending.pop_back();
    if (run <= last) {
      rank[static_cast<size_t>(run - first)] = place++;
      continue;
    }
    const auto [left, right] = merged[static_cast<size_t>(run - last - 1)];
    pending.push_back(right);
    pending.push_back(left);
  }
  return rank;
}

// A merge of several runs in one pass: each run reads through its own share
// of the window area, and a tournament tree of the runs by their next entry
// (on equal keys the run the pairwise merges would take first wins, see
// equal_key_ranks) picks the entry to go next, so the index comes out as
// the merges one pair at a time would make it. Each internal node keeps the
// loser of the match played there, so handing out one entry replays only
// the path from that run's leaf to the root: one comparison a level, about
// half of what a heap needs, and comparisons are most of a merge's time.
struct RunMerge {
  struct Input {
    FileHandle handle = NO_FILE;
    uint8_t* buffer = nullptr;
    size_t held = 0;
    size_t next = 0;
    bool done = false;  // no entry left
    // key_order::text_head of the next entry (0 for numeric keys), or the
    // highest head once the input is done, so that heads alone mostly
    // decide the matches.
    uint64_t head = 0;
  };
  std::vector<Input> inputs;
  std::vector<int> tree;  // tree[0] the winner, tree[1..k-1] the losers
  std::vector<int> rank;  // equal_key_ranks of the inputs
  size_t entry_size = 0;
  size_t share = 0;  // entries each input buffer holds
  bool failed = false;
  SortKeyOrder compare;

  const uint8_t* front(int i) const {
    const Input& in = inputs[static_cast<size_t>(i)];
    return in.buffer + in.next * entry_size;
  }
  // True when input i's next entry goes before input j's; a finished input
  // goes after every other.
  bool before(int i, int j) const {
    const Input& in_i = inputs[static_cast<size_t>(i)];
    const Input& in_j = inputs[static_cast<size_t>(j)];
    if (in_i.head != in_j.head) [[likely]] {
      return in_i.head < in_j.head;
    }
    if (in_i.done || in_j.done) return !in_i.done;
    const int c = key_order::compare(front(i), front(j), compare.key_length, compare.field_type);
    return c != 0 ? c < 0 : rank[static_cast<size_t>(i)] < rank[static_cast<size_t>(j)];
  }
  bool refill(Input& in) {
    const long got = read_some(in.handle, in.buffer, share * entry_size);
    if (got < 0 || static_cast<size_t>(got) % entry_size != 0) {
      failed = true;
      in.done = true;
      set_head(in);
      return false;
    }
    in.held = static_cast<size_t>(got) / entry_size;
    in.next = 0;
    in.done = in.held == 0;
    set_head(in);
    return !in.done;
  }
  void set_head(Input& in) const {
    in.head = in.done ? UINT64_MAX : 0;
    if (!in.done && !key_order::is_numeric(compare.field_type) && compare.key_length > 0) {
      in.head = key_order::text_head(in.buffer + in.next * entry_size, static_cast<size_t>(compare.key_length));
    }
  }

  bool open(int first, int last, size_t size) {
    entry_size = size;
    compare = active_index_key_order();
    const size_t count = static_cast<size_t>(last - first + 1);
    share = window_area_bytes() / entry_size / count;
    if (share == 0) return false;
    inputs.resize(count);
    rank = equal_key_ranks(first, last);
    uint8_t* area = index_ram().data() + window_area_offset();
    for (size_t i = 0; i < count; ++i) {
      Input& in = inputs[i];
      in.buffer = area + i * share * entry_size;
      park_cursor();
      in.handle = host().open(run_file_name(first + static_cast<int>(i)), OpenMode::read);
      restore_cursor();
      if (in.handle == NO_FILE) {
        show_error(PLACE_MERGE_OPEN, i == 0 ? " ina" : " inb");
        return false;
      }
      refill(in);
      if (failed) return false;
    }
    // Leaves count..2 count - 1 stand for the inputs; every internal node
    // plays its two subtrees' winners against each other.
    std::vector<int> winner(2 * count);
    for (size_t i = 0; i < count; ++i) winner[count + i] = static_cast<int>(i);
    tree.assign(count, 0);
    for (size_t node = count - 1; node >= 1; --node) {
      const int x = winner[2 * node];
      const int y = winner[2 * node + 1];
      const bool x_first = before(x, y);
      winner[node] = x_first ? x : y;
      tree[node] = x_first ? y : x;
    }
    tree[0] = winner[1];
    return true;
  }

  // Copies the next entry to `target`; false when none is left or a read failed.
  bool next(uint8_t* target) {
    if (tree.empty() || failed) return false;
    int w = tree[0];
    Input& in = inputs[static_cast<size_t>(w)];
    if (in.done) return false;
    std::memcpy(target, front(w), entry_size);
    ++in.next;
    if (in.next >= in.held) {
      refill(in);
    } else {
      set_head(in);
    }
    // The run just taken from plays its way up again.
    const size_t count = inputs.size();
    for (size_t node = (count + static_cast<size_t>(w)) / 2; node >= 1; node /= 2) {
      // Selected arithmetically: which side wins cannot be predicted, and a
      // mispredicted branch costs more than the masks.
      const int held = tree[node];
      const int held_wins = -static_cast<int>(before(held, w));  // all ones or zero
      tree[node] = (w & held_wins) | (held & ~held_wins);
      w = (held & held_wins) | (w & ~held_wins);
    }
    tree[0] = w;
    return !failed;
  }

  void close() {
    for (Input& in : inputs) {
      if (in.handle != NO_FILE) host().close(in.handle);
      in.handle = NO_FILE;
    }
  }
};

// Entries a run's share of the window area must hold for the one-pass
// merge; with more runs than that allows, pairs are merged first.
constexpr size_t MIN_RUN_SHARE = 16;

// The block buffer of the one-pass merge: file RAM past the header slot
// (the window area holds the inputs). None when file RAM is too small.
IndexBlock merge_block_buffer() {
  const IndexHeader header = index_header();
  WorkBuffer& file_ram = work_buffers().file_ram;
  const size_t header_slot = std::max<size_t>(active_file().record_size, FILE_HEADER_BYTES);
  if (!file_ram.fits(header_slot, index_state().block_size)) return {};
  IndexBlock buffer;
  buffer.bytes = file_ram.data() + header_slot;
  buffer.entries = header.entries_per_block;
  buffer.key_length = header.key_length;
  return buffer;
}

// The index straight from runs first..last, merged in one pass.
bool write_index_from_runs(int first, int last, size_t total, bool& index_written) {
  const IndexBlock buffer = merge_block_buffer();
  if (!buffer) return false;
  // File RAM holds the block buffer from here on.
  ScratchLease lease(SCRATCH_FILE_RAM);
  RunMerge merge;
  bool ok = merge.open(first, last, buffer.entry_size());
  if (ok) {
    const size_t entry_size = buffer.entry_size();
    ok = write_index_blocks(
        total, buffer,
        [&](uint8_t* bytes, size_t count) {
          for (size_t i = 0; i < count; ++i) {
            if (!merge.next(bytes + i * entry_size)) {
              show_error(PLACE_RUN_SHORT, " ");
              return false;
            }
          }
          return true;
        },
        index_written);
  }
  merge.close();
  return ok;
}

BuildEnd build_by_merge(int field, size_t capacity, bool& index_written, RecordFileHold& hold) {
  if (capacity == 0) {
    show_message("Index RAM too small to make index");
    wait_message_key();
    return BuildEnd::failed;
  }
  clear_message_line();
  clear_prompt_line();
  put_text_at(PROMPT_ROW, 0, "Creating merged index...");

  const size_t entry_size = static_cast<size_t>(index_header().key_length) + 2;
  RunFiles runs;
  size_t total = 0;
  unsigned next = 1;
  while (next <= active_file().record_count) {
    if (!hold.open()) return BuildEnd::failed;
    const Extraction got = extract(next, capacity, field);
    if (got.failed) return BuildEnd::failed;
    // A stretch of deleted records gives no entries and no run.
    if (got.count == 0) continue;
    const int run = runs.made + 1;
    const std::string name = run_file_name(run);
    park_cursor();
    const FileHandle h = host().create(name);
    restore_cursor();
    if (h == NO_FILE) {
      show_error(PLACE_RUN_WRITE, " ");
      return BuildEnd::failed;
    }
    runs.made = run;
    const bool wrote = write_all(h, index_ram().data() + window_area_offset(), got.count * entry_size);
    if (!host().close(h) || !wrote) {
      show_error(PLACE_RUN_WRITE, " ");
      return BuildEnd::failed;
    }
    total += got.count;
  }
  if (total == 0) return BuildEnd::no_entries;

  show_message("Merging files...");
  // The merges overwrite the record window.
  ScratchLease lease(SCRATCH_FILE_RAM);
  // Runs a..k are still to merge. Pairs are merged into new runs until the
  // rest can be merged in one pass straight into the index: each run then
  // needs its share of the window area, and file RAM the block buffer.
  // Without that room the pairs go on down to a single run.
  int a = 1;
  int k = runs.made;
  const bool one_pass_room = static_cast<bool>(merge_block_buffer());
  const size_t window_entries = window_area_bytes() / entry_size;
  const auto live = [&] { return static_cast<size_t>(k - a + 1); };
  while (live() > 1 && (!one_pass_room || window_entries / live() < MIN_RUN_SHARE)) {
    if (!merge_runs(a, k + 1, entry_size)) {
      runs.made = k + 1;
      return BuildEnd::failed;
    }
    ++k;
    runs.made = k;
    a += 2;
  }
  const bool written = live() == 1 ? write_index_from_run(k, total, index_written)
                                   : write_index_from_runs(a, k, total, index_written);
  // The merge used file RAM: the window is read again from record 1.
  lease.release();
  if (!written) return BuildEnd::failed;
  return BuildEnd::done;
}

}  // namespace

int entries_per_block_for(int max_records, int previous) {
  for (int n = MIN_ENTRIES_PER_BLOCK; n <= MAX_ENTRIES_PER_BLOCK; n += 2) {
    if (index_capacity(n) >= max_records) return n;
  }
  return previous;
}

int max_key_length_for(size_t index_ram_size, int entries_per_block) {
  if (entries_per_block <= 0) return -1;
  const long room = static_cast<long>(index_ram_size) - static_cast<long>(INDEX_HEADER_SIZE) - 64;
  if (room < 0) return -1;
  return static_cast<int>(room / (3L * entries_per_block)) - 2;
}

size_t index_build_capacity() {
  const IndexState& state = index_state();
  if (!state.loaded || state.window_blocks < 1) return 0;
  const IndexHeader header = index_header();
  if (header.entries_per_block < 1) return 0;
  return static_cast<size_t>(header.entries_per_block) * static_cast<size_t>(state.window_blocks);
}

std::string run_file_name(int run) {
  char name[32];
  std::snprintf(name, sizeof name, "%.2s%.2s%d", program().data_drive.c_str(), "xt", run);
  return name;
}

size_t extract_index_keys(unsigned& first_record, size_t capacity, int field) {
  return extract(first_record, capacity, field).count;
}

bool merge_runs(int first_run, int output_run, size_t entry_size) {
  if (entry_size < 3) return false;
  WorkBuffer& file_ram = work_buffers().file_ram;
  // Input buffers: the two halves of the window area, whole entries each.
  const size_t half_entries = window_area_bytes() / 2 / entry_size;
  // Output buffer: file RAM past the header slot, which stays in place.
  const size_t header_slot = std::max<size_t>(active_file().record_size, FILE_HEADER_BYTES);
  size_t out_entries = file_ram.size() > MERGE_RAM_RESERVE
                           ? (file_ram.size() - MERGE_RAM_RESERVE) / entry_size
                           : 0;
  out_entries = out_entries > MERGE_SPARE_ENTRIES ? out_entries - MERGE_SPARE_ENTRIES : 0;
  if (file_ram.size() > header_slot) {
    out_entries = std::min(out_entries, (file_ram.size() - header_slot) / entry_size);
  } else {
    out_entries = 0;
  }
  if (half_entries == 0 || out_entries == 0) {
    show_error(PLACE_MERGE_OPEN, " out");
    return false;
  }
  // The record window's bytes are overwritten from here on.
  ScratchLease lease(SCRATCH_FILE_RAM);

  const std::string name_a = run_file_name(first_run);
  const std::string name_b = run_file_name(first_run + 1);
  const std::string name_out = run_file_name(output_run);
  park_cursor();
  const FileHandle in_a = host().open(name_a, OpenMode::read);
  const FileHandle in_b = in_a == NO_FILE ? NO_FILE : host().open(name_b, OpenMode::read);
  const FileHandle out = in_b == NO_FILE ? NO_FILE : host().create(name_out);
  restore_cursor();
  if (out == NO_FILE) {
    if (in_b != NO_FILE) host().close(in_b);
    if (in_a != NO_FILE) host().close(in_a);
    show_error(PLACE_MERGE_OPEN, in_a == NO_FILE ? " ina" : in_b == NO_FILE ? " inb" : " out");
    return false;
  }

  struct Input {
    FileHandle handle;
    uint8_t* buffer;
    size_t held = 0;  // entries in the buffer
    size_t next = 0;  // the next of them to take
    bool failed = false;
    bool has() const { return next < held; }
    const uint8_t* entry(size_t size) const { return buffer + next * size; }
  };
  uint8_t* area = index_ram().data() + window_area_offset();
  Input a{in_a, area};
  Input b{in_b, area + half_entries * entry_size};
  const auto refill = [&](Input& input) {
    if (input.has() || input.failed) return;
    const long got = read_some(input.handle, input.buffer, half_entries * entry_size);
    // A run holds whole entries; anything else is a run that cannot be trusted.
    if (got < 0 || static_cast<size_t>(got) % entry_size != 0) {
      input.failed = true;
      input.held = input.next = 0;
      return;
    }
    input.held = static_cast<size_t>(got) / entry_size;
    input.next = 0;
  };

  const SortKeyOrder compare = active_index_key_order();
  uint8_t* out_buffer = file_ram.data() + header_slot;
  size_t out_held = 0;
  bool ok = true;
  const auto flush = [&]() {
    if (out_held == 0) return;
    if (!write_all(out, out_buffer, out_held * entry_size)) {
      show_error(PLACE_RUN_WRITE, " ");
      ok = false;
    }
    out_held = 0;
  };
  refill(a);
  refill(b);
  while (ok && (a.has() || b.has())) {
    Input& from = !b.has() ? a : !a.has() ? b : compare(a.entry(entry_size), b.entry(entry_size)) > 0 ? b : a;
    std::memcpy(out_buffer + out_held * entry_size, from.entry(entry_size), entry_size);
    ++from.next;
    if (++out_held == out_entries) flush();
    refill(from);
  }
  if (ok) flush();
  if (a.failed || b.failed) {
    show_error(PLACE_RUN_SHORT, " ");
    ok = false;
  }
  host().close(in_a);
  host().close(in_b);
  if (!host().close(out)) ok = false;
  if (!ok) {
    host().remove(name_out);
    return false;
  }
  host().remove(name_a);
  host().remove(name_b);
  return true;
}

bool build_index() {
  IndexHeader header = index_header();
  IndexFieldLayout layout;
  const int field = header.index_field;
  bool ok = index_active() && index_field_layout(field, layout);
  bool index_written = false;
  BuildEnd end = BuildEnd::failed;
  if (ok) {
    // The mark goes on disk with the last write only (see the top of the file).
    RecordFileHold hold;
    const size_t capacity = index_build_capacity();
    if (hold.open()) {
      if (active_file().record_count > capacity) {
        end = build_by_merge(field, capacity, index_written, hold);
      } else {
        end = build_in_ram(field, capacity, index_written);
      }
    }
  }
  clear_message_line();
  clear_prompt_line();
  if (end == BuildEnd::done) {
    // The build used the window as scratch: load the result so that index
    // RAM describes the file again.
    load_index();
    return true;
  }

  if (index_active() && end == BuildEnd::no_entries) {
    // No live record (a new file, or every record deleted): the empty index
    // is the right one, and current. That is a finished build, not a failed
    // one; reporting it as failed would also make Create drop a newly named
    // index the user has just asked for.
    const bool written = write_empty_index(current_mark());
    load_index();
    if (written) return true;
    end = BuildEnd::failed;
  }
  if (index_active()) {
    if (index_written) {
      // Whatever the failed build left in the file, an empty index marked
      // not current says the truth about it.
      write_empty_index(INDEX_NOT_CURRENT_MARK);
    }
    header = index_header();
    header.key_count = 0;
    set_index_header(header);
    load_index();
  }
  return show_error(PLACE_BAD_CREATION, "Bad index creation");
}

bool merge_added_records(const std::vector<uint16_t>& record_numbers) {
  if (!index_active() || record_numbers.empty()) return false;
  if (index_not_current()) {
    show_message("Corrupt index - can't update");
    wait_message_key();
    return false;
  }
  set_cursor(PROMPT_ROW, 0);
  clear_to_eol();
  put_text("Batch updating index...");
  bool ok = true;
  for (const uint16_t number : record_numbers) {
    const uint8_t* record = read_record(number);
    // A record that cannot be read is a key the index lacks, just as a
    // failed insertion is.
    if (record == nullptr || !insert_index_key(number, record)) {
      mark_index_not_current();
      ok = false;
      break;
    }
  }
  // After a failed insertion the directory in RAM may be part way through a
  // change: the index is marked not current (header saved) and the file
  // keeps what was written; a rebuild makes it whole again.
  if (ok) {
    save_index_block(index_directory(), 0);
    save_index_header();
    index_state().index_touched = false;
  }
  return ok;
}

}  // namespace ldg

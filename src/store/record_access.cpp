#include "store/record_access.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/screen_marks.h"
#include "core/settings.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/whole_file.h"

namespace ldg {
namespace {

// The record file for one call: the handle held open around a command, or
// one opened here and closed again by finish().
struct RecordFileUse {
  FileHandle handle = NO_FILE;
  bool opened_here = false;

  bool start(OpenMode mode) {
    ActiveFile& file = active_file();
    park_cursor();
    if (file.record_file_open) {
      handle = file.record_handle;
      return true;
    }
    handle = host().open(file.record_file_name, mode);
    if (handle == NO_FILE) return false;
    opened_here = true;
    restore_cursor();
    return true;
  }
  void finish() {
    if (opened_here) host().close(handle);
    opened_here = false;
    handle = NO_FILE;
    restore_cursor();
  }
};

// Byte offset of record n; n x S can pass 2^32 only for nonsense headers,
// but the product is formed in 64 bits all the same.
long record_offset(long n, size_t size) { return static_cast<long>(static_cast<uint64_t>(n) * size); }

// Where a read goes: the record buffer (one record) or the window.
struct ReadPlan {
  long first = 0;
  long count = 0;
  uint8_t* target = nullptr;
  bool window = false;
};

// Refills in a row for a record away from the window, each after a window
// that served nothing but its own record, before a refill reads the record
// alone. Records read in key order jump about the file: refilling the whole
// window for each one copies W records to use one. A forward or backward
// run (the next record past either end, or any use of the window) goes back
// to whole refills at once.
constexpr int SCATTERED_READS_BEFORE_SINGLE = 3;

// Counts this refill for record n into the run of scattered reads; true
// when the run is long enough for n to be read alone.
bool note_scattered_read(long n) {
  ActiveFile& file = active_file();
  const bool held = file.window_last >= file.window_first;
  const bool next_to_window = held && (n == file.window_last + 1 || n == file.window_first - 1);
  if (next_to_window || file.window_used_other)
    file.scattered_reads = 0;
  else if (file.scattered_reads < SCATTERED_READS_BEFORE_SINGLE)
    ++file.scattered_reads;
  return file.scattered_reads >= SCATTERED_READS_BEFORE_SINGLE;
}

// Reads that jump about the file cost a system call or two a record. A
// held record file is then read from a copy the host keeps: while the file
// is held every change to it goes through the held handle, which keeps the
// copy in step. Asked once a handle; a refusal (a file too large) stands.
void copy_held_file_for_reads() {
  ActiveFile& file = active_file();
  if (!file.record_file_open || file.record_copy_asked) return;
  file.record_copy_asked = true;
  host().cache_reads(file.record_handle, true);
}

bool plan_read(unsigned n, ReadPlan& plan) {
  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  WorkBuffer& single = work_buffers().record_buffer;
  if (active_file().single_record_mode && single.fits(0, size)) {
    plan = ReadPlan{static_cast<long>(n), 1, single.data(), false};
    return true;
  }
  WorkBuffer& ram = work_buffers().file_ram;
  const long capacity = file.window_capacity;
  if (capacity < 1 || !ram.fits(size, static_cast<size_t>(capacity) * size)) return false;
  // At most W records, never past the record count, never before record 1.
  const long records = file.record_count;
  const bool scattered = note_scattered_read(static_cast<long>(n));
  if (scattered) copy_held_file_for_reads();
  const long count = scattered ? 1 : std::min(capacity, records);
  long first = file.window_backwards ? static_cast<long>(n) - count + 1 : static_cast<long>(n);
  if (first + count - 1 > records) first = records - count + 1;
  if (first < 1) first = 1;
  plan = ReadPlan{first, count, ram.data() + size, true};
  return true;
}

// Reads what the plan says; false after a failed seek or read (shown, and
// the file marked damaged). *complete: whole records read.
bool run_read(const RecordFileUse& use, const ReadPlan& plan, long& complete) {
  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  const size_t bytes = static_cast<size_t>(plan.count) * size;
  Host& h = host();
  size_t got = 0;
  bool ok = false;
  if (h.seek(use.handle, record_offset(plan.first, size), SeekFrom::start) < 0) {
    show_error(21, " Seek error in read.");
  } else {
    const long read = h.read(use.handle, plan.target, bytes);
    if (read < 0) {
      show_error(21, " Read error.");
    } else {
      got = std::min(static_cast<size_t>(read), bytes);
      ok = true;
    }
  }
  // Bytes the file did not supply hold nothing: the previous window's bytes
  // must never pass for records.
  if (got < bytes) std::memset(plan.target + got, 0, bytes - got);
  complete = static_cast<long>(got / size);
  if (!ok) file.damaged = true;
  return ok;
}

}  // namespace

uint8_t* read_record(unsigned n, bool reload) {
  ActiveFile& file = active_file();
  WorkBuffer& ram = work_buffers().file_ram;
  const size_t size = file.record_size;

  // Inside the window: no disk access.
  if (!reload && size != 0 && file.window_last >= file.window_first &&
      static_cast<long>(n) >= file.window_first && static_cast<long>(n) <= file.window_last) {
    const size_t at = size + (static_cast<size_t>(n) - static_cast<size_t>(file.window_first)) * size;
    if (ram.fits(at, size)) {
      if (static_cast<int>(n) != file.window_anchor) file.window_used_other = true;
      return ram.data() + at;
    }
  }
  // Record 0 is the header slot.
  if (n == 0) return size != 0 && ram.fits(0, size) ? ram.data() : nullptr;
  if (n > file.record_count || size == 0) {
    show_error(18, " record # too big. ");
    return nullptr;
  }
  ReadPlan plan;
  if (!plan_read(n, plan)) {
    // No window to read into: no file set is loaded.
    show_error(18, " record # too big. ");
    return nullptr;
  }
  // A read needs no write access.
  RecordFileUse use;
  if (!use.start(OpenMode::read)) {
    show_error(19, " Can't open file. ");
    return nullptr;
  }
  uint8_t* result = nullptr;
  // While the file is marked damaged nothing more is read from it: the
  // window keeps what it holds and earlier addresses stay valid.
  if (!file.damaged) {
    long complete = 0;
    const bool ok = run_read(use, plan, complete);
    if (plan.window) {
      if (ok && complete > 0) {
        file.window_first = static_cast<int>(plan.first);
        file.window_last = static_cast<int>(plan.first + complete - 1);
        file.window_direction = file.window_backwards ? -1 : 1;
        file.window_anchor = static_cast<int>(n);
        file.window_used_other = false;
      } else {
        file.window_first = 1;
        file.window_last = 0;
      }
    }
    // A record the header counts but the file does not hold in full is as
    // unreadable as a failed read; the header check of the next main-loop
    // pass then finds how many records are really there.
    if (ok && static_cast<long>(n) - plan.first >= complete) {
      show_error(21, " Read error.");
      file.damaged = true;
    }
    if (!file.damaged) result = plan.target + static_cast<size_t>(static_cast<long>(n) - plan.first) * size;
  }
  if (file.damaged) show_error(20, " Possible damaged file. ");
  use.finish();
  return file.damaged ? nullptr : result;
}

uint8_t* held_record(unsigned n) {
  ActiveFile& file = active_file();
  WorkBuffer& ram = work_buffers().file_ram;
  const size_t size = file.record_size;
  if (n == 0 || size == 0 || file.window_last < file.window_first || static_cast<long>(n) < file.window_first ||
      static_cast<long>(n) > file.window_last)
    return nullptr;
  const size_t at = size + (static_cast<size_t>(n) - static_cast<size_t>(file.window_first)) * size;
  return ram.fits(at, size) ? ram.data() + at : nullptr;
}

namespace {

// Writes `length` bytes at `offset`; the count the host reports, or -1.
long write_at(FileHandle handle, long offset, const uint8_t* bytes, size_t length) {
  Host& h = host();
  if (h.seek(handle, offset, SeekFrom::start) < 0) return -1;
  return h.write(handle, bytes, length);
}

// Takes back a record write that failed part way: an append is cut off
// again, an overwritten record gets its old image back. False when even
// that failed; the file is then marked damaged, so that nothing more is
// read from it until the header check has looked at it.
bool take_back(FileHandle handle, long offset, long old_end, const std::vector<uint8_t>& old_image) {
  Host& h = host();
  bool ok = false;
  if (old_image.empty()) {
    ok = h.truncate(handle, old_end);
  } else {
    const long written = write_at(handle, offset, old_image.data(), old_image.size());
    ok = written == static_cast<long>(old_image.size());
  }
  if (!ok) active_file().damaged = true;
  return ok;
}

}  // namespace

// A record's status word (its first two bytes) says whether the rest is a
// live record, so the rest goes to the file first and the word last: a
// write that fails before the word leaves the record as it was, one that
// fails in or after it is taken back. Either way a failed write changes
// nothing (unless the take-back itself fails, which marks the file damaged).
bool write_record(unsigned n, const uint8_t* data) {
  ActiveFile& file = active_file();
  const size_t size = file.record_size;
  if (n > static_cast<unsigned>(file.record_count) + 1 || size == 0 || data == nullptr)
    return show_error(25, " Record # too big. ");
  RecordFileUse use;
  if (!use.start(OpenMode::read_write)) return show_error(26, " Open file. ");
  Host& h = host();
  bool ok = false;
  const long end = h.seek(use.handle, 0, SeekFrom::end);
  const long offset = record_offset(n, size);
  std::vector<uint8_t> old_image;
  if (end >= 0 && offset > end) {
    // The file is shorter than its header says: writing here would leave a
    // hole of records that were never written. The header check of the next
    // main-loop pass offers to correct the count.
    file.short_file = true;
    show_error(25, "Record file too short. ");
  } else if (end < 0 || h.seek(use.handle, offset, SeekFrom::start) < 0) {
    show_error(28, "Bad lseek. ");
  } else if (offset < end && (old_image.resize(size), h.read(use.handle, old_image.data(), size)) !=
                                 static_cast<long>(size)) {
    // Without the old image a failure could not be taken back: nothing is
    // written.
    show_error(21, " Read error.");
  } else {
    // The header slot has no status word: it goes in one write.
    const size_t head = n == 0 || size < 2 ? size : 2;
    long written = static_cast<long>(size - head);
    if (head < size) written = write_at(use.handle, offset + static_cast<long>(head), data + head, size - head);
    if (written == static_cast<long>(size - head)) {
      const long word = write_at(use.handle, offset, data, head);
      written = word < 0 ? -1 : written + word;
    }
    ok = written == static_cast<long>(size);
    if (!ok) {
      // A write error is reported by the caller, in the caller's words.
      if (written >= 0) show_error(27, "No space on disk. ");
      take_back(use.handle, offset, end, old_image);
    }
  }
  use.finish();
  return ok;
}

bool cut_record_file(unsigned count) {
  const size_t size = active_file().record_size;
  if (size == 0) return false;
  RecordFileUse use;
  if (!use.start(OpenMode::read_write)) return show_error(26, " Open file. ");
  const bool ok = host().truncate(use.handle, record_offset(static_cast<long>(count) + 1, size));
  use.finish();
  return ok;
}

bool write_file_header() {
  ActiveFile& file = active_file();
  FileHeader header = window_header();
  header.record_count = file.record_count;
  header.first_deleted = file.first_deleted;
  if (file.record_size < MIN_RECORD_SIZE || !store_window_header(header))
    return show_error(25, " Record # too big. ");
  return write_record(0, work_buffers().file_ram.data());
}

bool write_file_block(bool create, const std::string& file_name, const void* buffer, size_t length,
                      uint32_t offset) {
  park_cursor();
  Host& h = host();
  const FileHandle handle = create ? h.create(file_name) : h.open(file_name, OpenMode::read_write);
  if (handle == NO_FILE) return show_error(1, " ");
  bool ok = false;
  if (h.seek(handle, static_cast<long>(offset), SeekFrom::start) < 0) {
    show_error(2, " Seek error. ");
  } else {
    const long written = length == 0 ? 0 : h.write(handle, buffer, length);
    if (written < 0)
      show_error(31, " File write error.");
    else if (static_cast<size_t>(written) < length)
      show_error(2, "Disk space error.");
    else
      ok = true;
  }
  // A close that fails may have lost what was written.
  if (!h.close(handle) && ok) ok = show_error(31, " File write error.");
  restore_cursor();
  return ok;
}

bool write_new_record_file() {
  ActiveFile& file = active_file();
  WorkBuffer& ram = work_buffers().file_ram;
  const size_t size = file.record_size;
  if (size < MIN_RECORD_SIZE || !ram.fits(0, size)) return show_error(1, " ");
  std::memset(ram.data(), 0, size);  // the reserved rest of the slot is 0
  FileHeader header;
  header.record_size = file.record_size;
  header.password = encode_password(file.password);
  store_window_header(header);
  file.record_count = 0;
  file.first_deleted = 0;
  file.deleted_not_filled = false;
  return write_whole_file(file.record_file_name, ram.data(), size);
}

// Whole records the record file holds past its header slot, from its real
// size; -1 when the size cannot be had.
long records_in_file(FileHandle handle) {
  const size_t size = active_file().record_size;
  if (size == 0 || handle == NO_FILE) return -1;
  const long bytes = host().seek(handle, 0, SeekFrom::end);
  if (bytes < 0) return -1;
  return std::max(0L, bytes / static_cast<long>(size) - 1);
}

bool check_file_header() {
  ActiveFile& file = active_file();
  file.damaged = false;
  bool lowered = false;
  // When the file cannot even be opened, a scan would find no records and
  // offer to empty the header: nothing is checked then.
  if (open_record_file()) {
    const unsigned count = file.record_count;
    unsigned found = 0;
    // The scan walks upwards: refilling backwards would cost a read a record.
    const bool backwards = file.window_backwards;
    file.window_backwards = false;
    // The first read goes to the file itself, whatever the window holds.
    while (found < count && read_record(found + 1, found == 0) != nullptr) ++found;
    file.window_backwards = backwards;
    // A read can fail for a moment (a disk error) with every record still
    // in the file: the count is lowered only to what the file's size holds.
    const long held = found < count ? records_in_file(file.record_handle) : static_cast<long>(count);
    close_record_file();
    if (found < count && held >= 0 && held < static_cast<long>(count)) {
      char text[48];
      std::snprintf(text, sizeof text, "ERROR: Only %ld records found", held);
      show_message(text);
      beep();
      wait_message_key();
      show_message("Modify file header (Y/N) <N>");
      if (ask_yes_no() == 'Y') {
        const uint16_t before = file.record_count;
        file.record_count = static_cast<uint16_t>(held);
        file.damaged = false;
        lowered = write_file_header();
        if (!lowered) {
          file.record_count = before;
          FileHeader header = window_header();
          header.record_count = before;
          store_window_header(header);
        }
      }
      clear_message_line();
    } else if (found < count) {
      char text[48];
      std::snprintf(text, sizeof text, "ERROR: Can't read record %u", found + 1);
      show_message(text);
      beep();
      wait_message_key();
      clear_message_line();
    }
  }
  file.damaged = false;
  file.short_file = false;
  screen_overwritten();
  return lowered;
}

uint8_t* spare_record_area() {
  ActiveFile& file = active_file();
  WorkBuffer& ram = work_buffers().file_ram;
  if (file.window_capacity < 1 || file.record_size == 0) return nullptr;
  if (!ram.fits(file.spare_offset, file.record_size)) return nullptr;
  return ram.data() + file.spare_offset;
}

}  // namespace ldg

#include "fileset/pack_file.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "core/settings.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "index/index_file.h"
#include "index/scratch_lease.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"
#include "store/record_access.h"

namespace ldg {
namespace {

// Index RAM keeps its header in front of the buffer and two bytes of slack
// behind it, as the index code lays it out.
constexpr size_t PACK_BUFFER_SLACK = 2;

// A line of the message or prompt line that names a file: when it is wider
// than the window the name gives way, cut from the left behind "...", so
// that the words around it (the counts of the end message) stay readable
// and the name keeps its most telling part, the file itself.
std::string fit_name_in_line(const std::string& before, const std::string& name, const std::string& after,
                             size_t width = WINDOW_COLS) {
  const size_t after_shown = after.find_last_not_of(' ') + 1;  // trailing blanks may fall off the edge
  if (before.size() + name.size() + after_shown <= width) return before + name + after;
  const size_t room = width > before.size() + after_shown ? width - before.size() - after_shown : 0;
  std::string shown;
  if (room > 3)
    shown = "..." + name.substr(name.size() - (room - 3));
  else
    shown = name.substr(name.size() - std::min(room, name.size()));
  return before + shown + after;
}

std::string with_backslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The packed file being written: the buffer in index RAM and the handle.
// Every write is checked; a short one counts as a failure, so the record
// files are never swapped onto an incomplete copy.
struct PackWriter {
  WorkBuffer& ram;
  size_t record_size;
  size_t slots;         // N
  FileHandle handle = NO_FILE;
  size_t used = 0;      // slots gathered since the last write

  bool add(const uint8_t* record) {
    if (!ram.write(INDEX_BLOCK_OFFSET + used * record_size, record, record_size)) return false;
    ++used;
    return used < slots || flush();
  }

  bool flush() {
    if (used == 0) return true;
    const size_t bytes = used * record_size;
    if (!ram.fits(INDEX_BLOCK_OFFSET, bytes)) return false;
    const long written = host().write(handle, ram.data() + INDEX_BLOCK_OFFSET, bytes);
    if (written < 0 || static_cast<size_t>(written) != bytes) return false;
    used = 0;
    ram.clear();
    return true;
  }

  bool write_header(const uint8_t* slot) {
    if (host().seek(handle, 0, SeekFrom::start) != 0) return false;
    const long written = host().write(handle, slot, record_size);
    return written >= 0 && static_cast<size_t>(written) == record_size;
  }
};

// Creates the packed file, offering a retry while that fails.
// NO_FILE when the user gave up with Esc.
FileHandle create_packed_file(const std::string& name) {
  for (;;) {
    const FileHandle handle = host().create(name);
    if (handle != NO_FILE) return handle;
    clear_prompt_line();
    put_text(fit_name_in_line("Can't create ", name, "").c_str());
    show_message("Correct, press a key (or Esc).");
    if (get_key() == 27) return NO_FILE;
  }
}

// Copies the header slot and the live records. Returns the number kept, or -1
// after any failure (reported here as far as the step has a message).
int copy_live_records(PackWriter& out) {
  ActiveFile& file = active_file();
  if (!open_record_file()) return -1;
  // Every record comes from the file itself, not from what the window
  // happened to hold.
  file.window_first = 1;
  file.window_last = 0;
  out.ram.clear();
  const uint8_t* header_slot = read_record(0);
  if (header_slot == nullptr) return -1;
  std::vector<uint8_t> header(header_slot, header_slot + out.record_size);
  if (header.size() < FILE_HEADER_BYTES || !out.add(header.data())) return -1;

  int kept = 0;
  const unsigned count = file.record_count;
  for (unsigned n = 1; n <= count; ++n) {
    const uint8_t* record = read_record(n);
    if (record == nullptr) {
      char line[48];
      std::snprintf(line, sizeof line, "Problem reading record %u", n);
      show_message(line);
      wait_message_key();
      return -1;
    }
    // Anything but a live word stays behind, damaged words included.
    StatusWord status;
    if (!decode_status_word(record, out.record_size, status) || !status.live()) continue;
    if (!out.add(record)) return -1;
    ++kept;
  }
  if (!out.flush()) return -1;

  // A file whose reuse of deleted records is switched off keeps it so.
  FileHeaderBytes bytes{};
  for (size_t i = 0; i < FILE_HEADER_BYTES; ++i) bytes[i] = header[i];
  FileHeader packed = decode_file_header(bytes);
  packed.record_count = static_cast<uint16_t>(kept);
  packed.first_deleted = packed.first_deleted == DELETED_NOT_FILLED ? DELETED_NOT_FILLED : 0;
  bytes = encode_file_header(packed);
  for (size_t i = 0; i < FILE_HEADER_BYTES; ++i) header[i] = bytes[i];
  if (!out.write_header(header.data())) return -1;
  return kept;
}

// The swap: the old record file becomes the backup and the packed file
// takes the record file's name. When the second rename fails the old file
// is put back, so the record file's name always holds a whole file.
bool swap_record_files(const PackNames& names) {
  host().remove(names.backup);
  if (!host().rename(names.active, names.backup)) return false;
  host().remove(names.target);
  if (host().rename(names.packed, names.target)) return true;
  host().rename(names.backup, names.active);
  return false;
}

}  // namespace

int pack_buffer_slots(size_t index_ram_size, size_t record_size) {
  if (record_size == 0 || index_ram_size < INDEX_BLOCK_OFFSET + PACK_BUFFER_SLACK) return 0;
  const size_t room = index_ram_size - INDEX_BLOCK_OFFSET - PACK_BUFFER_SLACK;
  return static_cast<int>(room / record_size) - 1;
}

PackNames pack_names(const std::string& path, const std::string& base, const std::string& data_drive,
                     const std::string& data_dir) {
  char name[80];
  PackNames names;
  std::snprintf(name, sizeof name, "%.52s%.8s%.4s", path.c_str(), base.c_str(), ".PAC");
  names.packed = name;
  std::snprintf(name, sizeof name, "%.52s%.8s%.4s", path.c_str(), base.c_str(), ".FIL");
  names.target = name;
  std::snprintf(name, sizeof name, "%.2s%.8s%.4s", data_drive.c_str(), base.c_str(), ".BAK");
  names.backup = name;
  std::snprintf(name, sizeof name, "%.52s%.8s%.4s", with_backslash(data_dir).c_str(), base.c_str(), ".fil");
  names.active = name;
  return names;
}

bool pack_file() {
  ActiveFile& file = active_file();
  Program& p = program();
  WorkBuffer& index_ram = work_buffers().index_ram;
  const int slots = pack_buffer_slots(index_ram.size(), file.record_size);

  // Whatever happens from here, the file set is deselected at the end. All
  // of it goes, not only its names: what is held of it (header values, the
  // index's "*") describes a file that is no longer there.
  auto finish = [&]() {
    wait_message_key();
    clear_file_set();
    screen_overwritten();
    form_state().form_page = 0;
  };

  clear_prompt_line();
  if (file.base_name.empty() || file.record_size == 0) {
    put_text("There is no active file");
    beep();
    wait_message_key();
    return false;
  }
  if (file.first_deleted == 0) {
    put_text("No deleted records");
    wait_message_key();
    return false;
  }
  if (slots < 1) {
    show_message("No index memory for packing");
    wait_message_key();
    return false;
  }

  prompt_state().screen_title = " FILE PACKING  ";
  draw_screen_header();
  show_message("Enter path for packed file (Esc).");
  std::string drive;
  std::string path;
  if (!enter_drive_path(drive, path, PATH_CHANGE)) {
    host().change_directory(p.data_dir);
    return false;
  }
  const std::string pack_dir = path;  // current now, as the path was entered
  path = with_backslash(path);
  const PackNames names = pack_names(path, file.base_name, p.data_drive, p.data_dir);
  // The data directory is made current again on every way out, so that the
  // set's other files are found where they belong.
  auto back_home = [&]() { host().change_directory(p.data_dir); };

  char line[128];
  clear_prompt_line();
  std::snprintf(line, sizeof line, "Pack %.60s (Y/N) <Y>", file.record_file_name.c_str());
  put_text(line);
  const int answer = ask_yes_no();
  if (answer == 'N' || answer == 27) {
    back_home();
    return false;
  }

  clear_prompt_line();
  std::snprintf(line, sizeof line, "Packing %.30s to path %.50s", file.record_file_name.c_str(), path.c_str());
  put_text(line);
  clear_message_line();
  show_cursor();

  // The packed file numbers the records anew: the index must say it is not
  // current on disk before the packed file can take the record file's
  // place, or a crash there leaves keys pointing at the wrong records.
  // The index lies in the data directory, which is current only while
  // the mark is written.
  back_home();
  const bool marked = !index_active() || mark_index_not_current();
  host().change_directory(pack_dir);
  if (!marked) {
    back_home();
    show_message("Index not marked; file not packed. ");
    wait_message_key();
    clear_prompt_line();
    return false;
  }

  const FileHandle packed = create_packed_file(names.packed);
  if (packed == NO_FILE) {
    back_home();
    clear_prompt_line();
    clear_message_line();
    return false;
  }

  // The record file is named with its full directory while packing: the
  // packing path is now the current directory of its drive.
  const std::string record_file_name = file.record_file_name;
  file.record_file_name = names.active;
  ScratchLease lease(SCRATCH_INDEX_RAM);
  PackWriter out{index_ram, file.record_size, static_cast<size_t>(slots)};
  out.handle = packed;
  const unsigned count = file.record_count;
  int kept = copy_live_records(out);
  if (!host().close(packed)) kept = -1;
  close_record_file();
  file.record_file_name = record_file_name;

  if (kept < 0) {
    // A partial packed file is of no use to anybody.
    host().remove(names.packed);
    back_home();
    lease.release();
    show_message("File packing error; reload file. ");
    finish();
    return true;
  }

  const bool swapped = swap_record_files(names);
  if (!swapped) {
    clear_prompt_line();
    // One column is left for the colon of the wait that follows.
    put_text(fit_name_in_line("Packed file is ", names.packed, "", WINDOW_COLS - 1).c_str());
    wait_message_key();
  }
  std::snprintf(line, sizeof line, " (%d discarded). ", static_cast<int>(count) - kept);
  show_message(fit_name_in_line(std::to_string(kept) + " records in ", names.target, line).c_str());
  back_home();
  lease.release();
  mark_index_not_current();
  clear_prompt_line();
  if (!swapped) {
    put_text("Rename files");
    wait_message_key();
    clear_prompt_line();
  }
  put_text("Reload file, make indexes");
  finish();
  return true;
}

}  // namespace ldg

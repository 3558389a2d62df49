// The host layer: the one place where the program meets the operating system.
//
// The rest of the program is written against the services of a small DOS
// machine (drive letters, 8.3 names, find first/next, a command interpreter,
// a printer port, a fixed amount of free memory). `Host` provides those
// services over Linux. Tests substitute it (set_host) or wrap it in a
// FaultHost to make the Nth open, read, write, rename ... fail.
//
// Paths are DOS paths: "C:\SALES\CUST.fil", "A:CUST.fil", "..", "\".
// Every name component is matched case-insensitively against the host
// directory; a new file keeps the spelling the program gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ldg {

using FileHandle = int;  // -1 is never a valid handle
constexpr FileHandle NO_FILE = -1;

enum class OpenMode { read, write, read_write };
enum class SeekFrom { start, current, end };
enum class Device { printer, aux };

// The largest file cache_reads copies.
constexpr size_t READ_COPY_MAX_BYTES = 16u * 1024 * 1024;

// State of one directory search (DOS find first / find next).
struct FindData {
  std::string name;     // the entry's name as the host spells it, e.g. "CUST.FIL"
  uint32_t size = 0;    // file size in bytes (clipped to 32 bits)
  bool is_dir = false;
  // Search state, owned by the host.
  std::vector<std::string> pending_names;
  std::vector<uint32_t> pending_sizes;
  std::vector<bool> pending_dirs;
  size_t next = 0;
};

struct DosDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

class Host {
 public:
  virtual ~Host() = default;

  // Drives and directories. Drive letters are given in either case.
  virtual bool drive_exists(char letter) = 0;
  virtual char current_drive() = 0;                 // upper-case letter
  virtual bool set_current_drive(char letter) = 0;  // false when the drive does not exist
  // Current directory of a drive as DOS reports it: "C:\" or "C:\SALES\2024".
  // Drive 0 means the current drive. Empty when the drive does not exist.
  virtual std::string current_directory(char drive = 0) = 0;
  // DOS chdir: changes the current directory of the drive the path names
  // (or of the current drive); does not change the current drive.
  virtual bool change_directory(const std::string& dos_path) = 0;
  virtual bool make_directory(const std::string& dos_path) = 0;

  // Binary files, no text translation.
  virtual FileHandle open(const std::string& dos_path, OpenMode mode) = 0;
  virtual FileHandle create(const std::string& dos_path) = 0;  // create or truncate; read/write
  // Bytes read (0 at end of file), or -1 on error.
  virtual long read(FileHandle h, void* buffer, size_t count) = 0;
  // Bytes written; fewer than asked means the disk is full. -1 on error.
  virtual long write(FileHandle h, const void* buffer, size_t count) = 0;
  // New position from the start of the file, or -1 on error.
  virtual long seek(FileHandle h, long offset, SeekFrom from) = 0;
  virtual bool close(FileHandle h) = 0;
  // Lets the host hold back writes at or past the end the file of `h` has
  // on disk and write them out together, many at once (on), or writes out what it holds and
  // stops holding (off). A held write answers as if written; held bytes go
  // out before any other write, read or close of the handle, when the hold
  // is full, and at off. A write that finds the bytes before it could not
  // go out (a full disk) fails itself: 0 for a full disk, -1 otherwise; the
  // held bytes are then dropped, and the file's size says how far it got.
  // Off answers false when any held bytes were lost since on. For a handle
  // that alone writes its file while it holds. False for a bad handle.
  virtual bool hold_writes(FileHandle h, bool on) = 0;
  // Lets the host answer the reads and seeks of `h` from a copy of the
  // file it keeps in memory (on), filled a block at a time as reads first
  // reach it, or drops the copy (off; close drops it too). Records read in
  // key order jump about their file: from the copy such a read costs no
  // system call. Writes and truncations through the handle go to the file
  // at once and into the copy (one that extends the file, or a truncation,
  // has the copy read again). Only for a handle through which
  // alone its file changes while the copy is kept. False for a bad handle,
  // a handle that holds writes, and a file too large to copy (more than
  // READ_COPY_MAX_BYTES): its reads go to the file as before. Holding
  // writes ends the copy.
  virtual bool cache_reads(FileHandle h, bool on) = 0;
  // Cuts the file back (or extends it with zeros) to `size` bytes; used to
  // take back an append that failed part way.
  virtual bool truncate(FileHandle h, long size) = 0;
  // DOS rename: fails when `to` exists.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Puts `from` in the place of `to` in one step, whether or not `to`
  // exists: a reader sees either the whole old file or the whole new one.
  // Both on one drive.
  virtual bool replace(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& dos_path) = 0;
  virtual bool file_exists(const std::string& dos_path) = 0;

  // Text-form files (parameter, autoload, form files) are read with
  // formatted stdio. Returns nullptr when the file cannot be opened. The
  // mode is an fopen mode ("r", "rb" ...). The program writes those files
  // whole with create, write and replace instead, so that a failure never
  // leaves one cut short and every write can be made to fail in tests.
  virtual std::FILE* open_text(const std::string& dos_path, const char* mode) = 0;

  // Opens, for reading, a file the program is shipped with (the help file)
  // from the directory it was installed or built with. Not a DOS path: the
  // name is a plain file name. nullptr when there is no such file.
  virtual std::FILE* open_program_data(const std::string& name) = 0;

  // Directory search over 8.3-style names with "?" and "*". Only names that
  // fit 8.3 are reported. False when nothing (more) matches.
  virtual bool find_first(const std::string& dos_pattern, FindData& data) = 0;
  virtual bool find_next(FindData& data) = 0;

  // System services.
  virtual int dos_version() = 0;  // major * 100 + minor, e.g. 500 for 5.00
  virtual DosDate today() = 0;
  // Runs a command line through the command interpreter in the host
  // directory of the current DOS directory, waits, returns its exit status.
  virtual int run_command(const std::string& command_line) = 0;
  virtual bool device_ready(Device device) = 0;
  virtual bool device_write(Device device, unsigned char c) = 0;
  virtual bool is_hp95() = 0;

  // The memory budget that stands for DOS free memory. Work buffers are
  // taken from it; free_memory() is what the sizing rules look at.
  virtual size_t free_memory() = 0;
  virtual bool take_memory(size_t bytes) = 0;  // false when the budget is short
  virtual void give_memory(size_t bytes) = 0;

  // The host file-system path a DOS path stands for (existing components
  // resolved case-insensitively), or nothing when its drive does not exist
  // or it climbs out of the drive. For diagnostics and tests.
  virtual std::optional<std::string> host_path(const std::string& dos_path) = 0;
};

// The host the program uses. By default a PosixHost configured from the
// environment (see docs/host-settings.md).
Host& host();
// Replaces the host (tests). Pass nullptr to go back to the default one.
// The caller keeps ownership.
void set_host(Host* replacement);

}  // namespace ldg

// The host layer over Linux: DOS drives mapped onto host directories, DOS
// file handles over POSIX descriptors, find first/next over directory
// listings, the shell as command interpreter, files or devices as PRN and
// AUX, and a fixed memory budget. See docs/host-settings.md.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace ldg {

constexpr size_t DEFAULT_FREE_MEMORY = 600000;
constexpr int FIRST_FILE_HANDLE = 5;  // 0 to 4 are DOS's standard handles
constexpr int MAX_OPEN_FILES = 250;

// How a PosixHost is set up; built from the environment by
// host_config_from_environment, or directly by tests.
struct HostConfig {
  std::array<std::string, 26> drives;  // host directory per drive letter; empty: no drive
  char start_drive = 'C';
  std::optional<DosDate> date;  // fixed date instead of the clock
  std::string printer_path;     // empty: the printer is not ready
  std::string aux_path;         // empty: the serial port is not ready
  bool hp95 = false;
  size_t free_memory = DEFAULT_FREE_MEMORY;
  std::optional<std::string> faults;  // LEDGERLY_FAULTS, when set
  // Host directories searched, in order, for the files the program ships
  // with; parse_host_config gives the install and the source data
  // directories the program was built with.
  std::vector<std::string> program_data_dirs;
};

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// Builds the configuration from NAME=VALUE pairs and the start directory
// (which becomes drive C: unless LEDGERLY_DRIVE_C says otherwise). False with
// a one-line message for a setting the program cannot run with.
bool parse_host_config(const EnvironmentList& environment, const std::string& start_directory,
                       HostConfig& config, std::string& error);
// The same over the process environment and working directory.
bool host_config_from_environment(HostConfig& config, std::string& error);

class PosixHost : public Host {
 public:
  explicit PosixHost(const HostConfig& config);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  bool drive_exists(char letter) override;
  char current_drive() override;
  bool set_current_drive(char letter) override;
  std::string current_directory(char drive = 0) override;
  bool change_directory(const std::string& dos_path) override;
  bool make_directory(const std::string& dos_path) override;

  FileHandle open(const std::string& dos_path, OpenMode mode) override;
  FileHandle create(const std::string& dos_path) override;
  long read(FileHandle h, void* buffer, size_t count) override;
  long write(FileHandle h, const void* buffer, size_t count) override;
  long seek(FileHandle h, long offset, SeekFrom from) override;
  bool close(FileHandle h) override;
  bool hold_writes(FileHandle h, bool on) override;
  bool cache_reads(FileHandle h, bool on) override;
  bool truncate(FileHandle h, long size) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& dos_path) override;
  bool file_exists(const std::string& dos_path) override;
  std::FILE* open_text(const std::string& dos_path, const char* mode) override;
  std::FILE* open_program_data(const std::string& name) override;

  bool find_first(const std::string& dos_pattern, FindData& data) override;
  bool find_next(FindData& data) override;

  int dos_version() override;
  DosDate today() override;
  int run_command(const std::string& command_line) override;
  bool device_ready(Device device) override;
  bool device_write(Device device, unsigned char c) override;
  bool is_hp95() override;

  size_t free_memory() override;
  bool take_memory(size_t bytes) override;
  void give_memory(size_t bytes) override;

  std::optional<std::string> host_path(const std::string& dos_path) override;

  // Number of files open through this host (tests look for leaks).
  int open_file_count() const;

 private:
  struct Drive {
    std::string root;                 // canonical host directory; empty: no drive
    std::vector<std::string> current;  // current directory below the root, host spelling
  };
  struct Resolved {
    char drive = 0;
    std::vector<std::string> parts;  // components below the drive root
    std::string path;                // host path
    bool exists = false;             // every component was found
  };
  struct Output {
    std::string path;
    int fd = -1;
  };
  // A handle whose appending writes are held back (hold_writes). While it
  // holds, the handle's position lives here and every transfer names its
  // offset, so the descriptor's own offset does not matter.
  struct Held {
    bool on = false;
    bool lost = false;              // held bytes could not all be written out
    off_t position = 0;
    off_t written_size = 0;         // the file's size without the held bytes
    off_t start = 0;                // where the held bytes go
    std::vector<unsigned char> bytes;
    off_t size() const { return std::max<off_t>(written_size, start + static_cast<off_t>(bytes.size())); }
  };

  // A handle whose reads are answered from a copy of its file
  // (cache_reads). Like a held handle it keeps its position here.
  struct Copied {
    struct Block {
      bool loaded = false;
      std::vector<unsigned char> bytes;  // what the file held there when loaded
    };
    bool on = false;
    off_t position = 0;
    off_t size = 0;                       // the file's size
    std::vector<Block> blocks;
  };

  Drive* drive_for(char letter);
  bool resolve(const std::string& dos_path, Resolved& out);
  int descriptor(FileHandle h) const;
  FileHandle add_handle(int fd);
  Output& output(Device device);
  Held* held(FileHandle h);
  // Writes out the held bytes of a handle: 1 when all went out (or none
  // were held), 0 when the disk filled, -1 for another error.
  int write_out(int fd, Held& held);
  Copied* copied(FileHandle h);
  // Reads the copy's size from the file again and forgets the loaded
  // blocks (after a write or truncation); false when the file can no
  // longer be copied, the copy is then dropped.
  bool refresh_copy(int fd, Copied& copy);
  // Drops the copy and puts the descriptor at the position it kept.
  bool drop_copy(int fd, Copied& copy);
  long read_copy(int fd, Copied& copy, unsigned char* bytes, size_t count);
  // Puts bytes just written inside the copy's size into the loaded blocks.
  void patch_copy(Copied& copy, off_t at, const unsigned char* bytes, size_t count);

  std::array<Drive, 26> drives_;
  std::vector<std::string> program_data_dirs_;
  char current_drive_ = 'C';
  std::optional<DosDate> date_;
  bool hp95_ = false;
  size_t memory_total_ = 0;
  size_t memory_free_ = 0;
  std::vector<int> files_;  // descriptor per handle slot, -1 when free
  std::vector<Held> held_;  // per handle slot, as far as any slot held
  std::vector<Copied> copied_;  // per handle slot, as far as any slot was copied
  Output printer_;
  Output aux_;
};

}  // namespace ldg

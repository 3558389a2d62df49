// A Host that forwards to another one and fails on request, so that tests
// (and LEDGERLY_FAULTS runs of the real program) can reach every error path
// of the file code: the Nth open, create, read, write, seek, close, rename,
// remove or open_text fails once, and a disk-space limit turns writes past
// it into short counts, as a full disk does (bytes written over what a file
// already holds take no space).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ldg {

// Which call of each operation fails (counted from 1; 0 = never), and the
// total number of bytes that may be written (none: no limit).
struct FaultPlan {
  unsigned long open = 0;
  unsigned long create = 0;
  unsigned long read = 0;
  unsigned long write = 0;
  unsigned long seek = 0;
  unsigned long close = 0;
  unsigned long rename = 0;
  unsigned long remove = 0;
  unsigned long open_text = 0;
  unsigned long truncate = 0;
  unsigned long replace = 0;
  // The Nth write writes only the first half of its bytes and reports that
  // short count, as a disk that fills up in the middle of it would.
  unsigned long short_write = 0;
  // The Nth write writes the first half of its bytes, in whole 512-byte
  // sectors (so a small write is all or nothing, as on a disk), and then
  // the process is killed (SIGKILL), as by a power cut or the kill of a
  // user: for the crash tests. Counted with the writes.
  unsigned long kill = 0;
  // From the Nth character written to the printer or the serial port on,
  // every such write fails, as when the device's file stops taking bytes
  // in the middle of a report (it stays so: a printer does not come back
  // by itself).
  unsigned long device = 0;
  std::optional<uint64_t> disk_limit;
};

// Reads "write=3,rename=1,disk=10000,open=2" (names: open create read write
// seek close rename remove open_text truncate replace short kill device disk). An empty text is an empty plan.
// False with a one-line message naming the offending item.
bool parse_fault_plan(std::string_view text, FaultPlan& plan, std::string& error);

class FaultHost : public Host {
 public:
  // The inner host must outlive this one.
  explicit FaultHost(Host& inner, const FaultPlan& plan = {});

  // A new plan; counters and the bytes written start again from 0.
  void set_plan(const FaultPlan& plan);
  // Counters and the bytes written start again from 0; the plan stays.
  void reset();
  // Bytes that took new space: written past the end of their file.
  uint64_t bytes_written() const { return bytes_written_; }
  // The calls of one operation since the plan was set, by its name in a
  // plan ("short" and "kill" count the writes); 0 for an unknown name. A
  // sweep learns from a fault-free run how far its faults must reach.
  unsigned long calls_of(std::string_view operation) const;

  bool drive_exists(char letter) override { return inner_.drive_exists(letter); }
  char current_drive() override { return inner_.current_drive(); }
  bool set_current_drive(char letter) override { return inner_.set_current_drive(letter); }
  std::string current_directory(char drive = 0) override { return inner_.current_directory(drive); }
  bool change_directory(const std::string& dos_path) override { return inner_.change_directory(dos_path); }
  bool make_directory(const std::string& dos_path) override { return inner_.make_directory(dos_path); }

  FileHandle open(const std::string& dos_path, OpenMode mode) override;
  FileHandle create(const std::string& dos_path) override;
  long read(FileHandle h, void* buffer, size_t count) override;
  long write(FileHandle h, const void* buffer, size_t count) override;
  long seek(FileHandle h, long offset, SeekFrom from) override;
  bool close(FileHandle h) override;
  // Holding happens in the inner host, below the failures planned here:
  // the Nth write fails as it would without the hold.
  bool hold_writes(FileHandle h, bool on) override { return inner_.hold_writes(h, on); }
  // The copy is kept in the inner host too: the Nth read or seek fails
  // whether or not it would have been answered from the copy.
  bool cache_reads(FileHandle h, bool on) override { return inner_.cache_reads(h, on); }
  bool truncate(FileHandle h, long size) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool remove(const std::string& dos_path) override;
  bool file_exists(const std::string& dos_path) override { return inner_.file_exists(dos_path); }
  std::FILE* open_text(const std::string& dos_path, const char* mode) override;
  std::FILE* open_program_data(const std::string& name) override { return inner_.open_program_data(name); }

  bool find_first(const std::string& dos_pattern, FindData& data) override {
    return inner_.find_first(dos_pattern, data);
  }
  bool find_next(FindData& data) override { return inner_.find_next(data); }

  int dos_version() override { return inner_.dos_version(); }
  DosDate today() override { return inner_.today(); }
  int run_command(const std::string& command_line) override { return inner_.run_command(command_line); }
  bool device_ready(Device device) override { return inner_.device_ready(device); }
  bool device_write(Device device, unsigned char c) override;
  bool is_hp95() override { return inner_.is_hp95(); }

  size_t free_memory() override { return inner_.free_memory(); }
  bool take_memory(size_t bytes) override { return inner_.take_memory(bytes); }
  void give_memory(size_t bytes) override { inner_.give_memory(bytes); }

  std::optional<std::string> host_path(const std::string& dos_path) override {
    return inner_.host_path(dos_path);
  }

 private:
  struct Calls {
    unsigned long open = 0;
    unsigned long create = 0;
    unsigned long read = 0;
    unsigned long write = 0;
    unsigned long seek = 0;
    unsigned long close = 0;
    unsigned long rename = 0;
    unsigned long remove = 0;
    unsigned long open_text = 0;
    unsigned long truncate = 0;
    unsigned long replace = 0;
    unsigned long device = 0;
  };

  Host& inner_;
  FaultPlan plan_;
  Calls calls_;
  uint64_t bytes_written_ = 0;
};

}  // namespace ldg

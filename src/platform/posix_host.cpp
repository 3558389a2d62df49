#include "platform/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos_names.h"
#include "platform/fault_host.h"

extern char** environ;

namespace ldg {

namespace {

constexpr const char* DRIVE_PREFIX = "LEDGERLY_DRIVE_";
// More than any budget the program could sensibly be given; a larger value
// is almost certainly a typing mistake.
constexpr unsigned long long MAX_FREE_MEMORY = 1ULL << 40;

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::optional<std::string> canonical_directory(const std::string& path) {
  if (path.empty()) return std::nullopt;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  std::free(real);
  struct stat info {};
  if (::stat(result.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return result;
}

bool under_root(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

// A symlink met while resolving must end inside the drive; a dangling one is
// refused too, since creating through it would make a file wherever it points.
bool link_stays_inside(const std::string& path, const std::string& root) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  const bool inside = under_root(real, root);
  std::free(real);
  return inside;
}

// The host spelling of one component in an existing directory: the exact
// spelling when it exists, otherwise the first case-insensitive match in
// byte order. Empty when there is none.
std::string find_spelling(const std::string& directory, const std::string& name) {
  struct stat info {};
  const std::string exact = join(directory, name);
  if (::lstat(exact.c_str(), &info) == 0) return name;
  if (errno != ENOENT) return {};
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (equal_ignoring_case(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

bool parse_bytes(const std::string& text, size_t& value) {
  if (text.empty() || text.size() > 15) return false;
  unsigned long long result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<unsigned long long>(c - '0');
  }
  if (result > MAX_FREE_MEMORY || result > SIZE_MAX) return false;
  value = static_cast<size_t>(result);
  return true;
}

// Opens without blocking (a FIFO without a reader must not hang the
// program), then switches back to blocking writes.
int open_for_output(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes one byte; a reader that went away gives a failed write instead of
// a SIGPIPE that would end the program.
bool write_byte_quietly(int fd, unsigned char c) {
  sigset_t pipe_set;
  sigset_t old_mask;
  sigset_t pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_set, &old_mask);
  sigemptyset(&pending);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t n = 0;
  do {
    n = ::write(fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return n == 1;
}

// Opens a regular file only: opening a FIFO or device found in a data
// directory must neither block nor hand the program something that is not a
// file.
int open_regular(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The directory of the running program's own executable; empty when the
// system does not say.
std::string executable_directory() {
  char path[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) return {};
  std::string directory(path, static_cast<size_t>(length));
  const size_t slash = directory.rfind('/');
  return slash == std::string::npos ? std::string() : directory.substr(0, slash);
}

// Where the program's own files are: beside an installed program (its
// directory and the relative path from bin/ to the data directory, so that
// a program installed under any prefix finds what was installed with it),
// then the install directory the build was configured with, then the source
// tree it was built from (a program run from its build directory).
std::vector<std::string> built_in_data_directories() {
  std::vector<std::string> dirs;
#ifdef LEDGERLY_RELATIVE_DATA_DIR
  const std::string own = executable_directory();
  if (!own.empty()) dirs.push_back(own + "/" + LEDGERLY_RELATIVE_DATA_DIR);
#endif
#ifdef LEDGERLY_INSTALL_DATA_DIR
  dirs.emplace_back(LEDGERLY_INSTALL_DATA_DIR);
#endif
#ifdef LEDGERLY_SOURCE_DATA_DIR
  dirs.emplace_back(LEDGERLY_SOURCE_DATA_DIR);
#endif
  return dirs;
}

}  // namespace

bool parse_host_config(const EnvironmentList& environment, const std::string& start_directory,
                       HostConfig& config, std::string& error) {
  HostConfig result;
  result.drives['C' - 'A'] = start_directory;
  result.program_data_dirs = built_in_data_directories();
  const size_t prefix_length = std::strlen(DRIVE_PREFIX);
  for (const auto& [name, value] : environment) {
    if (name.compare(0, prefix_length, DRIVE_PREFIX) == 0) {
      const std::string letter = name.substr(prefix_length);
      if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
        error = name + ": not a drive letter (use LEDGERLY_DRIVE_A to LEDGERLY_DRIVE_Z)";
        return false;
      }
      result.drives[static_cast<size_t>(letter[0] - 'A')] = value;
    } else if (name == "LEDGERLY_DATE") {
      DosDate date;
      if (parse_dos_date(value, date)) result.date = date;
    } else if (name == "LEDGERLY_PRN") {
      result.printer_path = value;
    } else if (name == "LEDGERLY_AUX") {
      result.aux_path = value;
    } else if (name == "LEDGERLY_HP95") {
      result.hp95 = value == "1";
    } else if (name == "LEDGERLY_FREE_MEMORY") {
      if (!parse_bytes(value, result.free_memory)) {
        error = "LEDGERLY_FREE_MEMORY: not a number of bytes: \"" + value + "\"";
        return false;
      }
    } else if (name == "LEDGERLY_FAULTS") {
      FaultPlan plan;
      if (!parse_fault_plan(value, plan, error)) return false;
      result.faults = value;
    }
  }
  for (size_t i = 0; i < result.drives.size(); ++i) {
    const std::string& directory = result.drives[i];
    const char letter = static_cast<char>('A' + i);
    if (directory.empty()) {
      if (letter == result.start_drive) {
        error = std::string("drive ") + letter + ": has no directory; the program starts on it";
        return false;
      }
      continue;
    }
    if (!canonical_directory(directory)) {
      error = std::string(DRIVE_PREFIX) + letter + ": not a directory: \"" + directory + "\"";
      return false;
    }
  }
  config = result;
  return true;
}

bool host_config_from_environment(HostConfig& config, std::string& error) {
  EnvironmentList environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string line(*entry);
    if (line.compare(0, 9, "LEDGERLY_") != 0) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    environment.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) {
    error = std::string("cannot read the working directory: ") + std::strerror(errno);
    return false;
  }
  const std::string start(cwd);
  std::free(cwd);
  return parse_host_config(environment, start, config, error);
}

PosixHost::PosixHost(const HostConfig& config)
    : current_drive_(config.start_drive),
      date_(config.date),
      hp95_(config.hp95),
      memory_total_(config.free_memory),
      memory_free_(config.free_memory) {
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (auto root = canonical_directory(config.drives[i])) drives_[i].root = *root;
  }
  printer_.path = config.printer_path;
  aux_.path = config.aux_path;
  program_data_dirs_ = config.program_data_dirs;
}

PosixHost::~PosixHost() {
  for (size_t slot = 0; slot < files_.size(); ++slot) {
    if (files_[slot] < 0) continue;
    if (slot < held_.size() && held_[slot].on) write_out(files_[slot], held_[slot]);
    ::close(files_[slot]);
  }
  for (Output* device : {&printer_, &aux_}) {
    if (device->fd >= 0) ::close(device->fd);
  }
}

PosixHost::Drive* PosixHost::drive_for(char letter) {
  if (letter == 0) letter = current_drive_;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return nullptr;
  Drive& drive = drives_[static_cast<size_t>(letter - 'A')];
  return drive.root.empty() ? nullptr : &drive;
}

bool PosixHost::resolve(const std::string& dos_path, Resolved& out) {
  if (dos_path.find('\0') != std::string::npos) return false;
  std::string_view rest(dos_path);
  char letter = current_drive_;
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = drive_of_path(rest);
    if (letter == 0) return false;
    rest.remove_prefix(2);
  }
  if (rest.find(':') != std::string_view::npos) return false;
  Drive* drive = drive_for(letter);
  if (drive == nullptr) return false;

  // DOS walks ".." by name, never above the root, so it is applied to the
  // component list before anything is looked up on the host.
  std::vector<std::string> parts;
  if (rest.empty() || !is_separator(rest.front())) parts = drive->current;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string component(rest.substr(start, end - start));
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (component.find_first_not_of('.') == std::string::npos) return false;  // "..." and longer
    parts.push_back(component);
  }

  out.drive = letter;  // already upper case: drive_of_path and current_drive_ give it so
  out.path = drive->root;
  out.exists = true;
  for (std::string& part : parts) {
    if (out.exists) {
      const std::string spelling = find_spelling(out.path, part);
      if (spelling.empty()) {
        out.exists = false;
      } else {
        part = spelling;
        struct stat info {};
        const std::string candidate = join(out.path, part);
        if (::lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
            !link_stays_inside(candidate, drive->root)) {
          return false;
        }
      }
    }
    out.path = join(out.path, part);
  }
  out.parts = std::move(parts);
  return true;
}

bool PosixHost::drive_exists(char letter) { return letter != 0 && drive_for(letter) != nullptr; }

char PosixHost::current_drive() { return current_drive_; }

bool PosixHost::set_current_drive(char letter) {
  if (!drive_exists(letter)) return false;
  current_drive_ = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  return true;
}

std::string PosixHost::current_directory(char drive_letter) {
  Drive* drive = drive_for(drive_letter);
  if (drive == nullptr) return {};
  char letter = drive_letter == 0 ? current_drive_ : drive_letter;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::string result{letter, ':', '\\'};
  for (size_t i = 0; i < drive->current.size(); ++i) {
    if (i > 0) result += '\\';
    result += drive->current[i];
  }
  return result;
}

bool PosixHost::change_directory(const std::string& dos_path) {
  if (dos_path.empty()) return false;
  Resolved target;
  if (!resolve(dos_path, target) || !target.exists) return false;
  struct stat info {};
  if (::stat(target.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  drive_for(target.drive)->current = target.parts;
  return true;
}

bool PosixHost::make_directory(const std::string& dos_path) {
  Resolved target;
  if (!resolve(dos_path, target) || target.exists || target.parts.empty()) return false;
  return ::mkdir(target.path.c_str(), 0777) == 0;
}

FileHandle PosixHost::add_handle(int fd) {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (files_[i] < 0) {
      files_[i] = fd;
      return FIRST_FILE_HANDLE + static_cast<int>(i);
    }
  }
  if (files_.size() >= static_cast<size_t>(MAX_OPEN_FILES)) {
    ::close(fd);
    return NO_FILE;
  }
  files_.push_back(fd);
  return FIRST_FILE_HANDLE + static_cast<int>(files_.size() - 1);
}

int PosixHost::descriptor(FileHandle h) const {
  if (h < FIRST_FILE_HANDLE) return -1;
  const size_t slot = static_cast<size_t>(h - FIRST_FILE_HANDLE);
  return slot < files_.size() ? files_[slot] : -1;
}

int PosixHost::open_file_count() const {
  return static_cast<int>(std::count_if(files_.begin(), files_.end(), [](int fd) { return fd >= 0; }));
}

FileHandle PosixHost::open(const std::string& dos_path, OpenMode mode) {
  Resolved target;
  if (!resolve(dos_path, target) || !target.exists) return NO_FILE;
  int flags = O_RDONLY;
  if (mode == OpenMode::write) flags = O_WRONLY;
  if (mode == OpenMode::read_write) flags = O_RDWR;
  const int fd = open_regular(target.path, flags);
  return fd < 0 ? NO_FILE : add_handle(fd);
}

FileHandle PosixHost::create(const std::string& dos_path) {
  Resolved target;
  if (!resolve(dos_path, target) || target.parts.empty()) return NO_FILE;
  if (target.exists) {
    // Truncate only what is a plain file: O_TRUNC on anything else would
    // either fail late or act on a device.
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return NO_FILE;
  }
  const int fd = open_regular(target.path, O_RDWR | O_CREAT | O_TRUNC);
  return fd < 0 ? NO_FILE : add_handle(fd);
}

namespace {

// What a transfer of many bytes came to: how many went, and, when fewer
// went than asked, whether a full disk stopped it.
struct Moved {
  size_t done = 0;
  bool error = false;      // stopped by an error other than a full disk
};

// Writes all of `count` bytes at `offset` (or at the descriptor's own
// offset when it is negative), over interrupted and partial writes.
Moved write_fully(int fd, const unsigned char* bytes, size_t count, off_t offset) {
  Moved moved;
  while (moved.done < count) {
    const ssize_t n = offset < 0 ? ::write(fd, bytes + moved.done, count - moved.done)
                                 : ::pwrite(fd, bytes + moved.done, count - moved.done,
                                            offset + static_cast<off_t>(moved.done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk is reported as DOS does: a short count.
      if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG) moved.error = true;
      break;
    }
    if (n == 0) break;
    moved.done += static_cast<size_t>(n);
  }
  return moved;
}

Moved read_fully(int fd, unsigned char* bytes, size_t count, off_t offset) {
  Moved moved;
  while (moved.done < count) {
    const ssize_t n = offset < 0 ? ::read(fd, bytes + moved.done, count - moved.done)
                                 : ::pread(fd, bytes + moved.done, count - moved.done,
                                           offset + static_cast<off_t>(moved.done));
    if (n < 0) {
      if (errno == EINTR) continue;
      moved.error = true;
      break;
    }
    if (n == 0) break;
    moved.done += static_cast<size_t>(n);
  }
  return moved;
}

// How many bytes a handle holds back at most: records of a few dozen
// bytes then go out some thousand at a time.
constexpr size_t HOLD_BYTES = 64 * 1024;

// A read copy is loaded in blocks of this size, each with one read when a
// read first reaches it.
constexpr size_t COPY_BLOCK_BYTES = 64 * 1024;

size_t copy_blocks(off_t size) {
  return (static_cast<size_t>(size) + COPY_BLOCK_BYTES - 1) / COPY_BLOCK_BYTES;
}

}  // namespace

PosixHost::Held* PosixHost::held(FileHandle h) {
  if (h < FIRST_FILE_HANDLE) return nullptr;
  const size_t slot = static_cast<size_t>(h - FIRST_FILE_HANDLE);
  return slot < held_.size() && held_[slot].on ? &held_[slot] : nullptr;
}

int PosixHost::write_out(int fd, Held& hold) {
  if (hold.bytes.empty()) return 1;
  const Moved moved = write_fully(fd, hold.bytes.data(), hold.bytes.size(), hold.start);
  hold.written_size = std::max<off_t>(hold.written_size, hold.start + static_cast<off_t>(moved.done));
  const bool all = moved.done == hold.bytes.size();
  hold.bytes.clear();
  if (all) return 1;
  hold.lost = true;
  return moved.error ? -1 : 0;
}

bool PosixHost::hold_writes(FileHandle h, bool on) {
  const int fd = descriptor(h);
  if (fd < 0) return false;
  const size_t slot = static_cast<size_t>(h - FIRST_FILE_HANDLE);
  if (held_.size() <= slot) held_.resize(slot + 1);
  Held& hold = held_[slot];
  if (on) {
    if (hold.on) return true;
    if (Copied* copy = copied(h); copy != nullptr && !drop_copy(fd, *copy)) return false;
    // A handle that cannot write keeps failing its writes at once.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
    struct stat info {};
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || ::fstat(fd, &info) != 0) return false;
    hold.on = true;
    hold.lost = false;
    hold.position = position;
    hold.written_size = info.st_size;
    hold.bytes.reserve(HOLD_BYTES);
    return true;
  }
  if (!hold.on) return true;
  const bool all = write_out(fd, hold) == 1 && !hold.lost;
  // Unheld transfers go on from the descriptor's offset again.
  const bool placed = ::lseek(fd, hold.position, SEEK_SET) >= 0;
  hold = Held{};
  return all && placed;
}

PosixHost::Copied* PosixHost::copied(FileHandle h) {
  if (h < FIRST_FILE_HANDLE) return nullptr;
  const size_t slot = static_cast<size_t>(h - FIRST_FILE_HANDLE);
  return slot < copied_.size() && copied_[slot].on ? &copied_[slot] : nullptr;
}

bool PosixHost::refresh_copy(int fd, Copied& copy) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) > READ_COPY_MAX_BYTES) {
    drop_copy(fd, copy);
    return false;
  }
  copy.size = info.st_size;
  copy.blocks.assign(copy_blocks(copy.size), Copied::Block{});
  return true;
}

bool PosixHost::drop_copy(int fd, Copied& copy) {
  const off_t position = copy.position;
  copy = Copied{};
  return ::lseek(fd, position, SEEK_SET) >= 0;
}

bool PosixHost::cache_reads(FileHandle h, bool on) {
  const int fd = descriptor(h);
  if (fd < 0) return false;
  const size_t slot = static_cast<size_t>(h - FIRST_FILE_HANDLE);
  if (copied_.size() <= slot) copied_.resize(slot + 1);
  Copied& copy = copied_[slot];
  if (!on) return !copy.on || drop_copy(fd, copy);
  if (copy.on) return true;
  if (held(h) != nullptr) return false;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return false;
  copy.on = true;
  copy.position = position;
  return refresh_copy(fd, copy);
}

void PosixHost::patch_copy(Copied& copy, off_t at, const unsigned char* bytes, size_t count) {
  // Records rewritten in place (a deletion during a walk in key order) keep
  // the blocks loaded: each loaded block takes the bytes that fall in it.
  while (count > 0) {
    const size_t b = static_cast<size_t>(at) / COPY_BLOCK_BYTES;
    const off_t start = static_cast<off_t>(b * COPY_BLOCK_BYTES);
    const size_t within = static_cast<size_t>(at - start);
    const size_t take = std::min(count, COPY_BLOCK_BYTES - within);
    Copied::Block& block = copy.blocks[b];
    if (block.loaded) {
      if (within + take <= block.bytes.size())
        std::memcpy(block.bytes.data() + within, bytes, take);
      else
        block = Copied::Block{};  // the file ended inside it when it was loaded: load it again
    }
    at += static_cast<off_t>(take);
    bytes += take;
    count -= take;
  }
}

long PosixHost::read_copy(int fd, Copied& copy, unsigned char* bytes, size_t count) {
  size_t done = 0;
  while (done < count && copy.position < copy.size) {
    const size_t b = static_cast<size_t>(copy.position) / COPY_BLOCK_BYTES;
    const off_t start = static_cast<off_t>(b * COPY_BLOCK_BYTES);
    Copied::Block& block = copy.blocks[b];
    if (!block.loaded) {
      block.bytes.resize(static_cast<size_t>(std::min<off_t>(COPY_BLOCK_BYTES, copy.size - start)));
      const Moved moved = read_fully(fd, block.bytes.data(), block.bytes.size(), start);
      if (moved.error) {
        block.bytes.clear();
        return done > 0 ? static_cast<long>(done) : -1;
      }
      // The file turned out shorter than it was: its end is where it is now.
      block.bytes.resize(moved.done);
      block.loaded = true;
      if (moved.done < COPY_BLOCK_BYTES) copy.size = start + static_cast<off_t>(moved.done);
    }
    const size_t within = static_cast<size_t>(copy.position - start);
    if (within >= block.bytes.size()) break;
    const size_t take = std::min(count - done, block.bytes.size() - within);
    std::memcpy(bytes + done, block.bytes.data() + within, take);
    done += take;
    copy.position += static_cast<off_t>(take);
  }
  return static_cast<long>(done);
}

long PosixHost::read(FileHandle h, void* buffer, size_t count) {
  const int fd = descriptor(h);
  if (fd < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min<size_t>(count, LONG_MAX);
  auto* bytes = static_cast<unsigned char*>(buffer);
  if (Copied* copy = copied(h)) return read_copy(fd, *copy, bytes, count);
  Held* hold = held(h);
  if (hold != nullptr && write_out(fd, *hold) != 1) return -1;
  const Moved moved = read_fully(fd, bytes, count, hold != nullptr ? hold->position : -1);
  if (moved.error && moved.done == 0) return -1;
  if (hold != nullptr) hold->position += static_cast<off_t>(moved.done);
  return static_cast<long>(moved.done);
}

long PosixHost::write(FileHandle h, const void* buffer, size_t count) {
  const int fd = descriptor(h);
  if (fd < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min<size_t>(count, LONG_MAX);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (Copied* copy = copied(h)) {
    const off_t at = copy->position;
    const Moved moved = write_fully(fd, bytes, count, at);
    copy->position += static_cast<off_t>(moved.done);
    if (copy->position <= copy->size)
      patch_copy(*copy, at, bytes, moved.done);
    else
      refresh_copy(fd, *copy);
    return moved.error && moved.done == 0 ? -1 : static_cast<long>(moved.done);
  }
  Held* hold = held(h);
  if (hold == nullptr) {
    const Moved moved = write_fully(fd, bytes, count, -1);
    return moved.error && moved.done == 0 ? -1 : static_cast<long>(moved.done);
  }
  // Only bytes at or past the end the file has on disk are held (records
  // written body first, status word last, leave a gap of the word that the
  // next write fills): they overwrite nothing, so held bytes that are lost
  // never stand for anything but an end the file did not reach.
  const off_t at = hold->position;
  const off_t to = at + static_cast<off_t>(count);
  if (at >= hold->written_size && count <= HOLD_BYTES && !hold->bytes.empty()) {
    const off_t from = std::min(hold->start, at);
    const off_t end = std::max(hold->start + static_cast<off_t>(hold->bytes.size()), to);
    if (end - from > static_cast<off_t>(HOLD_BYTES)) {
      const int out = write_out(fd, *hold);
      if (out != 1) return out == 0 ? 0 : -1;
    }
  }
  if (at >= hold->written_size && count <= HOLD_BYTES) {
    if (hold->bytes.empty()) {
      hold->start = at;
    } else if (at < hold->start) {
      hold->bytes.insert(hold->bytes.begin(), static_cast<size_t>(hold->start - at), 0);
      hold->start = at;
    }
    // A gap between held bytes reads as zeros, as a hole in the file would.
    const size_t need = static_cast<size_t>(to - hold->start);
    if (hold->bytes.size() < need) hold->bytes.resize(need, 0);
    std::memcpy(hold->bytes.data() + (at - hold->start), bytes, count);
    hold->position = to;
    return static_cast<long>(count);
  }
  const int out = write_out(fd, *hold);
  if (out != 1) return out == 0 ? 0 : -1;
  const Moved moved = write_fully(fd, bytes, count, hold->position);
  hold->position += static_cast<off_t>(moved.done);
  hold->written_size = std::max(hold->written_size, hold->position);
  return moved.error && moved.done == 0 ? -1 : static_cast<long>(moved.done);
}

long PosixHost::seek(FileHandle h, long offset, SeekFrom from) {
  const int fd = descriptor(h);
  if (fd < 0) return -1;
  if (Held* hold = held(h)) {
    // The position a held handle keeps itself; the end counts the held bytes.
    off_t base = 0;
    if (from == SeekFrom::current) base = hold->position;
    if (from == SeekFrom::end) base = hold->size();
    const off_t position = base + static_cast<off_t>(offset);
    if (position < 0 || position > static_cast<off_t>(LONG_MAX)) return -1;
    hold->position = position;
    return static_cast<long>(position);
  }
  if (Copied* copy = copied(h)) {
    off_t base = 0;
    if (from == SeekFrom::current) base = copy->position;
    if (from == SeekFrom::end) base = copy->size;
    const off_t position = base + static_cast<off_t>(offset);
    if (position < 0 || position > static_cast<off_t>(LONG_MAX)) return -1;
    copy->position = position;
    return static_cast<long>(position);
  }
  int whence = SEEK_SET;
  if (from == SeekFrom::current) whence = SEEK_CUR;
  if (from == SeekFrom::end) whence = SEEK_END;
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (position < 0 || position > static_cast<off_t>(LONG_MAX)) return -1;
  return static_cast<long>(position);
}

bool PosixHost::close(FileHandle h) {
  const int fd = descriptor(h);
  if (fd < 0) return false;
  bool all = true;
  if (Held* hold = held(h)) {
    all = write_out(fd, *hold) == 1;
    *hold = Held{};
  }
  if (Copied* copy = copied(h)) *copy = Copied{};
  files_[static_cast<size_t>(h - FIRST_FILE_HANDLE)] = -1;
  return ::close(fd) == 0 && all;
}

bool PosixHost::rename(const std::string& from, const std::string& to) {
  Resolved source;
  Resolved target;
  if (!resolve(from, source) || !resolve(to, target)) return false;
  if (source.drive != target.drive || !source.exists || target.exists) return false;
  if (source.parts.empty() || target.parts.empty()) return false;
  struct stat info {};
  if (::lstat(source.path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // The kernel refuses to replace a target that appeared meanwhile; file
  // systems without that option fall back to the check made above.
  if (::renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::lstat(target.path.c_str(), &info) == 0) return false;
  return ::rename(source.path.c_str(), target.path.c_str()) == 0;
}

bool PosixHost::truncate(FileHandle h, long size) {
  const int fd = descriptor(h);
  if (fd < 0 || size < 0) return false;
  Held* hold = held(h);
  if (hold != nullptr && write_out(fd, *hold) != 1) return false;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  if (hold != nullptr) hold->written_size = static_cast<off_t>(size);
  if (Copied* copy = copied(h)) refresh_copy(fd, *copy);
  return true;
}

bool PosixHost::replace(const std::string& from, const std::string& to) {
  Resolved source;
  Resolved target;
  if (!resolve(from, source) || !resolve(to, target)) return false;
  if (source.drive != target.drive || !source.exists) return false;
  if (source.parts.empty() || target.parts.empty()) return false;
  struct stat info {};
  if (::lstat(source.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Only a plain file is ever replaced: never a directory or a device.
  if (target.exists && (::lstat(target.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) return false;
  return ::rename(source.path.c_str(), target.path.c_str()) == 0;
}

bool PosixHost::remove(const std::string& dos_path) {
  Resolved target;
  if (!resolve(dos_path, target) || !target.exists || target.parts.empty()) return false;
  struct stat info {};
  if (::lstat(target.path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(target.path.c_str()) == 0;
}

bool PosixHost::file_exists(const std::string& dos_path) {
  Resolved target;
  if (!resolve(dos_path, target) || !target.exists) return false;
  struct stat info {};
  return ::stat(target.path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::FILE* PosixHost::open_text(const std::string& dos_path, const char* mode) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return nullptr;
  Resolved target;
  if (!resolve(dos_path, target) || target.parts.empty()) return nullptr;
  if (target.exists) {
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  } else if (mode[0] == 'r') {
    return nullptr;
  }
  std::string full_mode(mode);
  if (full_mode.find('e') == std::string::npos) full_mode += 'e';  // not inherited by DOS commands
  return std::fopen(target.path.c_str(), full_mode.c_str());
}

std::FILE* PosixHost::open_program_data(const std::string& name) {
  // Only a plain name: nothing outside the data directories can be reached.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return nullptr;
  for (const std::string& directory : program_data_dirs_) {
    if (directory.empty()) continue;
    const std::string path = directory + "/" + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (std::FILE* file = std::fopen(path.c_str(), "rbe")) return file;
  }
  return nullptr;
}

bool PosixHost::find_first(const std::string& dos_pattern, FindData& data) {
  data.name.clear();
  data.size = 0;
  data.is_dir = false;
  data.pending_names.clear();
  data.pending_sizes.clear();
  data.pending_dirs.clear();
  data.next = 0;

  std::string directory;
  std::string pattern;
  const size_t last = dos_pattern.find_last_of("\\/");
  if (last != std::string::npos) {
    directory = dos_pattern.substr(0, last + 1);
    pattern = dos_pattern.substr(last + 1);
  } else if (drive_of_path(dos_pattern) != 0) {
    directory = dos_pattern.substr(0, 2);
    pattern = dos_pattern.substr(2);
  } else {
    pattern = dos_pattern;
  }
  if (pattern.empty() || pattern.find(':') != std::string::npos) return false;

  Resolved place;
  if (!resolve(directory, place) || !place.exists) return false;
  const std::string root = drive_for(place.drive)->root;
  DIR* dir = ::opendir(place.path.c_str());
  if (dir == nullptr) return false;
  struct Entry {
    std::string key;
    std::string name;
    uint32_t size;
    bool is_dir;
  };
  std::vector<Entry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name(entry->d_name);
    if (!fits_dos_name(name) || !matches_dos_pattern(pattern, name)) continue;
    const std::string path = join(place.path, name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode) && (!link_stays_inside(path, root) || ::stat(path.c_str(), &info) != 0)) continue;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) continue;
    const bool is_dir = S_ISDIR(info.st_mode);
    const auto size = is_dir ? 0u
                             : static_cast<uint32_t>(std::min<unsigned long long>(
                                   static_cast<unsigned long long>(info.st_size), UINT32_MAX));
    entries.push_back({upper_ascii(name), name, size, is_dir});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  for (const Entry& entry : entries) {
    data.pending_names.push_back(entry.name);
    data.pending_sizes.push_back(entry.size);
    data.pending_dirs.push_back(entry.is_dir);
  }
  return find_next(data);
}

bool PosixHost::find_next(FindData& data) {
  const size_t count = std::min({data.pending_names.size(), data.pending_sizes.size(), data.pending_dirs.size()});
  if (data.next >= count) return false;
  data.name = data.pending_names[data.next];
  data.size = data.pending_sizes[data.next];
  data.is_dir = data.pending_dirs[data.next];
  ++data.next;
  return true;
}

int PosixHost::dos_version() { return 500; }

DosDate PosixHost::today() {
  if (date_) return *date_;
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  DosDate result;
  if (::localtime_r(&now, &local) != nullptr) {
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
  }
  return result;
}

int PosixHost::run_command(const std::string& command_line) {
  Resolved place;
  if (!resolve(current_directory(), place) || !place.exists) return -1;
  if (command_line.find('\0') != std::string::npos) return -1;

  // The child tells the parent through this pipe when it could not start;
  // a successful exec closes it without a word.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  // As the C library's system() does: the user's Ctrl-C and Ctrl-\ belong to
  // the command, not to this program, while it runs.
  struct sigaction ignore {};
  struct sigaction old_interrupt {};
  struct sigaction old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t child_set;
  sigset_t old_mask;
  sigemptyset(&child_set);
  sigaddset(&child_set, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_set, &old_mask);
  std::fflush(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    sigaction(SIGINT, &old_interrupt, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    ::close(report[0]);
    if (::chdir(place.path.c_str()) == 0) {
      ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    }
    const int failure = errno;
    ssize_t ignored = ::write(report[1], &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
  }

  ::close(report[1]);
  int result = -1;
  if (pid > 0) {
    int failure = 0;
    ssize_t n = 0;
    do {
      n = ::read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t waited = 0;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (n == 0 && waited == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

PosixHost::Output& PosixHost::output(Device device) { return device == Device::printer ? printer_ : aux_; }

bool PosixHost::device_ready(Device device) {
  Output& out = output(device);
  if (out.path.empty()) return false;
  if (out.fd < 0) out.fd = open_for_output(out.path);
  return out.fd >= 0;
}

bool PosixHost::device_write(Device device, unsigned char c) {
  if (!device_ready(device)) return false;
  Output& out = output(device);
  // Every character goes out at once, so nothing is lost however the
  // program ends; a failed device is opened afresh on the next use.
  if (write_byte_quietly(out.fd, c)) return true;
  ::close(out.fd);
  out.fd = -1;
  return false;
}

bool PosixHost::is_hp95() { return hp95_; }

size_t PosixHost::free_memory() { return memory_free_; }

bool PosixHost::take_memory(size_t bytes) {
  if (bytes > memory_free_) return false;
  memory_free_ -= bytes;
  return true;
}

void PosixHost::give_memory(size_t bytes) {
  // Never more than the budget started with, whatever a caller returns.
  memory_free_ = bytes > memory_total_ - memory_free_ ? memory_total_ : memory_free_ + bytes;
}

std::optional<std::string> PosixHost::host_path(const std::string& dos_path) {
  Resolved target;
  if (!resolve(dos_path, target)) return std::nullopt;
  return target.path;
}

}  // namespace ldg

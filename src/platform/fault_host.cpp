/*
 * Turns a text plan into faults and forwards file and device calls to an inner host, failing the
 * ones the plan picks. parse_fault_plan fills a FaultPlan, the constructor or set_plan stores it,
 * and each operation defined here counts itself in calls_ before deciding whether to forward. A
 * call that fails by plan is counted too, so a retry has the next number. Writes also add to a
 * running total of new bytes, against which the disk limit is measured.
 */
#include "platform/fault_host.h"

#include <algorithm>
#include <csignal>
#include <limits>

namespace ldg {

namespace {

// The result is a view into the caller's text, so it must not outlive it. Only blanks and tabs go;
// a line break stays and makes the item invalid.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Accepts digits only, so a sign or an inner blank is refused. The value is set only on success.
bool parse_count(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. For the 64-bit
    // maximum 18446744073709551615, the last digit 5 gives a bound equal to the result so far and
    // passes; a last digit 6 lowers the bound by one and is refused.
    if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

// Counts one call and tells whether it is the one planned to fail.
bool fails(unsigned long& calls, unsigned long planned) {
  // Stops at the maximum, since wrapping to 0 would let the count reach the planned number a
  // second time.
  if (calls < std::numeric_limits<unsigned long>::max()) ++calls;
  return planned != 0 && calls == planned;
}

}  // namespace

// Items go into a local plan that is copied out only at the end, so a bad item leaves the caller's
// plan as it was. A repeated name keeps its last number.
bool parse_fault_plan(std::string_view text, FaultPlan& plan, std::string& error) {
  FaultPlan result;
  const std::string prefix = "LEDGERLY_FAULTS: ";
  if (trim(text).empty()) {
    plan = result;
    return true;
  }
  size_t start = 0;
  // The bound includes text.size() so that a trailing comma is caught: "read=1," has size 7, start
  // becomes 7, and the empty item there is an error. After a last item without a comma, start is
  // size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = trim(text.substr(start, end - start));
    start = end + 1;
    if (item.empty()) {
      error = prefix + "empty item in \"" + std::string(text) + "\"";
      return false;
    }
    const size_t equals = item.find('=');
    const std::string name(trim(item.substr(0, equals)));
    unsigned long* counter = nullptr;
    if (name == "open") counter = &result.open;
    else if (name == "create") counter = &result.create;
    else if (name == "read") counter = &result.read;
    else if (name == "write") counter = &result.write;
    else if (name == "seek") counter = &result.seek;
    else if (name == "close") counter = &result.close;
    else if (name == "rename") counter = &result.rename;
    else if (name == "remove") counter = &result.remove;
    else if (name == "open_text") counter = &result.open_text;
    else if (name == "truncate") counter = &result.truncate;
    else if (name == "replace") counter = &result.replace;
    else if (name == "kill") counter = &result.kill;
    else if (name == "short") counter = &result.short_write;
    else if (name == "device") counter = &result.device;
    else if (name != "disk") {
      error = prefix + "unknown operation \"" + name +
              "\" (known: open create read write seek close rename remove open_text truncate replace short kill device disk)";
      return false;
    }
    if (equals == std::string_view::npos) {
      error = prefix + "\"" + name + "\" needs a number, as in " + name + "=3";
      return false;
    }
    const std::string_view number = trim(item.substr(equals + 1));
    uint64_t value = 0;
    if (!parse_count(number, value) ||
        (counter != nullptr && value > std::numeric_limits<unsigned long>::max())) {
      error = prefix + "bad number \"" + std::string(number) + "\" for \"" + name + "\"";
      return false;
    }
    if (counter != nullptr) {
      *counter = static_cast<unsigned long>(value);
    } else {
      // Here 0 is a real limit, a disk with no room, whereas 0 for a counter means never.
      result.disk_limit = value;
    }
  }
  plan = result;
  return true;
}

FaultHost::FaultHost(Host& inner, const FaultPlan& plan) : inner_(inner), plan_(plan) {}

// Counting restarts with the plan, so its numbers refer to calls made from here on.
void FaultHost::set_plan(const FaultPlan& plan) {
  plan_ = plan;
  reset();
}

unsigned long FaultHost::calls_of(std::string_view operation) const {
  if (operation == "open") return calls_.open;
  if (operation == "create") return calls_.create;
  if (operation == "read") return calls_.read;
  if (operation == "write" || operation == "short" || operation == "kill") return calls_.write;
  if (operation == "seek") return calls_.seek;
  if (operation == "close") return calls_.close;
  if (operation == "rename") return calls_.rename;
  if (operation == "remove") return calls_.remove;
  if (operation == "open_text") return calls_.open_text;
  if (operation == "truncate") return calls_.truncate;
  if (operation == "replace") return calls_.replace;
  if (operation == "device") return calls_.device;
  return 0;
}

void FaultHost::reset() {
  calls_ = Calls{};
  bytes_written_ = 0;
}

FileHandle FaultHost::open(const std::string& dos_path, OpenMode mode) {
  // A planned failure returns before the inner host is reached, so nothing is opened and no handle
  // needs closing.
  if (fails(calls_.open, plan_.open)) return NO_FILE;
  return inner_.open(dos_path, mode);
}

FileHandle FaultHost::create(const std::string& dos_path) {
  // Failing before the inner call also means an existing file is not truncated.
  if (fails(calls_.create, plan_.create)) return NO_FILE;
  return inner_.create(dos_path);
}

long FaultHost::read(FileHandle h, void* buffer, size_t count) {
  if (fails(calls_.read, plan_.read)) return -1;
  return inner_.read(h, buffer, count);
}

long FaultHost::write(FileHandle h, const void* buffer, size_t count) {
  const bool failing = fails(calls_.write, plan_.write);
  if (plan_.kill != 0 && calls_.write == plan_.kill) {
    // Half the bytes reach the file, in whole 512-byte sectors as a disk
    // writes them (a small write is all or nothing), then the process ends
    // at once: no destructor, no handler, no flush of anything it holds.
    const size_t sectors = count / 2 / 512 * 512;
    if (!failing && sectors > 0) inner_.write(h, buffer, sectors);
    std::raise(SIGKILL);
  }
  if (failing) return -1;
  // Halved before the space check, so the disk limit can shorten the write further.
  if (plan_.short_write != 0 && calls_.write == plan_.short_write) count /= 2;
  // As on a real disk, bytes that overwrite what the file already holds
  // take no new space; only bytes past its end do.
  size_t in_place = 0;
  // These seeks go straight to the inner host, so they neither count as seeks nor fail by plan. If
  // they fail, in_place stays 0 and the whole write counts as new space.
  const long position = inner_.seek(h, 0, SeekFrom::current);
  const long end = position < 0 ? -1 : inner_.seek(h, 0, SeekFrom::end);
  if (position >= 0 && end >= 0 && inner_.seek(h, position, SeekFrom::start) == position && end > position)
    in_place = static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(end - position)));
  size_t allowed = count;
  if (plan_.disk_limit) {
    const uint64_t room = *plan_.disk_limit > bytes_written_ ? *plan_.disk_limit - bytes_written_ : 0;
    // With position 90, end 100, count 30 and room 15, in_place is 10 and allowed is 25, of which
    // 15 are charged below.
    allowed = in_place + static_cast<size_t>(std::min<uint64_t>(count - in_place, room));
  }
  // Even a write with no room left goes to the inner host, so that a bad
  // handle still reports -1 rather than a full disk.
  const long written = inner_.write(h, buffer, allowed);
  // The signed comparison keeps a result of -1 from being added. The total grows without a limit
  // too.
  if (written > static_cast<long>(in_place)) bytes_written_ += static_cast<uint64_t>(written) - in_place;
  return written;
}

long FaultHost::seek(FileHandle h, long offset, SeekFrom from) {
  if (fails(calls_.seek, plan_.seek)) return -1;
  return inner_.seek(h, offset, from);
}

bool FaultHost::close(FileHandle h) {
  // The file is closed all the same, so that a planned failure never leaves
  // a file open behind the caller's back; only the result says it failed.
  const bool failing = fails(calls_.close, plan_.close);
  const bool closed = inner_.close(h);
  return closed && !failing;
}

bool FaultHost::device_write(Device device, unsigned char c) {
  ++calls_.device;
  // Unlike the others, this compares with >=: with device=3 two characters pass and every later
  // one is refused until the counters are reset.
  if (plan_.device != 0 && calls_.device >= plan_.device) return false;
  return inner_.device_write(device, c);
}

bool FaultHost::truncate(FileHandle h, long size) {
  if (fails(calls_.truncate, plan_.truncate)) return false;
  return inner_.truncate(h, size);
}

bool FaultHost::replace(const std::string& from, const std::string& to) {
  if (fails(calls_.replace, plan_.replace)) return false;
  return inner_.replace(from, to);
}

bool FaultHost::rename(const std::string& from, const std::string& to) {
  if (fails(calls_.rename, plan_.rename)) return false;
  return inner_.rename(from, to);
}

bool FaultHost::remove(const std::string& dos_path) {
  if (fails(calls_.remove, plan_.remove)) return false;
  return inner_.remove(dos_path);
}

std::FILE* FaultHost::open_text(const std::string& dos_path, const char* mode) {
  if (fails(calls_.open_text, plan_.open_text)) return nullptr;
  return inner_.open_text(dos_path, mode);
}

}  // namespace ldg

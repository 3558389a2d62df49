#include "support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace ldg::test {

namespace {

// Directories still alive, with the process that made them. A test that
// ends its process with exit() (death tests, the program's own exit paths)
// skips the destructors; the exit handler removes what that process made,
// and never what a parent made before it forked.
std::vector<std::pair<pid_t, std::string>>& live_dirs() {
  static auto* dirs = new std::vector<std::pair<pid_t, std::string>>();
  return *dirs;
}

void remove_left_over_dirs() {
  const pid_t self = ::getpid();
  for (const auto& [owner, path] : live_dirs()) {
    std::error_code ignored;
    if (owner == self) std::filesystem::remove_all(path, ignored);
  }
}

}  // namespace

TempDir::TempDir() {
  static const bool registered = std::atexit(remove_left_over_dirs) == 0;
  (void)registered;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ledgerly-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) std::abort();  // no test can run without it
  path_ = std::filesystem::canonical(buffer.data()).string();
  live_dirs().emplace_back(::getpid(), path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  auto& dirs = live_dirs();
  dirs.erase(std::remove_if(dirs.begin(), dirs.end(), [this](const auto& entry) { return entry.second == path_; }),
             dirs.end());
}

std::string TempDir::file(const std::string& relative) const { return path_ + "/" + relative; }

void TempDir::write_file(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path target(file(relative));
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read_file(const std::string& relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& relative) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(file(relative), ignored));
}

void TempDir::make_dir(const std::string& relative) const { std::filesystem::create_directories(file(relative)); }

}  // namespace ldg::test

// A fresh, empty directory for one test, removed with everything in it when
// the TempDir goes out of scope, or when the process that made it ends
// through exit() (as death tests do). Paths are host paths.
#pragma once

#include <string>

namespace ldg::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Canonical absolute path of the directory (no symlinks in it).
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string file(const std::string& relative) const;

  // Writes (creating parent directories) and reads whole files by relative
  // path; read_file gives "" for a missing file, exists tells them apart.
  void write_file(const std::string& relative, const std::string& bytes) const;
  std::string read_file(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void make_dir(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace ldg::test

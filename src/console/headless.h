// Headless console back end: keys from a key script, screen snapshots to a
// file. Used by the tests and for automation (LEDGERLY_KEYS, LEDGERLY_SCREEN).
// The syntax and the snapshot format are in docs/key-scripts.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/screen.h"

namespace ldg {

// One item of a parsed key script.
struct ScriptItem {
  enum class Kind { key, snap };
  Kind kind = Kind::key;
  uint8_t first = 0;    // character code, or 0 for an extended key
  uint8_t scan = 0;     // scan code of an extended key
  bool shifted = false; // Shift held ("<S-+>")
  bool pending = false; // already typed: polls see it
};

struct ScriptParse {
  bool ok = true;
  std::string error;  // e.g. "unknown key name <Foo> at line 3"
  std::vector<ScriptItem> items;
};

// Parses key script text (UTF-8).
ScriptParse parse_key_script(const std::string& text);

// Formats the screen as one snapshot: the "@snap" line, 16 rows of glyphs,
// 16 rows of attribute letters; each line ends in "\n".
std::string format_snapshot(const ConsoleState& state, int number, int beeps);

class HeadlessBackend : public ConsoleBackend {
 public:
  // snapshot_path empty: snapshots are kept in memory only (snapshots()).
  // Otherwise the file is opened for appending here, once.
  HeadlessBackend(std::vector<ScriptItem> items, std::string snapshot_path);
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  int read_byte() override;
  bool byte_waiting() override;
  bool shift_held() override;
  bool wait_for_key(int milliseconds) override;
  void present(const ConsoleState& state, bool urgent) override;
  void beep() override;
  void suspend() override {}
  void resume() override {}

  int beeps() const { return beeps_; }
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  // False when a snapshot file was named but could not be opened.
  bool snapshot_file_ok() const { return snapshot_path_.empty() || snapshot_file_ != nullptr; }
  // True when every key of the script has been read (directives may remain).
  bool keys_used_up() const;

 private:
  void take_snapshot();
  void run_directives();
  [[noreturn]] void script_ended();

  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  std::string snapshot_path_;
  std::FILE* snapshot_file_ = nullptr;
  const ConsoleState* shown_ = nullptr;  // the state last presented
  std::vector<std::string> snapshots_;
  int beeps_ = 0;
  int pending_scan_ = -1;  // second byte of an extended key being read
  bool last_shift_ = false;
};

// Builds a headless back end from the script file; on failure writes the
// message to stderr and exits with status 5.
std::unique_ptr<HeadlessBackend> open_headless_backend(const std::string& keys_path,
                                                        const std::string& screen_path);

// For tests: a headless back end fed from script text held in memory; the
// console is switched to it. Aborts the test program on a bad script. The
// script must hold every key the code under test reads: running out ends
// the whole test program with status 4, as it ends the real program.
HeadlessBackend& use_script(const std::string& script);

}  // namespace ldg

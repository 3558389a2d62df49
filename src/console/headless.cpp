/*
 * Parses key script text into a list of keys and snapshot requests, then plays that list back as
 * the keyboard of the console. The back end walks the list with one index: reading a key first
 * carries out the snapshots standing before it, so each one shows the screen just as the program
 * asks for more input. An extended key takes two reads, and its second byte is held between them.
 * Presenting the screen only remembers where its state is; the text is made when a snapshot falls
 * due. A read past the end of the script takes a last snapshot and ends the process with status 4.
 */
#include "console/headless.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "console/cp437.h"

namespace ldg {
namespace {

// A first of 0 marks an extended key, whose code is then in scan. read_byte tells the two kinds
// apart by that zero alone, so a plain key must have a nonzero code.
struct KeyName {
  uint8_t first;
  uint8_t scan;
  bool shifted;
};

KeyName plain(int code) { return {static_cast<uint8_t>(code), 0, false}; }
KeyName extended(int scan) { return {0, static_cast<uint8_t>(scan), false}; }

// Every name a script may write between "<" and ">", with the bytes the PC
// keyboard would deliver for it.
const std::map<std::string, KeyName>& key_names() {
  // Built on the first call and kept for the rest of the run.
  static const std::map<std::string, KeyName> names = [] {
    std::map<std::string, KeyName> m;
    m["Enter"] = plain(KEY_ENTER_CODE);
    m["Esc"] = plain(KEY_ESC_CODE);
    m["Tab"] = plain(KEY_TAB_CODE);
    m["BS"] = plain(KEY_BACKSPACE_CODE);
    m["Space"] = plain(' ');
    m["lt"] = plain('<');
    m["C-BS"] = plain(127);
    // The one name that sets shifted; a bare + in a script arrives without Shift. S-Tab and S-F1
    // to S-F10 have scan codes of their own, so shift_held() stays false for them.
    m["S-+"] = {'+', 0, true};
    m["S-Tab"] = extended(SCAN_SHIFT_TAB);
    for (int n = 1; n <= 10; ++n) {
      m["F" + std::to_string(n)] = extended(SCAN_F1 + n - 1);
      m["S-F" + std::to_string(n)] = extended(SCAN_SHIFT_F1 + n - 1);
    }
    m["A-F1"] = extended(SCAN_ALT_F1);
    m["Up"] = extended(SCAN_UP);
    m["Down"] = extended(SCAN_DOWN);
    m["Left"] = extended(SCAN_LEFT);
    m["Right"] = extended(SCAN_RIGHT);
    m["Home"] = extended(SCAN_HOME);
    m["End"] = extended(SCAN_END);
    m["PgUp"] = extended(SCAN_PGUP);
    m["PgDn"] = extended(SCAN_PGDN);
    m["Ins"] = extended(SCAN_INS);
    m["Del"] = extended(SCAN_DEL);
    m["C-Left"] = extended(SCAN_CTRL_LEFT);
    m["C-Right"] = extended(SCAN_CTRL_RIGHT);
    // C-a gives 1 and C-z gives 26, so some names share a byte with a named key: C-m is 13, the
    // same as Enter, and C-i is 9, the same as Tab.
    for (char c = 'a'; c <= 'z'; ++c) m[std::string("C-") + c] = plain(c - 'a' + 1);
    // Alt scan codes follow the rows of the keyboard, not the alphabet, so they come from a table
    // indexed by letter, with A-a at 0.
    for (char c = 'a'; c <= 'z'; ++c) m[std::string("A-") + c] = extended(ALT_LETTER_SCAN[c - 'a']);
    for (int d = 0; d <= 9; ++d) m["A-" + std::to_string(d)] = extended(ALT_DIGIT_SCAN[d]);
    return m;
  }();
  return names;
}

std::string at_line(int line) { return " at line " + std::to_string(line); }

std::string hex_code_point(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Every attribute other than these two becomes '*', so a snapshot cannot show a change from one of
// those to another.
char attribute_letter(uint8_t attribute) {
  if (attribute == 0x07) return '.';
  if (attribute == 0x70) return 'R';
  return '*';
}

}  // namespace

ScriptParse parse_key_script(const std::string& text) {
  ScriptParse result;
  int line = 1;
  // Set by <pending> and used up by the next key. A <snap> in between leaves it set, so
  // "<pending><snap>x" still marks x.
  bool pending_next = false;
  int pending_line = 0;
  // The items read so far are dropped, so a script with an error is never played in part.
  auto fail = [&](std::string message) {
    result.ok = false;
    result.error = std::move(message);
    result.items.clear();
    return result;
  };
  auto add_key = [&](KeyName key) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::key;
    item.first = key.first;
    item.scan = key.scan;
    item.shifted = key.shifted;
    item.pending = pending_next;
    pending_next = false;
    result.items.push_back(item);
  };

  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // Line breaks only lay out the script and type nothing; Enter has to be written as <Enter>.
    if (c == '\n') {
      ++line;
      ++pos;
      continue;
    }
    if (c == '\r') {
      // A lone CR is a line break too; in CR LF the LF counts the line.
      if (pos + 1 >= text.size() || text[pos + 1] != '\n') ++line;
      ++pos;
      continue;
    }
    if (c == '<') {
      // The search stops at the end of the line, so a missing ">" is reported on its own line
      // instead of swallowing the lines after it.
      size_t end = pos + 1;
      while (end < text.size() && text[end] != '>' && text[end] != '\n' && text[end] != '\r') ++end;
      if (end >= text.size() || text[end] != '>')
        return fail("unterminated key name \"" + text.substr(pos, end - pos) + "\"" + at_line(line));
      const std::string name = text.substr(pos + 1, end - pos - 1);
      pos = end + 1;
      if (name == "snap") {
        ScriptItem item;
        item.kind = ScriptItem::Kind::snap;
        result.items.push_back(item);
        continue;
      }
      if (name == "pending") {
        pending_next = true;
        pending_line = line;
        continue;
      }
      auto it = key_names().find(name);
      if (it == key_names().end()) return fail("unknown key name <" + name + ">" + at_line(line));
      add_key(it->second);
      continue;
    }
    const size_t start = pos;
    const char32_t cp = decode_utf8(text, pos);
    const std::string raw = text.substr(start, pos - start);
    // The decoder returns U+FFFD for a bad byte, but the script may also hold that character
    // itself, encoded as EF BF BD. Comparing the raw bytes tells the two apart.
    if (cp == 0xFFFD && raw != "\xEF\xBF\xBD") {
      char buf[8];
      // The inner cast keeps a signed char from being widened with its sign: byte E9h would
      // otherwise print as FFFFFFE9.
      std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(static_cast<uint8_t>(raw[0])));
      return fail(std::string("invalid UTF-8 byte ") + buf + "h" + at_line(line));
    }
    const int code = unicode_to_cp437(cp);
    // Zero is refused along with -1, because read_byte would take it for the start of an extended
    // key.
    if (code <= 0)
      return fail("character \"" + raw + "\" (" + hex_code_point(cp) + ") has no code page 437 code" +
                  at_line(line));
    add_key(plain(code));
  }
  if (pending_next) return fail("<pending>" + at_line(pending_line) + " is not followed by a key");
  return result;
}

std::string format_snapshot(const ConsoleState& state, int number, int beeps) {
  std::string out;
  out.reserve(64 + WINDOW_ROWS * (WINDOW_COLS * 3 + 1) + WINDOW_ROWS * (WINDOW_COLS + 1));
  out += "@snap " + std::to_string(number) + " cursor=" + std::to_string(state.cursor_row) + "," +
         std::to_string(state.cursor_col) + (state.cursor_visible ? " on" : " off") +
         " beeps=" + std::to_string(beeps) + "\n";
  // A cell whose offset lies outside screen memory (a corrupt offset table)
  // shows as a blank rather than reading past the array.
  auto cell = [&](int row, int column, int which) -> uint8_t {
    // A cell is two bytes, the character and then its attribute, so the attribute of column 5 is
    // 11 bytes past the start of the row.
    const long offset = static_cast<long>(state.row_offsets[static_cast<size_t>(row)]) + 2L * column + which;
    if (offset < 0 || offset >= SCREEN_BYTES) return which == 0 ? ' ' : 0x07;
    return state.video[static_cast<size_t>(offset)];
  };
  for (int r = 0; r < WINDOW_ROWS; ++r) {
    for (int c = 0; c < WINDOW_COLS; ++c) {
      const uint8_t ch = cell(r, c, 0);
      append_utf8(out, ch == 0 ? U' ' : cp437_to_unicode(ch));
    }
    out += '\n';
  }
  for (int r = 0; r < WINDOW_ROWS; ++r) {
    for (int c = 0; c < WINDOW_COLS; ++c) out += attribute_letter(cell(r, c, 1));
    out += '\n';
  }
  return out;
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> items, std::string snapshot_path)
    : items_(std::move(items)), snapshot_path_(std::move(snapshot_path)) {
  // Appending keeps what earlier runs wrote, while the snapshot numbers start again at 1 for each
  // back end.
  if (!snapshot_path_.empty()) snapshot_file_ = std::fopen(snapshot_path_.c_str(), "ab");
}

HeadlessBackend::~HeadlessBackend() {
  if (snapshot_file_ != nullptr) std::fclose(snapshot_file_);
}

bool HeadlessBackend::keys_used_up() const {
  // An extended key of which only the leading 0 was read still counts as unread.
  if (pending_scan_ >= 0) return false;
  for (size_t i = next_; i < items_.size(); ++i)
    if (items_[i].kind == ScriptItem::Kind::key) return false;
  return true;
}

void HeadlessBackend::take_snapshot() {
  // Until something has been presented, the console's own state is used.
  const ConsoleState& state = shown_ != nullptr ? *shown_ : console();
  snapshots_.push_back(format_snapshot(state, static_cast<int>(snapshots_.size()) + 1, beeps_));
  if (snapshot_file_ == nullptr) return;
  const std::string& text = snapshots_.back();
  // Flushed after each snapshot, so those already taken are in the file even if the program later
  // crashes.
  if (std::fwrite(text.data(), 1, text.size(), snapshot_file_) != text.size() || std::fflush(snapshot_file_) != 0) {
    // Keep going: the comparison of the snapshot file will show the loss,
    // and the message says why.
    std::fprintf(stderr, "ledgerly: cannot write screen file %s: %s\n", snapshot_path_.c_str(),
                 std::strerror(errno));
    std::fclose(snapshot_file_);
    // Later snapshots are then kept in memory only, the message is not repeated, and the
    // destructor does not close the file again.
    snapshot_file_ = nullptr;
  }
}

void HeadlessBackend::run_directives() {
  while (next_ < items_.size() && items_[next_].kind == ScriptItem::Kind::snap) {
    ++next_;
    take_snapshot();
  }
}

void HeadlessBackend::script_ended() {
  run_directives();
  take_snapshot();
  if (snapshot_file_ != nullptr) std::fflush(snapshot_file_);
  std::fputs("key script ended\n", stderr);
  std::fflush(stderr);
  std::exit(4);
}

int HeadlessBackend::read_byte() {
  // The second byte goes out before any directive runs, so a snapshot never falls between the two
  // halves of a key. F1 reads as 0, then as its scan code.
  if (pending_scan_ >= 0) {
    const int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  run_directives();
  if (next_ >= items_.size()) script_ended();
  const ScriptItem& item = items_[next_++];
  last_shift_ = item.shifted;
  if (item.first == 0) {
    pending_scan_ = item.scan;
    return 0;
  }
  return item.first;
}

bool HeadlessBackend::byte_waiting() {
  if (pending_scan_ >= 0) return true;
  // Looks past the snapshots without taking them: if the key behind them is not marked pending,
  // they must wait until it is really read.
  size_t i = next_;
  while (i < items_.size() && items_[i].kind == ScriptItem::Kind::snap) ++i;
  if (i >= items_.size() || !items_[i].pending) return false;
  // The key is there to be read now, so the snapshots before it are due.
  run_directives();
  return true;
}

bool HeadlessBackend::shift_held() { return last_shift_; }

// Uses up one whole key, so an extended key leaves no scan code behind; if its first byte was
// already read, only the second is dropped. It never reports a timeout.
bool HeadlessBackend::wait_for_key(int milliseconds) {
  (void)milliseconds;  // no time passes here: the wait ends at the next key
  if (pending_scan_ >= 0) {
    pending_scan_ = -1;
    return true;
  }
  run_directives();
  if (next_ >= items_.size()) script_ended();
  last_shift_ = items_[next_].shifted;
  ++next_;
  return true;
}

void HeadlessBackend::present(const ConsoleState& state, bool urgent) {
  (void)urgent;
  // Only the address is kept, so the state must outlive its use here, and a snapshot also shows
  // changes made after this call.
  shown_ = &state;
}

void HeadlessBackend::beep() { ++beeps_; }

std::unique_ptr<HeadlessBackend> open_headless_backend(const std::string& keys_path,
                                                        const std::string& screen_path) {
  // Read with stdio: a file stream would set up the C++ locale machinery,
  // a good part of a headless start.
  std::FILE* in = keys_path.empty() ? nullptr : std::fopen(keys_path.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "ledgerly: cannot read key script %s: %s\n", keys_path.c_str(), std::strerror(errno));
    std::exit(5);
  }
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
  // A read of 0 bytes means either end of file or an error; only this check keeps a partly read
  // script from being played.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "ledgerly: cannot read key script %s\n", keys_path.c_str());
    std::exit(5);
  }
  ScriptParse parsed = parse_key_script(text);
  if (!parsed.ok) {
    std::fprintf(stderr, "ledgerly: key script %s: %s\n", keys_path.c_str(), parsed.error.c_str());
    std::exit(5);
  }
  auto backend = std::make_unique<HeadlessBackend>(std::move(parsed.items), screen_path);
  if (!backend->snapshot_file_ok()) {
    std::fprintf(stderr, "ledgerly: cannot open screen file %s: %s\n", screen_path.c_str(), std::strerror(errno));
    std::exit(5);
  }
  return backend;
}

HeadlessBackend& use_script(const std::string& script) {
  ScriptParse parsed = parse_key_script(script);
  if (!parsed.ok) {
    std::fprintf(stderr, "use_script: bad key script: %s\n", parsed.error.c_str());
    std::abort();
  }
  auto backend = std::make_unique<HeadlessBackend>(std::move(parsed.items), std::string());
  // Taken before the pointer is moved away; the object itself stays where it is, so the reference
  // holds for as long as the console keeps this back end.
  HeadlessBackend& ref = *backend;
  set_console_backend(std::move(backend));
  return ref;
}

}  // namespace ldg

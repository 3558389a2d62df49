/*
 * Tests the console back end that types keys from a script and records the screen as text. A
 * script is parsed into items, the back end hands them out as keyboard bytes, and each <snap> is
 * carried out when the key after it is taken. The tests cover the script syntax and its errors,
 * the snapshot layout, the difference between waiting for a key and polling for one, and how the
 * process ends when the keys run out. The console state and the installed back end are shared by
 * the whole program, so the fixture resets them around each test.
 */
#include "console/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "support/script.h"

namespace ldg {
namespace {

// The bytes a script hands to read_byte, in order, until no key is left.
std::vector<int> bytes_of(const std::string& script) {
  // use_script installs the new back end in the console and returns a reference to it, so the test
  // can call it directly or through functions such as get_key. The loop tests keys_used_up before
  // each read because a read with no key left ends the process.
  HeadlessBackend& keys = use_script(script);
  std::vector<int> out;
  while (!keys.keys_used_up()) out.push_back(keys.read_byte());
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file name in the test's temporary directory, removed when done.
class TempPath {
 public:
  // The process id in the name keeps test runs at the same time apart. The path is removed here
  // too, since snapshot files are appended to and a leftover would change the expected text. The
  // file itself is not created.
  explicit TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr ? dir : "/tmp") + "/ldg_headless_" + std::to_string(getpid()) + "_" + name;
    std::remove(path_.c_str());
  }
  ~TempPath() { std::remove(path_.c_str()); }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

// The "@snap" line of a snapshot.
std::string first_line(const std::string& snapshot) { return snapshot.substr(0, snapshot.find('\n')); }

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// ---------------------------------------------------------------------------
// Key script syntax

struct NameCase {
  const char* script;
  std::vector<int> bytes;
};

TEST(KeyScript, KeyNamesGiveThePcKeyboardBytes) {
  // An extended key is two bytes, 0 and then its scan code; other keys are one byte. <S-+> gives
  // the same byte as a plain "+", and the difference shows just in the shift state.
  const NameCase cases[] = {
      {"<Enter>", {13}},
      {"<Esc>", {27}},
      {"<Tab>", {9}},
      {"<BS>", {8}},
      {"<Space>", {32}},
      {"<lt>", {'<'}},
      {"<C-BS>", {127}},
      {"<S-+>", {'+'}},
      {"<S-Tab>", {0, 15}},
      {"<F1>", {0, 59}},
      {"<F10>", {0, 68}},
      {"<S-F1>", {0, 84}},
      {"<S-F10>", {0, 93}},
      {"<A-F1>", {0, 104}},
      {"<Up>", {0, 72}},
      {"<Down>", {0, 80}},
      {"<Left>", {0, 75}},
      {"<Right>", {0, 77}},
      {"<Home>", {0, 71}},
      {"<End>", {0, 79}},
      {"<PgUp>", {0, 73}},
      {"<PgDn>", {0, 81}},
      {"<Ins>", {0, 82}},
      {"<Del>", {0, 83}},
      {"<C-Left>", {0, 115}},
      {"<C-Right>", {0, 116}},
      {"<C-a>", {1}},
      {"<C-p>", {16}},
      {"<C-z>", {26}},
      // One letter from each end of the three letter rows.
      {"<A-q>", {0, 16}},
      {"<A-p>", {0, 25}},
      {"<A-a>", {0, 30}},
      {"<A-s>", {0, 31}},
      {"<A-l>", {0, 38}},
      {"<A-z>", {0, 44}},
      {"<A-m>", {0, 50}},
      {"<A-1>", {0, 120}},
      {"<A-9>", {0, 128}},
      {"<A-0>", {0, 129}},
  };
  for (const NameCase& c : cases) EXPECT_EQ(bytes_of(c.script), c.bytes) << c.script;
}

TEST(KeyScript, EveryAltLetterHasItsScanCode) {
  const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
  // Matched to the letters by index. The codes run on within a keyboard row and jump between rows:
  // "p" at index 9 has 25, "a" at index 10 has 30, and "z" at index 19 has 44.
  const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string script = std::string("<A-") + letters[i] + ">";
    EXPECT_EQ(bytes_of(script), (std::vector<int>{0, scans[i]})) << script;
  }
}

TEST(KeyScript, PlainCharactersAreKeysAndLineBreaksAreNot) {
  // A blank is Space, ">" is an ordinary key, UTF-8 maps to code page 437,
  // LF, CR LF and a lone CR only separate lines.
  EXPECT_EQ(bytes_of("a Z>\n1\r\n2\r3"), (std::vector<int>{'a', ' ', 'Z', '>', '1', '2', '3'}));
  EXPECT_EQ(bytes_of("\xC3\xA9\xE2\x95\x94\xC2\xBD"), (std::vector<int>{0x82, 0xC9, 0xAB}));  // é ╔ ½
  // Glyphs of the control range type their codes, as the Ctrl keys do.
  EXPECT_EQ(bytes_of("\xE2\x98\xBA\xE2\x8C\x82"), (std::vector<int>{1, 127}));  // ☺ ⌂
  // A bare "<" opens a key name, so <lt> is how a script types that character.
  EXPECT_EQ(bytes_of("a<lt>b<lt>"), (std::vector<int>{'a', '<', 'b', '<'}));
  EXPECT_EQ(bytes_of(""), std::vector<int>{});
}

TEST(KeyScript, ShiftAndPendingMarks) {
  ScriptParse p = parse_key_script("<S-+>+<pending><snap>x<pending><F2>y");
  ASSERT_TRUE(p.ok) << p.error;
  // Eight marks and keys make six items: <pending> becomes a flag on the following key instead of
  // an item, while <snap> is an item of its own.
  ASSERT_EQ(p.items.size(), 6u);
  EXPECT_TRUE(p.items[0].shifted);
  EXPECT_FALSE(p.items[1].shifted);
  EXPECT_FALSE(p.items[1].pending);
  // <pending> belongs to the next key, even across a <snap>.
  EXPECT_EQ(p.items[2].kind, ScriptItem::Kind::snap);
  EXPECT_TRUE(p.items[3].pending);
  EXPECT_EQ(p.items[3].first, 'x');
  EXPECT_TRUE(p.items[4].pending);
  EXPECT_EQ(p.items[4].scan, SCAN_F2);
  EXPECT_FALSE(p.items[5].pending);
}

struct ErrorCase {
  const char* script;
  const char* error;
};

TEST(KeyScript, ErrorsNameTheKeyAndItsLine) {
  // Line numbers start at 1, and LF, CR LF and a lone CR each count as one line break. Names are
  // case-sensitive, so <enter> is unknown, and a name must close on the line where it opens.
  const ErrorCase cases[] = {
      {"<Nope>", "unknown key name <Nope> at line 1"},
      {"ab\n\ncd<enter>", "unknown key name <enter> at line 3"},
      {"x\r\ny\r\n<F11>", "unknown key name <F11> at line 3"},
      {"a\rb<C-1>", "unknown key name <C-1> at line 2"},
      {"<>", "unknown key name <> at line 1"},
      {"<snap >", "unknown key name <snap > at line 1"},
      {"ok\n<Enter", "unterminated key name \"<Enter\" at line 2"},
      {"<Esc\n>", "unterminated key name \"<Esc\" at line 1"},
      {"<", "unterminated key name \"<\" at line 1"},
      {"\n\xE2\x82\xAC", "character \"\xE2\x82\xAC\" (U+20AC) has no code page 437 code at line 2"},
      {"a\tb", "character \"\t\" (U+0009) has no code page 437 code at line 1"},
      {"\xFF", "invalid UTF-8 byte FFh at line 1"},
      {"a\n<pending>", "<pending> at line 2 is not followed by a key"},
      {"<pending><snap>", "<pending> at line 1 is not followed by a key"},
  };
  for (const ErrorCase& c : cases) {
    ScriptParse p = parse_key_script(c.script);
    EXPECT_FALSE(p.ok) << c.script;
    EXPECT_EQ(p.error, c.error) << c.script;
    // A script with an error yields no items at all, not the keys before the error, so a half-read
    // script cannot be run by mistake.
    EXPECT_TRUE(p.items.empty()) << c.script;
  }
}

// ---------------------------------------------------------------------------
// Snapshot format

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_console(); }
  void TearDown() override {
    // The back end goes first and the console state after it, so the next test starts with neither
    // leftover keys nor a changed screen.
    set_console_backend(nullptr);
    fresh_console();
  }
};

using SnapshotFormat = HeadlessTest;

TEST_F(SnapshotFormat, HeaderGlyphsAndAttributeLetters) {
  ConsoleState& s = console();
  // Writes a cell straight into screen memory, where each cell is a character byte followed by its
  // attribute byte. Column 3 of row 0 is thus at the row's offset plus 6 and plus 7.
  auto put = [&](int row, int col, uint8_t ch, uint8_t attr) {
    s.video[static_cast<size_t>(s.row_offsets[static_cast<size_t>(row)] + 2 * col)] = ch;
    s.video[static_cast<size_t>(s.row_offsets[static_cast<size_t>(row)] + 2 * col + 1)] = attr;
  };
  put(0, 0, 0xC9, 0x07);   // ╔
  put(0, 1, 'A', 0x70);    // reverse
  put(0, 2, 0x00, 0x07);   // NUL shows as a blank
  put(0, 3, 0x01, 0x0F);   // ☺, another attribute
  put(15, 39, 0xFF, 0x00); // last cell of the window: NBSP glyph
  put(16, 0, 'X', 0x70);   // outside the window: not shown
  put(0, 40, 'Y', 0x70);
  s.cursor_row = 12;
  s.cursor_col = 7;
  s.cursor_visible = true;

  // The number and the beep count are passed in by the caller; the cursor and the cells come from
  // the console state.
  const std::string snap = format_snapshot(s, 3, 2);
  std::vector<std::string> lines;
  std::istringstream in(snap);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One header, 16 lines of text and 16 lines of attributes. Screen row r has its text at index 1
  // + r and its attributes at 17 + r, so row 15 is at 16 and 32.
  ASSERT_EQ(lines.size(), 33u);
  // The closing line break lets snapshots follow one another in a file. getline adds no empty line
  // for it, so the count above stays at 33.
  ASSERT_EQ(snap.back(), '\n');
  EXPECT_EQ(lines[0], "@snap 3 cursor=12,7 on beeps=2");
  EXPECT_EQ(lines[1], "\xE2\x95\x94" "A \xE2\x98\xBA" + std::string(36, ' '));
  for (int r = 2; r <= 15; ++r) EXPECT_EQ(lines[static_cast<size_t>(r)], std::string(40, ' ')) << r;
  EXPECT_EQ(lines[16], std::string(39, ' ') + "\xC2\xA0");
  // Attribute 07h is written as ".", 70h as "R", and the other values used here, 0Fh and 00h, as
  // "*".
  EXPECT_EQ(lines[17], ".R.*" + std::string(36, '.'));
  for (int r = 18; r <= 31; ++r) EXPECT_EQ(lines[static_cast<size_t>(r)], std::string(40, '.')) << r;
  EXPECT_EQ(lines[32], std::string(39, '.') + "*");

  s.cursor_visible = false;
  EXPECT_EQ(first_line(format_snapshot(s, 1, 0)), "@snap 1 cursor=12,7 off beeps=0");
}

TEST_F(SnapshotFormat, FollowsTheRowOffsets) {
  // Row 1 mapped onto row 3's memory shows row 3's cells; an offset beyond
  // screen memory shows blanks instead of reading past it.
  ConsoleState& s = console();
  s.video[static_cast<size_t>(s.row_offsets[3])] = 'Q';
  s.row_offsets[1] = s.row_offsets[3];
  // The 40 columns shown need 80 bytes, and from this offset there are 10 left, enough for 5
  // cells.
  s.row_offsets[2] = SCREEN_BYTES - 10;
  const std::string snap = format_snapshot(s, 1, 0);
  std::istringstream in(snap);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[2], "Q" + std::string(39, ' '));
  EXPECT_EQ(lines[3], std::string(40, ' '));
  EXPECT_EQ(lines[19], std::string(40, '.'));
}

// ---------------------------------------------------------------------------
// The back end

using Backend = HeadlessTest;

TEST_F(Backend, ExtendedKeyGivesItsScanCodeOnTheNextRead) {
  HeadlessBackend& keys = use_script("<F3>a");
  // A scripted key that is not marked pending does not count as waiting, although it is next in
  // line. It appears when the program commits to a read.
  EXPECT_FALSE(keys.byte_waiting());
  EXPECT_EQ(keys.read_byte(), 0);
  EXPECT_TRUE(keys.byte_waiting());  // the scan code is due at once
  EXPECT_EQ(keys.read_byte(), SCAN_F3);
  EXPECT_FALSE(keys.byte_waiting());  // "a" was not marked pending
  EXPECT_EQ(keys.read_byte(), 'a');
  EXPECT_TRUE(keys.keys_used_up());
}

TEST_F(Backend, OnlyPendingKeysAreSeenByPolls) {
  HeadlessBackend& keys = use_script("a<pending>b<pending><Up>c");
  EXPECT_EQ(poll_key(), 0);  // "a" is typed only when the program waits
  EXPECT_EQ(keys.read_byte(), 'a');
  EXPECT_EQ(poll_key(), 'b');
  // A poll takes one byte, so <Up> needs two: this 0 is the first byte of the extended key, and
  // the next poll gives its scan code. The 0 after that means that nothing is pending.
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(poll_key(), SCAN_UP);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_FALSE(poll_escape());
  EXPECT_EQ(get_key(), 'c');
}

TEST_F(Backend, PollEscapeConsumesWhatItFinds) {
  // All the keys are marked pending because a poll sees no others. Each call uses up one whole key
  // whether or not it is Esc, so polling for Esc loses what was typed ahead of it.
  HeadlessBackend& keys = use_script("<pending>x<pending><Esc><pending><F1><pending><Esc>");
  EXPECT_FALSE(poll_escape());  // "x" read and dropped
  EXPECT_TRUE(poll_escape());
  EXPECT_FALSE(poll_escape());  // F1: both bytes dropped
  EXPECT_TRUE(poll_escape());   // so the Esc after it is seen whole
  EXPECT_TRUE(keys.keys_used_up());
}

TEST_F(Backend, SnapshotsShowTheScreenWhenTheNextKeyIsRead) {
  HeadlessBackend& keys = use_script("<snap>a<snap><snap>b");
  set_cursor(2, 5);
  put_text("first");
  EXPECT_TRUE(keys.snapshots().empty());  // nothing taken before a read
  EXPECT_EQ(get_key(), 'a');
  ASSERT_EQ(keys.snapshots().size(), 1u);
  set_cursor(2, 5);
  put_text("again");
  EXPECT_EQ(get_key(), 'b');
  // Both marks before "b" are carried out by the one read that delivers it, which makes three
  // snapshots for two keys.
  ASSERT_EQ(keys.snapshots().size(), 3u);
  // The line break and five blanks prove that the text starts in column 5. The header checked next
  // still has the cursor at 2,5, so put_text writes without moving it.
  EXPECT_NE(keys.snapshots()[0].find("\n     first"), std::string::npos);
  EXPECT_EQ(first_line(keys.snapshots()[0]), "@snap 1 cursor=2,5 on beeps=0");
  EXPECT_NE(keys.snapshots()[1].find("\n     again"), std::string::npos);
  // The first 8 characters hold the number while it has a single digit, which is why the
  // comparison below starts at 8.
  EXPECT_EQ(keys.snapshots()[2].substr(0, 8), "@snap 3 ");
  // The same screen, only the number differs.
  EXPECT_EQ(keys.snapshots()[1].substr(8), keys.snapshots()[2].substr(8));
}

TEST_F(Backend, APollRunsSnapshotsOnlyWhenItFindsAPendingKey) {
  HeadlessBackend& keys = use_script("<snap>a<snap><pending>b");
  // The poll has to look past the <snap> to the key behind it before deciding. If that key is not
  // pending, the mark must stay unused for the read that later takes the key.
  EXPECT_EQ(poll_key(), 0);
  EXPECT_TRUE(keys.snapshots().empty());  // "a" is not pending: its snap waits
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(keys.snapshots().size(), 1u);
  put_text("busy");
  EXPECT_EQ(poll_key(), 'b');
  ASSERT_EQ(keys.snapshots().size(), 2u);
  EXPECT_NE(keys.snapshots()[1].find("\nbusy"), std::string::npos);
}

TEST_F(Backend, BeepsAreCountedIntoTheSnapshots) {
  HeadlessBackend& keys = use_script("a<snap>b");
  // This beep comes before any read and still counts. The total runs on from key to key: 1 here
  // and 2 after "a" give the 3 in the snapshot.
  keys.beep();
  EXPECT_EQ(get_key(), 'a');
  keys.beep();
  keys.beep();
  EXPECT_EQ(get_key(), 'b');
  EXPECT_EQ(keys.beeps(), 3);
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(first_line(keys.snapshots()[0]), "@snap 1 cursor=0,0 on beeps=3");
}

TEST_F(Backend, ShiftIsHeldOnlyForTheShiftedPlus) {
  // shift_held speaks of the key taken last, not of the next one: it is false before the first
  // read, true after <S-+>, and false again once the plain "+" is read.
  HeadlessBackend& keys = use_script("<S-+>+<S-+><F1>");
  EXPECT_FALSE(keys.shift_held());
  EXPECT_EQ(keys.read_byte(), '+');
  EXPECT_TRUE(keys.shift_held());
  EXPECT_EQ(keys.read_byte(), '+');
  EXPECT_FALSE(keys.shift_held());
  // The timed wait uses up the second <S-+> and sets the shift state as a read would. The next
  // read therefore gives the 0 that starts <F1>.
  EXPECT_TRUE(keys.wait_for_key(100));
  EXPECT_TRUE(keys.shift_held());
  EXPECT_EQ(keys.read_byte(), 0);
  EXPECT_FALSE(keys.shift_held());
}

TEST_F(Backend, TimedWaitEndsAtTheNextKeyAndConsumesIt) {
  // An extended key is taken whole, so the key after it is read next.
  HeadlessBackend& keys = use_script("<snap><F5>x");
  EXPECT_TRUE(wait_key_or_timeout(8000));
  EXPECT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(get_key(), 'x');
  EXPECT_TRUE(keys.keys_used_up());
}

TEST_F(Backend, SnapshotsAreAppendedToTheFileAsTaken) {
  TempPath file("append.snap");
  // The text already in the file shows that the back end appends and does not truncate.
  write_file(file.str(), "kept\n");
  ScriptParse p = parse_key_script("<snap>a<snap>b");
  ASSERT_TRUE(p.ok);
  auto keys = std::make_unique<HeadlessBackend>(std::move(p.items), file.str());
  ASSERT_TRUE(keys->snapshot_file_ok());
  // Taken before the pointer is moved: the console then owns the object, which stays at the same
  // address, so the reference holds for as long as this back end is installed.
  HeadlessBackend& ref = *keys;
  set_console_backend(std::move(keys));
  put_text("one");
  EXPECT_EQ(get_key(), 'a');
  // Written and flushed at once, not when the back end goes away.
  EXPECT_EQ(read_file(file.str()), "kept\n" + ref.snapshots()[0]);
  EXPECT_EQ(get_key(), 'b');
  EXPECT_EQ(read_file(file.str()), "kept\n" + ref.snapshots()[0] + ref.snapshots()[1]);
}

TEST_F(Backend, UnopenableSnapshotFileIsReported) {
  HeadlessBackend keys({}, "/nonexistent-dir/x.snap");
  EXPECT_FALSE(keys.snapshot_file_ok());
  // An empty path means that no file is wanted. That is not an error, and the snapshots are then
  // kept in memory.
  HeadlessBackend memory_only({}, "");
  EXPECT_TRUE(memory_only.snapshot_file_ok());
}

// ---------------------------------------------------------------------------
// Running out of keys, and scripts that cannot be used

using BackendDeathTest = HeadlessTest;

TEST_F(BackendDeathTest, ScriptEndingAtAReadTakesAFinalSnapshotAndExits4) {
  TempPath file("end.snap");
  // Put in a lambda because it has to run in the child process of the death test, where the exit
  // ends the child and not the test program.
  const auto run = [&] {
    ScriptParse p = parse_key_script("a<snap><snap>");
    auto keys = std::make_unique<HeadlessBackend>(std::move(p.items), file.str());
    set_console_backend(std::move(keys));
    EXPECT_EQ(get_key(), 'a');
    set_cursor(4, 4);
    put_text("last");
    // No key is left, so this call does not return. It carries out the two waiting marks, adds the
    // final snapshot and exits with 4.
    get_key();
  };
  // The parent sees the child's exit code, its error output and the file, but none of its memory.
  // The snapshots are therefore checked through the file, whose path was fixed before the child
  // started.
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(4), "key script ended");
  // The two snaps left over, then the final one: all three of the last screen.
  const std::string text = read_file(file.str());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * 33);
  const size_t second = text.find("@snap 2 cursor=4,4 on beeps=0\n");
  const size_t third = text.find("@snap 3 cursor=4,4 on beeps=0\n");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  // Position 0 shows that nothing precedes the first snapshot. Its cursor at 4,4 proves that it
  // was taken at the failing read, not when "a" was delivered.
  EXPECT_EQ(text.find("@snap 1 cursor=4,4 on beeps=0\n"), 0u);
  EXPECT_NE(text.find("\n    last"), std::string::npos);
}

TEST_F(BackendDeathTest, ScriptEndingAtATimedWaitExits4) {
  TempPath file("end_wait.snap");
  const auto run = [&] {
    auto keys = std::make_unique<HeadlessBackend>(std::vector<ScriptItem>{}, file.str());
    set_console_backend(std::move(keys));
    wait_key_or_timeout(8000);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(4), "key script ended");
  // With no marks in the script, the final snapshot is number 1. It has the cursor "off", whereas
  // the snapshots taken under get_key have it "on".
  EXPECT_EQ(first_line(read_file(file.str())), "@snap 1 cursor=0,0 off beeps=0");
}

TEST_F(BackendDeathTest, AScanCodeStillDueIsNotTheEnd) {
  const auto run = [] {
    HeadlessBackend& keys = use_script("<Del>");
    // A wrong byte ends the child with 1. The parent expects 4, so the mistake shows up there as a
    // failed test.
    if (keys.read_byte() != 0 || keys.read_byte() != SCAN_DEL) std::exit(1);
    keys.read_byte();
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(4), "key script ended");
}

TEST_F(BackendDeathTest, OpeningAMissingScriptExits5NamingIt) {
  // Exit code 5 stands for a script or screen file that cannot be used at the start, apart from
  // the 4 for keys that run out later.
  EXPECT_EXIT(open_headless_backend("/nonexistent-dir/keys", ""), ::testing::ExitedWithCode(5),
              "cannot read key script /nonexistent-dir/keys");
}

TEST_F(BackendDeathTest, OpeningABadScriptExits5NamingTheKey) {
  TempPath keys("bad.keys");
  write_file(keys.str(), "abc\n<Enter><Nope>\n");
  // The message is matched as a regular expression, so ".*" covers the directory and process id in
  // the path. <Enter> on the same line is valid, and the error names the key after it.
  EXPECT_EXIT(open_headless_backend(keys.str(), ""), ::testing::ExitedWithCode(5),
              "key script .*bad.keys: unknown key name <Nope> at line 2");
}

TEST_F(BackendDeathTest, OpeningAnUnwritableScreenFileExits5NamingIt) {
  TempPath keys("ok.keys");
  // A valid script lets loading succeed, so that the screen file is what fails.
  write_file(keys.str(), "a");
  EXPECT_EXIT(open_headless_backend(keys.str(), "/nonexistent-dir/s.snap"), ::testing::ExitedWithCode(5),
              "cannot open screen file /nonexistent-dir/s.snap");
}

TEST_F(BackendDeathTest, UseScriptAbortsOnABadScript) {
  // EXPECT_DEATH accepts any abnormal end and checks the message, whereas the tests of
  // open_headless_backend also fix the exit code.
  EXPECT_DEATH(use_script("<Bad>"), "unknown key name <Bad> at line 1");
}

TEST_F(Backend, OpenedScriptDeliversItsKeys) {
  TempPath keys("good.keys");
  TempPath screen("good.snap");
  // The line break at the end of the file is not a key, so the script holds two keys. The one mark
  // comes before the first of them, and the screen file must then equal that single snapshot.
  write_file(keys.str(), "<snap>\xC3\xBC<Enter>\n");
  std::unique_ptr<HeadlessBackend> opened = open_headless_backend(keys.str(), screen.str());
  HeadlessBackend& ref = *opened;
  set_console_backend(std::move(opened));
  EXPECT_EQ(get_key(), 0x81);  // ü
  EXPECT_EQ(get_key(), KEY_ENTER_CODE);
  EXPECT_EQ(read_file(screen.str()), ref.snapshots().at(0));
}

}  // namespace
}  // namespace ldg

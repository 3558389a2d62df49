#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

const char* const HELP_FIRST = "F6:Clear  F9:Restore  F10/<Ret>:Done";
const char* const HELP_SECOND = "[Esc Arr BS Home Ins Del]  ";

using test::pad;

// A text of fixed length as the editor sees it: NULs are empty positions.
std::string fixed(const std::string& text, size_t length) {
  std::string out = text;
  out.resize(length, '\0');
  return out;
}

std::string repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// One snapshot taken while the editor waited for a key.
struct Snap {
  std::string header;              // "@snap N cursor=R,C on|off beeps=B"
  std::vector<std::string> rows;   // glyphs in UTF-8
};

Snap parse_snap(const std::string& text) {
  Snap snap;
  size_t start = 0;
  std::vector<std::string> lines;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!lines.empty()) snap.header = lines[0];
  for (size_t i = 1; i < lines.size() && i <= 16; ++i) snap.rows.push_back(lines[i]);
  return snap;
}

std::string cursor_of(const Snap& snap) {
  const size_t at = snap.header.find("cursor=");
  const size_t end = snap.header.find(' ', at);
  return snap.header.substr(at + 7, end - at - 7);
}

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_console(); }

  // Runs the editor on a copy of `initial` (given length) and returns the
  // text afterwards; the bytes after the length must stay untouched.
  std::string edit(const std::string& script, const std::string& initial, int length, int row = 5) {
    backend_ = &use_script(script);
    std::vector<char> buffer(static_cast<size_t>(length) + 8, '\x55');
    for (int i = 0; i < length; ++i)
      buffer[static_cast<size_t>(i)] = i < static_cast<int>(initial.size()) ? initial[static_cast<size_t>(i)] : '\0';
    edit_line(row, buffer.data(), length);
    for (size_t i = static_cast<size_t>(length); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], '\x55') << "byte " << i << " after the text was written";
    EXPECT_TRUE(backend_->keys_used_up()) << script;
    return std::string(buffer.data(), static_cast<size_t>(length));
  }

  Snap snap(size_t n) const {
    EXPECT_GT(backend_->snapshots().size(), n);
    if (backend_->snapshots().size() <= n) return Snap{};
    return parse_snap(backend_->snapshots()[n]);
  }

  int beeps() const { return backend_->beeps(); }

  HeadlessBackend* backend_ = nullptr;
};

// ---------------------------------------------------------------------------
// The keys

struct KeyCase {
  const char* script;
  std::string initial;
  int length;
  std::string result;
  int beeps;
};

TEST_F(LineEditorTest, KeyTable) {
  const KeyCase cases[] = {
      // Leaving
      {"<Enter>", "abc", 5, fixed("abc", 5), 0},
      {"XY<Enter>", "abc", 5, fixed("XYc", 5), 0},
      {"XY<F10>", "abc", 5, fixed("XYc", 5), 0},
      {"XY<Esc>", "abc", 5, fixed("abc", 5), 0},
      {"<Ins>Q<Del><F6>zz<Esc>", "abc", 5, fixed("abc", 5), 0},
      // Moving
      {"<Right><Right>Z<Enter>", "abc", 5, fixed("abZ", 5), 0},
      {"<Right><Left>Z<Enter>", "abc", 5, fixed("Zbc", 5), 0},
      {"<Left>Z<Enter>", "abc", 5, fixed("Zbc", 5), 0},
      {"<Right><Right><Home>Z<Enter>", "abc", 5, fixed("Zbc", 5), 0},
      // Right stops on the first empty position ...
      {"<Right><Right><Right><Right>Z<Enter>", "ab", 5, fixed("abZ", 5), 0},
      {"<Right>Z<Enter>", "", 5, fixed("Z", 5), 0},
      // ... a line feed counts as empty ...
      {"<Right><Right><Right>Z<Enter>", "ab\n", 5, fixed("abZ", 5), 0},
      // ... and on the last position.
      {"<Right><Right><Right><Right>Z<Enter>", "abc", 3, "abZ", 0},
      // Typing at the last position overwrites it again and again.
      {"<Right><Right>XYZ<Enter>", "abc", 3, "abZ", 0},
      {"12345678<Enter>", "", 4, "1238", 0},
      // Insert mode
      {"<Ins>X<Enter>", "abc", 5, fixed("Xabc", 5), 0},
      {"<Ins>X<Enter>", "abcde", 5, "Xabcd", 0},
      {"<Right><Ins>XY<Enter>", "abcde", 5, "aXYbc", 0},
      {"<Right><Right><Right><Right><Ins>XY<Enter>", "abcde", 5, "abcdY", 0},
      {"<Ins>X<Ins>Y<Enter>", "abc", 5, fixed("XYbc", 5), 0},
      // Deleting
      {"<Right><Del><Enter>", "abcd", 4, fixed("acd", 4), 0},
      {"<Right><Right><Right><Del><Enter>", "abcd", 4, fixed("abc", 4), 0},
      {"<Del><Del><Del><Del><Del><Enter>", "abcd", 4, fixed("", 4), 0},
      {"<Right><Right><BS><Enter>", "abcd", 4, fixed("acd", 4), 0},
      {"<Right><Right><BS>Z<Enter>", "abcd", 4, fixed("aZd", 4), 0},
      {"<BS><Enter>", "abcd", 4, "abcd", 1},
      // Clearing and restoring
      {"<F6>Z<Enter>", "abc", 5, fixed("Z", 5), 0},
      {"<F6><F9><Enter>", "abc", 5, fixed("abc", 5), 0},
      {"<Del><Del><F9><Enter>", "abc", 5, fixed("abc", 5), 0},
      // F9 keeps the position: after "XY" the Z goes to position 2.
      {"XY<F9>Z<Enter>", "abc", 5, fixed("abZ", 5), 0},
      // Help toggles change nothing in the text.
      {"<C-Right><C-Left>Z<Enter>", "abc", 5, fixed("Zbc", 5), 0},
      // Everything else beeps, among them keys whose scan code is printable.
      {"<F1><F2><F7><Tab><PgDn><Up><C-a><A-x><Enter>", "abc", 5, fixed("abc", 5), 8},
      // Characters above 126 are text too.
      {"\xC3\xA9<Enter>", "abc", 3, "\x82" "bc", 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(edit(c.script, c.initial, c.length), c.result) << c.script << " on \"" << c.initial << "\"";
    EXPECT_EQ(beeps(), c.beeps) << c.script;
  }
}

TEST_F(LineEditorTest, RightStopsAtAGapInsideTheText) {
  // Text read from a form file may hold a gap: Right does not cross it, Del
  // closes it.
  const std::string initial("ab\0de", 5);
  EXPECT_EQ(edit("<Right><Right><Right><Right>Z<Enter>", initial, 5), "abZde");
  EXPECT_EQ(edit("<Right><Right><Del><Enter>", initial, 5), std::string("abde\0", 5));
}

TEST_F(LineEditorTest, LengthAbove82EditsOnly82Bytes) {
  const std::string initial(100, 'x');
  // F6 clears; Enter writes back. Only the first 82 bytes may change.
  backend_ = &use_script("<F6><Enter>");
  std::vector<char> buffer(initial.begin(), initial.end());
  edit_line(5, buffer.data(), 100);
  EXPECT_EQ(std::string(buffer.data(), 82), std::string(82, '\0'));
  EXPECT_EQ(std::string(buffer.data() + 82, 18), std::string(18, 'x'));
}

TEST_F(LineEditorTest, NothingToEditReadsNoKey) {
  backend_ = &use_script("Z");
  char text[1] = {'q'};
  edit_line(5, text, 0);
  edit_line(5, nullptr, 4);
  EXPECT_EQ(text[0], 'q');
  EXPECT_FALSE(backend_->keys_used_up());
}

// ---------------------------------------------------------------------------
// The screen

TEST_F(LineEditorTest, PromptLineShowsDashesAndEndMark) {
  edit("<snap>Z<snap><Enter>", "ab", 5, 1);
  const Snap before = snap(0);
  EXPECT_EQ(before.rows[1], pad("ab---|"));
  EXPECT_EQ(cursor_of(before), "1,0");
  EXPECT_EQ(before.rows[15], pad(HELP_FIRST));
  EXPECT_EQ(snap(1).rows[1], pad("Zb---|"));
  EXPECT_EQ(cursor_of(snap(1)), "1,1");
}

TEST_F(LineEditorTest, OtherRowsShowEmptyPositionsAsBlanks) {
  set_cursor(7, 0);
  put_text("########################################");
  edit("<snap><Enter>", std::string("a\nb\r\0c", 6), 8, 7);
  // Line feed, carriage return and NUL are all empty and take one cell each.
  EXPECT_EQ(snap(0).rows[7], "a b  c  " + std::string(32, '#'));
}

TEST_F(LineEditorTest, InsertIndicatorOnTheSeparator) {
  set_cursor(2, 0);
  draw_separator();
  const std::string line = repeat("\xE2\x94\x80", 39) + " ";
  const std::string with_ins = repeat("\xE2\x94\x80", 36) + "INS ";
  edit("<snap><Ins><snap>x<Ins><snap><Ins><Enter>", "abc", 5, 5);
  EXPECT_EQ(snap(0).rows[2], line);
  EXPECT_EQ(snap(1).rows[2], with_ins);
  EXPECT_EQ(snap(2).rows[2], line);
  // Leaving in insert mode gives the separator back.
  EXPECT_EQ(screen_text(2, 36, 3), std::string(3, '\xC4'));
}

TEST_F(LineEditorTest, HelpLinesToggle) {
  edit("<snap><C-Right><snap><C-Left><snap><C-Left><snap><Esc>", "abc", 5, 5);
  EXPECT_EQ(snap(0).rows[15], pad(HELP_FIRST));
  EXPECT_EQ(snap(1).rows[15], pad(HELP_SECOND));
  EXPECT_EQ(snap(2).rows[15], pad(HELP_FIRST));
  EXPECT_EQ(snap(3).rows[15], pad(HELP_SECOND));
}

TEST_F(LineEditorTest, RedrawShowsEveryChange) {
  edit("<Ins>X<snap><Del><snap><F6><snap><F9><snap><Enter>", "abc", 5, 1);
  EXPECT_EQ(snap(0).rows[1], pad("Xabc-|"));
  EXPECT_EQ(snap(1).rows[1], pad("Xbc--|"));
  EXPECT_EQ(snap(2).rows[1], pad("-----|"));
  EXPECT_EQ(snap(3).rows[1], pad("abc--|"));
}

TEST_F(LineEditorTest, CursorFollowsTheWrappedTextBeyondColumn38) {
  // 60 positions from row 5: 0-38 on row 5, 39-59 on row 6 from column 0.
  std::string initial;
  for (int i = 0; i < 50; ++i) initial += static_cast<char>('A' + i % 26);
  std::string script;
  for (int i = 0; i < 45; ++i) script += "<Right>";
  script += "<snap>#<snap><Enter>";
  const std::string result = edit(script, initial, 60, 5);
  EXPECT_EQ(result[45], '#');
  EXPECT_EQ(cursor_of(snap(0)), "6,6");
  EXPECT_EQ(snap(0).rows[6].substr(0, 11), initial.substr(39, 11));
  // The typed character appears where the cursor was, not at column 45.
  EXPECT_EQ(screen_char(6, 6), '#');
  EXPECT_EQ(screen_char(5, 45), ' ');
  EXPECT_EQ(cursor_of(snap(1)), "6,7");
}

TEST_F(LineEditorTest, LongPromptLineHasItsEndMarkAfterTheWrappedText) {
  edit("<snap><Enter>", "header", 60, 1);
  const Snap s = snap(0);
  EXPECT_EQ(s.rows[1], "header" + std::string(33, '-') + " ");
  // The editor also keeps its mode indicator at the separator's right end.
  EXPECT_EQ(s.rows[2], std::string(21, '-') + "|" + std::string(14, ' ') + repeat("\xE2\x94\x80", 3) + " ");
}

TEST_F(LineEditorTest, EndMarkOfA39CharacterPromptLineStaysOnTheLine) {
  edit("<snap><Enter>", "", 39, 1);
  EXPECT_EQ(snap(0).rows[1], std::string(39, '-') + "|");
}

}  // namespace
}  // namespace ldg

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
  std::string edit(const std::string& script, const std::string& initial, int length, int row = 5, int width = 0) {
    backend_ = &use_script(script);
    std::vector<char> buffer(static_cast<size_t>(length) + 8, '\x55');
    for (int i = 0; i < length; ++i)
      buffer[static_cast<size_t>(i)] = i < static_cast<int>(initial.size()) ? initial[static_cast<size_t>(i)] : '\0';
    edit_line(row, buffer.data(), length, width);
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

// A row of the snapshot as the codes the screen holds: the line character
// C4h shows as its box glyph.
std::string separator_glyphs(int count) { return repeat("\xE2\x94\x80", count); }

std::string letters(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('A' + i % 26);
  return out;
}

TEST_F(LineEditorTest, LongPromptLineScrollsWithinTheLine) {
  // The prompt line owns row 1 only: a 60-position text keeps to columns
  // 0-38 with the end mark at column 39, and the separator below stays.
  const std::string initial = letters(50);
  std::string script = "<snap>";
  for (int i = 0; i < 45; ++i) script += "<Right>";
  script += "<snap>#<snap><Home><snap><Enter>";
  const std::string result = edit(script, initial, 60, 1);
  EXPECT_EQ(result, fixed(initial.substr(0, 45) + "#" + initial.substr(46), 60));

  EXPECT_EQ(snap(0).rows[1], initial.substr(0, 39) + "|");
  EXPECT_EQ(cursor_of(snap(0)), "1,0");
  EXPECT_EQ(snap(0).rows[2], std::string(36, ' ') + separator_glyphs(3) + " ");
  // Position 45 is the last visible cell: positions 7 to 45 are shown.
  EXPECT_EQ(snap(1).rows[1], initial.substr(7, 39) + "|");
  EXPECT_EQ(cursor_of(snap(1)), "1,38");
  // Typing moves on to position 46, and the view follows it.
  EXPECT_EQ(snap(2).rows[1], initial.substr(8, 37) + "#" + initial.substr(46, 1) + "|");
  EXPECT_EQ(cursor_of(snap(2)), "1,38");
  EXPECT_EQ(snap(3).rows[1], initial.substr(0, 39) + "|");
  EXPECT_EQ(cursor_of(snap(3)), "1,0");
  for (size_t n = 0; n < 4; ++n) EXPECT_EQ(snap(n).rows[2], snap(0).rows[2]) << "snapshot " << n;
}

TEST_F(LineEditorTest, NarrowWidthKeepsALabelRightOfTheEditor) {
  // A report header line of 60 characters edited left of its label.
  set_cursor(1, 26);
  put_text("<-- Header 1");
  std::string typed = letters(30);
  const std::string result = edit("<snap>" + typed + "<snap><Enter>", "", 60, 1, 25);
  EXPECT_EQ(result, fixed(typed, 60));
  EXPECT_EQ(snap(0).rows[1], std::string(25, '-') + "|<-- Header 1  ");
  // After 30 characters the edit position is 30: positions 6 to 30 show.
  EXPECT_EQ(snap(1).rows[1], typed.substr(6) + "-|<-- Header 1  ");
  EXPECT_EQ(cursor_of(snap(1)), "1,24");
}

TEST_F(LineEditorTest, PromptLineWidthBeyondTheWindowKeepsTheEndMarkInside) {
  for (int width : {40, 80}) {
    fresh_console();
    edit("<snap><Enter>", "", 60, 1, width);
    EXPECT_EQ(snap(0).rows[1], std::string(39, '-') + "|") << width;
  }
}

TEST_F(LineEditorTest, LongTextWrapsOnlyWhereTheWorkAreaHasRoom) {
  // The rows around the editor's hold something it must leave alone unless
  // its wrapped text may use them.
  struct Case {
    int row;
    int length;
    bool scrolls;
  };
  const Case cases[] = {
      {11, 60, false},  // rows 11 and 12
      {12, 60, false},  // rows 12 and 13
      {13, 60, true},   // no row below the work area
      {12, 82, true},   // would need rows 12 to 14
      {13, 39, false},  // fits its row
  };
  for (const Case& c : cases) {
    fresh_console();
    for (int r : {c.row - 1, c.row, c.row + 1, 14}) {
      set_cursor(r, 0);
      put_text(std::string(40, '#').c_str());
    }
    const std::string initial = letters(c.length);
    std::string script = "<snap>";
    for (int i = 0; i < c.length - 1; ++i) script += "<Right>";
    script += "<snap><Enter>";
    edit(script, initial, c.length, c.row);
    const Snap first = snap(0);
    const Snap last = snap(1);
    EXPECT_EQ(first.rows[static_cast<size_t>(c.row - 1)], std::string(40, '#')) << c.row << "/" << c.length;
    EXPECT_EQ(first.rows[14], std::string(40, '#')) << c.row << "/" << c.length;
    if (c.scrolls) {
      EXPECT_EQ(first.rows[static_cast<size_t>(c.row)], initial.substr(0, 40)) << c.row << "/" << c.length;
      EXPECT_EQ(last.rows[static_cast<size_t>(c.row)], initial.substr(static_cast<size_t>(c.length - 40)))
          << c.row << "/" << c.length;
      EXPECT_EQ(cursor_of(last), std::to_string(c.row) + ",39") << c.row << "/" << c.length;
      if (c.row < 13) {
        EXPECT_EQ(first.rows[static_cast<size_t>(c.row + 1)], std::string(40, '#'));
      }
    } else {
      // Column 39 of a row the text goes on from is cleared, so nothing
      // old stands beside the text; a text of one row leaves it alone.
      const std::string beside = c.length > 39 ? " " : "#";
      EXPECT_EQ(first.rows[static_cast<size_t>(c.row)], initial.substr(0, 39) + beside) << c.row << "/" << c.length;
      const int last_row = c.row + (c.length - 1) / 39;
      EXPECT_EQ(cursor_of(last), std::to_string(last_row) + "," + std::to_string((c.length - 1) % 39))
          << c.row << "/" << c.length;
    }
  }
}

TEST_F(LineEditorTest, EndMarkOfA39CharacterPromptLineStaysOnTheLine) {
  edit("<snap><Enter>", "", 39, 1);
  EXPECT_EQ(snap(0).rows[1], std::string(39, '-') + "|");
}

}  // namespace
}  // namespace ldg

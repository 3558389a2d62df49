/*
 * Runs the help reader from the bytes of a topic to the rows in its box. In a help file a topic
 * starts at a mark, '#' and two digits (menu item, then sub-item), and ends at a bar. The first
 * tests feed such bytes to read_help_topic from memory; the later ones put keys in a script with
 * use_script, then let show_help_text or show_help run to its end. Pages that were turned are read
 * from the snapshots taken by <snap>, the last page from the screen itself. The script has to be
 * in place before the call that reads keys.
 */
#include "report/help_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "report/report_host.h"
#include "shell/main_menu.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::snapshot_line;
using test::trimmed_row;

// read_help_topic over the bytes of a file.
bool topic_in(const std::string& file_bytes, int state, int sub, std::string& text) {
  // fmemopen takes a writable buffer and reads from it directly, so the copy must outlive the
  // stream; it does, as the stream is closed before the return.
  std::string bytes = file_bytes;
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return false;
  const bool found = read_help_topic(file, state, sub, text);
  std::fclose(file);
  return found;
}

// The text inside the box on a row of a snapshot (the edges dropped).
std::string inside(const HeadlessBackend& keys, size_t snapshot, int row) {
  // The edge takes three bytes in a snapshot line, so it is matched and cut as a string, not as
  // one character.
  const std::string edge = "\xe2\x94\x82";
  std::string line = snapshot_line(&keys, snapshot, row);
  if (line.compare(0, edge.size(), edge) == 0) line.erase(0, edge.size());
  // The size test comes first because the sizes are unsigned: on a line shorter than the edge the
  // subtraction would wrap round.
  if (line.size() >= edge.size() && line.compare(line.size() - edge.size(), edge.size(), edge) == 0)
    line.erase(line.size() - edge.size());
  return test::trimmed(line);
}

// The text inside the box on a row of the screen as it is now.
std::string inside(int row) { return test::trimmed(screen_text(row, 1, 38)); }

TEST(HelpTopic, FoundByItsMark) {
  struct Case {
    const char* name;
    std::string file;
    bool found;
    std::string text;
  };
  const std::string nuls(500, '\0');
  // The NUL case passes its length, 12, because a string built from the literal alone would stop
  // at the first NUL. In "#5#52" the second '#' breaks one mark and must at once begin the next. A
  // mark with nothing after it is still found, with an empty text.
  const Case cases[] = {
      {"CR LF after the mark", "#52\r\nAdd help\r\n|\r\n", true, "Add help\r\n"},
      {"LF after the mark", "#52\nAdd help\n|", true, "Add help\n"},
      {"no line end after the mark", "#52Add|", true, "Add"},
      {"text outside topics is ignored", "intro\r\n#51\r\nOut|\r\nmore\r\n#52\r\nAdd|", true, "Add"},
      {"a mark inside a failed mark", "#5#52\r\nX|", true, "X"},
      {"another sub-item only", "#51\r\nOut|#53\r\nMerge|", false, ""},
      {"the digits reversed", "#25\r\nSelect|", false, ""},
      {"no bar: the text runs to the end", "#52\r\nunfinished", true, "unfinished"},
      {"NUL bytes are left out", std::string("#52\r\na\0b\0\0c|", 12), true, "abc"},
      {"a file of NUL bytes", nuls, false, ""},
      {"an empty file", "", false, ""},
      {"the mark at the very end", "#52", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with old text shows that a failed search empties it too, not just a successful one.
    std::string text = "left over";
    EXPECT_EQ(topic_in(c.file, 5, 2, text), c.found);
    EXPECT_EQ(text, c.text);
  }
}

TEST(HelpTopic, OverlongTopicIsClipped) {
  std::string text;
  ASSERT_TRUE(topic_in("#60\r\n" + std::string(3 * HELP_TOPIC_MAX, 'x') + "|", 6, 0, text));
  EXPECT_EQ(text, std::string(HELP_TOPIC_MAX, 'x'));
}

// ':' follows '9' and '/' comes before '0' in ASCII, so these are the marks that '0' + 10 and '0'
// - 1 would give. They stand in the file, yet must not match.
TEST(HelpTopic, DigitsOutsideTheMenuFindNothing) {
  std::string text;
  EXPECT_FALSE(topic_in("#:0\r\nx|", 10, 0, text));
  EXPECT_FALSE(topic_in("#/0\r\nx|", -1, 0, text));
  EXPECT_FALSE(read_help_topic(nullptr, 1, 1, text));
}

TEST(HelpTopic, PathOfTheFile) {
  EXPECT_EQ(help_file_path("C:\\LDG"), "C:\\LDG\\ldgy95.hlp");
  EXPECT_EQ(help_file_path("C:\\"), "C:\\ldgy95.hlp");
  // The longest directory the user may type still gives the whole path.
  const std::string longest = "C:\\" + std::string(HELP_DIR_INPUT_MAX - 3, 'D');
  EXPECT_EQ(help_file_path(longest), longest + "\\ldgy95.hlp");
}

class HelpPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_console(); }

  // The text rows 1..12 of a snapshot, a line end after each row that
  // holds text.
  static std::string page_text(const HeadlessBackend& keys, size_t snapshot) {
    std::string text;
    for (int row = 1; row <= HELP_LAST_TEXT_ROW; ++row) {
      const std::string line = inside(keys, snapshot, row);
      // Blank rows are skipped, so this suits only topics without blank lines of their own.
      if (!line.empty()) text += line + "\n";
    }
    return text;
  }
};

TEST_F(HelpPagesTest, ThirtyLinesMakeThreePagesOfTwelve) {
  std::string topic;
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %02d", i);
    topic += std::string(line) + "\r\n";
    expected += std::string(line) + "\n";
  }
  // Each <snap> is taken before the blank that turns its page. The third page holds 30 - 24 = 6
  // lines, stays on the screen and waits for no key.
  HeadlessBackend& keys = use_script("<snap> <snap> ");
  EXPECT_TRUE(show_help_text(topic));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "<Space> for more, or <Esc>:");
  EXPECT_EQ(inside(keys, 0, 1), "line 01");
  EXPECT_EQ(inside(keys, 0, 12), "line 12");
  EXPECT_EQ(inside(keys, 1, 1), "line 13");
  EXPECT_EQ(inside(6), "line 30");
  std::string shown = page_text(keys, 0) + page_text(keys, 1);
  for (int row = 1; row <= HELP_LAST_TEXT_ROW; ++row) {
    const std::string line = inside(row);
    if (!line.empty()) shown += line + "\n";
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(HelpPagesTest, WrappedParagraphLosesNoCharacterAtThePageChange) {
  // 600 characters without a line end: 38 to a row, 12 rows to a page.
  std::string topic;
  // Letters only: inside() trims blanks, which would look like lost characters.
  for (int i = 0; i < 600; ++i) topic.push_back(static_cast<char>('a' + i % 26));
  HeadlessBackend& keys = use_script("<snap> ");
  EXPECT_TRUE(show_help_text(topic));
  EXPECT_EQ(keys.beeps(), 0);
  std::string first;
  for (int row = 1; row <= HELP_LAST_TEXT_ROW; ++row) first += inside(keys, 0, row);
  EXPECT_EQ(first, topic.substr(0, 12 * 38));
  // The second page holds what the first could not: 600 - 12 x 38.
  std::string second;
  for (int row = 1; row <= HELP_LAST_TEXT_ROW; ++row) second += inside(row);
  EXPECT_EQ(second, topic.substr(12 * 38));
}

TEST_F(HelpPagesTest, TildeStartsANewPage) {
  HeadlessBackend& keys = use_script("<snap> ");
  // The line with the tilde is not shown itself; it ends page one after a single line, long before
  // the twelfth.
  EXPECT_TRUE(show_help_text("first\r\n~\r\nsecond\r\n"));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "<Space> for more, or <Esc>:");
  EXPECT_EQ(inside(keys, 0, 1), "first");
  EXPECT_EQ(inside(1), "second");
  EXPECT_EQ(inside(2), "");
}

TEST_F(HelpPagesTest, EscLeavesTheTopic) {
  HeadlessBackend& keys = use_script("<Esc>");
  // False tells the caller that the user left early; the second page was never drawn, so "one" is
  // still in the box.
  EXPECT_FALSE(show_help_text("one\r\n~\r\ntwo\r\n"));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(inside(1), "one");
}

TEST_F(HelpPagesTest, PageIsABoxWithItsTitle) {
  // Corners at columns 0 and 39 and rows 0 and 13 leave rows 1 to 12 and columns 1 to 38 for text,
  // which is what inside() reads. The cursor must wait on the first of these cells.
  draw_help_page();
  EXPECT_EQ(screen_char(0, 0), 0xDA);
  EXPECT_EQ(screen_char(0, 39), 0xBF);
  EXPECT_EQ(screen_char(13, 0), 0xC0);
  EXPECT_EQ(screen_char(13, 39), 0xD9);
  EXPECT_EQ(screen_char(7, 39), 0xB3);
  EXPECT_EQ(screen_text(0, 18, 4), "Help");
  EXPECT_EQ(console().cursor_row, 1);
  EXPECT_EQ(console().cursor_col, 1);
}

TEST_F(HelpPagesTest, WideReportWidthDoesNotLeaveTheBox) {
  // A report may have set lines wider than the box. Help has to wrap at 38 all the same, so 50
  // characters give 38 + 12, and the report's value must be back afterwards.
  console().wrap_column = 78;
  use_script("");
  EXPECT_TRUE(show_help_text(std::string(50, 'w')));
  EXPECT_EQ(inside(1), std::string(38, 'w'));
  EXPECT_EQ(inside(2), std::string(12, 'w'));
  EXPECT_EQ(console().wrap_column, 78);
}

class ShowHelpTest : public test::ReportHostTest {};

TEST_F(ShowHelpTest, TopicOfTheMenuEntry) {
  // The directory c of tmp serves as drive C:. The name is in capitals here, so the lookup must
  // not depend on case.
  tmp.write_file("c/LDGY95.HLP", "#51\r\nOut help\r\n|#52\r\nAdd help\r\n|\r\n");
  std::string help_dir = "C:\\";
  HeadlessBackend& keys = use_script("<snap> ");
  show_help(help_dir, 5, 2);
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(inside(keys, 0, 1), "Add help");
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "<Space> to return:");
}

TEST_F(ShowHelpTest, NoTopicShowsNothing) {
  tmp.write_file("c/ldgy95.hlp", "#51\r\nOut help\r\n|");
  std::string help_dir = "C:\\";
  put_text_at(5, 0, "menu");
  HeadlessBackend& keys = use_script("");
  show_help(help_dir, 7, 6);
  EXPECT_EQ(keys.snapshots().size(), 0u);
  EXPECT_EQ(trimmed_row(5), "menu");
}

TEST_F(ShowHelpTest, MissingFileAsksForItsDirectory) {
  // This host has no files of its own, so only the directories count.
  tmp.write_file("c/HELP/ldgy95.hlp", "#21\r\nSelect file help|");
  std::string help_dir = "C:\\";
  // C:\NONE has no help file, so the question comes again; C:\HELP has one, and the last blank
  // closes the topic.
  HeadlessBackend& keys = use_script("<snap>C:\\NONE<Enter><snap>C:\\HELP<Enter> ");
  show_help(help_dir, 2, 1);
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snapshot_line(&keys, 0, 15), "Help file not found. Enter path:");
  EXPECT_EQ(snapshot_line(&keys, 1, 15), "Help file not found. Enter path:");
  EXPECT_EQ(help_dir, "C:\\HELP");
  EXPECT_EQ(inside(1), "Select file help");
}

TEST_F(ShowHelpTest, EmptyDirectoryAnswerEnds) {
  for (const char* keys_text : {"<Enter>", "<Esc>"}) {
    SCOPED_TRACE(keys_text);
    SetUp();
    std::string help_dir = "C:\\";
    HeadlessBackend& keys = use_script(keys_text);
    show_help(help_dir, 2, 1);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::message_line(), "");
    EXPECT_EQ(help_dir, "C:\\");
  }
}

// The help file shipped with the program.
class ShippedHelpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* file = std::fopen(LEDGERLY_SOURCE_DATA_DIR "/ldgy95.hlp", "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
  }
  std::string topic(int state, int sub) {
    std::string text;
    // An absent topic and an empty one both come back as "", so one comparison catches either.
    return topic_in(bytes, state, sub, text) ? text : std::string();
  }
  std::string bytes;
};

TEST_F(ShippedHelpFile, EveryMenuEntryHasATopic) {
  // The menu as it is with a file selected, every sub-item offered.
  set_main_menu_labels();
  main_menu().item_count = 8;
  int topics = 0;
  for (int item = 0; item <= 7; ++item) {
    const int count = set_submenu_labels(item);
    for (int sub = 0; sub < count; ++sub) {
      SCOPED_TRACE(testing::Message() << "menu " << item << " sub-item " << sub);
      EXPECT_NE(topic(item, sub), "");
      ++topics;
    }
  }
  // The fixed total catches a menu that offers fewer entries than expected, which the loops alone
  // would pass over.
  EXPECT_EQ(topics, 38);
}

TEST_F(ShippedHelpFile, TopicsFitTheBox) {
  // DOS line ends, lines that fit between the box edges without wrapping,
  // and pages of at most 12 lines.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at byte " << i;
    }
  }
  for (int item = 0; item <= 7; ++item) {
    for (int sub = 0; sub <= 6; ++sub) {
      const std::string text = topic(item, sub);
      int lines_on_page = 0;
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line == "~") {
          lines_on_page = 0;
          continue;
        }
        EXPECT_LE(line.size(), 37u) << line;
        EXPECT_LE(++lines_on_page, HELP_LAST_TEXT_ROW) << "topic " << item << sub;
      }
    }
  }
}

}  // namespace
}  // namespace ldg

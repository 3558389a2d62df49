#include "console/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/form_state.h"
#include "store/active_file.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

const std::string LINE39(39, '\xC4');

using test::pad;

struct InputCase {
  const char* script;
  int max_length;
  bool echo;
  int result;
  std::string text;
  int beeps;
  bool cancelled;
};

// The buffer is the asked size plus a guard area that must stay untouched.
struct GuardedBuffer {
  explicit GuardedBuffer(int max_length) : bytes(static_cast<size_t>(max_length) + 1 + 16, '\x55'), size(max_length + 1) {}
  char* data() { return bytes.data(); }
  bool guard_intact() const {
    for (size_t i = static_cast<size_t>(size); i < bytes.size(); ++i)
      if (bytes[i] != '\x55') return false;
    return true;
  }
  std::vector<char> bytes;
  int size;
};

// Every program-wide value the prompts read, back to the start of a run.
class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_console();
    prompt_state() = PromptState{};
    program().debug_mode = false;
    program().menu_state = MENU_VIEW_EDIT;
    form_state() = FormState{};
    active_file() = ActiveFile{};
    index_state() = IndexState{};
  }

  HeadlessBackend& keys(const std::string& script) {
    backend_ = &use_script(script);
    return *backend_;
  }
  int beeps() const { return backend_->beeps(); }
  bool used_up() const { return backend_->keys_used_up(); }

  // Runs every case through `input` (input_text or input_number) with the
  // cursor at column 0 of `row` and checks the answer, the buffer, the
  // beeps, the cancel flag, the guard after the buffer and that every key
  // was read. With `preset_flag` the cancel flag starts as the opposite of
  // the expected one, so that an input that leaves it alone is caught.
  template <size_t N>
  void check_input_cases(const InputCase (&cases)[N], int (*input)(char*, int, bool), int row,
                         bool preset_flag = false) {
    for (const InputCase& c : cases) {
      keys(c.script);
      if (preset_flag) prompt_state().input_cancelled = !c.cancelled;
      GuardedBuffer buffer(c.max_length);
      set_cursor(row, 0);
      EXPECT_EQ(input(buffer.data(), c.max_length, c.echo), c.result) << c.script;
      EXPECT_EQ(std::string(buffer.data()), c.text) << c.script;
      EXPECT_EQ(beeps(), c.beeps) << c.script;
      EXPECT_EQ(prompt_state().input_cancelled, c.cancelled) << c.script;
      EXPECT_TRUE(buffer.guard_intact()) << c.script;
      EXPECT_TRUE(used_up()) << c.script;
    }
  }

  // Fills the visible window with a letter so that clearing shows.
  static void scribble() {
    for (int r = 0; r < WINDOW_ROWS; ++r) {
      set_cursor(r, 0);
      for (int c = 0; c < WINDOW_COLS; ++c) put_char('#');
    }
  }

  HeadlessBackend* backend_ = nullptr;
};

// ---------------------------------------------------------------------------
// The frame

TEST_F(PromptsTest, HeaderShowsNameMarkTitleAndPageField) {
  keys("");
  scribble();
  set_cursor(20, 0);
  put_text("below the window");
  active_file().base_name = "CUST";
  prompt_state().screen_title = "VIEW/EDIT";
  index_state().not_current = true;
  form_state().form_page = 2;
  form_state().form_field = 15;
  form_state().names_drawn = true;
  form_state().overlay_drawn = true;

  draw_screen_header();

  EXPECT_EQ(screen_text(0), pad("CUST      * VIEW/EDIT       Pg2  Fd15 "));
  for (int c = 0; c < 40; ++c) {
    const bool title = c >= 12 && c < 21;
    EXPECT_EQ(screen_attr(0, c), title ? 0x70 : 0x07) << "column " << c;
  }
  EXPECT_EQ(screen_text(2), LINE39 + " ");
  EXPECT_EQ(screen_text(14), LINE39 + " ");
  for (int r : {1, 3, 8, 13, 15}) EXPECT_EQ(screen_text(r), pad("")) << "row " << r;
  EXPECT_EQ(screen_text(20, 0, 80), std::string(80, ' '));
  EXPECT_FALSE(form_state().names_drawn);
  EXPECT_FALSE(form_state().overlay_drawn);
  EXPECT_EQ(console().cursor_row, 14);
  EXPECT_EQ(console().cursor_col, 39);
  EXPECT_EQ(console().attrs.current, console().attrs.normal);
}

TEST_F(PromptsTest, HeaderPartsDependOnIndexPageAndMenu) {
  struct Case {
    bool not_current;
    int page;
    int menu;
    std::string row0;
  };
  const Case cases[] = {
      {false, 1, MENU_ADD, "ORDERS      ADD RECORDS     Pg1  Fd0  "},
      {true, 0, MENU_ADD, "ORDERS    * ADD RECORDS"},
      {false, 3, MENU_QUIT, "ORDERS      ADD RECORDS"},
      {true, 9, MENU_REPORTS, "ORDERS    * ADD RECORDS     Pg9  Fd0  "},
  };
  for (const Case& c : cases) {
    keys("");
    active_file().base_name = "ORDERS";
    prompt_state().screen_title = "ADD RECORDS";
    index_state().not_current = c.not_current;
    form_state().form_page = c.page;
    program().menu_state = c.menu;
    draw_screen_header();
    EXPECT_EQ(screen_text(0), pad(c.row0)) << c.page << "/" << c.menu;
  }
}

TEST_F(PromptsTest, HeaderKeepsOverlongNameAndTitleInTheirPlaces) {
  keys("");
  active_file().base_name = "ABCDEFGHIJK";
  prompt_state().screen_title = "A TITLE FAR TOO LONG";
  index_state().not_current = true;
  form_state().form_page = 1;
  form_state().form_field = 2;
  draw_screen_header();
  EXPECT_EQ(screen_text(0), pad("ABCDEFGH  * A TITLE FAR TOO Pg1  Fd2  "));
  EXPECT_EQ(screen_attr(0, 27), 0x70);
  EXPECT_EQ(screen_attr(0, 28), 0x07);
}

TEST_F(PromptsTest, ShowPageFieldRewritesNumbersOnly) {
  keys("");
  active_file().base_name = "CUST";
  form_state().form_page = 1;
  form_state().form_field = 123;
  draw_screen_header();
  set_cursor(7, 4);
  use_reverse_attribute();

  show_page_field(4, 7);
  EXPECT_EQ(screen_text(0, 28, 12), "Pg4  Fd7    ");
  show_page_field(12, 98765);
  // Each number keeps to its three cells, so "Fd" and the line end survive.
  EXPECT_EQ(screen_text(0, 28, 12), "Pg12 Fd987  ");
  EXPECT_EQ(screen_attr(0, 30), 0x07);
  EXPECT_EQ(console().out_row, 7);
  EXPECT_EQ(console().out_col, 4);
  EXPECT_EQ(console().attrs.current, console().attrs.reverse);
}

TEST_F(PromptsTest, ClearingPromptOrMessageLineTouchesOnlyThatLine) {
  keys("");
  scribble();
  clear_prompt_line();
  EXPECT_EQ(screen_text(1), pad(""));
  EXPECT_EQ(screen_text(0), std::string(40, '#'));
  EXPECT_EQ(screen_text(2), std::string(40, '#'));
  EXPECT_EQ(console().out_row, 1);
  EXPECT_EQ(console().out_col, 0);

  clear_message_line();
  EXPECT_EQ(screen_text(15), pad(""));
  EXPECT_EQ(screen_text(14), std::string(40, '#'));
  EXPECT_EQ(console().out_row, 15);
  EXPECT_EQ(console().out_col, 0);
}

TEST_F(PromptsTest, ShowMessageReplacesTheWholeMessageLine) {
  keys("");
  scribble();
  show_message("Updating...");
  EXPECT_EQ(screen_text(15), pad("Updating..."));
  put_text_at(5, 3, "abc");
  EXPECT_EQ(screen_text(5, 2, 5), "#abc#");
  EXPECT_EQ(console().out_row, 5);
  EXPECT_EQ(console().out_col, 6);
}

// ---------------------------------------------------------------------------
// wait_message_key

TEST_F(PromptsTest, WaitMessageKeyEndsOnlyOnCodesUpTo32) {
  struct Case {
    const char* script;
  };
  const Case cases[] = {
      {"<Space>"},
      {"<Enter>"},
      {"<Esc>"},
      {"<BS>"},
      {"<C-a>"},
      {"<S-Tab>"},  // extended, scan code 15
      {"abcZ9<F1><F10><Up><Del><A-z><Space>"},
  };
  for (const Case& c : cases) {
    keys(std::string(c.script) + "Q");
    set_cursor(15, 10);
    wait_message_key();
    EXPECT_EQ(screen_char(15, 10), ':') << c.script;
    EXPECT_EQ(console().cursor_col, 11) << c.script;
    EXPECT_EQ(console().cursor_row, 15) << c.script;
    EXPECT_EQ(beeps(), 0) << c.script;
    // The key after the one that ended it is still waiting.
    EXPECT_FALSE(used_up()) << c.script;
    EXPECT_EQ(get_key(), 'Q') << c.script;
  }
}

// ---------------------------------------------------------------------------
// ask_yes_no

TEST_F(PromptsTest, AskYesNoAnswers) {
  struct Case {
    const char* script;
    int result;
    char shown;  // the letter on the default's place afterwards
    int beeps;
  };
  const Case cases[] = {
      {"y", 'Y', 'Y', 0},
      {"Y", 'Y', 'Y', 0},
      {"n", 'N', 'N', 0},
      {"<Enter>", 13, 'N', 0},
      {"<Esc>", 27, 'N', 0},
      {"x1<Space>y", 'Y', 'Y', 3},
      // Shift-F6 has the scan code of "Y", Alt-2 that of "y", Alt-N's is 49.
      {"<S-F6><A-2><A-n><Up>n", 'N', 'N', 4},
  };
  for (const Case& c : cases) {
    keys(c.script);
    set_cursor(1, 0);
    put_text("Delete all? <N>");
    EXPECT_EQ(ask_yes_no(), c.result) << c.script;
    EXPECT_EQ(screen_text(1, 0, 16), std::string("Delete all? <") + c.shown + "> ") << c.script;
    EXPECT_EQ(beeps(), c.beeps) << c.script;
    EXPECT_TRUE(used_up()) << c.script;
  }
}

TEST_F(PromptsTest, AskYesNoPutsCursorOnDefaultLetter) {
  keys("<snap>y");
  set_cursor(1, 5);
  put_text("OK? <Y>");
  ask_yes_no();
  ASSERT_EQ(backend_->snapshots().size(), 1u);
  EXPECT_EQ(backend_->snapshots()[0].substr(0, 29), "@snap 1 cursor=1,10 on beeps=");
}

// ---------------------------------------------------------------------------
// input_text

TEST_F(PromptsTest, InputTextKeys) {
  const InputCase cases[] = {
      {"abc<Enter>", 10, true, 3, "abc", 0, false},
      {"<Enter>", 10, true, 0, "", 0, false},
      {"123456789<Enter>", 8, true, 8, "12345678", 1, false},
      {"ab<BS>c<Enter>", 10, true, 2, "ac", 0, false},
      {"<BS>x<Enter>", 10, true, 1, "x", 1, false},
      {"ab<BS><BS><BS><Enter>", 10, true, 0, "", 1, false},
      {"ab<Esc>", 10, true, 0, "", 0, true},
      {"<Esc>", 10, true, 0, "", 0, true},
      {"<Tab>", 10, true, 1, "\t", 0, false},
      {"a<Tab><Enter>", 10, true, 1, "a", 1, false},
      {"a<BS><Tab><Enter>", 10, true, 0, "", 1, false},
      // Extended keys are never text, even when the scan code is a letter.
      {"<Left><Right><F1>K<Enter>", 10, true, 1, "K", 3, false},
      {"<C-a>~ <Enter>", 10, true, 2, "~ ", 1, false},
      {"secret<Enter>", 8, false, 6, "secret", 0, false},
      {"x<Enter>", 0, true, 0, "", 1, false},
  };
  check_input_cases(cases, input_text, 5, true);
}

TEST_F(PromptsTest, InputTextEchoesAndErases) {
  keys("abcd<BS>e<Enter>");
  set_cursor(5, 3);
  char buffer[11];
  EXPECT_EQ(input_text(buffer, 10, true), 4);
  EXPECT_STREQ(buffer, "abce");
  EXPECT_EQ(screen_text(5, 0, 9), "   abce  ");
  EXPECT_EQ(console().cursor_row, 5);
  EXPECT_EQ(console().cursor_col, 7);
  EXPECT_EQ(console().out_col, 7);
}

TEST_F(PromptsTest, InputTextWithoutEchoShowsNothing) {
  keys("pass<BS><BS>ss<Enter>");
  scribble();
  set_cursor(11, 22);
  char buffer[9];
  EXPECT_EQ(input_text(buffer, 8, false), 4);
  EXPECT_STREQ(buffer, "pass");
  EXPECT_EQ(screen_text(11), std::string(40, '#'));
}

TEST_F(PromptsTest, InputTextEchoKeepsToItsRowAndScrolls) {
  // The rows above and below hold '#': the echo may only use the cells from
  // its first column to column 39 of its own row.
  struct Case {
    int row;
    int column;
    int max_length;
    const char* script;
    std::string typing;  // the cells from `column` to 39 at the <snap>
    int cursor_column;   // at the <snap>
    std::string after;   // the same cells once the answer is taken
    std::string text;
  };
  const Case cases[] = {
      // The column dialogue of a line report: 13 characters after a prompt
      // of 33 show their last 6, the cursor in the last cell.
      {1, 33, 13, "ABCDEFGHIJKLM<snap><Enter>", "HIJKLM ", 39, "ABCDEFG", "ABCDEFGHIJKLM"},
      // Backspace brings the start back into view.
      {1, 33, 13, "ABCDEFGHIJKLM<BS><BS><BS><BS><BS><BS><BS><snap><Enter>", "ABCDEF ", 39, "ABCDEF ",
       "ABCDEF"},
      {1, 33, 13, "ABCDEFGH<BS><snap><Enter>", "BCDEFG ", 39, "ABCDEFG", "ABCDEFG"},
      // An answer that ends in column 38 leaves the cursor in column 39.
      {1, 33, 13, "ABCDEF<snap><Enter>", "ABCDEF ", 39, "ABCDEF ", "ABCDEF"},
      // A field name typed near the right edge of the form.
      {7, 30, 13, "Description12<snap><Enter>", "ription12 ", 39, "Descriptio", "Description12"},
      // The message line has no row below it either.
      {15, 30, 12, "0123456789ab<snap><Enter>", "3456789ab ", 39, "0123456789", "0123456789ab"},
      // No room but the last cell: nothing shows while typing.
      {5, 39, 4, "wxyz<snap><Enter>", " ", 39, "w", "wxyz"},
  };
  for (const Case& c : cases) {
    fresh_console();
    keys(c.script);
    scribble();
    set_cursor(c.row, 0);
    put_text(std::string(static_cast<size_t>(c.column), '.').c_str());
    clear_to_eol();
    set_cursor(c.row, c.column);
    char buffer[16];
    EXPECT_EQ(input_text(buffer, c.max_length, true), static_cast<int>(c.text.size())) << c.script;
    EXPECT_EQ(std::string(buffer), c.text) << c.script;
    const std::string& snap = backend_->snapshots().at(0);
    EXPECT_EQ(test::snapshot_row(snap, c.row), std::string(static_cast<size_t>(c.column), '.') + c.typing)
        << c.script;
    EXPECT_NE(snap.find("cursor=" + std::to_string(c.row) + "," + std::to_string(c.cursor_column) + " "),
              std::string::npos)
        << c.script << "\n" << snap.substr(0, snap.find('\n'));
    EXPECT_EQ(screen_text(c.row, c.column, WINDOW_COLS - c.column), c.after) << c.script;
    for (int r = 0; r < WINDOW_ROWS; ++r) {
      if (r == c.row) continue;
      EXPECT_EQ(screen_text(r), std::string(40, '#')) << c.script << " row " << r;
    }
  }
}

TEST_F(PromptsTest, InputTextF9OpensTheLineEditorOnThePromptLine) {
  // Typed "abc", then in the editor: X over "a", Esc is not pressed, Enter.
  keys("abc<F9>X<Enter>");
  set_cursor(1, 20);
  put_text("Name: ");
  set_cursor(1, 0);
  char buffer[11];
  EXPECT_EQ(input_text(buffer, 10, true), 3);
  EXPECT_STREQ(buffer, "Xbc");
  // The prompt line holds only the edited text, the editor's marks are gone.
  EXPECT_EQ(screen_text(1), pad("Xbc"));
  EXPECT_EQ(console().out_row, 1);
  EXPECT_EQ(console().out_col, 3);
  EXPECT_FALSE(prompt_state().input_cancelled);
}

TEST_F(PromptsTest, InputTextF9WithALongAnswerEndsInsideTheWindow) {
  // 50 characters, then F9 and Enter: the answer is kept whole, shown from
  // its start up to column 39, and the cursor stays in the window.
  const std::string typed(50, 'q');
  keys(typed + "<F9><Enter>");
  set_cursor(1, 0);
  char buffer[59];
  EXPECT_EQ(input_text(buffer, 58, true), 50);
  EXPECT_EQ(std::string(buffer), typed);
  EXPECT_EQ(screen_text(1), std::string(40, 'q'));
  EXPECT_NE(screen_char(1, 40), 'q');
  EXPECT_EQ(console().cursor_row, 1);
  EXPECT_EQ(console().cursor_col, 39);
}

TEST_F(PromptsTest, InputTextF9CasesKeepTheBufferSafe) {
  const InputCase cases[] = {
      // Esc in the editor keeps the typed text, and the input still ends.
      {"abc<F9>XY<Esc>", 10, true, 3, "abc", 0, false},
      {"abc<F9><F6>z<F10>", 10, true, 1, "z", 0, false},
      // Insert mode on a full answer drops the last character.
      {"abcd<F9><Ins>Z<Enter>", 4, true, 4, "Zabc", 0, false},
      // A long answer: the editor works on its first 82 characters only.
      {"abc<F9><Enter>", 100, true, 3, "abc", 0, false},
      // The secret answer never goes to the editor.
      {"ab<F9>c<Enter>", 10, false, 3, "abc", 1, false},
  };
  check_input_cases(cases, input_text, 1);
}

TEST_F(PromptsTest, InputTextF9AwayFromThePromptLineBeeps) {
  keys("ab<F9>c<Enter>");
  set_cursor(15, 15);
  char buffer[49];
  EXPECT_EQ(input_text(buffer, 48, true), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(screen_text(15, 15, 4), "abc ");
}

// ---------------------------------------------------------------------------
// input_number

TEST_F(PromptsTest, InputNumberKeys) {
  const InputCase cases[] = {
      {"-12<Enter>", 5, true, 3, "-12", 0, false},
      {"1a2.3<Enter>", 5, true, 3, "123", 2, false},
      {"<Tab>7<Enter>", 3, true, 1, "7", 1, false},
      {"1234<Enter>", 3, true, 3, "123", 1, false},
      {"9<BS><BS>8<Enter>", 3, true, 1, "8", 1, false},
      {"12<Esc>", 3, true, 0, "", 0, true},
      // Scan codes of F1 (";") and Alt-9 are no digits.
      {"<F1><A-9>5<Enter>", 3, true, 1, "5", 2, false},
  };
  check_input_cases(cases, input_number, 1);
}

TEST_F(PromptsTest, InputNumberHasNoLineEditor) {
  keys("12<F9>3<Enter>");
  set_cursor(1, 28);
  char buffer[4];
  EXPECT_EQ(input_number(buffer, 3, true), 3);
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(screen_text(1, 28, 4), "123 ");
  EXPECT_EQ(screen_char(15, 0), ' ');  // no editor help appeared
}

TEST_F(PromptsTest, InputNumberAlwaysShowsDigitsInNormalAttribute) {
  keys("42<BS>7<Enter>");
  use_reverse_attribute();
  set_cursor(8, 7);
  char buffer[4];
  EXPECT_EQ(input_number(buffer, 3, false), 2);
  EXPECT_STREQ(buffer, "47");
  // Without echo the digits are still written, only Backspace leaves them.
  EXPECT_EQ(screen_text(8, 7, 3), "427");
  EXPECT_EQ(screen_attr(8, 7), 0x07);
  EXPECT_EQ(console().attrs.current, console().attrs.normal);
}

// ---------------------------------------------------------------------------
// confirm_escape

TEST_F(PromptsTest, ConfirmEscape) {
  struct Case {
    const char* script;
    bool result;
    std::string line;
  };
  const Case cases[] = {
      {"<Esc>", true, "Press <Esc> again to abort:"},
      {"x", false, ""},
      {"<Enter>", false, ""},
      {"<F10>", false, ""},
  };
  for (const Case& c : cases) {
    keys(c.script);
    show_message("old message");
    EXPECT_EQ(confirm_escape(), c.result) << c.script;
    EXPECT_EQ(screen_text(15), pad(c.line)) << c.script;
    EXPECT_TRUE(used_up()) << c.script;
  }
}

// ---------------------------------------------------------------------------
// show_error

TEST_F(PromptsTest, ShowErrorHidesDebugMessagesUnlessDebugging) {
  struct Case {
    bool debug;
    int code;
    const char* message;
    std::string line;  // empty: nothing shown, no key read
  };
  const Case cases[] = {
      {false, 2, " Seek error. ", ""},
      {false, 1, " ", ""},
      {false, 2, "Disk space error.", "ERROR [Disk space error.:4-2]:"},
      {true, 2, " Seek error. ", "ERROR [ Seek error. :4-2]:"},
      {true, 1, " ", "ERROR [ :4-1]:"},
      {true, 65, "Can't open record file. ", "ERROR [Can't open record file. :4-65]:"},
      {false, 0, "", "ERROR [:4-0]:"},
  };
  for (const Case& c : cases) {
    keys("<Space>Q");
    program().debug_mode = c.debug;
    show_message("previous");
    EXPECT_FALSE(show_error(c.code, c.message)) << c.message;
    if (c.line.empty()) {
      EXPECT_EQ(screen_text(15), pad("previous")) << c.message;
      EXPECT_EQ(beeps(), 0) << c.message;
      EXPECT_EQ(get_key(), ' ') << c.message;  // no key was taken
    } else {
      EXPECT_EQ(screen_text(15), pad(c.line)) << c.message;
      EXPECT_EQ(beeps(), 1) << c.message;
      EXPECT_EQ(get_key(), 'Q') << c.message;  // Space acknowledged it
    }
  }
}

TEST_F(PromptsTest, ShowErrorWaitsForAnAcknowledgingKey) {
  keys("abc<F1><Enter>");
  program().menu_state = MENU_SELECT;
  EXPECT_FALSE(show_error(57, "Index RAM too small."));
  EXPECT_EQ(screen_text(15), pad("ERROR [Index RAM too small.:2-57]:"));
  EXPECT_TRUE(used_up());
}

TEST_F(PromptsTest, ShowErrorShortensALongMessageButKeepsTheCodes) {
  keys("<Esc>");
  program().menu_state = MENU_TRANSFER;
  const char* message = "A message far longer than the forty columns of the line";
  EXPECT_FALSE(show_error(64, message));
  const std::string line = screen_text(15);
  EXPECT_EQ(line, "ERROR [A message far longer than :5-64]:");
  EXPECT_EQ(screen_char(15, 40), ' ');
  EXPECT_EQ(console().cursor_col, 39);  // on the colon's right, inside the window
}

TEST_F(PromptsTest, ShowErrorUsesTheCurrentMenuState) {
  keys("<Space>");
  program().debug_mode = true;
  program().menu_state = MENU_LEAVE;
  show_error(33, "Index search error. ");
  EXPECT_EQ(screen_text(15), pad("ERROR [Index search error. :9-33]:"));
}

// ---------------------------------------------------------------------------
// park_cursor

TEST_F(PromptsTest, ParkCursorHidesAndRemembersTheCursor) {
  keys("");
  set_cursor(6, 17);
  show_cursor();
  park_cursor();
  EXPECT_FALSE(console().cursor_visible);
  EXPECT_EQ(console().out_row, 10);
  EXPECT_EQ(console().out_col, 0);
  set_cursor(3, 3);
  restore_cursor();
  EXPECT_EQ(console().cursor_row, 6);
  EXPECT_EQ(console().cursor_col, 17);
}

// ---------------------------------------------------------------------------
// pick_screen_position

struct PickCase {
  const char* script;
  int start_row;
  int start_col;
  bool space_right;
  int limit;
  int rightmost;
  int key;
  bool extended;
  int row;
  int col;
};

TEST_F(PromptsTest, PickScreenPositionMovesAndReturns) {
  const PickCase cases[] = {
      {"<Right><Right>x", 3, 0, true, 11, 38, 'x', false, 3, 2},
      {"<Left><Left><Left>x", 3, 1, true, 11, 38, 'x', false, 3, 0},
      {"<Right><Right>x", 3, 37, true, 11, 38, 'x', false, 3, 38},
      {"<Right><Right>x", 3, 19, true, 11, 20, 'x', false, 3, 20},
      {"<Space><Space>x", 3, 4, true, 11, 38, 'x', false, 3, 6},
      {"<Space>", 3, 4, false, 11, 38, ' ', false, 3, 4},
      {"<Tab>x", 4, 0, true, 11, 38, 'x', false, 4, 8},
      {"<Tab><Tab>x", 4, 3, true, 11, 38, 'x', false, 4, 16},
      {"<Tab>x", 4, 29, true, 11, 38, 'x', false, 4, 32},
      {"<Tab>x", 4, 30, true, 11, 38, 'x', false, 4, 30},
      {"<Enter>x", 5, 7, true, 11, 38, 'x', false, 6, 0},
      {"<Home>x", 9, 7, true, 11, 38, 'x', false, 3, 0},
      {"<End>x", 4, 7, true, 11, 38, 'x', false, 13, 0},
      {"<Up><Down><Down>x", 5, 2, true, 11, 38, 'x', false, 6, 2},
      {"<PgDn>", 5, 2, true, 11, 38, SCAN_PGDN, true, 5, 2},
      {"<F8>", 7, 9, true, 11, 38, SCAN_F1 + 7, true, 7, 9},
      {"<Esc>", 7, 9, true, 11, 38, KEY_ESC_CODE, false, 7, 9},
      // A letter with the scan code of Up is a letter.
      {"H", 7, 9, true, 12, 38, 'H', false, 7, 9},
      // At the edges: kept inside with a limit of 11 or less ...
      {"<Up>x", 3, 5, true, 11, 38, 'x', false, 3, 5},
      {"<Down>x", 13, 5, true, 11, 38, 'x', false, 13, 5},
      {"<Enter>x", 13, 5, true, 11, 38, 'x', false, 13, 0},
      // ... returned above it.
      {"<Up>", 3, 5, true, 12, 38, SCAN_UP, true, 3, 5},
      {"<Down>", 13, 5, true, 12, 38, SCAN_DOWN, true, 13, 5},
      {"<Enter>", 13, 5, true, 12, 38, KEY_ENTER_CODE, false, 13, 0},
      {"<Up><Up>", 4, 5, true, 12, 38, SCAN_UP, true, 3, 5},
      // A position handed in outside the work area is brought inside.
      {"x", 0, 50, true, 11, 38, 'x', false, 3, 38},
  };
  for (const PickCase& c : cases) {
    keys(c.script);
    prompt_state().designer_row = c.start_row;
    prompt_state().designer_col = c.start_col;
    const int key = pick_screen_position(c.space_right, 0, c.limit, c.rightmost);
    EXPECT_EQ(key, c.key) << c.script << " from " << c.start_row << "," << c.start_col;
    EXPECT_EQ(console().extended_key, c.extended) << c.script;
    EXPECT_EQ(prompt_state().designer_row, c.row) << c.script << " from " << c.start_row << "," << c.start_col;
    EXPECT_EQ(prompt_state().designer_col, c.col) << c.script << " from " << c.start_row << "," << c.start_col;
    EXPECT_EQ(console().cursor_row, c.row) << c.script;
    EXPECT_EQ(console().cursor_col, c.col) << c.script;
    EXPECT_TRUE(used_up()) << c.script;
  }
}

TEST_F(PromptsTest, PickScreenPositionShowsRowAndColumn) {
  keys("<snap><Down><snap>x<F2>");
  prompt_state().designer_row = 3;
  prompt_state().designer_col = 0;
  pick_screen_position(true, 0, 11, 38);
  // The position shown is the one the cursor ends on.
  EXPECT_EQ(screen_text(1, 28, 12), "R:2  C:1    ");
  const auto& snaps = backend_->snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snaps[0].find("R:1  C:1 "), std::string::npos);
  EXPECT_EQ(snaps[0].substr(0, 24), "@snap 1 cursor=3,0 on be");

  // A report design scrolled by 46 lines, at the last column of a wide line.
  prompt_state().designer_row = 13;
  prompt_state().designer_col = 79;
  EXPECT_EQ(pick_screen_position(false, 46, 12, 79), SCAN_F2);
  EXPECT_EQ(screen_text(1, 28, 12), "R:57 C:80   ");
}

TEST_F(PromptsTest, PickScreenPositionKeepsThePositionBetweenCalls) {
  keys("<Down><Right>x<Right>y");
  prompt_state().designer_row = 3;
  prompt_state().designer_col = 0;
  EXPECT_EQ(pick_screen_position(true, 0, 11, 38), 'x');
  EXPECT_EQ(pick_screen_position(true, 0, 11, 38), 'y');
  EXPECT_EQ(prompt_state().designer_row, 4);
  EXPECT_EQ(prompt_state().designer_col, 2);
}

TEST_F(PromptsTest, PickScreenPositionTabUsesTheTabWidth) {
  keys("<Tab><Tab>x");
  prompt_state().tab_width = 5;
  prompt_state().designer_row = 3;
  prompt_state().designer_col = 1;
  pick_screen_position(true, 0, 11, 38);
  EXPECT_EQ(prompt_state().designer_col, 10);
}

// ---------------------------------------------------------------------------
// Field positions

TEST_F(PromptsTest, GotoFieldLeavesTheCursorWhenTheFieldIsUnknown) {
  keys("");
  set_cursor(7, 7);
  goto_field_name(999);
  goto_field_data(999);
  EXPECT_EQ(console().out_row, 7);
  EXPECT_EQ(console().out_col, 7);
  EXPECT_EQ(console().cursor_row, 7);
  EXPECT_EQ(console().cursor_col, 7);
}

}  // namespace
}  // namespace ldg

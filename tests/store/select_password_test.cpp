// The password question before a command runs on a guarded file, on its
// own and in the main loop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "shell/commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "store/active_file.h"
#include "store/password_prompt.h"
#include "store/select_fixture.h"
#include "support/param_names.h"

namespace ldg {
namespace {

class PasswordPrompt : public test::SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    write_set(data(), "CUST", {"Smith", "Jones", "Brown"}, true, stored_password("Secret"));
    use_script("<Enter><Enter>");
    run_select_menu('1');
    ASSERT_EQ(active_file().base_name, "CUST");
    ASSERT_EQ(active_file().password, "Secret");
    ASSERT_FALSE(active_file().password_given);
  }
};

struct TryCase {
  const char* label;
  const char* keys;
  bool result;
  int beeps;
};
void PrintTo(const TryCase& c, std::ostream* os) { *os << c.label; }

class PasswordTries : public PasswordPrompt, public ::testing::WithParamInterface<TryCase> {};

TEST_P(PasswordTries, ThreeTriesThenDeselected) {
  const TryCase& c = GetParam();
  HeadlessBackend& backend = use_script(c.keys);
  EXPECT_EQ(ask_password(), c.result);
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(backend.beeps(), c.beeps);
  const ActiveFile& file = active_file();
  EXPECT_EQ(file.password_given, c.result);
  if (c.result) {
    EXPECT_EQ(file.base_name, "CUST");
    EXPECT_EQ(file.record_count, 3);
  } else {
    EXPECT_EQ(file.base_name, "");
    EXPECT_EQ(file.screen_name, "");
    EXPECT_EQ(file.index_name, "");
    EXPECT_EQ(file.record_count, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordTries,
    ::testing::Values(TryCase{"right", "Secret<Enter>", true, 0},
                      TryCase{"wrong_then_right", "nope<Enter>Secret<Enter>", true, 1},
                      TryCase{"third_try", "a<Enter><Esc>Secret<Enter>", true, 1},
                      // Letter case counts.
                      TryCase{"case", "secret<Enter>SECRET<Enter>Secret<Enter>", true, 2},
                      // Empty answers and Esc use up tries without a beep.
                      TryCase{"three_empty", "<Enter><Enter><Enter>", false, 0},
                      TryCase{"esc_counts", "Sec<Esc><Esc>x<Enter>", false, 1},
                      TryCase{"three_wrong", "a<Enter>b<Enter>c<Enter>", false, 3},
                      // A longer answer is cut at 8 characters (a beep each), then is wrong.
                      TryCase{"too_long", "Secret12345<Enter><Enter><Enter>", false, 4},
                      // Backspace mends a typing error, unseen.
                      TryCase{"backspace", "Secrex<BS>t<Enter>", true, 0}),
    test::named_by<&TryCase::label>);

TEST_F(PasswordPrompt, BoxAndQuestionWithoutEcho) {
  fresh_console();
  put_text_at(11, 0, std::string(40, '#').c_str());
  HeadlessBackend& backend = use_script("Sec<snap>ret<Enter>");
  EXPECT_TRUE(ask_password());
  const std::string& snap = backend.snapshots().at(0);
  // Double lines from column 4, row 10 to column 36, row 12; the row is
  // cleared first, the question at column 6, nothing of the answer shown.
  EXPECT_EQ(test::snapshot_row(snap, 10), "    ╔═══════════════════════════════╗   ");
  EXPECT_EQ(test::snapshot_row(snap, 11), "    ║ Enter password:               ║   ");
  EXPECT_EQ(test::snapshot_row(snap, 12), "    ╚═══════════════════════════════╝   ");
  EXPECT_EQ(snap.substr(0, snap.find('\n')), "@snap 1 cursor=11,22 on beeps=0");
}

TEST_F(PasswordPrompt, EightCharacterPassword) {
  write_set(data(), "CUST", {"Smith"}, true, stored_password("abcdefgh"));
  use_script("<Enter><Enter>");
  run_select_menu('1');
  ASSERT_EQ(active_file().password, "abcdefgh");
  HeadlessBackend& backend = use_script("abcdefghi<Enter>");
  EXPECT_TRUE(ask_password());
  EXPECT_EQ(backend.beeps(), 1);  // the ninth character
}

TEST_F(PasswordPrompt, NoQuestionWhenNotNeeded) {
  // Each case leaves the one key of its script unread.
  auto asks_nothing = [] {
    HeadlessBackend& backend = use_script("x");
    const bool result = ask_password();
    EXPECT_FALSE(backend.keys_used_up());
    get_key();
    return result;
  };
  // Given earlier for this file.
  active_file().password_given = true;
  EXPECT_TRUE(asks_nothing());
  // No file selected.
  active_file().password_given = false;
  active_file().base_name.clear();
  EXPECT_TRUE(asks_nothing());
  // A file without a password.
  write_set(data(), "OPEN", {"Lee"});
  use_script("<Enter><Right><Enter>");
  run_select_menu('1');
  ASSERT_EQ(active_file().base_name, "OPEN");
  EXPECT_TRUE(asks_nothing());
}

// The main loop asks before the menu and shows the eight items once the
// password is given; refused, the set is gone and the menu has three items.
TEST_F(PasswordPrompt, MainLoopAsksBeforeTheMenu) {
  program().menu_state = MENU_SELECT;
  HeadlessBackend& backend = use_script("Secret<Enter><snap>QY");
  run_menu_pass();
  EXPECT_TRUE(active_file().password_given);
  EXPECT_EQ(main_menu().item_count, 8);
  EXPECT_EQ(program().status_text, "Records (File/Index): 3/3.");
  EXPECT_TRUE(test::some_snap_shows(backend, 1, "Records (File/Index): 3/3."));
}

TEST_F(PasswordPrompt, MainLoopDeselectsAfterThreeFailures) {
  HeadlessBackend& backend = use_script("<Enter><Enter><Enter>");
  run_menu_pass();
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(active_file().base_name, "");
  use_script("<snap>QY");
  run_menu_pass();
  EXPECT_EQ(main_menu().item_count, 3);
  EXPECT_EQ(program().status_text, "Select or create a file.");
}

}  // namespace
}  // namespace ldg

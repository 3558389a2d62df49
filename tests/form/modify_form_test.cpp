#include "form/modify_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "platform/fault_host.h"
#include "platform/host.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/fileset_fixture.h"
#include "support/form_session.h"
#include "support/le_bytes.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::pad;

// A little-endian word of a stored form, read independently of the program.
int word_at(const std::string& bytes, size_t at) { return test::le16s_at(bytes, at); }
// Offsets in a .scn of field i's values.
size_t entry_at(int i) { return 16 + 30 * static_cast<size_t>(i); }
// The name's column is part of the layout though no case reads it.
[[maybe_unused]] constexpr size_t NAME_COL = 18;
constexpr size_t NAME_ROW = 20, DATA_COL = 22, DATA_ROW = 24, LENGTH = 26, OFFSET = 28;

// Keys of the page editor: field 1's data area one row down (F9, Move,
// Down, D), then Done.
const char* const kMoveDataDown = "<F9>M<Down>D<F10>";

class ModifyFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::begin_form_test(MENU_MISC);
    main_menu() = MainMenu{};
    screen_marks() = ScreenMarks{};
    active_file().index_name = "CUST";
    build_file_names();
    form.fields = {{"NAME", 'A', 3, 0, 3, 6, 10, 1, false, "Surname"},
                   {"CITY", 'A', 5, 0, 5, 6, 8},
                   {"AGE", 'N', 3, 0, 3, 6, 3, 2}};
    test::write_fixture_scn(drive.dir.path(), "CUST", form);
    original = drive.dir.read_file("CUST.scn");
    ASSERT_TRUE(load_screen_form(false));
  }
  void TearDown() override {
    set_host(&drive.host());
    test::end_form_test();
  }

  // Row `row` of the first snapshot (ASCII rows only).
  static std::string snap_row(const HeadlessBackend& keys, int row) {
    return test::snapshot_row(keys.snapshots().at(0), row);
  }
  static std::string snap_header(const HeadlessBackend& keys) { return snap_row(keys, 0).substr(12, 15); }
  static std::string prompt_in(const HeadlessBackend& keys) { return snap_row(keys, PROMPT_ROW); }

  test::FixtureDrive drive;
  test::FixtureForm form;
  std::string original;
};

TEST_F(ModifyFormTest, AbandoningReloadsTheStoredForm) {
  HeadlessBackend& keys = use_script(std::string(kMoveDataDown) + "<snap>N");
  EXPECT_FALSE(modify_form());
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(snap_header(keys), "  MODIFY FORM  ");
  EXPECT_EQ(prompt_in(keys), pad("Save form (Y/N)? <N>"));
  EXPECT_EQ(field_def(1).data_row, 3);  // the move is gone
  EXPECT_EQ(drive.dir.read_file("CUST.scn"), original);
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_EQ(active_file().screen_name, "CUST");
}

TEST_F(ModifyFormTest, AnyAnswerButYAbandons) {
  for (const char* answer : {"<Enter>", "<Esc>", "n"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(load_screen_form(false));
    use_script(std::string(kMoveDataDown) + answer);
    EXPECT_FALSE(modify_form());
    EXPECT_EQ(field_def(1).data_row, 3);
    EXPECT_EQ(drive.dir.read_file("CUST.scn"), original);
  }
}

TEST_F(ModifyFormTest, SavingUnderTheSameName) {
  // Enter without a name: the screen name is used and shown.
  use_script(std::string(kMoveDataDown) + "Y<Enter>");
  EXPECT_TRUE(modify_form());
  EXPECT_EQ(screen_text(PROMPT_ROW).substr(0, 16), "Enter name:[CUST");
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad("Enter name, <Ret> for same name."));
  const std::string saved = drive.dir.read_file("CUST.scn");
  ASSERT_EQ(saved.size(), original.size());  // 90 x (n + 1) + 17
  EXPECT_EQ(word_at(saved, entry_at(1) + DATA_ROW), 4);
  EXPECT_EQ(word_at(saved, entry_at(1) + DATA_COL), 0);
  EXPECT_EQ(word_at(saved, entry_at(1) + NAME_ROW), 3);
  // Everything else, the text slots included, is as it was.
  std::string expected = original;
  expected[entry_at(1) + DATA_ROW] = 4;
  expected[entry_at(1) + DATA_COL] = 0;
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(active_file().screen_name, "CUST");
  EXPECT_EQ(form_state().form_page, 0);
}

TEST_F(ModifyFormTest, SavingUnderANewNameKeepsTheOldFormAndTheRecordLayout) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"CUST OVERLAY"});
  reset_overlay_table();
  ASSERT_TRUE(load_screen_form(false));
  ASSERT_EQ(overlay_state().table[1], 1);

  use_script(std::string(kMoveDataDown) + "Yalt<Enter>");
  EXPECT_TRUE(modify_form());
  EXPECT_EQ(drive.dir.read_file("CUST.scn"), original);
  ASSERT_TRUE(drive.dir.exists("ALT.scn"));
  const std::string saved = drive.dir.read_file("ALT.scn");
  EXPECT_EQ(saved.substr(0, 8), std::string("CUST\0\0\0\0", 8));  // the form names the record file
  EXPECT_EQ(word_at(saved, entry_at(1) + DATA_ROW), 4);
  for (int i = 0; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(word_at(saved, entry_at(i) + LENGTH), word_at(original, entry_at(i) + LENGTH));
    EXPECT_EQ(word_at(saved, entry_at(i) + OFFSET), word_at(original, entry_at(i) + OFFSET));
  }
  EXPECT_EQ(active_file().screen_name, "ALT");
  EXPECT_EQ(active_file().screen_file_name, "C:ALT.scn");
  EXPECT_EQ(active_file().overlay_file_name, "C:ALT.ov1");
  // The overlays follow the screen name: ALT has none.
  EXPECT_EQ(overlay_state().table[1], -1);

  // The new form is accepted for the file when it is loaded again.
  ASSERT_TRUE(load_screen_form(false));
  EXPECT_EQ(field_def(1).data_row, 4);
  EXPECT_EQ(field_def(3).offset, word_at(original, entry_at(3) + OFFSET));
}

TEST_F(ModifyFormTest, EscapeAtTheNameSavesNothingAndKeepsTheChanges) {
  use_script(std::string(kMoveDataDown) + "Y<Esc>");
  EXPECT_FALSE(modify_form());
  EXPECT_EQ(drive.dir.read_file("CUST.scn"), original);
  EXPECT_FALSE(drive.dir.exists("ALT.scn"));
  EXPECT_EQ(field_def(1).data_row, 4);
  EXPECT_EQ(active_file().screen_name, "CUST");
}

TEST_F(ModifyFormTest, FailedSaves) {
  struct Case {
    const char* label;
    FaultPlan plan;
    const char* name_keys;
    const char* ack;    // keys acknowledging the error shown
    const char* shown;  // start of the message line afterwards
    bool new_file;      // ALT.scn exists afterwards
  };
  FaultPlan create_fails;
  create_fails.create = 1;
  FaultPlan replace_fails;  // the new form is written, but cannot take its place
  replace_fails.replace = 1;
  FaultPlan write_fails;
  write_fails.write = 1;
  FaultPlan disk_full;
  disk_full.disk_limit = 50;
  // Every failure is shown, also outside debug mode, and no case leaves a
  // form cut short: the old one stays whole, a new name gets no file.
  const Case cases[] = {
      {"new name, create fails", create_fails, "ALT<Enter>", "<Enter>", "ERROR [Can't create file. :7-1]:", false},
      {"new name, replace fails", replace_fails, "ALT<Enter>", "<Enter>", "ERROR [Can't replace file. :7-31]:",
       false},
      {"same name, disk full", disk_full, "<Enter>", "<Enter>", "ERROR [Disk space error.:7-2]:", false},
      {"same name, write fails", write_fails, "<Enter>", "<Enter>", "ERROR [File write error.:7-31]:", false},
      {"same name, replace fails", replace_fails, "<Enter>", "<Enter>", "ERROR [Can't replace file. :7-31]:",
       false},
  };
  FaultHost faults(drive.host());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    std::remove(drive.dir.file("ALT.scn").c_str());
    drive.dir.write_file("CUST.scn", original);
    set_host(&drive.host());
    active_file().screen_name = "CUST";
    build_file_names();
    ASSERT_TRUE(load_screen_form(false));
    set_host(&faults);
    faults.set_plan(c.plan);
    HeadlessBackend& keys = use_script(std::string(kMoveDataDown) + "Y" + c.name_keys + c.ack);
    EXPECT_FALSE(modify_form());
    EXPECT_TRUE(keys.keys_used_up());
    set_host(&drive.host());
    EXPECT_EQ(screen_text(MESSAGE_ROW).substr(0, std::string(c.shown).size()), c.shown);
    // The file set keeps naming the form it can load; the changes stay in memory.
    EXPECT_EQ(active_file().screen_name, "CUST");
    EXPECT_EQ(active_file().screen_file_name, "C:CUST.scn");
    EXPECT_EQ(field_def(1).data_row, 4);
    EXPECT_EQ(drive.dir.exists("ALT.scn"), c.new_file);
    EXPECT_FALSE(drive.dir.exists("CUST.$$$"));
    EXPECT_FALSE(drive.dir.exists("ALT.$$$"));
    EXPECT_EQ(drive.dir.read_file("CUST.scn"), original);
  }
}

TEST_F(ModifyFormTest, AbandoningKeepsAUsableFormWhenTheReloadFails) {
  // Nothing but the reload opens a file (no overlays): its open fails.
  FaultHost faults(drive.host());
  FaultPlan open_fails;
  open_fails.open = 1;
  set_host(&faults);
  faults.set_plan(open_fails);
  use_script(std::string(kMoveDataDown) + "N");
  EXPECT_FALSE(modify_form());
  set_host(&drive.host());
  EXPECT_EQ(count_fields(), 4);
  EXPECT_EQ(field_def(1).data_row, 3);
  EXPECT_EQ(field_def(3).display_name(), "AGE");
  EXPECT_EQ(field_text(1), "Surname");
}

TEST_F(ModifyFormTest, RedoneTypeCountsAsCalculated) {
  ASSERT_EQ(form_state().calc_field_count, 0);
  // Esc at the name keeps the changed form in memory; the count follows it.
  // F9 R, F7 at the name: name "TOTAL", type C, data start F8, formula.
  use_script("<F9>R<F7>TOTAL<Enter>C<F8>1+2<Enter><F10>Y<Esc>");
  EXPECT_FALSE(modify_form());
  EXPECT_EQ(field_def(1).type, 'C');
  EXPECT_EQ(field_def(1).length, 10);  // Modify form keeps the length
  EXPECT_EQ(form_state().calc_field_count, 1);
}

TEST_F(ModifyFormTest, NoActiveFile) {
  active_file().base_name.clear();
  HeadlessBackend& keys = use_script("<Enter>");
  EXPECT_FALSE(modify_form());
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(screen_text(PROMPT_ROW), pad("There is no active file:"));
}

TEST_F(ModifyFormTest, MiscMenuEditScreen) {
  form_state().form_page = 3;
  screen_marks().menu_drawn = true;
  use_script(std::string(kMoveDataDown) + "N");
  run_misc_menu('4');
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_FALSE(screen_marks().menu_drawn);

  // Every item starts on page 0; only RAM usage keeps the menu on the
  // screen. Each item here ends at its first question or message.
  const struct {
    int key;
    const char* keys;
  } items[] = {{'1', " "}, {'2', "N"}, {'3', "<Esc>"}, {'5', " "}, {'6', "<Esc>"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.key);
    form_state().form_page = 2;
    screen_marks().menu_drawn = true;
    use_script(item.keys);
    run_misc_menu(item.key);
    EXPECT_EQ(form_state().form_page, 0);
    EXPECT_EQ(screen_marks().menu_drawn, item.key == '1');
  }
}

}  // namespace
}  // namespace ldg

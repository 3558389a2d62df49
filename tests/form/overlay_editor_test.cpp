#include "form/overlay_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "platform/fault_host.h"
#include "platform/host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/fault_sweep.h"
#include "support/fileset_fixture.h"
#include "support/form_session.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::pad;

// Row `row` (0..15) of snapshot `index` as UTF-8 text; only ASCII rows are
// compared this way.
std::string snap_row(const HeadlessBackend& keys, size_t index, int row) {
  return test::snapshot_row(keys.snapshots().at(index), row);
}

class OverlayEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::begin_form_test(MENU_CREATE);
    program().operation_code = 0;
    active_file().index_name = "CUST";
    build_file_names();
  }
  void TearDown() override {
    set_host(&drive.host());
    test::end_form_test();
  }

  // A form of the active file, loaded as the file set loader loads it.
  void load_form(const std::vector<test::FixtureField>& fields) {
    test::FixtureForm form;
    form.fields = fields;
    test::write_fixture_scn(drive.dir.path(), "CUST", form);
    ASSERT_TRUE(load_screen_form(false));
  }

  std::string overlay_file(int page) { return drive.dir.read_file("CUST.ov" + std::to_string(page)); }
  bool has_overlay_file(int page) { return drive.dir.exists("CUST.ov" + std::to_string(page)); }

  // One image row (0..10) as stored in the overlay buffer, 40 characters.
  std::string image_row(int row) {
    const WorkBuffer& image = work_buffers().overlay;
    return std::string(reinterpret_cast<const char*>(image.data()) + row * OVERLAY_ROW_BYTES, 40);
  }
  void blank_image() { std::fill(work_buffers().overlay.bytes.begin(), work_buffers().overlay.bytes.end(), ' '); }

  test::FixtureDrive drive;
};

// ---- Typing and saving --------------------------------------------------------

TEST_F(OverlayEditorTest, NewDesignTypesTextAndSavesItAsPageOne) {
  HeadlessBackend& keys = use_script("HELLO<Enter>  X<snap><F10><Enter>");
  EXPECT_TRUE(edit_overlay(0));
  EXPECT_TRUE(keys.keys_used_up());  // no "Use page" question for a new design
  EXPECT_EQ(snap_row(keys, 0, PROMPT_ROW), pad("Create overlay              R:2  C:4"));
  EXPECT_EQ(snap_row(keys, 0, MESSAGE_ROW), pad("F2:Box  F10:Done"));
  EXPECT_EQ(snap_row(keys, 0, 3), pad("HELLO"));
  EXPECT_EQ(snap_row(keys, 0, 4), pad("  X"));
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad("Save screen overlay (Y/N)? <Y>"));

  const std::string saved = overlay_file(1);
  ASSERT_EQ(saved.size(), OVERLAY_BYTES);
  EXPECT_EQ(saved, test::fixture_overlay_bytes({"HELLO", "  X"}));
  EXPECT_EQ(overlay_state().table[1], 1);
  EXPECT_EQ(overlay_state().current, 1);  // the saved overlay is loaded again
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_EQ(program().operation_code, 13);
}

TEST_F(OverlayEditorTest, RowEdgesAndBackspace) {
  const std::string full = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // Row 0: 40 characters; two more past the end do nothing.
  // Row 1: blanks only. Row 2: Backspace at column 0 does nothing, then
  // "XY", Backspace, "Z". Row 3: 40 characters, Backspace from past the end
  // removes column 39, and "Q" goes there.
  const std::string script = full + "EF<Enter>     <Enter><BS>XY<BS>Z<Enter>" + full + "<BS>Q<F10><Enter>";
  use_script(script);
  EXPECT_TRUE(edit_overlay(0));
  const std::string row3 = full.substr(0, 39) + "Q";
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({full, "", "XZ", row3}));
  // Byte by byte: column 39 kept, bytes 40 and 41 NUL, a blank row all NUL.
  const std::string saved = overlay_file(1);
  EXPECT_EQ(saved[39], 'D');
  EXPECT_EQ(saved[40], '\0');
  EXPECT_EQ(saved[41], '\0');
  EXPECT_EQ(saved.substr(42, 42), std::string(42, '\0'));
  EXPECT_EQ(saved.substr(462), std::string(178, ' '));
}

TEST_F(OverlayEditorTest, ExistingOverlayIsEditedAndBlanksStayTransparent) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 2, {"TITLE", "", "  line"});
  HeadlessBackend& keys = use_script("Y<snap><Right><Space><End>Z<F10><Enter>");
  EXPECT_TRUE(edit_overlay(2));
  EXPECT_EQ(snap_row(keys, 0, PROMPT_ROW).substr(0, 14), "Create overlay");
  EXPECT_EQ(snap_row(keys, 0, MESSAGE_ROW), pad("F1:Form  F2:Box  F10:Done"));
  EXPECT_EQ(snap_row(keys, 0, 3), pad("TITLE"));  // the old overlay is shown
  EXPECT_EQ(snap_row(keys, 0, 5), pad("  line"));
  EXPECT_EQ(overlay_file(2),
            test::fixture_overlay_bytes({"T TLE", "", "  line", "", "", "", "", "", "", "", "Z"}));

  // The blank typed over "I" lets the form show through.
  fresh_console();
  put_text_at(3, 0, "abcdef");
  overlay_state().current = 0;
  draw_overlay(2);
  EXPECT_EQ(screen_text(3), pad("TbTLEf"));
}

TEST_F(OverlayEditorTest, EditingShowsOnlyWhatTheStoredOverlayShows) {
  // A damaged file: characters after a row's NUL, and in bytes 40 and 41.
  std::string bytes = test::fixture_overlay_bytes({"AB"});
  bytes.replace(3, 3, "XYZ");
  bytes[40] = 'Q';
  drive.dir.write_file("CUST.ov1", bytes);
  use_script("Y<F10><Enter>");
  EXPECT_TRUE(edit_overlay(1));
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"AB"}));
}

TEST_F(OverlayEditorTest, MissingOverlayToEditStartsBlank) {
  HeadlessBackend& keys = use_script("Y<snap><Enter>Q<F10><Enter>");
  EXPECT_TRUE(edit_overlay(3));
  EXPECT_EQ(snap_row(keys, 0, PROMPT_ROW), pad("Can't find existing overlay:"));
  EXPECT_EQ(overlay_file(3), test::fixture_overlay_bytes({"Q"}));
  EXPECT_EQ(overlay_state().table[3], 1);
}

TEST_F(OverlayEditorTest, FormGuideIsNotPartOfTheOverlay) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"", "", "", "OLD"});
  load_form({{"NAME", 'A', 3, 0, 3, 6, 5}});
  ASSERT_EQ(overlay_state().current, 1);
  // N: start blank although page 1 has an overlay; F1 shows the fields.
  HeadlessBackend& keys = use_script("N<F1><snap><Down>X<F10><Enter>");
  EXPECT_TRUE(edit_overlay(1));
  EXPECT_EQ(snap_row(keys, 0, 3), pad("NAME  [_____]"));
  EXPECT_EQ(snap_row(keys, 0, 6), pad(""));  // the stored overlay is not drawn
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"", "X"}));
}

TEST_F(OverlayEditorTest, SavedOverlayIsShownWithThePage) {
  load_form({{"NAME", 'A', 3, 0, 3, 6, 5}});
  // A blank over the name's first letter, "ID" at column 20, a line below.
  use_script("N <Tab><Tab><Right><Right><Right><Right>ID<Down><Home><Down><F2><Right><Right><Right><Space>1<F10><Enter>");
  ASSERT_TRUE(edit_overlay(1));
  fresh_console();
  form_state().form_page = 1;
  draw_screen_header();
  EXPECT_EQ(draw_form_page(0), 1);
  EXPECT_EQ(screen_text(3), pad("NAME  [_____]       ID"));
  EXPECT_EQ(screen_text(4), pad("\xC4\xC4\xC4\xC4"));
}

TEST_F(OverlayEditorTest, EscapeTwiceLeavesTheStoredOverlay) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"OLD"});
  const std::string before = overlay_file(1);
  HeadlessBackend& keys = use_script("YNEW<Esc><snap><Esc>");
  EXPECT_FALSE(edit_overlay(1));
  EXPECT_EQ(snap_row(keys, 0, MESSAGE_ROW), pad("Press <Esc> again to abort:"));
  EXPECT_EQ(overlay_file(1), before);
  EXPECT_EQ(form_state().form_page, 0);
  // The unsaved image is not taken for the page's overlay.
  fresh_console();
  draw_overlay(1);
  EXPECT_EQ(screen_text(3), pad("OLD"));
}

TEST_F(OverlayEditorTest, AnotherKeyAfterEscapeGoesOnEditing) {
  // The key that answers the question is not typed.
  HeadlessBackend& keys = use_script("AB<Esc>Q<snap>C<F10><Enter>");
  EXPECT_TRUE(edit_overlay(0));
  EXPECT_EQ(snap_row(keys, 0, MESSAGE_ROW), pad("F2:Box  F10:Done"));
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"ABC"}));
}

TEST_F(OverlayEditorTest, DecliningTheSave) {
  struct Case {
    const char* label;
    const char* answer;
    bool stored;  // page 1 already has an overlay file
  };
  const Case cases[] = {
      {"N, with a stored overlay", "N", true},
      {"Esc, with a stored overlay", "<Esc>", true},
      {"N, without one", "N", false},
      {"Esc, without one", "<Esc>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    reset_overlay_table();
    std::remove(drive.dir.file("CUST.ov1").c_str());
    if (c.stored) test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"KEEP"});
    use_script(std::string("NEW<F10>") + c.answer);
    // True exactly when the page still has its stored overlay.
    EXPECT_EQ(edit_overlay(0), c.stored);
    EXPECT_EQ(has_overlay_file(1), c.stored);
    if (c.stored) {
      EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"KEEP"}));
      EXPECT_EQ(overlay_state().current, 1);
      EXPECT_EQ(image_row(0).substr(0, 5), std::string("KEEP\0", 5));
    } else {
      EXPECT_EQ(overlay_state().table[1], -1);
      EXPECT_EQ(overlay_state().current, 0);
    }
  }
}

TEST_F(OverlayEditorTest, OtherFunctionKeysAreIgnored) {
  // F1 is the form guide only when a page was given; PgUp, F5 and Alt+A do nothing.
  HeadlessBackend& keys = use_script("A<F1><PgUp><F5><A-a>B<F10><Enter>");
  EXPECT_TRUE(edit_overlay(0));
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"AB"}));
}

TEST_F(OverlayEditorTest, PagesOutsideOneToNineAndNoActiveFile) {
  use_script("");
  EXPECT_FALSE(edit_overlay(10));
  EXPECT_FALSE(edit_overlay(-1));
  EXPECT_FALSE(drive.dir.exists("CUST.ov0"));

  active_file().base_name.clear();
  HeadlessBackend& keys = use_script("<Enter>");
  EXPECT_FALSE(edit_overlay(1));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_EQ(screen_text(PROMPT_ROW), pad("There is no active file:"));
  EXPECT_FALSE(has_overlay_file(1));
}

// ---- Write faults ------------------------------------------------------------

TEST_F(OverlayEditorTest, FailedSaves) {
  struct Case {
    const char* label;
    FaultPlan plan;
    bool stored;        // page 1 has an overlay file before
    const char* shown;  // message line after the save ("" = nothing)
    const char* keys;   // acknowledging a shown error
    bool result;
    std::string file;   // afterwards; "<none>" = no file
  };
  const std::string keep = test::fixture_overlay_bytes({"KEEP"});
  FaultPlan create_fails;
  create_fails.create = 1;
  FaultPlan write_fails;
  write_fails.write = 1;
  FaultPlan disk_full;
  disk_full.disk_limit = 100;
  FaultPlan replace_fails;
  replace_fails.replace = 1;
  // Every failure is shown, also outside debug mode, and none leaves an
  // overlay cut short: an old overlay stays whole and is still the page's.
  const Case cases[] = {
      {"create fails, old overlay kept", create_fails, true, "ERROR [Can't create file. :1-1]:", "<Enter>", true,
       keep},
      {"create fails, no overlay", create_fails, false, "ERROR [Can't create file. :1-1]:", "<Enter>", false,
       "<none>"},
      {"write fails, old overlay kept", write_fails, true, "ERROR [File write error.:1-31]:", "<Enter>", true, keep},
      {"disk full, old overlay kept", disk_full, true, "ERROR [Disk space error.:1-2]:", "<Enter>", true, keep},
      {"disk full, no overlay", disk_full, false, "ERROR [Disk space error.:1-2]:", "<Enter>", false, "<none>"},
      {"replace fails, old overlay kept", replace_fails, true, "ERROR [Can't replace file. :1-31]:", "<Enter>",
       true, keep},
  };
  FaultHost faults(drive.host());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    reset_overlay_table();
    std::remove(drive.dir.file("CUST.ov1").c_str());
    if (c.stored) drive.dir.write_file("CUST.ov1", keep);
    set_host(&faults);
    faults.set_plan(c.plan);
    HeadlessBackend& keys = use_script(std::string("NEW<F10><Enter>") + c.keys);
    EXPECT_EQ(edit_overlay(0), c.result);
    EXPECT_TRUE(keys.keys_used_up());
    set_host(&drive.host());
    EXPECT_EQ(screen_text(MESSAGE_ROW).substr(0, std::string(c.shown).size()), c.shown);
    if (c.file == "<none>") {
      EXPECT_FALSE(has_overlay_file(1));
    } else {
      EXPECT_EQ(overlay_file(1), c.file);
    }
    EXPECT_EQ(overlay_state().table[1], c.result ? 1 : -1);
    EXPECT_FALSE(drive.dir.exists("CUST.$$$"));
  }
}

// Saving over an old overlay with every fault of the sweep: the file is
// always the old overlay or the new one, whole, and no scratch file stays.
TEST_F(OverlayEditorTest, ASaveThatFailsAnywhereLeavesTheOldOverlayWhole) {
  const std::string keep = test::fixture_overlay_bytes({"KEEP"});
  const std::string fresh = test::fixture_overlay_bytes({"NEW"});
  FaultHost faults(drive.host());
  test::sweep_faults(
      faults,
      [&] {
        fresh_console();
        reset_overlay_table();
        drive.dir.write_file("CUST.ov1", keep);
        set_host(&faults);
        use_script(std::string("NEW<F10><Enter>") + std::string(6, ' '));
        edit_overlay(0);
        set_host(&drive.host());
      },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(has_overlay_file(1));
        const std::string now = overlay_file(1);
        EXPECT_TRUE(now == keep || now == fresh);
        EXPECT_FALSE(drive.dir.exists("CUST.$$$"));
      });
}

// ---- Boxes ---------------------------------------------------------------------

TEST_F(OverlayEditorTest, BoxesAndLines) {
  struct Case {
    const char* label;
    int c1, r1, c2, r2;
    const char* key;
    int beeps;
    std::vector<std::pair<int, std::string>> rows;  // screen row, its image characters (trailing blanks implied)
  };
  const Case cases[] = {
      {"single", 2, 4, 5, 10, "1", 0,
       {{4, "  \xDA\xC4\xC4\xBF"},
        {5, "  \xB3  \xB3"},
        {9, "  \xB3  \xB3"},
        {10, "  \xC0\xC4\xC4\xD9"},
        {11, ""}}},
      {"corners given the other way round", 5, 10, 2, 4, "1", 0,
       {{4, "  \xDA\xC4\xC4\xBF"}, {7, "  \xB3  \xB3"}, {10, "  \xC0\xC4\xC4\xD9"}}},
      {"double over the whole area", 39, 13, 0, 3, "2", 0,
       {{3, "\xC9" + std::string(38, '\xCD') + "\xBB"},
        {8, "\xBA" + std::string(38, ' ') + "\xBA"},
        {13, "\xC8" + std::string(38, '\xCD') + "\xBC"}}},
      {"horizontal line, both ends included", 3, 6, 8, 6, "1", 0, {{5, ""}, {6, "   \xC4\xC4\xC4\xC4\xC4\xC4"}, {7, ""}}},
      {"vertical line", 7, 8, 7, 4, "2", 0, {{3, ""}, {4, "       \xBA"}, {8, "       \xBA"}, {9, ""}}},
      {"one cell", 4, 4, 4, 4, "1", 0, {{4, "    \xC4"}}},
      {"bad keys beep and are asked again", 0, 3, 1, 4, "x<F1>92", 3, {{3, "\xC9\xBB"}, {4, "\xC8\xBC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    blank_image();
    HeadlessBackend& keys = use_script(c.key);
    draw_overlay_box(c.c1, c.r1, c.c2, c.r2);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(keys.beeps(), c.beeps);
    for (const auto& [row, text] : c.rows) {
      SCOPED_TRACE(row);
      EXPECT_EQ(image_row(row - WORK_TOP_ROW), pad(text));
      EXPECT_EQ(screen_text(row), pad(text));
    }
  }
}

TEST_F(OverlayEditorTest, EraseAndEscapeAtTheKindQuestion) {
  blank_image();
  use_script("1");
  draw_overlay_box(1, 4, 6, 7);
  ASSERT_EQ(image_row(1), pad(" \xDA\xC4\xC4\xC4\xC4\xBF"));

  // Esc gives up the box: nothing changes, nothing beeps.
  HeadlessBackend& keys = use_script("<Esc>");
  draw_overlay_box(0, 3, 9, 9);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_EQ(image_row(0), pad(""));
  EXPECT_EQ(image_row(1), pad(" \xDA\xC4\xC4\xC4\xC4\xBF"));

  // Erase writes blanks, which a drawing passes over.
  use_script("0");
  draw_overlay_box(1, 4, 6, 7);
  for (int row = 0; row < OVERLAY_IMAGE_ROWS; ++row) EXPECT_EQ(image_row(row), pad("")) << row;
  EXPECT_EQ(screen_text(4), pad(""));
  EXPECT_EQ(screen_text(PROMPT_ROW), pad("0:erase  1:single  2:double"));
}

TEST_F(OverlayEditorTest, BoxInTheEditor) {
  // First corner at (2, 4); the opposite one three right and two down.
  HeadlessBackend& keys =
      use_script("<Right><Right><Down><F2><snap><Right><Right><Right><Down><Down><Space>1<snap>AB<F10><Enter>");
  EXPECT_TRUE(edit_overlay(0));
  EXPECT_EQ(snap_row(keys, 0, PROMPT_ROW), pad("At oppo cor press Space     R:2  C:3"));
  EXPECT_EQ(snap_row(keys, 1, PROMPT_ROW), pad("                            R:4  C:6"));
  // Typing goes on at the opposite corner.
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"", "  \xDA\xC4\xC4\xBF", "  \xB3  \xB3",
                                                          "  \xC0\xC4\xC4" "AB"}));
}

// ---- Coded characters ----------------------------------------------------------

TEST_F(OverlayEditorTest, AltDigits) {
  for (int digit = 1; digit <= 9; ++digit) EXPECT_EQ(alt_digit(119 + digit, true), digit);
  EXPECT_EQ(alt_digit(129, true), 0);
  EXPECT_EQ(alt_digit(120, false), -1);  // "x" is code 120 too
  EXPECT_EQ(alt_digit(130, true), -1);   // Alt+-
  EXPECT_EQ(alt_digit(119, true), -1);
  EXPECT_EQ(alt_digit(SCAN_F1, true), -1);
}

TEST_F(OverlayEditorTest, ReadCodedChar) {
  struct Case {
    const char* label;
    int first_scan;
    const char* keys;
    int expected;
    int beeps;
  };
  const Case cases[] = {
      {"1 9 6", 120, "<A-9><A-6>", 196, 0},
      {"0 6 5", 129, "<A-6><A-5>", 65, 0},
      {"taken modulo 256", 121, "<A-9><A-9>", 299 % 256, 0},
      {"9 9 9", 128, "<A-9><A-9>", 999 % 256, 0},
      {"plain keys are passed over, others beep", 120, "x<F3><A-9><Enter><Left><A-6>", 196, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(read_coded_char(c.first_scan), c.expected);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(keys.beeps(), c.beeps);
  }
}

TEST_F(OverlayEditorTest, CodedCharactersAreTyped) {
  // 196, then 008 (typed as a character, not taken for Backspace), then 000
  // (refused: a NUL would end the row), then "Z".
  HeadlessBackend& keys = use_script("<A-1><A-9><A-6><A-0><A-0><A-8><A-0><A-0><A-0>Z<F10><Enter>");
  EXPECT_TRUE(edit_overlay(0));
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_EQ(overlay_file(1), test::fixture_overlay_bytes({"\xC4\x08Z"}));
}

// ---- Image ---------------------------------------------------------------------

TEST_F(OverlayEditorTest, FinishTurnsTrailingBlanksIntoNul) {
  blank_image();
  WorkBuffer& image = work_buffers().overlay;
  image.write(0, "A B ", 4);
  image.write(OVERLAY_ROW_BYTES, std::string(40, 'x').data(), 40);  // bytes 40, 41 still blank
  image.put(3 * OVERLAY_ROW_BYTES + 39, '.');
  finish_overlay_image();
  std::string expected = test::fixture_overlay_bytes({"A B", std::string(40, 'x'), "", std::string(39, ' ') + "."});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), OVERLAY_BYTES), expected);
}

// ---- The field chooser ---------------------------------------------------------

TEST_F(OverlayEditorTest, ChooseField) {
  load_form({{"FIRST", 'A', 3, 0, 3, 8, 5},
             {"SECOND", 'A', 4, 0, 4, 8, 5},
             {"THIRD", 'N', 5, 0, 5, 8, 5},
             {"FOURTH", 'A', 6, 0, 6, 8, 5},
             {"FIFTH", 'A', 7, 0, 7, 8, 5}});
  struct Case {
    const char* keys;
    int expected;
  };
  const Case cases[] = {
      {"<Enter>", 1},
      {"<Up><Up><Up><Up><Up><Enter>", 5},  // the fifth Up stays on field 5
      {"<Up><Up><Down><Enter>", 2},
      {"<Down><Enter>", 1},
      {"<End><Down><Enter>", 4},
      {"<End><Home><Enter>", 1},
      {"x<F3><PgDn><Up><Enter>", 2},
      {"<Up><Esc>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(choose_field(), c.expected);
    EXPECT_TRUE(keys.keys_used_up());
  }

  put_text_at(PROMPT_ROW, 0, std::string(40, '#').c_str());
  HeadlessBackend& keys = use_script("<Up><Up><Up><Up><snap><Enter>");
  EXPECT_EQ(choose_field(), 5);
  EXPECT_EQ(snap_row(keys, 0, PROMPT_ROW), pad("  5. FIFTH"));
}

TEST_F(OverlayEditorTest, ChooseFieldPassesOverHiddenFields) {
  load_form({{"FIRST", 'A', 3, 0, 3, 8, 5}, {"GONE", 'A', 4, 0, 4, 8, 5, 1, true}, {"THIRD", 'A', 5, 0, 5, 8, 5}});
  use_script("<Up><Enter>");
  EXPECT_EQ(choose_field(), 3);
  use_script("<End><Down><Enter>");
  EXPECT_EQ(choose_field(), 1);

  // A form without visible fields offers nothing.
  load_form({{"GONE", 'A', 4, 0, 4, 8, 5, 1, true}});
  HeadlessBackend& keys = use_script("");
  EXPECT_EQ(choose_field(), 0);
  EXPECT_TRUE(keys.keys_used_up());
}

}  // namespace
}  // namespace ldg

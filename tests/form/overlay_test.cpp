/*
 * Loads, probes and draws the 640-byte overlay images of form pages, using files on a fixture
 * drive and a headless screen. load_overlay reads a page's file into the shared overlay buffer and
 * records the page in overlay_state().current; draw_overlay loads only if another page is current,
 * then puts the non-blank characters on screen rows 3 to 13. probe_overlays fills the table of
 * present and absent pages, which loading and drawing consult. An image has 11 rows of 42 bytes,
 * 40 of them characters, and then filler.
 */
#include "form/overlay.h"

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
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/form_session.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::pad;

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { test::begin_form_test(MENU_CREATE); }
  void TearDown() override { test::end_form_test(); }

  std::string message_line() { return screen_text(MESSAGE_ROW); }

  // As a member it is built before SetUp and destroyed after TearDown, so the form session lies
  // within its lifetime, and each test gets its own.
  test::FixtureDrive drive;
};

TEST_F(OverlayTest, FileNamesFollowTheScreenName) {
  EXPECT_EQ(overlay_file_name(1), "C:CUST.ov1");
  EXPECT_EQ(overlay_file_name(9), "C:CUST.ov9");
  active_file().screen_name = "ABCDEFGHIJ";  // never more than 8 characters of it
  program().data_drive = "D:";
  EXPECT_EQ(overlay_file_name(3), "D:ABCDEFGH.ov3");
  // program() is global and outlives the test, so the drive is put back.
  program().data_drive = "C:";
}

TEST_F(OverlayTest, LoadPutsTheImageInTheBufferAndCountsItDrawn) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 2, {"HEAD", "", "BOTTOM"});
  use_script("");
  ASSERT_TRUE(load_overlay(2));
  EXPECT_EQ(overlay_state().current, 2);
  EXPECT_TRUE(form_state().overlay_drawn);
  const WorkBuffer& image = work_buffers().overlay;
  // The explicit length 5 takes in the NUL that ends the row's text; without it the string would
  // stop at "HEAD".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 5), std::string("HEAD\0", 5));
  EXPECT_EQ(image.get(2 * OVERLAY_ROW_BYTES), 'B');
}

TEST_F(OverlayTest, LoadFailures) {
  struct Case {
    const char* label;
    int page;
    bool probed;
    // 1 means the page has an overlay, -1 that it has none, and 0 that nothing is recorded yet.
    int table_entry;           // the page's overlay_table entry before the load
    std::string file;          // bytes of the page's overlay file; "<none>" for no file
    const char* debug_message;  // "" when the failure is silent even in debug mode
  };
  const std::string good = test::fixture_overlay_bytes({"X"});
  // The page known to have none gets a good file on purpose: the table entry must decide without a
  // look at the disk. A missing file is silent while probing, but a page outside 1 to 9 is
  // reported even then. The short file lacks a single byte, 639 of 640.
  const Case cases[] = {
      {"page 10", 10, true, 0, "<none>", "ERROR [ Screens 1-9 only.:1-32]:"},
      {"page 0", 0, true, 0, "<none>", "ERROR [ Screens 1-9 only.:1-32]:"},
      {"page -3", -3, false, 0, "<none>", "ERROR [ Screens 1-9 only.:1-32]:"},
      {"known to have none", 4, true, -1, good, ""},
      {"missing file after the probe", 4, true, 0, "<none>", "ERROR [ No overlay or bad file.:1-32]:"},
      {"missing file while probing", 4, false, 0, "<none>", ""},
      {"short file", 4, true, 1, good.substr(0, 639), "ERROR [ No overlay or bad file.:1-32]:"},
      {"empty file", 4, true, 1, "", "ERROR [ No overlay or bad file.:1-32]:"},
  };
  for (bool debug : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (debug ? " (debug)" : ""));
      fresh_console();
      program().debug_mode = debug;
      reset_overlay_table();
      overlay_state().probed = c.probed;
      // Page 7 is loaded by no case, so it works as a marker: afterwards 7 means current was left
      // alone and 0 that it was reset.
      overlay_state().current = 7;
      // The table is indexed by page, so the cases with pages 10 and -3 must not touch it.
      if (c.page >= 1 && c.page <= 9) overlay_state().table[static_cast<size_t>(c.page)] = c.table_entry;
      if (c.file != "<none>")
        drive.dir.write_file("CUST.ov4", c.file);
      else
        std::remove(drive.dir.file("CUST.ov4").c_str());
      const bool shows = debug && std::string(c.debug_message).size() > 0;
      // A shown error waits for a key, which the blank supplies; a silent failure must not ask for
      // one. keys_used_up() below checks that the blank was taken.
      HeadlessBackend& keys = use_script(shows ? " " : "");
      EXPECT_FALSE(load_overlay(c.page));
      EXPECT_TRUE(keys.keys_used_up());
      const std::string expected = shows ? std::string(c.debug_message) : std::string();
      EXPECT_EQ(message_line().substr(0, expected.size()), expected);
      // With an empty expected text the comparison above always holds, so silence is checked on
      // the whole line.
      if (!shows) {
        EXPECT_EQ(message_line(), std::string(40, ' '));
      }
      // Known-absent pages leave the current overlay alone; every other failure forgets it.
      EXPECT_EQ(overlay_state().current, c.table_entry == -1 ? 7 : 0);
    }
  }
}

TEST_F(OverlayTest, ProbeRecordsEachPageUpToNine) {
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"one"});
  test::write_fixture_overlay(drive.dir.path(), "CUST", 3, {"three"});
  drive.dir.write_file("CUST.ov4", std::string(100, 'x'));  // damaged
  test::write_fixture_overlay(drive.dir.path(), "CUST", 9, {"nine"});
  use_script("");
  probe_overlays(12);
  const OverlayState& state = overlay_state();
  EXPECT_TRUE(state.probed);
  // Index 0 is only a placeholder, as pages start at 1. The 100-byte file of page 4 counts as
  // absent, and asking for 12 pages stops at 9.
  const int expected[] = {0, 1, -1, 1, -1, -1, -1, -1, -1, 1};
  for (int page = 1; page <= 9; ++page) EXPECT_EQ(state.table[static_cast<size_t>(page)], expected[page]) << page;
  EXPECT_EQ(state.current, 0);  // probing loads nothing
  reset_overlay_table();
  probe_overlays(2);
  // Page 3 has a file but lies beyond the two pages probed, so its entry stays at 0, not -1.
  EXPECT_EQ(overlay_state().table[3], 0);
  EXPECT_EQ(message_line(), std::string(40, ' '));
}

TEST_F(OverlayTest, DrawWritesOnlyTheNonBlankCharacters) {
  // Row 0: a box corner, text, a gap; row 1: all 40 columns; row 10: the last row.
  std::string row1(40, '-');
  row1[39] = '|';
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1,
                              {"\xDA Title  x", row1, "", "", "", "", "", "", "", "", "end"});
  for (int row = 3; row <= 13; ++row) put_text_at(row, 0, "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
  // The attribute sits in the high byte: 0x1F00 gives drawn cells 0x1F, while untouched cells keep
  // 0x07.
  console().attrs.current = 0x1F00;
  use_script("");
  draw_overlay(1);
  // Blanks at columns 1, 7 and 8 let b, h and i show through. The literal is split because the b
  // would otherwise be read as part of the hex escape.
  EXPECT_EQ(screen_text(3), "\xDA" "bTitlehixklmnopqrstuvwxyz0123456789ABCD");
  EXPECT_EQ(screen_attr(3, 0), 0x1F);
  EXPECT_EQ(screen_attr(3, 1), 0x07);  // a blank is transparent: the cell keeps its attribute too
  EXPECT_EQ(screen_text(4), row1);     // column 39 is kept
  EXPECT_EQ(screen_text(5), "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
  EXPECT_EQ(screen_text(13), "enddefghijklmnopqrstuvwxyz0123456789ABCD");
  EXPECT_EQ(overlay_state().current, 1);
  EXPECT_TRUE(form_state().overlay_drawn);
  EXPECT_EQ(screen_text(2), std::string(40, ' '));
  EXPECT_EQ(screen_text(14), std::string(40, ' '));
}

TEST_F(OverlayTest, DrawNeverRunsPastColumn39OrRow13) {
  // A damaged image: no NUL in a row's last two bytes, and filler after row 10.
  std::string bytes(OVERLAY_BYTES, 'Z');
  // Every byte is a character, so only the fixed limits of 40 columns and 11 rows can stop the
  // drawing. Columns 40 to 79 are checked too, where bytes 40 and 41 of a row would land.
  drive.dir.write_file("CUST.ov1", bytes);
  use_script("");
  draw_overlay(1);
  for (int row = 3; row <= 13; ++row) EXPECT_EQ(screen_text(row), std::string(40, 'Z')) << row;
  for (int row : {0, 1, 2, 14, 15}) EXPECT_EQ(screen_text(row), std::string(40, ' ')) << row;
  for (int row = 3; row <= 13; ++row) EXPECT_EQ(screen_text(row, 40, 40), std::string(40, ' ')) << row;
}

TEST_F(OverlayTest, DrawSkipsPagesWithoutOverlayAndReusesTheCurrentOne) {
  overlay_state().probed = true;
  overlay_state().table[2] = -1;
  // Current claims that page 2 is loaded, yet the -1 in the table wins: nothing is drawn and
  // current is reset.
  overlay_state().current = 2;
  use_script("");
  draw_overlay(2);
  EXPECT_EQ(overlay_state().current, 0);
  EXPECT_FALSE(form_state().overlay_drawn);

  // The current overlay is drawn from the image without reading the file again.
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"FIRST"});
  ASSERT_TRUE(load_overlay(1));
  // The file changes behind the loaded image, so FIRST on the screen proves that the buffer was
  // used. Code that rewrites the current page's file cannot count on a plain draw to show the
  // change.
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"SECOND"});
  draw_overlay(1);
  EXPECT_EQ(screen_text(3), pad("FIRST"));
  // Another page is loaded first.
  test::write_fixture_overlay(drive.dir.path(), "CUST", 3, {"THIRD"});
  draw_overlay(3);
  // THIRD is as long as FIRST and covers it fully; a shorter text would leave old letters
  // standing, as drawing does not clear the row.
  EXPECT_EQ(screen_text(3), pad("THIRD"));
  EXPECT_EQ(overlay_state().current, 3);
}

}  // namespace
}  // namespace ldg

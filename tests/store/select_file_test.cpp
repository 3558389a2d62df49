// The Select command's File, Screen and Index items.
#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/field_table.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/select_fixture.h"

namespace ldg {
namespace {

using test::some_snap_shows;
using test::trimmed_row;

// Runs run_select_menu with scripted keys on file sets written under a temporary directory, then
// checks the shared state it leaves: active file, index state, field table, program and settings.
// Set-up writes CUST with three records and OTHER with one, so a record count tells which set was
// loaded. A script has to be installed with use_script before the menu runs, since the prompts
// take their keys from it. Tests of a later step first select CUST with item '1' and then install
// a second script. SelectScreen does that selection in its own set-up and adds further forms.
class SelectFile : public test::SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    write_set(data(), "CUST", {"Smith", "Jones", "Brown"});
    write_set(data(), "OTHER", {"Lee"});
  }
};

// ---------------------------------------------------------------------------
// "1" File

TEST_F(SelectFile, PickedFromTheListingIsLoaded) {
  // Both values differ from what a selection leaves, so the checks below show them being reset: 5
  // becomes 1 and true becomes false.
  settings().index_update_count = 5;
  settings().deferred_index_update = true;
  // The first Enter accepts the path offered and the second takes the highlighted name. Each snap
  // records the screen just before its Enter, so snaps[0] is the path prompt and snaps[1] the
  // listing.
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter>");
  run_select_menu('1');
  EXPECT_TRUE(backend.keys_used_up());
  const ActiveFile& file = active_file();
  EXPECT_EQ(file.base_name, "CUST");
  EXPECT_EQ(file.screen_name, "CUST");
  EXPECT_EQ(file.index_name, "CUST");
  EXPECT_EQ(file.record_file_name, "C:CUST.fil");
  EXPECT_EQ(file.record_count, 3);
  EXPECT_EQ(index_state().key_count, 3);
  EXPECT_FALSE(file.password_given);
  EXPECT_EQ(program().menu_state, MENU_QUIT);
  EXPECT_EQ(program().operation_code, 21);
  EXPECT_EQ(settings().index_update_count, 1);
  EXPECT_FALSE(settings().deferred_index_update);
  EXPECT_EQ(field_def(2).display_name(), "CITY");

  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  // A row is 40 columns wide: 12 blanks, the 15 characters of the title and 13 blanks. The left
  // end is blank because no file is selected yet.
  EXPECT_EQ(test::snapshot_row(snaps[0], 0), std::string(12, ' ') + "  SELECT FILE  " + std::string(13, ' '));
  EXPECT_EQ(test::snapshot_row(snaps[0], 3), "Current path is C:\\DATA.                ");
  EXPECT_EQ(test::snapshot_row(snaps[1], 1), "Path is C:\\DATA                         ");
  EXPECT_EQ(test::snapshot_row(snaps[1], 3), "CUST        OTHER                       ");
}

TEST_F(SelectFile, TypedNameAfterEscInThePicker) {
  // Esc leaves the picker for a typed name. It is typed in lower case, yet the base name comes out
  // as OTHER.
  use_script("<Enter><Esc>other<Enter>");
  run_select_menu('1');
  EXPECT_EQ(active_file().base_name, "OTHER");
  EXPECT_EQ(active_file().record_count, 1);
}

TEST_F(SelectFile, ANewPathGivesTheDriveOfItsFiles) {
  write_set(tmp.file("d/SETS"), "SALES", {"A", "B"});
  use_script("d:\\sets<Enter><Enter>");
  run_select_menu('1');
  EXPECT_EQ(program().data_drive, "D:");
  EXPECT_EQ(program().data_dir, "D:\\SETS");
  EXPECT_EQ(active_file().base_name, "SALES");
  // The record file name carries the drive but no directory, so it depends on the current
  // directory of D:.
  EXPECT_EQ(active_file().record_file_name, "D:SALES.fil");
  EXPECT_EQ(active_file().record_count, 2);
}

TEST_F(SelectFile, SelectingAnotherFileAsksForItsPasswordAgain) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  // Set by hand, so that the check at the end can only pass if the second selection clears it.
  active_file().password_given = true;
  use_script("<Enter><Right><Enter>");
  run_select_menu('1');
  EXPECT_EQ(active_file().base_name, "OTHER");
  EXPECT_FALSE(active_file().password_given);
}

TEST_F(SelectFile, EscAtThePathKeepsEverything) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  // A completed selection would set this to 1, so finding 5 afterwards shows that Esc left before
  // that step.
  settings().index_update_count = 5;
  // The backslash begins a different path, which Esc must discard.
  use_script("\\<Esc>");
  run_select_menu('1');
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(active_file().record_count, 3);
  EXPECT_EQ(settings().index_update_count, 5);
}

TEST_F(SelectFile, ANewPathWithoutFilesLeavesNoFileSelected) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  // "=": the home directory C:\, which has no record files.
  HeadlessBackend& backend = use_script("=<Enter><snap><Enter>");
  run_select_menu('1');
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 10).substr(0, 9), "No files:");
  // CUST was loaded before this run. Moving to a directory without record files drops it, and
  // data_dir stays at the new place.
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().record_count, 0);
  EXPECT_EQ(program().data_dir, "C:\\");
}

TEST_F(SelectFile, NoNameChosenSelectsNothing) {
  // After Esc in the picker the name prompt is empty. Enter on the empty name and a second Esc are
  // both tried, and neither may select a set.
  use_script("<Enter><Esc><Enter>");
  run_select_menu('1');
  EXPECT_EQ(active_file().base_name, "");
  use_script("<Enter><Esc><Esc>");
  run_select_menu('1');
  EXPECT_EQ(active_file().base_name, "");
}

TEST_F(SelectFile, AFileThatCannotBeLoadedIsDeselected) {
  test::write_fixture_bytes(data(), "BAD.fil", "");  // no header at all
  // The form is a good one, so a missing form is not what stops the load.
  test::write_fixture_scn(data(), "BAD", cust);
  HeadlessBackend& backend = use_script("<Enter><Esc>bad<Enter><snap><Enter>");
  run_select_menu('1');
  EXPECT_TRUE(backend.keys_used_up());
  // Only the first 37 columns, the length of the message, are compared; what follows it on the row
  // is left open.
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 15).substr(0, 37), "ERROR [File(s) can't be loaded. :0-6]");
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().record_file_name, "");
}

TEST_F(SelectFile, OwnParameterFileIsReadAndTheSetLoadedOnce) {
  Settings values;
  values.max_table_size = 123;
  ASSERT_TRUE(write_parameter_file("C:CUST.par", values, "CD"));
  // Deleted records are not reused in this file: every load of it waits for
  // a key after "Deleted records won't be filled".
  write_set(data(), "CUST", {"Smith", "Jones", "Brown"}, true, "", -1);
  // The third Enter answers the wait of the one expected load. Space is a spare key: a second load
  // would wait again and use it up, so keys must be left over.
  HeadlessBackend& backend = use_script("<Enter><Enter><snap><Enter><Space>");
  run_select_menu('1');
  EXPECT_FALSE(backend.keys_used_up()) << "the file set was loaded twice";
  get_key();
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 15).substr(0, 32), "Deleted records won't be filled:");
  EXPECT_EQ(program().parameter_file_name, "C:CUST.par");
  EXPECT_EQ(program().valid_drives, "CD");
  EXPECT_EQ(settings().max_table_size, 123);
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(active_file().record_count, 3);
  EXPECT_EQ(index_state().key_count, 3);
}

TEST_F(SelectFile, OwnParameterFileWithASetThatCannotBeLoaded) {
  Settings values;
  ASSERT_TRUE(write_parameter_file("C:BAD.par", values, "CD"));
  test::write_fixture_scn(data(), "BAD", cust);
  test::write_fixture_bytes(data(), "BAD.fil", "");
  // The last Enter answers the error message. Space is spare again and would be taken by a second
  // report.
  HeadlessBackend& backend = use_script("<Enter><Esc>bad<Enter><Enter><Space>");
  run_select_menu('1');
  EXPECT_FALSE(backend.keys_used_up()) << "the failure was reported twice";
  get_key();
  EXPECT_EQ(active_file().base_name, "");
  // The parameter file was read before the load failed, and its name stays although the set is
  // deselected.
  EXPECT_EQ(program().parameter_file_name, "C:BAD.par");
}

// ---------------------------------------------------------------------------
// "3" Screen and "4" Index

class NeedsAFile : public SelectFile, public ::testing::WithParamInterface<int> {};

TEST_P(NeedsAFile, SaysSoAndWaits) {
  // Both keys must be used up: x does not end the wait, Enter does.
  HeadlessBackend& backend = use_script("<snap>x<Enter>");
  run_select_menu(GetParam());
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 1).substr(0, 20), "Select a file first:");
  EXPECT_EQ(active_file().base_name, "");
}

INSTANTIATE_TEST_SUITE_P(Keys, NeedsAFile, ::testing::Values('3', '4'),
                         [](const ::testing::TestParamInfo<int>& test_case) {
                           // Names each case after its key, so '3' gives a test ending in /3; by
                           // default the ending would be the position, 0 or 1.
                           return std::string(1, static_cast<char>(test_case.param));
                         });

// Starts with CUST loaded and its own form active. The extra forms differ in the name of their
// first field, so field_def(1) tells which form is in use: NAME, FULLNAME or FOREIGN.
class SelectScreen : public SelectFile {
 protected:
  void SetUp() override {
    SelectFile::SetUp();
    use_script("<Enter><Enter>");
    run_select_menu('1');
    // A fatal failure here keeps the test body from running without a selected file.
    ASSERT_EQ(active_file().base_name, "CUST");
    // A second form of CUST, and a form of OTHER.
    test::FixtureForm alt = cust;
    // Index 0 here is field 1 in the field table, which counts from one.
    alt.fields[0].name = "FULLNAME";
    alt.header_name = "CUST";
    test::write_fixture_scn(data(), "ALT", alt);
    test::FixtureForm foreign = cust;
    foreign.fields[0].name = "FOREIGN";
    // The header name, not the form's file name, ties a form to its file: ALT belongs to CUST,
    // while this one belongs to OTHER.
    foreign.header_name = "OTHER";
    test::write_fixture_scn(data(), "FOREIGN", foreign);
  }
};

TEST_F(SelectScreen, AnotherFormOfTheFileBecomesActive) {
  // Listing: ALT, CUST, FOREIGN, OTHER.
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter>");
  run_select_menu('3');
  EXPECT_EQ(active_file().screen_name, "ALT");
  EXPECT_EQ(active_file().screen_file_name, "C:ALT.scn");
  // Only the form changes; the record file is still that of CUST.
  EXPECT_EQ(active_file().record_file_name, "C:CUST.fil");
  EXPECT_EQ(field_def(1).display_name(), "FULLNAME");
  EXPECT_EQ(program().operation_code, 23);
  const auto& snaps = backend.snapshots();
  EXPECT_EQ(test::snapshot_row(snaps.at(0), 0), "CUST         SELECT SCREEN              ");
  EXPECT_EQ(test::snapshot_row(snaps.at(0), 3), "ALT         CUST        FOREIGN         ");
  EXPECT_EQ(test::snapshot_row(snaps.at(1), 1), "Active screen is <ALT>:                 ");
}

TEST_F(SelectScreen, AFormOfAnotherFileFallsBackToTheFilesOwn) {
  // Two steps right go from ALT past CUST to FOREIGN. After the Enter that picks it, one Enter
  // answers the refusal and the last one the message naming the active screen.
  HeadlessBackend& backend = use_script("<Right><Right><Enter><snap><Enter><snap><Enter>");
  run_select_menu('3');
  EXPECT_TRUE(backend.keys_used_up());
  const auto& snaps = backend.snapshots();
  EXPECT_EQ(test::snapshot_row(snaps.at(0), 15).substr(0, 30), "Screen is not for active file:");
  EXPECT_EQ(test::snapshot_row(snaps.at(1), 1).substr(0, 24), "Active screen is <CUST>:");
  EXPECT_EQ(active_file().screen_name, "CUST");
  EXPECT_EQ(active_file().screen_file_name, "C:CUST.scn");
  EXPECT_EQ(field_def(1).display_name(), "NAME");
  EXPECT_EQ(active_file().base_name, "CUST");
}

TEST_F(SelectScreen, NoNameGoesBackToTheFilesOwnForm) {
  // ALT is made active first, so that going back to CUST is a visible change.
  use_script("<Enter><Enter>");
  run_select_menu('3');
  ASSERT_EQ(active_file().screen_name, "ALT");
  use_script("<Esc><Enter><Enter>");
  run_select_menu('3');
  EXPECT_EQ(active_file().screen_name, "CUST");
  EXPECT_EQ(field_def(1).display_name(), "NAME");
  // Read from the live screen after the run, so the message must still be standing there.
  EXPECT_EQ(trimmed_row(PROMPT_ROW), "Active screen is <CUST>:");
}

TEST_F(SelectScreen, AMissingFormFallsBackToo) {
  use_script("<Esc>nosuch<Enter><Enter>");
  run_select_menu('3');
  EXPECT_EQ(active_file().screen_name, "CUST");
  EXPECT_EQ(field_def(1).display_name(), "NAME");
}

TEST_F(SelectScreen, WhenEvenTheOwnFormIsGoneTheSetIsDeselected) {
  // Makes sure the path is right: std::remove on a wrong path would only return an error, and the
  // form would still be there to fall back on.
  ASSERT_TRUE(tmp.exists("c/DATA/CUST.scn"));
  std::remove(tmp.file("c/DATA/CUST.scn").c_str());
  // The typed form does not exist and neither does the fallback, CUST.scn. With no form left the
  // whole set is dropped, not just the screen.
  HeadlessBackend& backend = use_script("<Esc>nosuch<Enter><snap><Enter>");
  run_select_menu('3');
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 15).substr(0, 37), "ERROR [File(s) can't be loaded. :0-6]");
  EXPECT_EQ(active_file().base_name, "");
}

TEST_F(SelectFile, AnotherIndexOfTheFileIsLoaded) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  // BYCITY: an index of CUST over CITY with two keys.
  test::write_fixture_ndx(data(), "BYCITY", index_bytes("CUST", 2, 10, {{"Town", 1}, {"Town", 3}}));
  HeadlessBackend& backend = use_script("<snap><Enter>");
  run_select_menu('4');
  EXPECT_EQ(active_file().index_name, "BYCITY");
  EXPECT_EQ(active_file().index_file_name, "C:BYCITY.ndx");
  // CUST.ndx holds three keys and BYCITY two, so the count shows that the keys were really
  // replaced.
  EXPECT_EQ(index_state().key_count, 2);
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 3), "BYCITY      CUST        OTHER           ");
}

TEST_F(SelectFile, AnIndexOfAnotherFileLeavesTheFileWithoutIndex) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  HeadlessBackend& backend = use_script("<Right><Enter><snap><Enter>");  // OTHER.ndx
  run_select_menu('4');
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 15).substr(0, 15), "Improper index:");
  EXPECT_EQ(active_file().base_name, "CUST");
  // Unlike a refused form, a refused index has no fallback to the file's own: the name is empty
  // and the key count 0, while the three records stay loaded.
  EXPECT_EQ(active_file().index_name, "");
  EXPECT_EQ(index_state().key_count, 0);
  EXPECT_EQ(active_file().record_count, 3);
}

TEST_F(SelectFile, NoIndexChosenKeepsTheIndex) {
  use_script("<Enter><Enter>");
  run_select_menu('1');
  // Esc leaves the listing and Enter gives an empty name. That counts as no choice, so the three
  // keys stay instead of dropping to 0 as for a refused index.
  use_script("<Esc><Enter>");
  run_select_menu('4');
  EXPECT_EQ(active_file().index_name, "CUST");
  EXPECT_EQ(index_state().key_count, 3);
}

}  // namespace
}  // namespace ldg

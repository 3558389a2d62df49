// The autoload file "file.def": the file set opened at start-up.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/field_table.h"
#include "shell/autoload.h"
#include "shell/main_menu.h"
#include "store/active_file.h"
#include "store/select_fixture.h"
#include "support/param_names.h"

namespace ldg {
namespace {

// At start-up the current directory is the home directory C:\, where the
// autoload file is read; the file sets lie in C:\DATA.
class Autoload : public test::SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    ASSERT_TRUE(host().change_directory("C:\\"));
    program().data_dir = "C:\\";
    main_menu().current_item = MENU_QUIT;
    write_set(data(), "CUST", {"Smith", "Jones", "Brown"});
    test::FixtureForm alt = cust;
    alt.fields[0].name = "FULLNAME";
    alt.header_name = "CUST";
    test::write_fixture_scn(data(), "ALT", alt);
  }

  void autoload_file(const std::string& bytes) const { tmp.write_file("c/file.def", bytes); }
};

// The file sets that load, with the directory and names the file gave.
struct LoadCase {
  const char* label;
  const char* contents;
  const char* data_dir;
  const char* screen;
  const char* first_field;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class AutoloadLoads : public Autoload, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AutoloadLoads, TheNamedSet) {
  const LoadCase& c = GetParam();
  autoload_file(c.contents);
  HeadlessBackend& backend = use_script("x");  // nothing may wait for a key
  run_autoload();
  EXPECT_FALSE(backend.keys_used_up());
  get_key();
  const ActiveFile& file = active_file();
  EXPECT_EQ(file.base_name, "CUST");
  EXPECT_EQ(file.index_name, "CUST");
  EXPECT_EQ(file.screen_name, c.screen);
  EXPECT_EQ(file.record_count, 3);
  EXPECT_EQ(index_state().key_count, 3);
  EXPECT_EQ(field_def(1).display_name(), c.first_field);
  EXPECT_EQ(program().data_dir, c.data_dir);
  EXPECT_EQ(program().data_drive, "C:");
  EXPECT_EQ(host().current_directory('C'), c.data_dir);
  // Quit was highlighted: View/Edit is now.
  EXPECT_EQ(main_menu().current_item, MENU_VIEW_EDIT);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutoloadLoads,
    ::testing::Values(LoadCase{"two_words", "C:\\DATA CUST", "C:\\DATA", "CUST", "NAME"},
                      LoadCase{"three_words", "C:\\DATA CUST ALT", "C:\\DATA", "ALT", "FULLNAME"},
                      // As written by the program: "%s %s %s" and no line end;
                      // any white space separates, a line end is harmless.
                      LoadCase{"line_end", "C:\\DATA\tCUST  ALT\r\n", "C:\\DATA", "ALT", "FULLNAME"},
                      LoadCase{"lower_case", "c:\\data cust alt", "C:\\DATA", "ALT", "FULLNAME"},
                      // A path without a drive is on the data drive; the full
                      // directory is kept.
                      LoadCase{"no_drive", "\\DATA CUST", "C:\\DATA", "CUST", "NAME"},
                      LoadCase{"relative", "DATA CUST", "C:\\DATA", "CUST", "NAME"}),
    test::named_by<&LoadCase::label>);

TEST_F(Autoload, HighlightOtherThanQuitStaysAfterStartUp) {
  autoload_file("C:\\DATA CUST");
  main_menu().current_item = MENU_SELECT;
  run_autoload();
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(main_menu().current_item, MENU_SELECT);
}

TEST_F(Autoload, AtStartUpViewEditIsHighlighted) {
  autoload_file("C:\\DATA CUST");
  main_menu().current_item = MENU_SELECT;
  settings().loaded_once = false;
  run_autoload();
  EXPECT_EQ(main_menu().current_item, MENU_VIEW_EDIT);
  EXPECT_EQ(main_menu().current_sub, 1);
}

TEST_F(Autoload, AtStartUpWithoutAFileSetTheHighlightStays) {
  main_menu().current_item = MENU_SELECT;
  settings().loaded_once = false;
  run_autoload();
  EXPECT_EQ(main_menu().current_item, MENU_SELECT);
}

TEST_F(Autoload, NoFileNothingHappens) {
  fresh_console();
  HeadlessBackend& backend = use_script("x");
  run_autoload();
  EXPECT_FALSE(backend.keys_used_up());
  get_key();
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(program().data_dir, "C:\\");
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
  EXPECT_EQ(test::trimmed_row(MESSAGE_ROW), "");
}

// Files that name no usable file set: error 3, nothing loaded, no wait
// (the title screen's pause follows and shows the message).
struct UnusableCase {
  const char* label;
  std::string contents;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.label; }

class AutoloadUnusable : public Autoload, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(AutoloadUnusable, ErrorThree) {
  autoload_file(GetParam().contents);
  HeadlessBackend& backend = use_script("x");
  run_autoload();
  EXPECT_FALSE(backend.keys_used_up());
  get_key();
  EXPECT_EQ(test::trimmed_row(MESSAGE_ROW), "Can't load default file [3].");
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().screen_name, "");
  EXPECT_EQ(program().data_drive, "C:");
  EXPECT_EQ(program().data_dir, "C:\\");
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutoloadUnusable,
    ::testing::Values(UnusableCase{"empty", ""}, UnusableCase{"one_word", "C:\\DATA"},
                      // What the Misc. menu writes with no file selected.
                      UnusableCase{"no_file_selected", "C:\\DATA  "},
                      UnusableCase{"long_base", "C:\\DATA CUSTOMERS"},
                      UnusableCase{"bad_base", "C:\\DATA CU-ST"},
                      UnusableCase{"bad_screen", "C:\\DATA CUST A.B"},
                      UnusableCase{"long_path", "C:\\" + std::string(60, 'A') + " CUST"},
                      UnusableCase{"huge_word", std::string(5000, 'x')},
                      UnusableCase{"nul_bytes", std::string("C:\\DATA\0CUST", 12)}),
    test::named_by<&UnusableCase::label>);

// A directory or drive that cannot be used: the message waits for a key,
// then the file set is looked for where the data directory already is.
struct PlaceCase {
  const char* label;
  const char* contents;
  const char* valid_drives;
  int error;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

class AutoloadPlace : public Autoload, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(AutoloadPlace, ReportedThenLookedForInTheDataDirectory) {
  const PlaceCase& c = GetParam();
  program().valid_drives = c.valid_drives;
  program().data_dir = "C:\\DATA";
  ASSERT_TRUE(host().change_directory("C:\\DATA"));
  tmp.write_file("c/DATA/file.def", c.contents);
  HeadlessBackend& backend = use_script("<snap><Enter>");
  run_autoload();
  EXPECT_TRUE(backend.keys_used_up());
  const std::string& snap = backend.snapshots().at(0);
  EXPECT_EQ(test::snapshot_row(snap, 15), "Can't load default file [" + std::to_string(c.error) + "].:" +
                                          std::string(40 - 29, ' '));
  EXPECT_EQ(program().data_drive, "C:");
  EXPECT_EQ(program().data_dir, "C:\\DATA");
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(active_file().record_count, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutoloadPlace,
    ::testing::Values(PlaceCase{"drive_not_valid", "D:\\SETS CUST", "AB", 2},
                      PlaceCase{"drive_lower_case_not_valid", "d:\\SETS CUST", "ABC", 2},
                      PlaceCase{"no_directory", "C:\\NOWHERE CUST", "ABCD", 1},
                      PlaceCase{"drive_missing", "Q:\\ CUST", "", 1}),
    test::named_by<&PlaceCase::label>);

TEST_F(Autoload, NamedSetThatIsNotThereIsDeselected) {
  autoload_file("C:\\DATA NOSUCH");
  HeadlessBackend& backend = use_script("<snap><Enter>");
  run_autoload();
  EXPECT_TRUE(backend.keys_used_up());
  EXPECT_EQ(test::snapshot_row(backend.snapshots().at(0), 15).substr(0, 37), "ERROR [File(s) can't be loaded. :0-6]");
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().record_file_name, "");
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
  // The directory was taken before the load failed.
  EXPECT_EQ(program().data_dir, "C:\\DATA");
}

TEST_F(Autoload, NamedSetIsLoadedWithoutReadingTheFile) {
  // As "-f" leaves it: a base name set, the screen form name with it.
  write_set(data(), "OTHER", {"Lee"});
  autoload_file("C:\\DATA OTHER");
  program().data_dir = "C:\\DATA";
  ASSERT_TRUE(host().change_directory("C:\\DATA"));
  active_file().base_name = "CUST";
  active_file().screen_name = "CUST";
  run_autoload();
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(active_file().index_name, "CUST");
  EXPECT_EQ(active_file().record_count, 3);
  EXPECT_EQ(main_menu().current_item, MENU_VIEW_EDIT);
}

TEST_F(Autoload, NamedSetThatCannotBeLoadedIsDeselected) {
  active_file().base_name = "NOSUCH";
  active_file().screen_name = "NOSUCH";
  program().data_dir = "C:\\DATA";
  ASSERT_TRUE(host().change_directory("C:\\DATA"));
  use_script("<Enter>");
  run_autoload();
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().screen_name, "");
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
}

TEST_F(Autoload, ReadFromTheAutoloadDrive) {
  write_set(tmp.file("d/SETS"), "SALES", {"A", "B"});
  tmp.write_file("d/file.def", "D:\\SETS SALES");
  autoload_file("C:\\DATA CUST");  // not this one
  program().autoload_drive = "D:";
  run_autoload();
  EXPECT_EQ(active_file().base_name, "SALES");
  EXPECT_EQ(program().data_drive, "D:");
  EXPECT_EQ(program().data_dir, "D:\\SETS");
  EXPECT_EQ(active_file().record_file_name, "D:SALES.fil");
  EXPECT_EQ(active_file().record_count, 2);
  program().autoload_drive.clear();
}

}  // namespace
}  // namespace ldg

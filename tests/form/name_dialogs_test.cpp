/*
 * Feeds scripted keys to the path, file, index and confirmation dialogs and compares their
 * results, screen rows and beeps with fixed expectations; name comparison and field lookup are
 * checked from tables of cases. The code under test works on shared objects (host, program values,
 * active file, work buffers, console), so the fixtures put the ones they need into a known state
 * before a test starts. A listing fills the name slots in the work buffers, and the picker and
 * index selection then choose from those slots. A script has to be installed before the dialog
 * that reads it is called, and a new script starts the next exchange.
 */
#include "form/name_dialogs.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/field_table.h"
#include "form/name_entry.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/param_names.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

using test::pad;

// Reduces a difference to -1, 0 or 1, so that directions can be compared without the amounts: 'A'
// - 'Z' is -25 and becomes -1.
int sign(int value) { return (value > 0) - (value < 0); }

// ---------------------------------------------------------------------------
// compare_names

struct CompareCase {
  // Held as std::string because some cases carry a NUL inside the text, which a plain C string
  // would cut off.
  std::string a;
  std::string b;
  // Upper limit on the characters compared; the texts may be shorter or longer than this.
  size_t n;
  int expected;  // the exact difference; its sign is what callers use
};
// GoogleTest finds this overload through the argument's namespace and uses it to show the case in
// failure messages, where it would otherwise dump raw bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.a << " / " << c.b << " / " << c.n; }

class CompareNames : public ::testing::TestWithParam<CompareCase> {};

// The first check pins the exact value, the second only the direction. For CUSTOMEA against
// customeZ over 8 characters the result is -25, so the swapped call must be positive.
TEST_P(CompareNames, DifferenceOfUpperCasedCharacters) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(compare_names(c.a, c.b, c.n), c.expected);
  // Swapping the texts swaps the sign.
  EXPECT_EQ(sign(compare_names(c.b, c.a, c.n)), -sign(c.expected));
}

// A text that has ended counts as character 0 at that position. PRICE against PRICEX agrees for
// five characters, then gives 0 - 'X', which is -88. With F_1 and F-1 the second characters
// decide: 95 - 45 is 50.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareNames,
    ::testing::Values(
        CompareCase{"CUSTOMER", "customer", 8, 0},
        // Letter case and the 8th letter differ; over 7 characters they agree.
        CompareCase{"CUSTOMEA", "customeZ", 7, 0}, CompareCase{"CUSTOMEA", "customeZ", 8, 'A' - 'Z'},
        // Upper-cased before the difference is taken: 'a' - 'B' would be 31.
        CompareCase{"a", "B", 5, 'A' - 'B'},
        // A text that ends first is smaller; ending together is a match.
        CompareCase{"PRICE", "PRICEX", 13, -'X'}, CompareCase{"price", "PRICE", 13, 0},
        CompareCase{"", "", 4, 0}, CompareCase{"", "A", 4, -'A'},
        // Beyond n nothing counts, and n = 0 compares nothing.
        CompareCase{"ALLOC", "ALL", 3, 0}, CompareCase{"X", "Y", 0, 0},
        // A NUL ends a text (names come NUL-padded from their slots).
        CompareCase{std::string("AB\0QQ", 5), std::string("ab\0ZZ", 5), 8, 0},
        CompareCase{std::string("AB\0", 3), "ABC", 8, -'C'},
        // Non-letters compare as they are.
        CompareCase{"F_1", "F-1", 3, '_' - '-'}),
    test::numbered_with<&CompareCase::a>);

// ---------------------------------------------------------------------------
// The dialogs run against drives B:, C: and D: of a fresh temporary
// directory; the program starts on C:\ with the home directory C:\HOME.

class DialogTest : public ::testing::Test {
 protected:
  // The order matters: the directories must exist before the host can change into them, and the
  // host must be installed before host() is used.
  void SetUp() override {
    // These lower-case directories stand behind the drives, so C:\DATA in a test is c/DATA below
    // the temporary directory.
    for (const char* d : {"b", "c", "d"}) tmp.make_dir(d);
    tmp.make_dir("c/HOME");
    tmp.make_dir("c/DATA");
    tmp.make_dir("b/SUB");
    tmp.make_dir("d/X");
    HostConfig config;
    // The drive table is indexed by letter counted from A, so B: is entry 1, C: entry 2 and D:
    // entry 3. A: and Q: stay unconfigured, which the tests for unreachable drives rely on.
    config.drives['B' - 'A'] = tmp.file("b");
    config.drives['C' - 'A'] = tmp.file("c");
    config.drives['D' - 'A'] = tmp.file("d");
    posix = std::make_unique<PosixHost>(config);
    // The host is passed as a plain pointer while the fixture keeps ownership, so TearDown has to
    // take it out again before posix is destroyed.
    set_host(posix.get());
    // Each drive keeps its own current directory. C: starts where data_dir points and B: in SUB,
    // while D: is left at its root; that is why typing b: alone yields B:\SUB and d: alone yields
    // D:\.
    ASSERT_TRUE(host().change_directory("C:\\DATA"));
    ASSERT_TRUE(host().change_directory("B:\\SUB"));

    // These objects outlive a single test, so leftovers such as a selected file or an open prompt
    // would otherwise leak into the next one.
    fresh_console();
    prompt_state() = PromptState{};
    active_file() = ActiveFile{};
    Program& p = program();
    p.home_dir = "C:\\HOME";
    p.data_dir = "C:\\DATA";
    p.data_drive = "C:";
    p.valid_drives = "BCD";
    p.debug_mode = false;
    p.operation_code = 0;
    // The zeroed list means that no names are listed, and it gives slot() bytes to read even when
    // no listing has been made.
    work_buffers().name_list.bytes.assign(NAME_LIST_BYTES, 0);
  }
  // Runs before the fixture's members are destroyed, so the installed host pointer is gone by the
  // time posix and its directory are.
  void TearDown() override {
    work_buffers() = WorkBuffers{};
    set_host(nullptr);
  }

  // Returns the backend so that a test can look at its snapshots, beeps and unused keys after the
  // dialog has ended.
  HeadlessBackend& keys(const std::string& script) { return use_script(script); }

  // Returns the raw bytes of slot i, padding included. A slot is 10 bytes, an 8-character name
  // filled with blanks and two NULs, so slot 3 starts at byte 30.
  static std::string slot(int i) {
    std::string out;
    for (int k = 0; k < NAME_SLOT_BYTES; ++k)
      out.push_back(static_cast<char>(work_buffers().name_list.get(static_cast<size_t>(i * NAME_SLOT_BYTES + k))));
    return out;
  }

  // Declared before posix, so it is destroyed after it and the directories outlast the host that
  // works on them.
  test::TempDir tmp;
  std::unique_ptr<PosixHost> posix;
};

// ---------------------------------------------------------------------------
// enter_drive_path

struct PathCase {
  const char* label;
  const char* keys;
  // True when the dialog ends with Enter, false when it ends with Esc. The drive and path below
  // are expected in both cases.
  bool result;
  const char* drive;
  const char* path;
  int beeps;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

// DialogTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DrivePaths : public DialogTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DrivePaths, ModeOneReportsTheChosenPath) {
  const PathCase& c = GetParam();
  HeadlessBackend& backend = keys(c.keys);
  // The marker values prove that the dialog writes both results, even when Esc ends it and it
  // falls back to the data directory.
  std::string drive = "??";
  std::string path = "??";
  EXPECT_EQ(enter_drive_path(drive, path, PATH_LOOK), c.result);
  EXPECT_EQ(drive, c.drive);
  EXPECT_EQ(path, c.path);
  EXPECT_EQ(backend.beeps(), c.beeps);
  // Shows that the dialog asked as many times as the script expects; a key left over would mean
  // that it returned too early.
  EXPECT_TRUE(backend.keys_used_up());
  // The dialog always ends the same way.
  EXPECT_EQ(screen_text(PROMPT_ROW), pad(std::string("Path is ") + c.path));
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad(""));
  EXPECT_EQ(screen_text(WORK_TOP_ROW), pad(""));
}

// An answer that fails makes the dialog ask again, so those cases need a second answer. In
// not_found, \nope is looked up on C: and beeps once, then d: is accepted and gives D:\, the root
// where that drive still stands.
INSTANTIATE_TEST_SUITE_P(
    Answers, DrivePaths,
    ::testing::Values(
        PathCase{"nothing", "<Enter>", true, "C:", "C:\\DATA", 0},
        PathCase{"esc", "c:\\<Esc>", false, "C:", "C:\\DATA", 0},
        PathCase{"full", "d:\\x<Enter>", true, "D:", "D:\\X", 0},
        PathCase{"rooted", "\\home<Enter>", true, "C:", "C:\\HOME", 0},
        // Relative to the data directory; kept as the full directory.
        PathCase{"relative", "..\\home<Enter>", true, "C:", "C:\\HOME", 0},
        PathCase{"equals", "=<Enter>", true, "C:", "C:\\HOME", 0},
        PathCase{"equals_more", "=junk<Enter>", true, "C:", "C:\\HOME", 0},
        // The drive alone: its current directory.
        PathCase{"drive_alone", "b:<Enter>", true, "B:", "B:\\SUB", 0},
        // Not among the valid drives: asked again, no beep.
        PathCase{"invalid_drive", "a:\\<Enter><Enter>", true, "C:", "C:\\DATA", 0},
        PathCase{"not_found", "\\nope<Enter>d:<Enter>", true, "D:", "D:\\", 1},
        PathCase{"not_found_on_drive", "c:\\nope<Enter>b:\\sub<Enter>", true, "B:", "B:\\SUB", 1}),
    test::named_by<&PathCase::label>);

// Three snapshots catch the question as first asked, after a refused drive and after a missing
// directory. Only the missing directory beeps, so the total is one.
TEST_F(DialogTest, PathDialogShowsCurrentPathAndAsksAgainAfterErrors) {
  // B: exists on the host but is taken off the list, which shows that the list alone decides
  // whether a drive is valid.
  program().valid_drives = "CD";
  HeadlessBackend& backend = keys("<snap>b:<Enter><snap>\\nope<Enter><snap><Esc>");
  std::string drive, path;
  EXPECT_FALSE(enter_drive_path(drive, path, PATH_LOOK));
  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 3u);
  // Cuts row r out of snapshot s. A snapshot has one line ahead of screen row 0, so the loop steps
  // over r + 1 newlines: one for row 0, four for row 3.
  auto row = [&](int s, int r) {
    std::string text = snaps[static_cast<size_t>(s)];
    size_t at = 0;
    for (int i = 0; i <= r; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_EQ(row(0, 3), pad("Current path is C:\\DATA."));
  EXPECT_EQ(row(0, 1), pad("Enter {drive:} path:"));
  // The error messages quote the answer as it was typed, in lower case, although accepted paths
  // are reported in upper case.
  EXPECT_EQ(row(1, 15), pad("b: is not a valid drive."));
  EXPECT_EQ(row(1, 1), pad("Enter {drive:} path:"));
  EXPECT_EQ(row(2, 15), pad("Can't find <\\nope>"));
  EXPECT_EQ(row(2, 3), pad("Current path is C:\\DATA."));
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(drive, "C:");
  EXPECT_EQ(path, "C:\\DATA");
}

// Here the results are written into the very strings the dialog reads its defaults from, so it
// must not overwrite them before it has finished with them.
TEST_F(DialogTest, ProgramValuesMayBeTheBuffers) {
  // Callers hand in data_drive and data_dir themselves.
  Program& p = program();
  keys("d:\\x<Enter>");
  EXPECT_TRUE(enter_drive_path(p.data_drive, p.data_dir, PATH_LOOK));
  EXPECT_EQ(p.data_drive, "D:");
  EXPECT_EQ(p.data_dir, "D:\\X");
  // Esc now falls back to D:\X, the values stored by the call before, and not to the fixture's
  // C:\DATA.
  keys("<Esc>");
  EXPECT_FALSE(enter_drive_path(p.data_drive, p.data_dir, PATH_LOOK));
  EXPECT_EQ(p.data_drive, "D:");
  EXPECT_EQ(p.data_dir, "D:\\X");
  // Without a drive the path is taken on the data drive, now D:.
  keys("\\<Enter>");
  EXPECT_TRUE(enter_drive_path(p.data_drive, p.data_dir, PATH_LOOK));
  EXPECT_EQ(p.data_dir, "D:\\");
}

// With an empty list q: passes the drive check and fails at the directory lookup instead, hence
// the "Can't find" text and the beep that a refused drive does not give.
TEST_F(DialogTest, DriveThatIsValidButMissingCannotBeFound) {
  program().valid_drives = "";  // every drive is valid
  HeadlessBackend& backend = keys("q:<Enter><snap><Esc>");
  std::string drive, path;
  EXPECT_FALSE(enter_drive_path(drive, path, PATH_LOOK));
  EXPECT_NE(backend.snapshots().at(0).find(pad("Can't find <q:>")), std::string::npos);
  EXPECT_EQ(backend.beeps(), 1);
}

// The directory exists and can be entered, so the length is the sole reason for refusal. The drive
// must end up in C:\DATA again, or later relative paths would start from the refused directory.
TEST_F(DialogTest, PathTooLongToKeepLeavesTheDriveWhereItWas) {
  // C:\DATA\ plus 43 characters of directories: 51 characters in all.
  const std::string deep = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEE";
  tmp.make_dir("c/DATA/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEE");
  ASSERT_EQ(("C:\\DATA\\" + deep).size(), 51u);
  // After the snapshot the first Enter acknowledges the error and the second answers the repeated
  // question with nothing, which keeps C:\DATA.
  HeadlessBackend& backend = keys(deep + "<Enter><snap><Enter><Enter>");
  std::string drive, path;
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_LOOK));
  const std::string& snap = backend.snapshots().at(0);
  EXPECT_NE(snap.find(pad("Bad path. Error [3]:")), std::string::npos);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(path, "C:\\DATA");
  EXPECT_EQ(host().current_directory('C'), "C:\\DATA");
}

TEST_F(DialogTest, PathOfExactlyFiftyCharactersIsKept) {
  const std::string deep = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEE";
  tmp.make_dir("c/DATA/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEE");
  keys(deep + "<Enter>");
  std::string drive, path;
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_LOOK));
  EXPECT_EQ(path, "C:\\DATA\\" + deep);
  EXPECT_EQ(path.size(), PATH_TEXT_MAX);
}

TEST_F(DialogTest, ModeZeroChangesToThePathModeOneDoesNot) {
  // Something else moved the drive's directory since data_dir was set.
  ASSERT_TRUE(host().change_directory("C:\\HOME"));
  // An empty answer reports C:\DATA from data_dir, although the drive itself stands in C:\HOME.
  // PATH_LOOK leaves that difference alone; PATH_CHANGE with the same answer moves the drive.
  keys("<Enter>");
  std::string drive, path;
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_LOOK));
  EXPECT_EQ(host().current_directory('C'), "C:\\HOME");
  keys("<Enter>");
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_CHANGE));
  EXPECT_EQ(host().current_directory('C'), "C:\\DATA");
}

// A failed change does not alter the result: the dialog still returns true and shows the path.
// Debug mode adds a message that has to be acknowledged, so its script needs a second Enter.
TEST_F(DialogTest, ModeZeroReportsAFailedChangeOnlyInDebugMode) {
  program().data_dir = "C:\\GONE";  // removed behind the program's back
  keys("<Enter>");
  std::string drive, path;
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_CHANGE));
  EXPECT_EQ(screen_text(PROMPT_ROW), pad("Path is C:\\GONE"));

  program().debug_mode = true;
  HeadlessBackend& backend = keys("<Enter><snap><Enter>");
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_CHANGE));
  EXPECT_NE(backend.snapshots().at(0).find(pad("Can't change to C:\\GONE:")), std::string::npos);
}

// Three steps separate the two conditions: PATH_SELECT with the unchanged path keeps the file set,
// PATH_LOOK with a new path keeps it too, and only PATH_SELECT with a new path clears it.
TEST_F(DialogTest, ModeTwoClearsTheFileSetOnlyForANewPath) {
  auto selected = [] {
    active_file().base_name = "CUST";
    active_file().record_count = 7;
  };
  std::string drive, path;
  selected();
  keys("<Enter>");
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_SELECT));
  EXPECT_EQ(active_file().base_name, "CUST");
  keys("=<Enter>");
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_LOOK));
  EXPECT_EQ(active_file().base_name, "CUST");
  keys("=<Enter>");
  EXPECT_TRUE(enter_drive_path(drive, path, PATH_SELECT));
  EXPECT_EQ(active_file().base_name, "");
  EXPECT_EQ(active_file().record_count, 0);
}

// ---------------------------------------------------------------------------
// list_directory

TEST_F(DialogTest, ListsThreeNamesARowAndFillsTheSlots) {
  // Names and extensions come in mixed case and out of order: the listing has to match the
  // extension in either case, upper-case the names and sort them. The .scn file and the name
  // without an extension must not appear.
  for (const char* name : {"beta.fil", "ALPHA.FIL", "gamma.Fil", "DELTA.fil", "other.scn", "NOEXT"})
    tmp.write_file(std::string("c/DATA/") + name, "x");
  tmp.make_dir("c/DATA/DIRNAME.FIL");  // a directory is not a file
  // Whatever was on the work area goes.
  for (int r = WORK_TOP_ROW; r <= WORK_BOTTOM_ROW; ++r) put_text_at(r, 0, std::string(40, '#').c_str());
  put_text_at(MESSAGE_ROW, 0, "old message");

  EXPECT_TRUE(list_directory("C:\\DATA", "fil"));
  // Name k, counted from 0, goes to row 3 + k / 3 and column 12 * (k % 3). DELTA is number 2 and
  // lands on row 3 at column 24; GAMMA is number 3 and starts row 4.
  EXPECT_EQ(screen_text(3), pad("ALPHA       BETA        DELTA"));
  EXPECT_EQ(screen_text(4), pad("GAMMA"));
  for (int r = 5; r <= WORK_BOTTOM_ROW; ++r) EXPECT_EQ(screen_text(r), pad("")) << r;
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad(""));
  EXPECT_EQ(slot(0), std::string("ALPHA   \0\0", 10));
  EXPECT_EQ(slot(3), std::string("GAMMA   \0\0", 10));
  // The first slot after the last name stays all NUL, which marks the end of the list.
  EXPECT_EQ(slot(4), std::string(10, '\0'));
  EXPECT_EQ(listed_name_count(), 4);
}

// The backslash at the end must not spoil the search path, and D: is searched although the data
// drive is C:.
TEST_F(DialogTest, DirectoryWithATrailingBackslashAndAnotherDrive) {
  tmp.write_file("d/X/ONE.ndx", "x");
  EXPECT_TRUE(list_directory("D:\\X\\", "ndx"));
  EXPECT_EQ(slot(0).substr(0, 8), "ONE     ");
  EXPECT_EQ(screen_text(3), pad("ONE"));
}

TEST_F(DialogTest, MissingDirectoryHasNoFiles) {
  tmp.write_file("c/DATA/CUST.fil", "x");
  // A listing without files waits for Enter, so each of the two calls gets its own script. The
  // first has a missing directory on a known drive, the second a drive that is not configured.
  keys("<Enter>");
  EXPECT_FALSE(list_directory("C:\\NOWHERE", "fil"));
  EXPECT_EQ(screen_text(10, 0, 9), "No files:");
  keys("<Enter>");
  EXPECT_FALSE(list_directory("Q:\\", "fil"));
}

// 33 names fill eleven rows of three, rows 3 to 13. Number 32 is therefore the last: 3 + 32 / 3 is
// row 13, and column 24.
TEST_F(DialogTest, AtMostThirtyThreeNamesAreListed) {
  for (int i = 0; i < 40; ++i) {
    char name[16];
    // Two digits keep the sorted order equal to the numeric one, so the names dropped are F33 to
    // F39.
    std::snprintf(name, sizeof name, "c/DATA/F%02d.fil", i);
    tmp.write_file(name, "x");
  }
  EXPECT_TRUE(list_directory("C:\\DATA", "fil"));
  EXPECT_EQ(listed_name_count(), 33);
  EXPECT_EQ(screen_text(13), pad("F30         F31         F32"));
  EXPECT_EQ(slot(32).substr(0, 8), "F32     ");
  // Slot 33 and beyond stay empty, so the picker cannot reach F33.
  for (int i = 33; i < 45; ++i) EXPECT_EQ(slot(i), std::string(10, '\0')) << i;
  // The picker starts on the first name and Left wraps round to the last filled slot, so the
  // result shows where it takes the list to end.
  use_script("<Left><Enter>");
  std::string name;
  EXPECT_EQ(enter_file_name(name), 3);
  EXPECT_EQ(name, "F32");
}

TEST_F(DialogTest, NoFilesWaitsForAKeyAndLeavesNoListing) {
  tmp.write_file("c/DATA/CUST.fil", "x");
  // A non-zero byte in slot 0 makes the old list look filled; the failed listing has to clear it,
  // or the picker would offer a name that is not there.
  work_buffers().name_list.put(0, 'Z');  // an old listing
  put_text_at(WORK_TOP_ROW, 0, "stale row");
  HeadlessBackend& backend = keys("<snap>x<Enter>");
  EXPECT_FALSE(list_directory("C:\\DATA", "ndx"));
  EXPECT_TRUE(backend.keys_used_up());  // "x" does not end the wait
  EXPECT_EQ(screen_text(10, 0, 9), "No files:");
  EXPECT_EQ(screen_text(WORK_TOP_ROW), pad(""));
  EXPECT_EQ(listed_name_count(), 0);
}

// ---------------------------------------------------------------------------
// select_index

TEST_F(DialogTest, SelectIndexTakesTheChosenName) {
  tmp.write_file("c/DATA/CUST.ndx", "x");
  tmp.write_file("c/DATA/BYCITY.ndx", "x");
  active_file().base_name = "CUST";
  active_file().index_name = "CUST";
  active_file().screen_name = "CUST";
  program().data_drive = "C:";
  // The names are sorted and the picker starts on the first, so one Tab moves from BYCITY to CUST.
  keys("<Tab><Enter>");
  EXPECT_TRUE(select_index());
  EXPECT_EQ(active_file().index_name, "CUST");  // BYCITY, CUST: the second
  EXPECT_EQ(active_file().index_file_name, "C:CUST.ndx");
  EXPECT_EQ(program().operation_code, 24);

  // The picker starts on the first name again, not on the active index, so Enter alone now takes
  // BYCITY. The record file keeps its name because it follows base_name.
  keys("<Enter>");
  EXPECT_TRUE(select_index());
  EXPECT_EQ(active_file().index_name, "BYCITY");
  EXPECT_EQ(active_file().index_file_name, "C:BYCITY.ndx");
  EXPECT_EQ(active_file().record_file_name, "C:CUST.fil");
}

TEST_F(DialogTest, SelectIndexHeaderAndTypedName) {
  tmp.write_file("c/DATA/CUST.ndx", "x");
  active_file().base_name = "CUST";
  // Esc leaves the picker for a typed name. There is no BYCITY.ndx on the drive, so this also
  // shows that a typed name is upper-cased and accepted without a matching file.
  HeadlessBackend& backend = keys("<snap><Esc>bycity<Enter>");
  EXPECT_TRUE(select_index());
  EXPECT_EQ(active_file().index_name, "BYCITY");
  const std::string& snap = backend.snapshots().at(0);
  // Row 0: the base name, the title in reverse from column 12.
  EXPECT_NE(snap.find("\n" + pad("CUST        " " SELECT INDEX") + "\n"), std::string::npos);
  // The snapshot also holds attribute rows, with R for reverse and a dot for plain. 12 + 15 + 13
  // makes the full 40 columns, and the newlines on both sides force a match of the whole row.
  EXPECT_NE(snap.find("\n" + std::string(12, '.') + std::string(15, 'R') + std::string(13, '.') + "\n"),
            std::string::npos);
}

// Covers the ways out without a choice: no index files at all, an empty typed name, and Esc at
// both the picker and the name. The active index must survive each of them.
TEST_F(DialogTest, SelectIndexWithoutIndexesOrNameChoosesNothing) {
  active_file().base_name = "CUST";
  active_file().index_name = "CUST";
  keys("<Enter>");
  EXPECT_FALSE(select_index());  // "No files"
  EXPECT_EQ(active_file().index_name, "CUST");
  tmp.write_file("c/DATA/CUST.ndx", "x");
  keys("<Esc><Enter>");
  EXPECT_FALSE(select_index());  // nothing typed
  keys("<Esc><Esc>");
  EXPECT_FALSE(select_index());
  EXPECT_EQ(active_file().index_name, "CUST");
}

// ---------------------------------------------------------------------------
// field_number_from_text

class FieldNumbers : public ::testing::Test {
 protected:
  // The block is sized from max_fields, so the settings are reset first, and the block must have
  // its bytes before the table can be cleared and filled.
  void SetUp() override {
    settings() = Settings{};
    work_buffers().form_block.bytes.assign(form_block_bytes(settings().max_fields), 0);
    reset_field_table();
    add(1, "NAME", false);
    add(2, "PRICE", false);
    add(3, "SECRET", true);
    add(4, "ALLOC", false);
    add(5, "Skipper", false);
    add(6, "LONGFIELDNAMEX", false);  // 14 characters: 13 are kept
    add(7, "PRICE", false);           // the first of two equal names wins
    // Entry 8 ends the table; a field behind it is not part of the form.
    add(9, "GHOST", false);
  }
  void TearDown() override { work_buffers() = WorkBuffers{}; }

  // Stores one entry through the normal table call. A failed ASSERT leaves only this helper, but
  // GoogleTest still skips the test body after a fatal failure during SetUp.
  static void add(int i, const char* name, bool hidden) {
    FieldDef def;
    def.page = 1;
    def.type = 'A';
    def.length = 5;
    def.set_name(name);
    def.set_hidden(hidden);
    ASSERT_TRUE(set_field_def(i, def));
  }
};

struct FieldCase {
  const char* text;
  // A field number, or one of the FIELD_TEXT_ values when the text is a word or matches nothing.
  int expected;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.text; }

class FieldTexts : public FieldNumbers, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTexts, NumberNameAllSkipOrNone) {
  EXPECT_EQ(field_number_from_text(GetParam().text), GetParam().expected);
}

// Digits are read up to the first other character, so 12abc gives 12 and a lone minus gives 0.
// Values too large stop at INT_MAX or -INT_MAX. ALLFIELDS and SKIPPING count because their first
// three and four letters match the words, while LONGFIELDNAMEY finds field 6 because it differs
// only in the 14th character.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldTexts,
    ::testing::Values(FieldCase{"3", 3}, FieldCase{"-2", -2}, FieldCase{"0", 0}, FieldCase{"12abc", 12},
                      FieldCase{"-", 0}, FieldCase{"99999999999999", INT_MAX}, FieldCase{"-99999999999999", -INT_MAX},
                      // Numbers are not checked against the table.
                      FieldCase{"500", 500},
                      FieldCase{"price", 2}, FieldCase{"Name", 1}, FieldCase{"pric", FIELD_TEXT_NONE},
                      FieldCase{"prices", FIELD_TEXT_NONE},
                      // Hidden fields are not found by name.
                      FieldCase{"secret", FIELD_TEXT_NONE},
                      // Field names come before the words.
                      FieldCase{"alloc", 4}, FieldCase{"all", FIELD_TEXT_ALL}, FieldCase{"ALLFIELDS", FIELD_TEXT_ALL},
                      FieldCase{"al", FIELD_TEXT_NONE}, FieldCase{"skipper", 5}, FieldCase{"skip", FIELD_TEXT_SKIP},
                      FieldCase{"SKIPPING", FIELD_TEXT_SKIP}, FieldCase{"ski", FIELD_TEXT_NONE},
                      // Names compare over 13 characters.
                      FieldCase{"longfieldnamex", 6}, FieldCase{"LONGFIELDNAMEY", 6},
                      FieldCase{"ghost", FIELD_TEXT_NONE}, FieldCase{"", FIELD_TEXT_NONE},
                      FieldCase{" price", FIELD_TEXT_NONE}),
    test::numbered_with<&FieldCase::text>);

// With an empty form block there is no table to search, so names find nothing, while words and
// numbers need no table and still work.
TEST_F(FieldNumbers, NoFormMeansNoNames) {
  work_buffers().form_block.bytes.clear();
  EXPECT_EQ(field_number_from_text("price"), FIELD_TEXT_NONE);
  EXPECT_EQ(field_number_from_text("all"), FIELD_TEXT_ALL);
  EXPECT_EQ(field_number_from_text("7"), 7);
}

// ---------------------------------------------------------------------------
// confirm_form_for_file

struct ConfirmCase {
  const char* keys;
  bool expected;
  // One beep comes with the question and one more for each key that is not an answer: x and F1 are
  // refused before n, which makes three.
  int beeps;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.keys; }

class ConfirmForm : public ::testing::TestWithParam<ConfirmCase> {
 protected:
  void SetUp() override { fresh_console(); }
};

TEST_P(ConfirmForm, YesOrEnterConfirms) {
  HeadlessBackend& backend = use_script(GetParam().keys);
  EXPECT_EQ(confirm_form_for_file("OTHER"), GetParam().expected);
  EXPECT_EQ(backend.beeps(), GetParam().beeps);
  EXPECT_TRUE(backend.keys_used_up());
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfirmForm,
                         ::testing::Values(ConfirmCase{"y", true, 1}, ConfirmCase{"Y", true, 1},
                                           ConfirmCase{"<Enter>", true, 1}, ConfirmCase{"n", false, 1},
                                           ConfirmCase{"<Esc>", false, 1}, ConfirmCase{"x<F1>n", false, 3}),
                         test::numbered_with<&ConfirmCase::keys>);

// The answer is echoed in upper case between the angle brackets, and Enter shows the default Y.
TEST(ConfirmFormText, ShowsTheStoredNameOnTheMessageLine) {
  fresh_console();
  use_script("y");
  EXPECT_TRUE(confirm_form_for_file("OTHER"));
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad("Form is for file [OTHER] OK? <Y>"));
  EXPECT_EQ(console().cursor_row, MESSAGE_ROW);
  // A name read from a damaged form file: at most 8 characters, up to a NUL.
  use_script("n");
  EXPECT_FALSE(confirm_form_for_file("ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad("Form is for file [ABCDEFGH] OK? <N>"));
  use_script("<Enter>");
  // The explicit length of 5 carries the NUL and the letters behind it into the call; the message
  // must stop at AB.
  EXPECT_TRUE(confirm_form_for_file(std::string("AB\0CD", 5)));
  EXPECT_EQ(screen_text(MESSAGE_ROW), pad("Form is for file [AB] OK? <Y>"));
}

}  // namespace
}  // namespace ldg

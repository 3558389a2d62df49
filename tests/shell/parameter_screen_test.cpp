// The PARAMETER FILE screen driven by key scripts.
#include <ostream>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/form_state.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/param_names.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/settings_session.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

// Row r (0-15) of a snapshot, as UTF-8 text.
std::string snap_row(const std::string& snapshot, int row) { return test::snapshot_row(snapshot, row); }

std::string snap_header(const std::string& snapshot) { return snapshot.substr(0, snapshot.find('\n')); }

using test::pad;

// Settings loaded from the internal defaults (or from default.par when a
// test writes one first) with drive C: a fresh directory and enough memory
// for the program to size both RAM windows to 65000.
class ParameterScreenTest : public ::testing::Test {
 protected:
  // Globals are reset first, then a host with C: (entry 2 of drives) on the fresh directory is
  // installed. It is wrapped in a FaultHost so that one test can make file operations fail; the
  // others set no plan.
  void SetUp() override {
    test::reset_before_settings();
    program().menu_state = MENU_SELECT;
    HostConfig config;
    config.drives[2] = dir_.path();
    config.free_memory = 600000;
    posix_ = std::make_unique<PosixHost>(config);
    faults_ = std::make_unique<FaultHost>(*posix_);
    set_host(faults_.get());
  }

  // The buffers go while a host is still set, because their sizes count in host().free_memory().
  void TearDown() override {
    release_work_buffers();
    set_host(nullptr);
  }

  void load() {
    use_script("");
    load_settings();
  }

  // Runs the screen on a key script; the script must be used up.
  HeadlessBackend& run(const std::string& script) {
    HeadlessBackend& backend = use_script(script);
    show_parameter_screen();
    // Keys left over would mean that the screen closed earlier than the script expects, and later
    // checks would then look at the wrong state.
    EXPECT_TRUE(backend.keys_used_up()) << script;
    return backend;
  }

  // Runs the screen and returns the page as it stands before the final Esc.
  std::string page_after(const std::string& script, int* beeps = nullptr) {
    // The snapshot is the one just before the closing Esc, while the beeps are counted over the
    // whole script, that Esc included.
    HeadlessBackend& backend = run(script + "<snap><Esc>");
    if (beeps != nullptr) *beeps = backend.beeps();
    // back() on an empty vector is undefined, so a missing snapshot gives an empty text and fails
    // the comparison instead.
    return backend.snapshots().empty() ? std::string() : backend.snapshots().back();
  }

  test::TempDir dir_;
  std::unique_ptr<PosixHost> posix_;
  std::unique_ptr<FaultHost> faults_;
};

// ---------------------------------------------------------------------------
// The two pages

TEST_F(ParameterScreenTest, NumbersPageShowsEveryItem) {
  load();
  const std::string page = page_after("");
  // Rows and columns count from 0: the prompt "Selection Num (M=more):" is 23 characters long, so
  // the cursor stands on row 15, column 23.
  EXPECT_EQ(snap_header(page), "@snap 1 cursor=15,23 on beeps=0");
  EXPECT_EQ(snap_row(page, 0), pad("            PARAMETER  FILE"));
  // Item n stands on row 3 + n. Max fields shows one less than the stored value, 40 for 41. A RAM
  // size below 10 is shown as "Set by LDGY" with the number in brackets, a larger one as itself.
  const char* rows[] = {
      "  0. Save file/Exit",
      "  1. Max fields       : 40",
      "  2. Max records      : 32766",
      "  3. Max record size  : 1000",
      "  4. Max index RAM    : Set by LDGY (1)",
      "  5. Max file RAM     : Set by LDGY (1)",
      "  6. Max. table size  : 1000",
      "  7. Data start char  : '['",
      "  8. Data fill char   : '_'",
      "  9. Data end char    : ']'",
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(snap_row(page, 3 + i), pad(rows[i])) << "row " << 3 + i;
  EXPECT_EQ(snap_row(page, 13), pad(""));
  EXPECT_EQ(snap_row(page, 15), pad("Selection Num (M=more): "));
  EXPECT_EQ(prompt_state().screen_title, "PARAMETER  FILE");
}

TEST_F(ParameterScreenTest, LettersPageShowsEveryItem) {
  load();
  const std::string page = page_after("M");
  // A to H stand on rows 4 to 11. ON has a trailing blank to be as wide as OFF, so either text
  // fully replaces the other.
  const char* rows[] = {
      "  0. Save file/Exit",
      "  A. Name attribute   : Nor 7",
      "  B. Data attribute   : Nor 7",
      "  C. User help msgs   : ON ",
      "  D. Colors (bg fg)   : 0 7",
      "  E. Valid drives     : ABC",
      "  F. Reserved         : ",
      "  G. Ignore ini spcs  : OFF",
      "  H. Calc: Blank=zero : OFF",
  };
  for (int i = 0; i < 9; ++i) EXPECT_EQ(snap_row(page, 3 + i), pad(rows[i])) << "row " << 3 + i;
  EXPECT_EQ(snap_row(page, 12), pad(""));
  EXPECT_EQ(snap_row(page, 15), pad("Selection Ltr (M=more): "));
  EXPECT_EQ(snap_header(page), "@snap 1 cursor=15,23 on beeps=0");
}

TEST_F(ParameterScreenTest, PageKeys) {
  load();
  // M and Tab switch between the pages, so twice leads back. PgDn and PgUp go to a fixed page
  // instead: a second PgDn stays on the letters, and PgUp on the numbers page changes nothing,
  // without a beep.
  struct Case {
    const char* keys;
    bool letters;
  } cases[] = {
      {"M", true},      {"m", true},      {"MM", false},        {"<Tab>", true}, {"<Tab><Tab>", false},
      {"<PgDn>", true}, {"<PgDn><PgDn>", true}, {"<PgDn><PgUp>", false}, {"<PgUp>", false},
  };
  for (const Case& c : cases) {
    int beeps = -1;
    const std::string page = page_after(c.keys, &beeps);
    EXPECT_EQ(snap_row(page, 15).substr(0, 13), c.letters ? "Selection Ltr" : "Selection Num") << c.keys;
    EXPECT_EQ(beeps, 0) << c.keys;
  }
}

TEST_F(ParameterScreenTest, KeysThatSelectNothingBeepAndChangeNothing) {
  load();
  // On the letters page: Up arrives as 72, the code of "H"; F1 and a digit;
  // on the numbers page a letter; Enter anywhere.
  int beeps = 0;
  // Up, 1, F1 and Enter beep on the letters page; the second M goes back to the numbers, where A
  // and Down beep. That makes 6.
  page_after("M<Up>1<F1><Enter>MA<Down>", &beeps);
  EXPECT_EQ(beeps, 6);
  // Would be true if the Up key were taken for the letter H.
  EXPECT_FALSE(settings().calc_blank_is_zero);
  EXPECT_TRUE(settings().help_messages);
}

TEST_F(ParameterScreenTest, ChosenItemIsMarkedAndItsQuestionAsked) {
  load();
  // The first Esc ends just the question of item 3, not the screen, so M still works after it.
  // Item G asks nothing and switches at once.
  HeadlessBackend& backend = run("3<snap><Esc>Mg<snap><Esc>");
  ASSERT_EQ(backend.snapshots().size(), 2u);
  const std::string& asking = backend.snapshots()[0];
  EXPECT_EQ(snap_row(asking, 6).substr(0, 4), "->3.");
  EXPECT_EQ(snap_row(asking, 1), pad("Enter number & Ret: "));
  EXPECT_EQ(snap_row(asking, 15), pad(""));
  EXPECT_EQ(snap_header(asking), "@snap 1 cursor=1,20 on beeps=0");
  // A letter is taken in either case.
  const std::string& letters = backend.snapshots()[1];
  EXPECT_EQ(snap_row(letters, 3 + 7), pad("  G. Ignore ini spcs  : ON "));
}

// ---------------------------------------------------------------------------
// Items 1 to 6: numbers checked against their ranges

struct NumberCase {
  // The first key picks the item and the rest is the answer: "120<Enter>" is item 1 with 20, and
  // "310000<Enter>" is item 3 with 10000.
  const char* keys;
  int row;
  const char* shown;
  int beeps;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.keys; }


class NumberItems : public ParameterScreenTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberItems, AcceptedOrRefused) {
  const NumberCase& c = GetParam();
  load();
  int beeps = -1;
  const std::string page = page_after(c.keys, &beeps);
  EXPECT_EQ(snap_row(page, c.row), pad(c.shown));
  EXPECT_EQ(beeps, c.beeps);
}

// The rows test the limits on both sides: item 1 takes 999 and refuses 1000, item 3 takes 10000
// and refuses 10001, item 4 takes 65535 and refuses 65536, item 6 takes 8000 and refuses 8001.
// Zero is refused for items 1, 2 and 4 but taken for item 6. A minus sign spoils an answer
// wherever it stands, so "1-2" is not read as 1.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NumberItems,
    ::testing::Values(NumberCase{"120<Enter>", 4, "  1. Max fields       : 20", 0},
                      NumberCase{"11<Enter>", 4, "  1. Max fields       : 1", 0},
                      NumberCase{"1999<Enter>", 4, "  1. Max fields       : 999", 0},
                      NumberCase{"11000<Enter>", 4, "  1. Max fields       : 40", 1},
                      NumberCase{"10<Enter>", 4, "  1. Max fields       : 40", 1},
                      NumberCase{"1<Enter>", 4, "  1. Max fields       : 40", 0},
                      NumberCase{"1<Esc>", 4, "  1. Max fields       : 40", 0},
                      NumberCase{"232767<Enter>", 5, "  2. Max records      : 32767", 0},
                      NumberCase{"240000<Enter>", 5, "  2. Max records      : 32766", 1},
                      NumberCase{"20<Enter>", 5, "  2. Max records      : 32766", 1},
                      NumberCase{"310000<Enter>", 6, "  3. Max record size  : 10000", 0},
                      NumberCase{"310001<Enter>", 6, "  3. Max record size  : 1000", 1},
                      NumberCase{"3-5<Enter>", 6, "  3. Max record size  : 1000", 1},
                      NumberCase{"31-2<Enter>", 6, "  3. Max record size  : 1000", 1},
                      NumberCase{"3-<Enter>", 6, "  3. Max record size  : 1000", 1},
                      NumberCase{"3<Enter>", 6, "  3. Max record size  : 1000", 0},
                      NumberCase{"43000<Enter>53000<Enter>", 7, "  4. Max index RAM    : 3000", 0},
                      NumberCase{"465535<Enter>510<Enter>", 7, "  4. Max index RAM    : 65535", 0},
                      NumberCase{"465536<Enter>", 7, "  4. Max index RAM    : Set by LDGY (1)", 1},
                      NumberCase{"40<Enter>", 7, "  4. Max index RAM    : Set by LDGY (1)", 1},
                      NumberCase{"42000<Enter>", 8, "  5. Max file RAM     : Set by LDGY (1)", 0},
                      NumberCase{"68000<Enter>", 9, "  6. Max. table size  : 8000", 0},
                      NumberCase{"60<Enter>", 9, "  6. Max. table size  : 0", 0},
                      NumberCase{"68001<Enter>", 9, "  6. Max. table size  : 1000", 1}),
    test::numbered_with<&NumberCase::keys>);

TEST_F(ParameterScreenTest, SizesFromTheFileAreShownAsTheyStand) {
  dir_.write_file("default.par", "41 3000 4000 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  load();
  const std::string page = page_after("");
  EXPECT_EQ(snap_row(page, 7), pad("  4. Max index RAM    : 3000"));
  EXPECT_EQ(snap_row(page, 8), pad("  5. Max file RAM     : 4000"));
}

// ---------------------------------------------------------------------------
// Items 7 to 9 and A to H: changed at once

TEST_F(ParameterScreenTest, DataCharacters) {
  load();
  int beeps = 0;
  // A blank is a character; Tab as the first key is not; Enter alone keeps.
  const std::string page = page_after("7#<Enter>8 <Enter>9<Tab>9<Enter>", &beeps);
  EXPECT_EQ(settings().data_start_char, '#');
  EXPECT_EQ(settings().data_fill_char, ' ');
  EXPECT_EQ(settings().data_end_char, ']');
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(snap_row(page, 10), pad("  7. Data start char  : '#'"));
  EXPECT_EQ(snap_row(page, 11), pad("  8. Data fill char   : ' '"));
}

TEST_F(ParameterScreenTest, NameAndDataAttributes) {
  load();
  HeadlessBackend& backend = run("MA<snap>R<Enter><snap>B4<Enter><snap>Ax<Enter><snap><Esc>");
  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(snap_row(snaps[0], 1), pad("Field name color (R=Rev): "));
  EXPECT_EQ(snap_row(snaps[1], 4), pad("  A. Name attribute   : Rev 0"));
  EXPECT_EQ(snap_row(snaps[2], 5), pad("  B. Data attribute   : Nor 4"));
  EXPECT_EQ(snap_row(snaps[3], 4), pad("  A. Name attribute   : Rev 0"));  // "x" changes nothing
  const Settings& s = settings();
  // The high byte holds the background in its upper four bits and the foreground in the lower
  // four: 0x70 is 0 on 7, shown as "Rev 0", and 0x04 is 4 on 0.
  EXPECT_EQ(s.name_attribute, 0x7000);
  EXPECT_TRUE(s.name_is_reverse);
  EXPECT_EQ(s.data_attribute, 0x0400);
  EXPECT_FALSE(s.data_is_reverse);
  EXPECT_EQ(console().attrs.name, 0x7000);
  EXPECT_EQ(console().attrs.data, 0x0400);
}

TEST_F(ParameterScreenTest, DataAttributePromptAndLowerCaseReverse) {
  load();
  HeadlessBackend& backend = run("MB<snap>r<Enter><Esc>");
  EXPECT_EQ(snap_row(backend.snapshots()[0], 1), pad("Data color (R=Rev): "));
  EXPECT_TRUE(settings().data_is_reverse);
}

TEST_F(ParameterScreenTest, ColoursTakeEffectAtOnceAndAttributesFollow) {
  load();
  // The name is made reverse first, so that the colour change has one reverse and one normal
  // attribute to carry along. Item D asks for the background before the foreground, the other way
  // round from the "-c" option.
  HeadlessBackend& backend = run("MAR<Enter>D<snap>1<Enter><snap>7<Enter><snap><Esc>");
  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snap_row(snaps[0], 1), pad("Background color: "));
  EXPECT_EQ(snap_row(snaps[1], 1), pad("Foreground color: "));
  EXPECT_EQ(snap_row(snaps[2], 7), pad("  D. Colors (bg fg)   : 1 7"));
  // Background 1 and foreground 7 give 0x17 in the high byte, and reverse swaps the two to 0x71.
  EXPECT_EQ(console().attrs.normal, 0x1700);
  EXPECT_EQ(console().attrs.reverse, 0x7100);
  // The name attribute was the reverse one and stays so; the data
  // attribute was the normal one and stays so.
  EXPECT_EQ(settings().name_attribute, 0x7100);
  EXPECT_TRUE(settings().name_is_reverse);
  EXPECT_EQ(settings().data_attribute, 0x1700);
  EXPECT_EQ(console().attrs.data, 0x1700);
  // Drawn in the new colours: "*" stands for an attribute that is neither 07h nor 70h.
  EXPECT_EQ(snap_row(snaps[2], 16 + 4)[2], '*');

  // An empty answer keeps the colour.
  run("MD<Enter>3<Enter><Esc>");
  EXPECT_EQ(settings().background, '1');
  EXPECT_EQ(settings().foreground, '3');
}

// A pair of colours that would hide the text is refused with a beep, and so
// is a name or data colour the same as the background: the screen stays
// readable. Colours are taken as the console takes them (the low four bits
// of the character's distance from "0"), so "A" is the same colour as "1".
struct InvisibleCase {
  const char* keys;
  const char* row;  // the letters page row that must show the colours unchanged
  int row_number;
};

class InvisibleColours : public ParameterScreenTest, public ::testing::WithParamInterface<InvisibleCase> {};

TEST_P(InvisibleColours, AreRefused) {
  load();
  const uint16_t normal = console().attrs.normal;
  const uint16_t name = console().attrs.name;
  const uint16_t data = console().attrs.data;
  int beeps = 0;
  const std::string page = page_after(std::string("M") + GetParam().keys, &beeps);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(snap_row(page, GetParam().row_number), pad(GetParam().row));
  EXPECT_EQ(console().attrs.normal, normal);
  EXPECT_EQ(console().attrs.name, name);
  EXPECT_EQ(console().attrs.data, data);
  EXPECT_EQ(settings().background, '0');
  EXPECT_EQ(settings().foreground, '7');
}

// The pair is judged with kept values filled in: "D7" with an empty foreground is 7 on 7, and "D"
// with an empty background and 0 is 0 on 0. "A" is 65, 17 above "0", and the low four bits of 17
// are 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvisibleColours,
    ::testing::Values(InvisibleCase{"D3<Enter>3<Enter>", "  D. Colors (bg fg)   : 0 7", 7},
                      InvisibleCase{"D7<Enter><Enter>", "  D. Colors (bg fg)   : 0 7", 7},
                      InvisibleCase{"D<Enter>0<Enter>", "  D. Colors (bg fg)   : 0 7", 7},
                      InvisibleCase{"D1<Enter>A<Enter>", "  D. Colors (bg fg)   : 0 7", 7},
                      InvisibleCase{"A0<Enter>", "  A. Name attribute   : Nor 7", 4},
                      InvisibleCase{"B0<Enter>", "  B. Data attribute   : Nor 7", 5}));

struct DrivesCase {
  // Typed as the answer to item E; the test adds "ME" in front and Enter behind.
  const char* typed;
  const char* drives;
  int beeps;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const DrivesCase& c, std::ostream* os) { *os << c.typed; }


class ValidDrives : public ParameterScreenTest, public ::testing::WithParamInterface<DrivesCase> {};

TEST_P(ValidDrives, ListIsRebuiltFromTheAnswer) {
  const DrivesCase& c = GetParam();
  load();
  int beeps = -1;
  const std::string page = page_after(std::string("ME") + c.typed + "<Enter>", &beeps);
  EXPECT_EQ(program().valid_drives, c.drives);
  EXPECT_EQ(snap_row(page, 8), pad(std::string("  E. Valid drives     : ") + c.drives));
  EXPECT_EQ(beeps, c.beeps);
}

// The list ends at the first character that is not a letter, so "AB-C" gives "AB". An answer that
// starts with one, such as "-AB", is refused and the old list stays. An empty answer also keeps
// it, but silently. The answer takes ten letters, while "-v" on the command line keeps eleven.
INSTANTIATE_TEST_SUITE_P(Answers, ValidDrives,
                         ::testing::Values(DrivesCase{"AB-C", "AB", 0}, DrivesCase{"cde", "CDE", 0},
                                           DrivesCase{"ABCDEFGHIJ", "ABCDEFGHIJ", 0},
                                           DrivesCase{"ABCDEFGHIJK", "ABCDEFGHIJ", 1},  // the 11th is refused
                                           DrivesCase{"A1B", "A", 0}, DrivesCase{"-AB", "ABC", 1},
                                           DrivesCase{"", "ABC", 0}),
                         test::numbered_with<&DrivesCase::typed>);

TEST_F(ParameterScreenTest, SwitchesToggleAndReservedDoesNothing) {
  load();
  // C, G and H switch at once, without Enter. F asks nothing, so the Esc added by page_after
  // closes the screen.
  const std::string page = page_after("MCGHF");
  EXPECT_FALSE(settings().help_messages);
  EXPECT_TRUE(settings().ignore_initial_spaces);
  EXPECT_TRUE(settings().calc_blank_is_zero);
  EXPECT_EQ(snap_row(page, 6), pad("  C. User help msgs   : OFF"));
  EXPECT_EQ(snap_row(page, 10), pad("  G. Ignore ini spcs  : ON "));
  EXPECT_EQ(snap_row(page, 11), pad("  H. Calc: Blank=zero : ON "));
  run("MCC<Esc>");
  EXPECT_FALSE(settings().help_messages);
}

TEST_F(ParameterScreenTest, EscKeepsItemSevenButDropsItemThree) {
  load();
  // Item 7 goes straight into settings(), but items 1 to 6 stay with the screen until they are
  // saved and activated. Here "3500" is item 3 with 500, which Esc throws away.
  run("7#<Enter>3500<Enter><Esc>");
  EXPECT_EQ(settings().data_start_char, '#');
  EXPECT_EQ(settings().max_record_size, 1000);
  const std::string page = page_after("");
  EXPECT_EQ(snap_row(page, 6), pad("  3. Max record size  : 1000"));
  EXPECT_EQ(snap_row(page, 10), pad("  7. Data start char  : '#'"));
  EXPECT_FALSE(dir_.exists("default.par"));
}

// ---------------------------------------------------------------------------
// "0": save, activate, delete

TEST_F(ParameterScreenTest, ItemOneTypedTwentyShowsTwentyAndSavesTwentyOne) {
  load();
  // The first Enter takes the 20; after 0, Enter takes the offered Y, the next one the default
  // file name, and n declines to activate.
  HeadlessBackend& backend = run("120<Enter><snap>0<snap><Enter><snap><Enter><snap>n");
  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(snap_row(snaps[0], 4), pad("  1. Max fields       : 20"));
  EXPECT_EQ(snap_row(snaps[1], 15), pad("Save these parameters (Y/N)? <Y>"));
  EXPECT_EQ(snap_row(snaps[1], 3).substr(0, 4), "->0.");
  EXPECT_EQ(snap_row(snaps[2], 15), pad("Enter parameter file name (Ret=Def)"));
  EXPECT_EQ(snap_row(snaps[2], 1), pad("Enter name:[        ]"));
  EXPECT_EQ(snap_header(snaps[2]), "@snap 3 cursor=1,12 on beeps=0");
  EXPECT_EQ(snap_row(snaps[3], 15), pad("Also activate changes 1-6 (Y/N) <N>"));
  // Max fields is stored one higher than shown, so 20 becomes 21. The two RAM items are written as
  // 1, not as the sizes the program worked out for them.
  EXPECT_EQ(dir_.read_file("default.par"), "21 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  EXPECT_EQ(program().parameter_file_name, "C:default.par");
  EXPECT_EQ(settings().max_fields, 41);  // not activated
  // The form block keeps its size for 41: saving alone must not resize buffers in use.
  EXPECT_EQ(work_buffers().form_block.size(), form_block_bytes(41));
}

TEST_F(ParameterScreenTest, ActivatingLoadsTheSavedFileAndSizesAnew) {
  load();
  const size_t free_before = host().free_memory();
  run("120<Enter>3499<Enter>7{<Enter>0<Enter><Enter>y");
  EXPECT_EQ(settings().max_fields, 21);
  EXPECT_EQ(settings().max_record_size, 500);
  EXPECT_EQ(settings().data_start_char, '{');
  EXPECT_EQ(work_buffers().form_block.size(), form_block_bytes(21));
  // Two bytes more than the maximum record size.
  EXPECT_EQ(work_buffers().record_buffer.size(), 502u);
  EXPECT_EQ(host().free_memory(), free_before + (form_block_bytes(41) - form_block_bytes(21)) + 80 + 500);
  EXPECT_EQ(screen_text(15, 0, 34), "Values from <C:default.par> used  ");
}

TEST_F(ParameterScreenTest, SavingWithoutNumberedChangesAsksNothingMore) {
  load();
  // Item 7 was already in effect, so there is nothing to activate; a further question would wait
  // for a key the script lacks.
  run("7{<Enter>0y<Enter>");
  EXPECT_EQ(dir_.read_file("default.par"), "41 1 1 1792 1792 32766 1000 1000 ={_]70 1 0 0 0 ABC ");
}

TEST_F(ParameterScreenTest, SavedUnderATypedNameUpperCased) {
  load();
  // A name may hold only letters and digits, so the dash is refused with a message on the name's
  // row. The blank after the snapshot answers the message, and the name is then typed anew.
  HeadlessBackend& backend = run("0<Enter>my-file<Enter><snap> sales<Enter>");
  EXPECT_EQ(snap_row(backend.snapshots()[0], 1), pad("Enter name:[my-file ]   lts/nums:"));
  EXPECT_TRUE(dir_.exists("SALES.par"));
  EXPECT_EQ(program().parameter_file_name, "C:SALES.par");
}

TEST_F(ParameterScreenTest, SavedRamSizesAndTheirCheck) {
  load();
  int beeps = 0;
  // The RAM items have to be both below 10 or both 10 and above. 9 with 5000 breaks this, though
  // each is fine alone, so it is found when 0 asks to save, before the save question. The blank
  // answers the message and Esc leaves.
  HeadlessBackend& backend = run("49<Enter>55000<Enter>0<snap> <Esc>");
  beeps = backend.beeps();
  EXPECT_EQ(snap_row(backend.snapshots()[0], 15), pad("Both max RAM: LT 10 or GE 10:"));
  EXPECT_EQ(snap_row(backend.snapshots()[0], 7), pad("  4. Max index RAM    : Set by LDGY (9)"));
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(dir_.exists("default.par"));

  run("43000<Enter>54000<Enter>0<Enter><Enter>n");
  EXPECT_EQ(dir_.read_file("default.par"), "41 3000 4000 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  // Both below 10 is as good as both above.
  run("41<Enter>59<Enter>0<Enter><Enter>n");
  EXPECT_EQ(dir_.read_file("default.par").substr(0, 7), "41 1 9 ");
}

TEST_F(ParameterScreenTest, EscAtTheNameSavesNothing) {
  load();
  run("0<Enter><Esc>");
  EXPECT_FALSE(dir_.exists("default.par"));
  EXPECT_EQ(program().parameter_file_name, "default.par");
}

TEST_F(ParameterScreenTest, FileThatCannotBeWrittenIsReported) {
  const std::string old_file = "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ";
  const struct {
    const char* what;
    const char* plan;
    const char* shown;  // the write's own message, before "Can't save file"
  } cases[] = {
      {"create", "create=1", "ERROR [Can't create file. :2-1]:"},
      {"write", "write=1", "ERROR [File write error.:2-31]:"},
      {"disk full", "disk=10", "ERROR [Disk space error.:2-2]:"},
      {"replace", "replace=1", "ERROR [Can't replace file. :2-31]:"},
  };
  for (const bool existed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existed ? ", over an old file" : ", no file before"));
      // Makes the "no file before" rows start without one; load() comes after, so the settings are
      // read from the state being tested.
      std::remove(dir_.file("default.par").c_str());
      if (existed) dir_.write_file("default.par", old_file);
      load();
      FaultPlan plan;
      std::string error;
      ASSERT_TRUE(parse_fault_plan(c.plan, plan, error));
      // Set after load(), so that the fault hits the save and not the loading.
      faults_->set_plan(plan);
      // Two messages follow: the write's own and then the general one, each answered by a blank.
      HeadlessBackend& backend = run("120<Enter>0<Enter><Enter><snap> <snap> ");
      faults_->set_plan({});
      EXPECT_EQ(snap_row(backend.snapshots()[0], 15).substr(0, std::string(c.shown).size()), c.shown);
      EXPECT_EQ(snap_row(backend.snapshots()[1], 15), pad("Can't save file:"));
      // The file is as it was: never cut short, never half written.
      EXPECT_EQ(dir_.exists("default.par"), existed);
      if (existed) {
        EXPECT_EQ(dir_.read_file("default.par"), old_file);
      }
      EXPECT_FALSE(dir_.exists("default.$$$"));
      EXPECT_EQ(program().parameter_file_name, "default.par");  // still the file in use
    }
  }
}

TEST_F(ParameterScreenTest, NotSavingOffersToDeleteTheFileInUse) {
  // Has to exist before load(), because the question is about the file in use.
  dir_.write_file("default.par", "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  load();
  // Enter and Esc both take the offered N, and Esc at the save question counts as n there. Only y
  // deletes; that row stands last.
  struct Case {
    const char* keys;
    bool deleted;
  } cases[] = {{"0n<snap><Enter>", false}, {"0n<snap><Esc>", false}, {"0<Esc><snap>n", false}, {"0n<snap>y", true}};
  for (const Case& c : cases) {
    dir_.write_file("default.par", "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
    HeadlessBackend& backend = use_script(c.keys);
    show_parameter_screen();
    EXPECT_TRUE(backend.keys_used_up()) << c.keys;
    EXPECT_EQ(snap_row(backend.snapshots()[0], 15), pad("Delete current default file (Y/N)?<N>")) << c.keys;
    EXPECT_EQ(dir_.exists("default.par"), !c.deleted) << c.keys;
  }
  // With no file in use nothing is asked.
  run("0n");
}

}  // namespace
}  // namespace ldg

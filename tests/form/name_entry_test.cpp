/*
 * Runs scripted keys through the file name prompt, which takes a name either from a listing on the
 * screen or from typing. A test fills the shared name list, queues keys with use_script, calls
 * pick_listed_name or enter_file_name, and then checks the result, the beeps and the snapshots or
 * screen. Console, prompt state and name list are global, so the fixture resets them before each
 * test. An all-zero list holds no names and sends enter_file_name straight to typing, so the
 * TypedNames cases need no list() call.
 */
#include "form/name_entry.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "shell/settings.h"
#include "support/param_names.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

std::string snap_row(const std::string& snapshot, int row) { return test::snapshot_row(snapshot, row); }

using test::pad;

class NameEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_console();
    prompt_state() = PromptState{};
    work_buffers().name_list.bytes.assign(NAME_LIST_BYTES, 0);
  }
  void TearDown() override { work_buffers().name_list.bytes.clear(); }

  // Fills the slots as the directory listing does: blank-padded to 8
  // characters, NUL after.
  static void list(const std::vector<std::string>& names) {
    WorkBuffer& b = work_buffers().name_list;
    b.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      std::string slot = names[i];
      // Pads or cuts to exactly 8: "BETA" gets four blanks, while "SALES_95" fills the slot and
      // leaves no blank to mark its end.
      slot.resize(8, ' ');
      // A failed ASSERT returns from list() only; the calling test goes on with a partly filled
      // list.
      ASSERT_TRUE(b.write(i * NAME_SLOT_BYTES, slot.data(), 8));
    }
  }

  // In the listing's three columns these take rows 0-2, 3-5 and a last row holding only index 6,
  // so Down from 4 has no target.
  static std::vector<std::string> seven() { return {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON", "ZETA", "ETA"}; }

  static bool list_is_empty() {
    for (uint8_t b : work_buffers().name_list.bytes)
      if (b != 0) return false;
    return true;
  }
};

// ---------------------------------------------------------------------------
// pick_listed_name

struct PickCase {
  const char* keys;
  int chosen;
  int beeps;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.keys; }


class PickMoves : public NameEntryTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickMoves, SevenNames) {
  const PickCase& c = GetParam();
  list(seven());
  HeadlessBackend& backend = use_script(std::string(c.keys) + "<Enter>");
  EXPECT_EQ(pick_listed_name(), c.chosen);
  EXPECT_EQ(backend.beeps(), c.beeps);
  EXPECT_TRUE(backend.keys_used_up());
}

// Right, Tab and Space add one and Left takes one away, both wrapping among the seven names. Up
// and Down move by three and do nothing when the target does not exist: Down goes 0, 3, 6, and a
// third Down stays on 6. Such a blocked move is silent, while a key the picker does not know beeps
// once.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickMoves,
    ::testing::Values(PickCase{"", 0, 0}, PickCase{"<Right>", 1, 0}, PickCase{"<Tab>", 1, 0},
                      PickCase{"<Space>", 1, 0}, PickCase{"<Right><Right><Right><Right><Right><Right><Right>", 0, 0},
                      PickCase{"<Left>", 6, 0},                             // before the first comes the last
                      PickCase{"<Right><Right><Down>", 5, 0},               // from 2 to 5
                      PickCase{"<Right><Right><Right><Right><Down>", 4, 0},  // 7 does not exist
                      PickCase{"<Down><Down>", 6, 0}, PickCase{"<Down><Down><Down>", 6, 0},
                      PickCase{"<Up>", 0, 0}, PickCase{"<Down><Down><Up>", 3, 0},
                      // Letters are not arrows, even where the codes agree.
                      PickCase{"HPKM", 0, 4}, PickCase{"<F1><Home>x", 0, 3}),
    test::numbered_with<&PickCase::keys>);

TEST_F(NameEntryTest, ChoiceIsHighlightedWhereTheListingShowsIt) {
  list(seven());
  HeadlessBackend& backend = use_script("<snap><Right><Right><Right><Right><snap><Enter>");
  EXPECT_EQ(pick_listed_name(), 4);
  const auto& snaps = backend.snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snap_row(snaps[0], 15), pad("[Tab SP -> <-]  Ret=sel  ESC=type"));
  // Attribute rows follow the 16 text rows in a snapshot, so 16 + 3 holds the attributes of screen
  // row 3; R marks a highlighted cell and a dot a normal one.
  EXPECT_EQ(snap_row(snaps[0], 16 + 3), "RRRRRRRR" + std::string(32, '.'));
  // Index 4: row 3 + 4 / 3, column 12 x (4 mod 3); the old choice normal again.
  EXPECT_EQ(snap_row(snaps[1], 16 + 3), std::string(40, '.'));
  EXPECT_EQ(snap_row(snaps[1], 16 + 4), std::string(12, '.') + "RRRRRRRR" + std::string(20, '.'));
  EXPECT_EQ(snap_row(snaps[1], 4).substr(12, 8), "EPSILON ");
  EXPECT_EQ(snaps[1].substr(0, snaps[1].find('\n')), "@snap 2 cursor=4,12 on beeps=0");
}

TEST_F(NameEntryTest, OneNameNeedsNoHelpLine) {
  list({"ONLY"});
  // Tab wraps from the only name back to itself, so the answer stays 0.
  HeadlessBackend& backend = use_script("<snap><Tab><Enter>");
  EXPECT_EQ(pick_listed_name(), 0);
  EXPECT_EQ(snap_row(backend.snapshots()[0], 15), pad(""));
}

TEST_F(NameEntryTest, EscEmptiesTheListing) {
  list(seven());
  use_script("<Right><Esc>");
  EXPECT_EQ(pick_listed_name(), -1);
  // Zeroing the list is what lets enter_file_name go on to typing after Esc. Right had moved the
  // highlight to BETA on row 3, so the attribute check below also proves that it is taken off
  // again.
  EXPECT_TRUE(list_is_empty());
  EXPECT_EQ(screen_text(15), pad(""));
  for (int c = 0; c < 40; ++c) EXPECT_EQ(screen_attr(3, c), 0x07) << c;
}

TEST_F(NameEntryTest, AtMostThirtyThreeNamesCount) {
  // The buffer has room for 45 slots; only 33 belong to the listing.
  std::vector<std::string> many;
  for (int i = 0; i < 45; ++i) many.push_back("N" + std::to_string(i));
  list(many);
  EXPECT_EQ(listed_name_count(), NAME_SLOTS);
  // Left from the first name wraps to the last counted one, so 32 shows that the limit of 33
  // governs movement as well as the count.
  use_script("<Left><Enter>");
  EXPECT_EQ(pick_listed_name(), 32);
}

// ---------------------------------------------------------------------------
// enter_file_name

TEST_F(NameEntryTest, PickedNameIsCopiedUpToTheBlankInUpperCase) {
  list({"cust", "SALES_95"});
  // With two names, Right twice goes 0, 1, 0 and picks "cust". The old content of name must be
  // replaced, not added to.
  use_script("<Right><Right><Enter>");
  std::string name = "junk";
  EXPECT_EQ(enter_file_name(name), 4);
  EXPECT_EQ(name, "CUST");
  // The list is not filled again: choosing with Enter leaves it intact, unlike Esc. "SALES_95" has
  // no blank, so the copy must stop at 8 characters.
  use_script("<Tab><Enter>");
  EXPECT_EQ(enter_file_name(name), 8);
  EXPECT_EQ(name, "SALES_95");
}

TEST_F(NameEntryTest, EscInThePickerSwitchesToTyping) {
  list(seven());
  HeadlessBackend& backend = use_script("<Esc><snap>new<Enter>");
  std::string name;
  EXPECT_EQ(enter_file_name(name), 3);
  EXPECT_EQ(name, "NEW");
  EXPECT_EQ(snap_row(backend.snapshots()[0], 1), pad("Enter name:[        ]"));
  // "Enter name:[" is 12 characters long, so the cursor at row 1, column 12 stands on the first
  // cell of the field.
  EXPECT_EQ(backend.snapshots()[0].substr(0, 22), "@snap 1 cursor=1,12 on");
}

struct TypedCase {
  const char* keys;
  const char* name;
  int length;
  // Tells Esc from a plain Enter, since both give an empty name and length 0.
  bool cancelled;
  int beeps;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.keys; }


class TypedNames : public NameEntryTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNames, CheckedAndUpperCased) {
  const TypedCase& c = GetParam();
  HeadlessBackend& backend = use_script(c.keys);
  char name[BASE_NAME_MAX + 1];
  // The filler leaves no NUL in the array, so the comparison below passes only if enter_file_name
  // ends the name itself, also when the answer is empty or cancelled.
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(enter_file_name(name), c.length);
  EXPECT_STREQ(name, c.name);
  EXPECT_EQ(prompt_state().input_cancelled, c.cancelled);
  EXPECT_EQ(backend.beeps(), c.beeps);
  EXPECT_TRUE(backend.keys_used_up());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TypedNames,
    ::testing::Values(TypedCase{"cust_1<Enter>", "CUST_1", 6, false, 0},
                      TypedCase{"Abcdefgh<Enter>", "ABCDEFGH", 8, false, 0},
                      TypedCase{"abcdefghi<Enter>", "ABCDEFGH", 8, false, 1},  // the ninth is refused
                      TypedCase{"<Enter>", "", 0, false, 0}, TypedCase{"ab<Esc>", "", 0, true, 0},
                      // A bad name: "lts/nums", a beep, a key, and the question again.
                      TypedCase{"my-file<Enter> ok<Enter>", "OK", 2, false, 1},
                      TypedCase{"a.b<Enter><Enter><Esc>", "", 0, true, 1},
                      TypedCase{"<Tab> x<Enter>", "X", 1, false, 1}),
    test::numbered_with<&TypedCase::keys>);

TEST_F(NameEntryTest, BadNameMessageStandsAfterTheField) {
  HeadlessBackend& backend = use_script("my-file<Enter><snap> <Esc>");
  std::string name;
  EXPECT_EQ(enter_file_name(name), 0);
  // The refused name is still in lower case here: the field shows what was typed, and only the
  // returned name is upper-cased.
  EXPECT_EQ(snap_row(backend.snapshots()[0], 1), pad("Enter name:[my-file ]   lts/nums:"));
}

TEST_F(NameEntryTest, WithoutANameListTheNameIsTyped) {
  // Unlike the zeroed list from SetUp, this one has no bytes at all, so there is no slot that
  // could be looked at before typing starts.
  work_buffers().name_list.bytes.clear();
  use_script("abc<Enter>");
  std::string name;
  EXPECT_EQ(enter_file_name(name), 3);
  EXPECT_EQ(name, "ABC");
}

}  // namespace
}  // namespace ldg

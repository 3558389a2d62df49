// Typing criteria on the form: which field each key leads to, the operator
// and second-criterion questions, hidden fields and pages, Esc.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/headless.h"
#include "entry/record_view.h"
#include "form/field_table.h"
#include "core/program.h"
#include "store/active_file.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/screen_lines.h"
#include "view/search.h"

namespace ldg {
namespace {

// Fields: 1 NAME, 2 CITY, 3 SECRET (hidden) on page 1; 4 ZIP, 5 NOTE on
// page 2.
class CriteriaEntryTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    test::reset_program_state();
    test::size_work_buffers(4000, 8000);
    program().menu_state = MENU_VIEW_EDIT;
    selection() = SelectionState{};
    record_view_state() = RecordViewState{};
    // The action is part of selection(), so it has to be set after the assignment above that
    // replaces the whole state. It notes the number of each record it is called for, in order.
    reset_selection_hooks();
    selection().action = [this](unsigned n, uint8_t*, int) {
      found.push_back(n);
      return 1;
    };
    test::FixtureForm form;
    form.fields = {test::text_field("NAME", 8, 4), test::text_field("CITY", 8, 6),
                   test::text_field("SECRET", 8, 8), test::text_field("ZIP", 8, 4), test::text_field("NOTE", 8, 6)};
    form.fields[2].hidden = true;
    // The vector counts from 0 and the form from 1: fields[3] and fields[4] are ZIP and NOTE.
    form.fields[3].page = form.fields[4].page = 2;
    test::FixtureRecordFile fil;
    // Records 1 and 3 share the city boston and only record 1 is smith, which is what the
    // selecting tests below rely on.
    fil.records = {test::fixture_record(form, {"smith", "boston", "x", "02134", "a"}),
                   test::fixture_record(form, {"jones", "austin", "y", "73301", "b"}),
                   test::fixture_record(form, {"brown", "boston", "z", "02135", "c"})};
    test::FixtureFileSet set;
    set.form = form;
    set.fil = test::fixture_fil_bytes(form, fil);
    ASSERT_TRUE(test::load_fixture_set_open(dir(), set, *faults));
  }
  void TearDown() override {
    // The action holds a pointer to this fixture, so it must go before the fixture does.
    selection() = SelectionState{};
    // The handle is kept in active_file(), so it is closed before the next line wipes it.
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    test::clear_work_buffers();
  }

  // The criteria of field f as "text/OP/second".
  static std::string criteria_of(int f) {
    const SearchCriteria& c = search_criteria();
    const FieldDef def = field_def(f);
    // A criteria image is laid out like a record, the text of a field lying at its offset. The
    // string is taken at full length and cut at the first zero byte, so an unfilled field gives ""
    // and one filled to its last character is read whole.
    const auto text = [&](const std::vector<uint8_t>& image) {
      std::string s(reinterpret_cast<const char*>(image.data() + def.offset), static_cast<size_t>(def.length));
      return s.substr(0, s.find('\0'));
    };
    // The operators are indexed by field number, from 1. With "a", BT and "m" this gives "a/BT/m".
    return text(c.image1) + "/" + search_keyword(c.operators[static_cast<size_t>(f)]) + "/" + text(c.image2);
  }

  // Grows over all searches of a test; a test that wants only the last one clears it first.
  std::vector<unsigned> found;
};

TEST_F(CriteriaEntryTest, KeysLeadToTheirFields) {
  struct Case {
    const char* what;
    const char* keys;  // typed; then F10 and a key for "Records found"
    std::map<int, std::string> expected;
  };
  // A question takes keys from the script, so each script must answer exactly those its keys
  // raise. Leaving a filled field with Enter, PgDn or Tab asks the operator; F3 does not, and from
  // page 2 it lands on CITY, the last field shown on page 1. With a tab step of 3, Tab goes from
  // field 1 to 4 and Shift-Tab back; with 5 it stops at the last field.
  const Case cases[] = {
      {"Ret moves on, empty fields ask nothing", "<Enter>a", {{2, "a/EQ/"}}},
      {"Ret with data asks the operator", "a<Enter><Enter>b", {{1, "a/EQ/"}, {2, "b/EQ/"}}},
      {"the hidden field is passed over", "<Enter><Enter>z", {{4, "z/EQ/"}}},
      {"Ret on the last field wraps to field 1", "<F4><Enter>q<Enter><Enter>w", {{5, "q/EQ/"}, {1, "w/EQ/"}}},
      {"F1 goes back, and stays on field 1", "<Enter><F1><F1>k", {{1, "k/EQ/"}}},
      {"F1 passes over the hidden field", "<F4><F1>m", {{2, "m/EQ/"}}},
      {"F4 and F3 change pages", "<F4>z<F3>c", {{4, "z/EQ/"}, {2, "c/EQ/"}}},
      {"PgDn asks the operator and changes pages", "a<PgDn>gt<Enter>z", {{1, "a/GT/"}, {4, "z/EQ/"}}},
      {"Tab moves by the tab step (5)", "a<Tab><Enter>b", {{1, "a/EQ/"}, {5, "b/EQ/"}}},
      {"Ctrl-T sets the tab step", "<C-t>3<Enter><Tab>z<S-Tab><Enter>n", {{4, "z/EQ/"}, {1, "n/EQ/"}}},
      {"Ctrl-F jumps to a named field", "<C-f>zip<Enter>9", {{4, "9/EQ/"}}},
      {"keywords in any case, others keep the operator", "a<Enter>le<Enter>b<Enter>xx<Enter>",
       {{1, "a/LE/"}, {2, "b/EQ/"}}},
      {"BT asks for the upper limit", "a<Enter>BT<Enter>m<Enter>", {{1, "a/BT/m"}}},
      {"&& and OR ask for their criterion", "a<Enter>&&<Enter>b*<Enter>c<Enter>or<Enter>d<Enter>",
       {{1, "a/&&/b*"}, {2, "c/OR/d"}}},
      {"F10 asks no operator", "a", {{1, "a/EQ/"}}},
  };
  for (const Case& c : cases) {
    use_script(std::string(c.keys) + "<F10><Space>");
    EXPECT_EQ(enter_search_criteria(), 1) << c.what;
    // Fields absent from the map must be empty with EQ. As the cases share one set, this also
    // shows that each entry starts with cleared criteria.
    for (int f = 1; f <= 5; ++f) {
      const auto it = c.expected.find(f);
      const std::string want = it == c.expected.end() ? "/EQ/" : it->second;
      EXPECT_EQ(criteria_of(f), want) << c.what << ", field " << f;
    }
  }
}

TEST_F(CriteriaEntryTest, TheOperatorPromptShowsTheCurrentKeyword) {
  // The first visit sets GE and moves on to field 2. F1 goes back, and Enter on the filled field
  // asks again, now with GE as the current operator.
  use_script("a<Enter>ge<Enter><F1><Enter><snap><Enter><F10><Space>");
  HeadlessBackend& keys = static_cast<HeadlessBackend&>(console_backend());
  enter_search_criteria();
  EXPECT_EQ(test::snapshot_line(&keys, 0, 1), "NE EQ GT GE LT LE BT BE && OR: <GE>");
}

TEST_F(CriteriaEntryTest, SecondCriterionKeepsItsTextOnAnEmptyAnswer) {
  // On the second visit the empty answer to the operator keeps BT, which brings up the upper limit
  // with zz in it. The Enter after the snapshot leaves that text as it is.
  use_script("a<Enter>bt<Enter>zz<Enter><F1><Enter><Enter><snap><Enter><F10><Space>");
  HeadlessBackend& keys = static_cast<HeadlessBackend&>(console_backend());
  enter_search_criteria();
  // The blanks fill the entry to eight characters, the length of NAME.
  EXPECT_EQ(test::snapshot_line(&keys, 0, 1), "Enter upper limit   [zz      ]");
  EXPECT_EQ(criteria_of(1), "a/BT/zz");
}

TEST_F(CriteriaEntryTest, CriteriaSelectAndEscLeaves) {
  use_script("<Enter>boston<F10><Space>");
  EXPECT_EQ(enter_search_criteria(), 1);
  EXPECT_EQ(found, (std::vector<unsigned>{1, 3}));
  EXPECT_EQ(test::message_line(), "Records found = 2:");
  // The action only appends, so without this the records of the first search would hide whether
  // Esc ran another.
  found.clear();
  // Esc drops the entry although a criterion is typed: the result is 0 and no record reaches the
  // action.
  use_script("smith<Esc>");
  EXPECT_EQ(enter_search_criteria(), 0);
  EXPECT_TRUE(found.empty());
}

TEST_F(CriteriaEntryTest, KeepPreviousDataAfterAPartialMatch) {
  // F8: 1 of 2, shown; "Search again" N; "Keep previous data" Y: the entry
  // starts again with both criteria, and F10 now needs both.
  use_script("smith<Enter><Enter>boston<F8>1<Enter>Y<Space>NY<F10><Space>");
  EXPECT_EQ(enter_search_criteria(), 1);
  // The first search takes records 1 (both criteria) and 3 (boston only); the second, which needs
  // both, adds record 1 again.
  EXPECT_EQ(found, (std::vector<unsigned>{1, 3, 1}));
}

}  // namespace
}  // namespace ldg

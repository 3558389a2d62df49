/*
 * Checks the form table of a screen form: the byte layout of its header and field entries, the
 * accessors over the form block, saving to and loading from the .scn file, and the record layout,
 * overlay, position and mark helpers. Most tests build a form in the form block with the program's
 * own accessors or write one to disk with the fixture writer, then compare the two sides, so an
 * error shared by encoder and decoder still shows. The tests share program-wide state (active
 * file, settings, work buffers, console, overlay table), which the fixture opens and closes around
 * each test and which loops over cases reset by hand. compute_record_layout has to run before
 * save_screen_form wherever the file's offsets matter, because building in memory leaves them
 * unset. Keys are scripted before any call that may stop at a message.
 */
#include "form/field_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "platform/fault_host.h"
#include "support/fault_sweep.h"
#include "support/fileset_fixture.h"
#include "support/form_session.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::FixtureField;
using test::FixtureForm;

// The explicit length keeps zero bytes, which the encoded entries are full of; building the string
// from the pointer alone would stop at the first one.
std::string bytes_of(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// ---------------------------------------------------------------------------
// The 30-byte descriptor and the 16-byte header, against bytes built by hand.

TEST(FieldDefEncoding, MatchesTheStoredLayoutAndDecodesBack) {
  // Plain ints hold the values so that the fixture writer and the FieldDef can each convert them
  // to 16 bits on their own.
  struct Case {
    int page;
    const char* name;
    bool hidden;
    char type;
    int name_col, name_row, data_col, data_row, length, offset;
  };
  // The second name has exactly 13 characters, the longest that fits. Being hidden turns its first
  // stored byte from 0x41 to 0xC1, while display_name() must still return the plain text.
  const Case cases[] = {
      {1, "NAME", false, 'A', 0, 3, 10, 3, 20, 2},
      {2, "A-THIRTEEN-CH", true, 'N', 38, 13, 1, 12, 30, 300},
      {9, "", false, 'C', 5, 4, 6, 4, 0, 1234},
      {-1, "X", false, 'A', -2, 0x1234, 0x7FFF, -32768, 513, 0x0102},  // words are signed, little-endian
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldDef def;
    def.page = static_cast<int16_t>(c.page);
    def.set_name(c.name);
    def.set_hidden(c.hidden);
    def.type = c.type;
    def.name_col = static_cast<int16_t>(c.name_col);
    def.name_row = static_cast<int16_t>(c.name_row);
    def.data_col = static_cast<int16_t>(c.data_col);
    def.data_row = static_cast<int16_t>(c.data_row);
    def.length = static_cast<int16_t>(c.length);
    def.offset = static_cast<int16_t>(c.offset);
    const FieldDefBytes bytes = encode_field_def(def);
    EXPECT_EQ(bytes_of(bytes.data(), bytes.size()),
              test::fixture_field_def(c.page, c.name, c.hidden, c.type, c.name_col, c.name_row, c.data_col,
                                      c.data_row, c.length, c.offset));
    const FieldDef back = decode_field_def(bytes);
    // Encoding the decoded entry again covers the members that are not compared one by one below,
    // such as the type, the columns, the length and the offset.
    EXPECT_EQ(encode_field_def(back), bytes);
    EXPECT_EQ(back.display_name(), c.name);
    EXPECT_EQ(back.hidden(), c.hidden);
    EXPECT_EQ(back.page, c.page);
    EXPECT_EQ(back.name_row, static_cast<int16_t>(c.name_row));
    EXPECT_EQ(back.data_row, static_cast<int16_t>(c.data_row));
  }
}

TEST(FieldDefEncoding, NamesKeepThirteenCharactersAndTheHiddenBitIsOnlyBitSeven) {
  FieldDef def;
  def.set_name("FOURTEEN_CHARS");
  EXPECT_EQ(def.display_name(), "FOURTEEN_CHAR");
  // The name slot has 14 bytes and the last is kept as terminator, so the 14th character S is
  // dropped rather than filling the slot.
  EXPECT_EQ(def.name[13], 0);
  def.set_hidden(true);
  EXPECT_EQ(def.name[0], 'F' | 0x80);
  EXPECT_EQ(def.display_name(), "FOURTEEN_CHAR");
  def.set_name("AGE");  // renaming keeps the field hidden
  EXPECT_TRUE(def.hidden());
  EXPECT_EQ(def.display_name(), "AGE");
  def.set_hidden(false);
  EXPECT_EQ(def.name[0], 'A');
  // A deleted name (0x80 alone) is hidden and has no name left.
  FieldDef deleted;
  // With the top bit taken off, the first byte is 0 and ends the name at once, so the leftover B
  // behind it must not show.
  deleted.name[0] = 0x80;
  deleted.name[1] = 'B';
  EXPECT_TRUE(deleted.hidden());
  EXPECT_EQ(deleted.display_name(), "");
}

TEST(FormHeaderEncoding, MatchesTheStoredLayout) {
  FormHeader header;
  // The name fills its 8-byte field completely, so name() has to stop by length and must not run
  // on into the entry count that follows.
  const std::string name = "ABCDEFGH";  // 8 characters: no terminator
  std::copy(name.begin(), name.end(), header.file_name.begin());
  header.entry_count = 5;
  header.format_mark = FORM_FORMAT_MARK;
  header.text_offset = 0x01020304;
  const FormHeaderBytes bytes = encode_form_header(header);
  std::string expected = name;
  test::put16(expected, 5);
  test::put16(expected, 14);
  test::put32(expected, 0x01020304);
  EXPECT_EQ(bytes_of(bytes.data(), bytes.size()), expected);
  const FormHeader back = decode_form_header(bytes);
  EXPECT_EQ(back.name(), "ABCDEFGH");
  EXPECT_EQ(back.entry_count, 5);
  EXPECT_EQ(back.format_mark, 14);
  EXPECT_EQ(back.text_offset, 0x01020304u);
}

// ---------------------------------------------------------------------------
// The form in the form block, the .scn file and the checks of loading.

class FieldTableTest : public ::testing::Test {
 protected:
  // The screen file name is set on its own here; tests that later change base_name therefore still
  // read and write CUST.scn.
  void SetUp() override {
    test::begin_form_test(MENU_CREATE);
    active_file().screen_file_name = "C:CUST.scn";
  }
  // Runs before the fixture's members are destroyed, so the drive still exists while the form test
  // is closed.
  void TearDown() override { test::end_form_test(); }

  // Puts the fields of a description into the form block with the
  // program's own accessors (offsets left for compute_record_layout).
  static void build_in_memory(const FixtureForm& form) {
    // Starts from a table holding only entry 0, so entries of a longer form built earlier in the
    // same test cannot follow the new ones.
    reset_field_table();
    for (size_t k = 0; k < form.fields.size(); ++k) {
      const FixtureField& f = form.fields[k];
      FieldDef def;
      def.page = static_cast<int16_t>(f.page);
      def.set_name(f.name);
      def.set_hidden(f.hidden);
      def.type = f.type;
      def.name_col = static_cast<int16_t>(f.name_col);
      def.name_row = static_cast<int16_t>(f.name_row);
      def.data_col = static_cast<int16_t>(f.data_col);
      def.data_row = static_cast<int16_t>(f.data_row);
      def.length = static_cast<int16_t>(f.length);
      // Entry 0 belongs to the form itself, so field k of the description goes to entry k + 1, and
      // its help text to the slot of the same number.
      const int i = static_cast<int>(k) + 1;
      // The ASSERT macros need a function returning void, and a failure leaves only this helper;
      // the calling test goes on.
      ASSERT_TRUE(set_field_def(i, def));
      ASSERT_TRUE(set_field_text(i, f.text));
    }
  }

  // The values stand in the order name, type, name row, name column, data row, data column,
  // length, page, hidden, text. The form has a hidden field, a calculated field of length 0 and
  // two pages; its offsets come out as 2, 22 and 25.
  static FixtureForm three_fields() {
    FixtureForm form;
    form.fields = {{"NAME", 'A', 3, 0, 3, 10, 20, 1, false, "Surname first"},
                   {"AGE", 'N', 4, 0, 4, 10, 3, 1, true, ":999"},
                   {"TOTAL", 'C', 5, 0, 5, 10, 0, 2, false, "F1*2"}};
    return form;
  }

  // Puts eleven fields on a page, in rows 3 to 13, with lengths running from 1 to 7. Forty fields
  // reach page 4, since the last has k = 39 and 1 + 39 / 11 = 4.
  static FixtureForm many_fields(int count) {
    FixtureForm form;
    for (int k = 0; k < count; ++k)
      form.fields.push_back({"F" + std::to_string(k + 1), 'A', 3 + k % 11, 0, 3 + k % 11, 15, k % 7 + 1,
                             1 + k / 11, false, "help " + std::to_string(k + 1)});
    return form;
  }

  std::string message_line() { return screen_text(MESSAGE_ROW); }
  std::string prompt_line() { return screen_text(PROMPT_ROW); }

  // Constructed before SetUp and destroyed after TearDown, so the test directory outlives
  // everything that opens files in it.
  test::FixtureDrive drive;
};

TEST_F(FieldTableTest, ResetTableHoldsOnlyEntryZero) {
  // Filling the block with a nonzero pattern shows that the reset really writes entry 0 and ends
  // the table behind it; on a block already zeroed, the check of entry 1's page would prove
  // nothing.
  work_buffers().form_block.bytes.assign(work_buffers().form_block.size(), 0xAA);
  reset_field_table();
  const FieldDef e0 = field_def(0);
  EXPECT_EQ(e0.page, 1);
  EXPECT_EQ(e0.type, 'N');
  EXPECT_EQ(e0.length, FORM_VERSION);
  EXPECT_EQ(e0.offset, 0);
  EXPECT_EQ(e0.display_name(), "");
  EXPECT_EQ(field_def(1).page, 0);
  EXPECT_EQ(field_text(0), "");
  // The count includes entry 0, so a table without fields gives 1, not 0.
  EXPECT_EQ(count_fields(), 1);
}

TEST_F(FieldTableTest, AccessorsRefuseIndexesOutsideTheBlock) {
  reset_field_table();
  EXPECT_EQ(field_table_entries(), 42);  // max fields + the terminating entry
  // There is one text slot fewer than there are entries, because the terminating entry has no
  // text. Index 41 is therefore valid for an entry but refused for a text.
  EXPECT_EQ(field_text_slots(), 41);
  FieldDef def;
  def.page = 7;
  EXPECT_TRUE(set_field_def(41, def));  // the terminating entry's place
  EXPECT_FALSE(set_field_def(42, def));
  EXPECT_FALSE(set_field_def(-1, def));
  // Reading outside the table gives an entry with page 0, the same mark that ends the table, so a
  // loop that runs too far sees an end and not stray bytes.
  EXPECT_EQ(field_def(42).page, 0);
  EXPECT_EQ(field_def(-5).page, 0);
  EXPECT_FALSE(set_field_text(41, "x"));
  EXPECT_FALSE(set_field_text(-1, "x"));
  EXPECT_EQ(field_text(1000), "");
  // Help texts keep at most 31 characters.
  ASSERT_TRUE(set_field_text(3, std::string(50, 'h')));
  EXPECT_EQ(field_text(3), std::string(31, 'h'));
  // The text area starts where the settings put it, after all 42 entries.
  ASSERT_TRUE(set_field_text(0, "T"));
  EXPECT_EQ(work_buffers().form_block.get(form_text_offset(41)), 'T');
  EXPECT_EQ(field_def(41).page, 7);  // not overlapped by slot 0
}

TEST_F(FieldTableTest, NoFormBlockMeansNoTable) {
  // An empty block has no room even for entry 0, so the count drops to 0 instead of 1, and both
  // load and save must fail without touching the block.
  work_buffers().form_block.bytes.clear();
  EXPECT_EQ(field_table_entries(), 0);
  EXPECT_EQ(count_fields(), 0);
  EXPECT_FALSE(set_field_def(0, FieldDef{}));
  use_script("");
  EXPECT_FALSE(load_screen_form(true));
  EXPECT_FALSE(save_screen_form(1));
}

TEST_F(FieldTableTest, SaveWritesExactlyTheFileAnIndependentWriterBuilds) {
  // The counts cover a form with no fields, a small mixed one and the fullest one the table takes,
  // where n is 41.
  for (int count : {0, 3, 40}) {
    SCOPED_TRACE(count);
    const FixtureForm form = count == 3 ? three_fields() : many_fields(count);
    build_in_memory(form);
    const int n = count + 1;
    // The second argument is the index of the newest field. For the full form it is 40, the
    // highest index the field limit lets through.
    ASSERT_GT(compute_record_layout(n, n - 1), 0);
    ASSERT_TRUE(save_screen_form(n));
    const std::string written = drive.dir.read_file("CUST.scn");
    // The file is a 16-byte header, n + 1 entries of 30 bytes, one byte in between and n + 1 texts
    // of 60 bytes. For n = 4 that is 16 + 150 + 1 + 300 = 467, the same as 90 * 5 + 17.
    EXPECT_EQ(written.size(), static_cast<size_t>(90 * (n + 1) + 17));
    EXPECT_EQ(written, test::fixture_scn_bytes("CUST", form));
  }
}

TEST_F(FieldTableTest, SaveCopiesTheBaseNameIntoHeaderAndSlotZero) {
  active_file().base_name = "ABCDEFGH";
  build_in_memory(three_fields());
  // The first eight characters, "old text", are the part the base name overwrites; no terminator
  // is written after it, so the tail of the old text stays visible in the file.
  ASSERT_TRUE(set_field_text(0, "old text in slot zero"));
  ASSERT_GT(compute_record_layout(4, 4), 0);
  ASSERT_TRUE(save_screen_form(4));
  const std::string written = drive.dir.read_file("CUST.scn");
  EXPECT_EQ(written.substr(0, 8), "ABCDEFGH");
  // Four entries in use and the terminating one make five, so the texts start at 150 + 17 = 167.
  const size_t text = 30 * 5 + 17;
  EXPECT_EQ(written.substr(text, 8), "ABCDEFGH");
  EXPECT_EQ(written.substr(text + 8, 13), " in slot zero");  // the rest of slot 0 is kept
  EXPECT_EQ(form_header().name(), "ABCDEFGH");
}

TEST_F(FieldTableTest, SaveRefusesCountsTheTableCannotHold) {
  build_in_memory(three_fields());
  EXPECT_FALSE(save_screen_form(0));
  // 41 is the largest count that can be saved, entry 0 and 40 fields, because the terminating
  // entry needs the last of the 42 places.
  EXPECT_FALSE(save_screen_form(42));
  EXPECT_FALSE(drive.dir.exists("CUST.scn"));
}

TEST_F(FieldTableTest, SaveReportsAFailedWrite) {
  build_in_memory(three_fields());
  ASSERT_GT(compute_record_layout(4, 4), 0);
  program().debug_mode = true;
  drive.dir.make_dir("CUST.scn");  // a directory is never replaced by a file
  // In debug mode the error message waits for a key, so the script has to supply one.
  use_script(" ");
  EXPECT_FALSE(save_screen_form(4));
  EXPECT_EQ(message_line().substr(0, 34), "ERROR [Can't replace file. :1-31]:");
  // The scratch file is written before it replaces the form, so a failed replacement must also
  // remove it.
  EXPECT_FALSE(drive.dir.exists("CUST.$$$"));
}

// Saving a form over the old one (Modify form, Create file) with every
// fault of the sweep: the file is always the old form or the new one,
// whole (never the first of its two parts alone), and no scratch file stays.
TEST_F(FieldTableTest, ASaveThatFailsAnywhereLeavesTheOldFormWhole) {
  build_in_memory(three_fields());
  ASSERT_GT(compute_record_layout(4, 4), 0);
  const std::string old_form = "an old form of any bytes";
  std::string new_form;
  FaultHost faults(drive.host());
  test::sweep_faults(
      faults,
      [&] {
        // The old form is put back before every run, and before the fault host is installed, so
        // that a fault can hit only the save itself.
        drive.dir.write_file("CUST.scn", old_form);
        set_host(&faults);
        // Spare keys for the messages a fault may bring up; how many are used depends on where the
        // save fails.
        use_script(std::string(4, ' '));
        // The result is ignored on purpose, since both outcomes are allowed here and only the
        // state of the directory is judged.
        save_screen_form(4);
        set_host(&drive.host());
      },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        const std::string now = drive.dir.read_file("CUST.scn");
        if (new_form.empty()) new_form = now;  // the fault-free run comes first
        EXPECT_TRUE(now == old_form || now == new_form) << now.size();
        EXPECT_FALSE(drive.dir.exists("CUST.$$$"));
      });
  // Guards the comparison above: had the fault-free run left the old form in place, new_form would
  // equal old_form and the sweep would never have seen a real save.
  EXPECT_GT(new_form.size(), old_form.size());
}

TEST_F(FieldTableTest, LoadReadsBackHeaderEntriesAndTexts) {
  const FixtureForm form = three_fields();
  test::write_fixture_scn(drive.dir.path(), "CUST", form);
  use_script("");
  ASSERT_TRUE(load_screen_form(false));
  const FormHeader header = form_header();
  EXPECT_EQ(header.name(), "CUST");
  EXPECT_EQ(header.entry_count, 4);
  EXPECT_EQ(header.format_mark, 14);
  EXPECT_EQ(header.text_offset, 30u * 5 + 17);
  EXPECT_EQ(count_fields(), 4);
  // The expected offsets come from the fixture's own calculation, not from compute_record_layout,
  // so the loaded values are compared with an independent source.
  const std::vector<int> offsets = test::fixture_offsets(form);
  for (size_t k = 0; k < form.fields.size(); ++k) {
    const FixtureField& f = form.fields[k];
    const FieldDef d = field_def(static_cast<int>(k) + 1);
    SCOPED_TRACE(f.name);
    EXPECT_EQ(d.display_name(), f.name);
    EXPECT_EQ(d.hidden(), f.hidden);
    EXPECT_EQ(d.type, f.type);
    EXPECT_EQ(d.page, f.page);
    EXPECT_EQ(d.name_row, f.name_row);
    EXPECT_EQ(d.name_col, f.name_col);
    EXPECT_EQ(d.data_row, f.data_row);
    EXPECT_EQ(d.data_col, f.data_col);
    EXPECT_EQ(d.length, f.length);
    EXPECT_EQ(d.offset, offsets[k]);
    EXPECT_EQ(field_text(static_cast<int>(k) + 1), f.text);
  }
  EXPECT_EQ(field_text(0), "CUST");
  EXPECT_EQ(field_def(4).page, 0);
  // Only TOTAL has type C, so loading must have counted one calculated field.
  EXPECT_EQ(form_state().calc_field_count, 1);
  // Saving what was loaded gives the same file again.
  ASSERT_TRUE(save_screen_form(4));
  EXPECT_EQ(drive.dir.read_file("CUST.scn"), test::fixture_scn_bytes("CUST", form));
}

TEST_F(FieldTableTest, LoadChecksTheOwnerAndTheVersion) {
  // Entry 0 has no data of its own; its length word carries the form version, which is why a case
  // changes entry0_length to get a wrong version.
  struct Case {
    const char* label;
    std::string header_name;
    int entry0_length;
    bool skip_checks;
    bool loads;
    const char* message;  // on the message line (after a key) ...
    const char* prompt;   // ... or on the prompt line (no key)
  };
  // The owner's name is compared without regard to case, and a difference in the eighth character
  // alone is let through: CUSTOMEX passes for CUSTOMER, CUSTOXER does not. The last case shows
  // that skip_checks lets another file's form in.
  const Case cases[] = {
      {"same name", "CUST", 2, false, true, "", ""},
      {"other case", "cust", 2, false, true, "", ""},
      {"8th character differs", "CUSTOMEX", 2, false, true, "", ""},
      {"7th character differs", "CUSTOXER", 2, false, false, "Screen is not for active file:", ""},
      {"other file", "SALES", 2, false, false, "Screen is not for active file:", ""},
      {"version 3", "CUST", 3, false, false, "", "Wrong file version"},
      {"other file, checks skipped", "SALES", 2, true, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    // Overlays are probed only once until the table is reset, so without this a later case would
    // run with the probe results of an earlier one.
    reset_overlay_table();
    active_file().base_name = std::string(c.label) == "8th character differs" || std::string(c.label) ==
                                  "7th character differs" ? "CUSTOMER" : "CUST";
    FixtureForm form = three_fields();
    form.header_name = c.header_name;
    form.entry0_length = c.entry0_length;
    test::write_fixture_scn(drive.dir.path(), "CUST", form);
    // The owner message waits for a key and the version message does not, so a key is scripted
    // only for the first kind, and keys_used_up() proves that it was really asked for.
    HeadlessBackend& keys = use_script(std::string(c.message).empty() ? "" : " ");
    EXPECT_EQ(load_screen_form(c.skip_checks), c.loads);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(message_line().substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(prompt_line().substr(0, std::string(c.prompt).size()), c.prompt);
  }
}

TEST_F(FieldTableTest, MissingOrEmptyFormFailsWithPlaceCode32InDebugModeOnly) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    program().debug_mode = debug;
    for (const char* content : {"<missing>", ""}) {
      fresh_console();
      if (std::string(content) != "<missing>") drive.dir.write_file("CUST.scn", content);
      // Outside debug mode the load fails silently and must not wait for a key, so the script is
      // empty and the message line has to stay blank.
      HeadlessBackend& keys = use_script(debug ? " " : "");
      EXPECT_FALSE(load_screen_form(true));
      EXPECT_TRUE(keys.keys_used_up());
      EXPECT_EQ(message_line().substr(0, 16), debug ? "ERROR [ 1:1-32]:" : std::string(16, ' '));
    }
  }
}

TEST_F(FieldTableTest, CountFieldsStopsAtTheFirstEmptyPageAndAtMaxFields) {
  build_in_memory(many_fields(10));
  EXPECT_EQ(count_fields(), 11);
  FieldDef gap = field_def(4);
  // Page 0 ends the table, so the count takes entries 0 to 3 and gives 4, although entries 5 to 10
  // still hold fields.
  gap.page = 0;
  set_field_def(4, gap);
  EXPECT_EQ(count_fields(), 4);
  // A full table still ends at max fields.
  build_in_memory(many_fields(40));
  FieldDef last = field_def(1);
  // Gives the terminating entry a nonzero page, so only the limit of max fields can stop the
  // count, at 41.
  set_field_def(41, last);  // nothing ends the table in memory
  EXPECT_EQ(count_fields(), 41);
}

TEST_F(FieldTableTest, RecordLayoutSumsTheLengthsInTableOrder) {
  FixtureForm form = three_fields();
  form.fields.push_back({"HIDDEN", 'A', 6, 0, 6, 10, 4, 2, true, ""});
  build_in_memory(form);
  use_script("");
  // The record starts with 2 bytes before the first field. Each field then begins where the one
  // before it ends: 2, 22, 25 and 25, with a total of 29.
  EXPECT_EQ(compute_record_layout(5, 5), 2 + 20 + 3 + 0 + 4);
  EXPECT_EQ(field_def(0).offset, 0);
  EXPECT_EQ(field_def(1).offset, 2);
  EXPECT_EQ(field_def(2).offset, 22);  // a hidden field keeps its place
  EXPECT_EQ(field_def(3).offset, 25);
  EXPECT_EQ(field_def(4).offset, 25);  // after a calculated field of length 0
  // Entries from count on are not touched.
  FieldDef extra = field_def(5);
  extra.page = 1;
  extra.length = 9;
  extra.offset = 77;
  set_field_def(5, extra);
  // Entry 5 now looks like a field of length 9, but the count passed in excludes it, so the total
  // stays 29 instead of becoming 38.
  EXPECT_EQ(compute_record_layout(5, 5), 29);
  EXPECT_EQ(field_def(5).offset, 77);
}

TEST_F(FieldTableTest, RecordLayoutShowsTheFirstLimitItBreaks) {
  // max_fields counts entry 0 as well, which is why a setting of 41 is shown to the user as a
  // maximum of 40.
  struct Case {
    const char* label;
    int max_fields;
    int max_record_size;
    size_t file_ram;
    int length;     // of field 1
    int new_index;
    const char* message;
  };
  // The file RAM must hold two records and 64 bytes. A field of 300 gives a record of 302, which
  // needs 2 * 302 + 64 = 668, and with 500 available that is 168 too much. The limits are tested
  // in the order field count, record size, file RAM, and the last two cases break two of them to
  // prove it.
  const Case cases[] = {
      {"41st field", 41, 1000, 8000, 10, 41, "Maximum fields [40] defined"},
      {"negative index counts as huge", 41, 1000, 8000, 10, -1, "Maximum fields [40] defined"},
      {"record too big", 41, 1000, 8000, 999, 2, "Record size [1001] GT max [1000]"},
      {"file RAM too small", 41, 1000, 500, 300, 2, "Size [302] over max by [168]"},
      {"fields and size both", 41, 1000, 8000, 999, 41, "Maximum fields [40] defined"},
      {"size and RAM both", 41, 1000, 100, 999, 2, "Record size [1001] GT max [1000]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_console();
    // Has to come before the fields are built, because they are stored in the form block that is
    // sized here.
    test::size_form_buffers(c.max_fields, c.file_ram);
    settings().max_record_size = static_cast<int16_t>(c.max_record_size);
    FixtureForm form;
    form.fields = {{"ONE", 'A', 3, 0, 3, 10, c.length}};
    build_in_memory(form);
    HeadlessBackend& keys = use_script(" ");
    EXPECT_EQ(compute_record_layout(2, c.new_index), 0);
    EXPECT_TRUE(keys.keys_used_up());
    // One key and one beep show that only a single message came up, even where two limits are
    // broken.
    EXPECT_EQ(keys.beeps(), 1);
    EXPECT_EQ(message_line(), std::string(c.message) + ":" + std::string(39 - std::string(c.message).size(), ' '));
  }
}

TEST_F(FieldTableTest, RecordLayoutAtTheLimitsPassesWithoutAKey) {
  settings().max_record_size = 1000;
  // All three limits are met exactly: index 40 is the last allowed, 2 + 998 gives the largest
  // record of 1000, and two such records and 64 bytes fill the file RAM. A comparison that refused
  // equality would fail here.
  test::size_form_buffers(41, 2 * 1000 + 64);
  FixtureForm form;
  form.fields = {{"ONE", 'A', 3, 0, 3, 10, 998}};
  build_in_memory(form);
  HeadlessBackend& keys = use_script("");
  EXPECT_EQ(compute_record_layout(2, 40), 1000);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_EQ(message_line(), std::string(40, ' '));
}

// Hostile files: none may crash or write outside a buffer (the sanitizer
// build checks the second half); each is either refused as unreadable or
// held in a safe form.
TEST_F(FieldTableTest, HostileFormsAreRefusedOrHeldSafely) {
  struct Case {
    const char* label;
    FixtureForm form;
    bool loads;
    int fields_in_use;  // count_fields() after a successful load
  };
  // Starts each case from the same valid two-field form and applies one change, so a refusal can
  // only come from that change.
  auto with = [](auto change) {
    FixtureForm form;
    form.fields = {{"NAME", 'A', 3, 0, 3, 10, 20}, {"AGE", 'N', 4, 0, 4, 10, 3}};
    change(form);
    return form;
  };
  // Cutting the file at 40 bytes leaves the header and 24 bytes of entry 0, which is refused;
  // losing the last 100 bytes of text is tolerated. The single huge length gives 2 + 20 + 30000 =
  // 30022, which would still fit a signed word, yet it must be refused too.
  const Case cases[] = {
      {"entry count 30000 is kept for the set check", with([](FixtureForm& f) { f.entry_count = 30000; }), true, 3},
      {"entry count 0", with([](FixtureForm& f) { f.entry_count = 0; }), false, 0},
      {"entry count negative", with([](FixtureForm& f) { f.entry_count = -7; }), false, 0},
      {"entry count smaller than the entries ends the table",
       with([](FixtureForm& f) { f.entry_count = 2; }), true, 2},
      {"text offset past the end", with([](FixtureForm& f) { f.text_offset = 100000; }), false, 0},
      {"text offset 4 GB", with([](FixtureForm& f) { f.text_offset = 0xFFFFFFF0u; }), false, 0},
      {"cut inside the table", with([](FixtureForm& f) { f.truncate_to = 40; }), false, 0},
      {"cut inside the text", with([](FixtureForm& f) { f.truncate_to = 90 * 4 + 17 - 100; }), true, 3},
      {"negative length", with([](FixtureForm& f) { f.fields[0].length = -4; }), false, 0},
      {"huge length", with([](FixtureForm& f) { f.fields[1].length = 30000; }), false, 0},
      {"lengths past 32767 in total", with([](FixtureForm& f) {
         // Each length fits a signed word by itself, but the record would reach 2 + 40000 = 40002
         // bytes, and an offset wrapped past 32767 would turn negative.
         f.fields[0].length = 10000;
         f.fields[1].length = 10000;
         f.fields.push_back({"C", 'A', 5, 0, 5, 10, 10000});
         f.fields.push_back({"D", 'A', 6, 0, 6, 10, 10000});
       }), false, 0},
      {"nonsense type", with([](FixtureForm& f) { f.fields[0].type = '\x7f'; }), true, 3},
      {"positions off the screen", with([](FixtureForm& f) {
         // Positions are not a reason to refuse a form, so code that draws a loaded form cannot
         // count on them lying on the screen.
         f.fields[0].name_row = -3;
         f.fields[0].data_col = 900;
         f.fields[1].data_row = 32000;
       }), true, 3},
      {"pages out of order", with([](FixtureForm& f) {
         // Only page 0 ends the table; a negative page still counts as a field in use, so the
         // count stays 3.
         f.fields[0].page = 3;
         f.fields[1].page = -1;
       }), true, 3},
      {"fifteen fields on a twelve-entry table", with([](FixtureForm& f) {
         // Thirteen more fields make fifteen. With a limit of 12 the table keeps entry 0 and
         // eleven fields, and entry 12 remains the terminating one.
         for (int k = 0; k < 13; ++k) f.fields.push_back({"X" + std::to_string(k), 'A', 5, 0, 5, 10, 1});
       }), true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The small table is chosen by the word "twelve" in the label, so rewording that label changes
    // what the case tests.
    test::size_form_buffers(std::string(c.label).find("twelve") != std::string::npos ? 12 : 41);
    reset_overlay_table();
    test::write_fixture_scn(drive.dir.path(), "CUST", c.form);
    use_script("");
    EXPECT_EQ(load_screen_form(false), c.loads);
    if (c.loads) {
      EXPECT_EQ(count_fields(), c.fields_in_use);
      EXPECT_EQ(field_def(field_table_entries() - 1).page, 0);  // the table always ends
    } else {
      // A valid form would have its version here, so 0 shows that the entries already read were
      // cleared; the count of 1 is entry 0 alone.
      EXPECT_EQ(field_def(0).length, 0);  // nothing of a refused form stays
      EXPECT_EQ(count_fields(), 1);
    }
  }
}

TEST_F(FieldTableTest, StoredOffsetsMustMatchTheLayout) {
  FixtureForm form = three_fields();
  std::string bytes = test::fixture_scn_bytes("CUST", form);
  // Field 2's offset (entry 2 at 16 + 60, offset word at +28) moved by one.
  bytes[16 + 60 + 28] = static_cast<char>(bytes[16 + 60 + 28] + 1);
  drive.dir.write_file("CUST.scn", bytes);
  use_script("");
  EXPECT_FALSE(load_screen_form(false));
}

TEST_F(FieldTableTest, NamesAndTextsWithoutTerminatorAreCutInsideTheirSlots) {
  FixtureForm form = three_fields();
  std::string bytes = test::fixture_scn_bytes("CUST", form);
  // The name follows the 2-byte page word of entry 1. Filling all 14 bytes removes its terminator,
  // so the load has to cut the name to 13 characters.
  for (int k = 0; k < 14; ++k) bytes[16 + 30 + 2 + k] = 'N';           // field 1's whole name slot
  for (int k = 0; k < 60; ++k) bytes[30 * 5 + 17 + 60 + k] = 'T';      // field 1's whole text slot
  drive.dir.write_file("CUST.scn", bytes);
  use_script("");
  ASSERT_TRUE(load_screen_form(false));
  EXPECT_EQ(field_def(1).display_name(), std::string(13, 'N'));
  // A loaded text may use 59 of its 60 bytes, more than the 31 characters that set_field_text
  // keeps. The intact name of field 2 shows that the cutting stayed inside field 1's slots.
  EXPECT_EQ(field_text(1), std::string(59, 'T'));
  EXPECT_EQ(field_def(2).display_name(), "AGE");
}

TEST_F(FieldTableTest, LoadProbesOverlaysOnceAndLoadsPageOne) {
  FixtureForm form = three_fields();  // pages 1 and 2
  test::write_fixture_scn(drive.dir.path(), "CUST", form);
  test::write_fixture_overlay(drive.dir.path(), "CUST", 1, {"TITLE"});
  use_script("");
  ASSERT_TRUE(load_screen_form(false));
  const OverlayState& state = overlay_state();
  EXPECT_TRUE(state.probed);
  // In the table 1 means the overlay was found, -1 that it was looked for and is missing, and 0
  // that the page was never probed.
  EXPECT_EQ(state.table[1], 1);
  EXPECT_EQ(state.table[2], -1);
  EXPECT_EQ(state.table[3], 0);  // beyond the highest page: not probed
  EXPECT_EQ(state.current, 1);
  EXPECT_EQ(work_buffers().overlay.get(0), 'T');
  // A second load does not probe again: an overlay added since stays unknown.
  test::write_fixture_overlay(drive.dir.path(), "CUST", 2, {"TWO"});
  ASSERT_TRUE(load_screen_form(false));
  EXPECT_EQ(overlay_state().table[2], -1);
}

TEST_F(FieldTableTest, FieldPositionsComeFromTheTable) {
  test::write_fixture_scn(drive.dir.path(), "CUST", three_fields());
  use_script("");
  ASSERT_TRUE(load_screen_form(false));
  int row = -1, column = -1;
  // The flag chooses between the two stored positions: false gives the place of the name, true the
  // place of the data.
  ASSERT_TRUE(field_screen_position(1, false, row, column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 0);
  ASSERT_TRUE(field_screen_position(2, true, row, column));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 10);
  // Entry 0 describes the form and has no place on the screen, so it is refused although it is a
  // valid table index.
  EXPECT_FALSE(field_screen_position(0, true, row, column));
  EXPECT_FALSE(field_screen_position(4, true, row, column));  // the terminating entry
  EXPECT_FALSE(field_screen_position(500, true, row, column));
  EXPECT_FALSE(field_screen_position(-1, true, row, column));
  goto_field_data(1);
  EXPECT_EQ(console().out_row, 3);
  // The output position is one column to the right of the stored data column, 10 + 1.
  EXPECT_EQ(console().out_col, 11);
}

TEST_F(FieldTableTest, FieldMarksAreBoundedAndClearable) {
  EXPECT_FALSE(field_marked(3));
  set_field_mark(3, true);
  EXPECT_TRUE(field_marked(3));
  EXPECT_FALSE(field_marked(2));
  // Marks outside the range are dropped without an error, and reading them back gives false, so
  // callers may pass an index they have not checked.
  set_field_mark(-1, true);
  set_field_mark(100000, true);
  EXPECT_FALSE(field_marked(-1));
  EXPECT_FALSE(field_marked(100000));
  clear_field_marks();
  EXPECT_FALSE(field_marked(3));
}

}  // namespace
}  // namespace ldg

#include "form/create_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "fileset/new_file_set.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/le_bytes.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

using test::FixtureField;
using test::FixtureForm;

// Little-endian words of the written files, read by the test itself.
int word_at(const std::string& bytes, size_t at) { return test::le16s_at(bytes, at); }
uint32_t dword_at(const std::string& bytes, size_t at) { return test::le32_at(bytes, at); }

// A field descriptor as the test reads it from a ".scn".
struct StoredField {
  int page = 0;
  std::string name;  // up to its NUL, hidden bit as stored
  char type = 0;
  int name_col = 0, name_row = 0, data_col = 0, data_row = 0, length = 0, offset = 0;
  std::string text;
};

struct StoredForm {
  bool ok = false;
  std::string file_name;  // 8 bytes as stored
  int entry_count = 0, format_mark = 0;
  uint32_t text_offset = 0;
  std::vector<StoredField> entries;  // 0 .. n (the terminating one included)
};

StoredForm read_scn(const std::string& bytes) {
  StoredForm f;
  if (bytes.size() < 16) return f;
  f.file_name = bytes.substr(0, 8);
  f.entry_count = word_at(bytes, 8);
  f.format_mark = word_at(bytes, 10);
  f.text_offset = dword_at(bytes, 12);
  const size_t n = static_cast<size_t>(f.entry_count);
  if (f.entry_count < 1 || bytes.size() != 90 * (n + 1) + 17) return f;
  for (size_t i = 0; i <= n; ++i) {
    const size_t at = 16 + 30 * i;
    StoredField e;
    e.page = word_at(bytes, at);
    const std::string raw = bytes.substr(at + 2, 14);
    e.name = raw.substr(0, raw.find('\0'));
    e.type = bytes[at + 17];
    e.name_col = word_at(bytes, at + 18);
    e.name_row = word_at(bytes, at + 20);
    e.data_col = word_at(bytes, at + 22);
    e.data_row = word_at(bytes, at + 24);
    e.length = word_at(bytes, at + 26);
    e.offset = word_at(bytes, at + 28);
    const std::string slot = bytes.substr(f.text_offset + 60 * i, 60);
    e.text = slot.substr(0, slot.find('\0'));
    f.entries.push_back(e);
  }
  f.ok = true;
  return f;
}

// A line of the field list.
std::string listed(int field, const char* name, int size) {
  char line[48];
  std::snprintf(line, sizeof line, "%3d. %-14s %4d", field, name, size);
  return line;
}

// Keys that define one field at the designer cursor: the name, the type,
// `moves` (cursor keys before F8), the length and the help text.
std::string field_keys(const std::string& name, char type, const std::string& moves, int length,
                       const std::string& text = "") {
  return "<F7>" + name + "<Enter>" + std::string(1, type) + moves + "<F8>" + std::to_string(length) + "<Enter>" +
         text + "<Enter>";
}

// The index questions of a new file: max records 100 (16 entries a block),
// the field and, for a text field, the key length; confirmed.
std::string index_keys(int field, int key_length) {
  return "100<Enter>" + std::to_string(field) + "<Enter>" + (key_length > 0 ? std::to_string(key_length) + "<Enter>" : "") +
         " Y";
}

class CreateFileTest : public test::FaultDriveTest {
 protected:
  void SetUp() override {
    host().set_current_drive('C');
    host().change_directory("C:\\");
    test::reset_program_state();
    program().data_dir = "C:\\";
    program().menu_state = MENU_CREATE;
    overlay_state() = OverlayState{};
    use_script(std::string(40, ' '));
    test::size_work_buffers(8000, 8000);
  }

  void TearDown() override {
    if (active_file().record_file_open) host().close(active_file().record_handle);
    active_file() = ActiveFile{};
    index_state() = IndexState{};
  }

  // Runs create_file on these keys.
  bool create(const std::string& keys) {
    HeadlessBackend& console = use_script(keys);
    const bool result = create_file();
    beeps = console.beeps();
    snaps = console.snapshots();
    return result;
  }

  // Runs define_field for entry `index` on page 1 with the designer cursor at (row, column).
  bool define(int index, int row, int column, const std::string& keys) {
    if (form_block_empty) {
      reset_field_table();
      form_block_empty = false;
    }
    form_state().form_page = 1;
    prompt_state().designer_row = row;
    prompt_state().designer_col = column;
    HeadlessBackend& console = use_script(keys);
    const bool result = define_field(index);
    beeps = console.beeps();
    snaps = console.snapshots();
    return result;
  }

  // A fresh start for the next case of a table: state reset, drive C: empty.
  void fresh() {
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(entry);
    remap_drive();
    SetUp();
  }
  bool drive_empty() const { return std::filesystem::is_empty(dir()); }

  std::string file(const std::string& name) const { return tmp.exists("c/" + name) ? tmp.read_file("c/" + name) : ""; }
  bool exists(const std::string& name) const { return tmp.exists("c/" + name); }

  static std::string trimmed(const std::string& line) { return test::trimmed(line); }
  static std::string row_text(int row) { return test::trimmed_row(row); }
  // Row of a snapshot, trailing blanks dropped.
  std::string snap_row(size_t snap, int row) const {
    if (snap >= snaps.size()) return "<no snapshot>";
    return trimmed(test::snapshot_row(snaps[snap], row));
  }

  int beeps = 0;
  std::vector<std::string> snaps;
  bool form_block_empty = true;
};

// ---- The room rule ---------------------------------------------------------

TEST(DataRoomTest, RoomEndsByColumn38OfRow12) {
  struct Case {
    int row, column, room;
  } cases[] = {
      {12, 0, 38},   // one row: columns 1..38, the end character on row 13
      {12, 37, 1},
      {12, 38, 0},
      {11, 0, 77},
      {3, 0, 389},
      {13, 0, -1},   // nothing fits on the last row
      {13, 38, -39},
  };
  for (const Case& c : cases) EXPECT_EQ(data_room(c.row, c.column), c.room) << c.row << "," << c.column;
}

// ---- define_field ----------------------------------------------------------

TEST_F(CreateFileTest, DefinedFieldIsStoredAndDrawnAtTheDesignerCursor) {
  // Name at (5,2), data start two columns right of the name's end.
  ASSERT_TRUE(define(1, 5, 2, "NAME<Enter>a<Right><Right><F8>10<Enter>Help text<Enter>"));
  const FieldDef def = field_def(1);
  EXPECT_EQ(def.page, 1);
  EXPECT_EQ(def.display_name(), "NAME");
  EXPECT_EQ(def.type, 'A');
  EXPECT_EQ(def.name_row, 5);
  EXPECT_EQ(def.name_col, 2);
  EXPECT_EQ(def.data_row, 5);
  EXPECT_EQ(def.data_col, 8);
  EXPECT_EQ(def.length, 10);
  EXPECT_EQ(field_text(1), "Help text");
  EXPECT_EQ(screen_text(5, 2, 18), "NAME  [__________]");
  // The cursor waits after the end character.
  EXPECT_EQ(prompt_state().designer_row, 5);
  EXPECT_EQ(prompt_state().designer_col, 20);
}

TEST_F(CreateFileTest, NamesStartingWithDigitOrSignAreRefused) {
  for (const char* bad : {"9LIVES", "-X", ".X", "+X"}) {
    SCOPED_TRACE(bad);
    // Refused, acknowledged, and then Esc at the repeated question.
    EXPECT_FALSE(define(1, 4, 3, std::string(bad) + "<Enter><snap> <Esc>"));
    EXPECT_EQ(snap_row(0, 1), "Don't start name with [0-9] or [- + .]:");
    EXPECT_GE(beeps, 1);
    // The refused name is gone from the form.
    EXPECT_EQ(trimmed(screen_text(4, 0, 20)), "");
  }
  // A blank or a letter first is a name.
  ASSERT_TRUE(define(1, 3, 0, " AB<Enter><Enter><F8>2<Enter><Enter>"));
  EXPECT_EQ(field_def(1).display_name(), " AB");
  ASSERT_TRUE(define(2, 4, 0, "<Enter><Enter><F8>2<Enter><Enter>"));
  EXPECT_EQ(field_def(2).display_name(), "");  // an empty name is accepted
}

TEST_F(CreateFileTest, TypeTakesOnlyANCAndEnter) {
  ASSERT_TRUE(define(1, 3, 0, "X<Enter>x<F1>7c<F8>0<Enter>A*2<Enter>"));
  EXPECT_EQ(field_def(1).type, 'C');
  EXPECT_EQ(beeps, 3);  // x, F1 and 7
  ASSERT_TRUE(define(2, 6, 0, "Y<Enter><Enter><F8>1<Enter><Enter>"));
  EXPECT_EQ(field_def(2).type, 'A');
}

TEST_F(CreateFileTest, LengthIsCheckedAgainstRoomTypeAndZero) {
  struct Case {
    const char* what;
    char type;
    int row;
    const char* typed;
    const char* message;  // shown on the message line when refused; nullptr: accepted
    int length;
  } cases[] = {
      {"fills row 12", 'a', 12, "38", nullptr, 38},
      {"one over the room", 'a', 12, "39", "0 <= field size <= 38", 0},
      {"negative", 'a', 3, "-1", "0 <= field size <= 389", 0},
      {"minus inside the digits", 'a', 3, "1-2", "0 <= field size <= 389", 0},
      {"zero for a text field", 'a', 3, "0", "0 <= field size <= 389", 0},
      {"nothing typed for a text field", 'n', 3, "", "0 <= field size <= 389", 0},
      {"zero for a calculated field", 'c', 3, "0", nullptr, 0},
      {"numeric 30", 'n', 3, "30", nullptr, 30},
      {"numeric 31 with room to spare", 'n', 3, "31", "Max. of 30 for Numeric field", 0},
      {"row 13 takes no length at all", 'c', 13, "0", "0 <= field size <= -1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_block_empty = true;
    fresh_console();
    const std::string keys = std::string("F<Enter>") + c.type + "<Home>" + (c.row == 12 ? "<End><Up>" : "") +
                             (c.row == 13 ? "<End>" : "") + "<F8>" + c.typed + "<Enter>";
    if (c.message == nullptr) {
      ASSERT_TRUE(define(1, 3, 0, keys + "<Enter>"));
      EXPECT_EQ(field_def(1).length, c.length);
      EXPECT_EQ(field_def(1).data_row, c.row);
    } else {
      EXPECT_FALSE(define(1, 3, 0, keys + "<snap><Esc>"));
      EXPECT_EQ(snap_row(0, 15), c.message);
      // The typed number is gone, the question stays.
      EXPECT_EQ(snap_row(0, 1).substr(0, 20), "Enter field length:");
      EXPECT_EQ(trimmed(snap_row(0, 1).size() > 20 ? snap_row(0, 1).substr(20, 6) : ""), "");
    }
  }
}

TEST_F(CreateFileTest, RangeRefusalBeepsAndTheNextAnswerCounts) {
  ASSERT_TRUE(define(1, 12, 0, "<Enter>a<F8>40<Enter>38<Enter><Enter>"));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(field_def(1).length, 38);
  // The data runs to column 38 of row 12; the end character wraps to row 13.
  EXPECT_EQ(screen_text(12, 0, 40), "[" + std::string(38, '_') + " ");
  EXPECT_EQ(screen_text(13, 0, 1), "]");
  EXPECT_EQ(prompt_state().designer_row, 13);
  EXPECT_EQ(prompt_state().designer_col, 1);
}

TEST_F(CreateFileTest, CalculatedFieldOfLengthZeroShowsTwelvePositions) {
  ASSERT_TRUE(define(1, 3, 0, "A<Enter>a<F8>5<Enter><Enter>"));
  ASSERT_TRUE(define(2, 4, 0, "SUM<Enter>c<Right><F8>0<Enter><snap>A*2<Enter>"));
  // While the formula is typed the fields are listed with their sizes.
  EXPECT_EQ(snap_row(0, 3), " #   Field name     Size");
  EXPECT_EQ(snap_row(0, 4), listed(1, "A", 5));
  EXPECT_EQ(snap_row(0, 5), listed(2, "SUM", 0));
  EXPECT_EQ(snap_row(0, 15), "Enter calculation formula.");
  EXPECT_EQ(field_text(2), "A*2");
  EXPECT_EQ(field_def(2).length, 0);
  // Afterwards the page is drawn again in layout mode.
  EXPECT_EQ(screen_text(4, 0, 18), "SUM [____________]");
}

TEST_F(CreateFileTest, EscAtEachStepEndsTheDefinition) {
  const char* steps[] = {
      "<Esc>",                                   // name
      "N<Enter>a<Esc>",                          // data position
      "N<Enter>a<F8><Esc>",                      // length
      "N<Enter>a<F8>3<Enter><Esc>",              // text
  };
  for (const char* keys : steps) {
    SCOPED_TRACE(keys);
    EXPECT_FALSE(define(1, 3, 0, keys));
  }
  // Esc at the text leaves the slot as it was.
  set_field_text(1, "old");
  EXPECT_FALSE(define(1, 3, 0, "N<Enter>a<F8>3<Enter>new<Esc>"));
  EXPECT_EQ(field_text(1), "old");
  EXPECT_EQ(row_text(1), "");
}

TEST_F(CreateFileTest, DataStartIsFixedOnlyByF8) {
  // Letters and other function keys beep instead of fixing the start.
  ASSERT_TRUE(define(1, 3, 0, "N<Enter>a<Right>x<F7><F8>3<Enter><Enter>"));
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(field_def(1).data_col, 2);
}

TEST_F(CreateFileTest, TextSlotTakes31CharactersAndF9Edits) {
  const std::string long_text(35, 'h');
  ASSERT_TRUE(define(1, 3, 0, "N<Enter>a<F8>3<Enter>" + long_text + "<Enter>"));
  EXPECT_EQ(field_text(1), std::string(31, 'h'));
  EXPECT_EQ(beeps, 4);
  // F9 opens the line editor on what was typed; its first position is overwritten.
  ASSERT_TRUE(define(2, 5, 0, "M<Enter>a<F8>3<Enter>abcd<F9>X<Enter>"));
  EXPECT_EQ(field_text(2), "Xbcd");
}

TEST_F(CreateFileTest, ModifyFormKeepsTheLengthAndRefusesAStartWhereItWontFit) {
  program().menu_state = MENU_MISC;
  reset_field_table();
  form_block_empty = false;
  FieldDef def;
  def.page = 1;
  def.type = 'A';
  def.length = 38;
  set_field_def(1, def);
  // Row 12, column 0 holds 38 characters: no length is asked.
  ASSERT_TRUE(define(1, 3, 0, "N<Enter>a<End><Up><F8><Enter>"));
  EXPECT_EQ(field_def(1).length, 38);
  EXPECT_EQ(field_def(1).data_row, 12);

  def.length = 39;
  set_field_def(1, def);
  ASSERT_TRUE(define(1, 3, 0, "N<Enter>a<End><Up><F8><snap> <Up><F8><Enter>"));
  EXPECT_EQ(snap_row(0, 15), "Won't fit - try again:");
  EXPECT_EQ(field_def(1).length, 39);
  EXPECT_EQ(field_def(1).data_row, 11);
}

// ---- create_file -----------------------------------------------------------

// Keys up to the designer of a new file NEW without a copied form.
const std::string START = "<Enter>NEW<Enter><Enter><Enter>";

// Two fields on page 1, Done, index on field 1 with 5 characters.
const std::string TWO_FIELDS = field_keys("NAME", 'a', "<Right>", 10, "Name help") + "<Enter>" +
                               field_keys("AGE", 'n', "<Right>", 3) + "<F10>" + index_keys(1, 5);

TEST_F(CreateFileTest, NewFileSetIsWrittenAndLoaded) {
  ASSERT_TRUE(create(START + TWO_FIELDS + "<Enter><Enter><Enter>"));

  const StoredForm scn = read_scn(file("NEW.scn"));
  ASSERT_TRUE(scn.ok) << file("NEW.scn").size();
  EXPECT_EQ(scn.file_name, std::string("NEW\0\0\0\0\0", 8));
  EXPECT_EQ(scn.entry_count, 3);
  EXPECT_EQ(scn.format_mark, 14);
  EXPECT_EQ(scn.text_offset, 30u * 4 + 17);
  const StoredField& e0 = scn.entries[0];
  EXPECT_EQ(e0.page, 1);
  EXPECT_EQ(e0.type, 'N');
  EXPECT_EQ(e0.length, 2);
  EXPECT_EQ(e0.offset, 0);
  EXPECT_EQ(e0.text.substr(0, 3), "NEW");
  const StoredField& name = scn.entries[1];
  EXPECT_EQ(name.name, "NAME");
  EXPECT_EQ(name.type, 'A');
  EXPECT_EQ(name.name_row, 3);
  EXPECT_EQ(name.data_col, 5);
  EXPECT_EQ(name.length, 10);
  EXPECT_EQ(name.offset, 2);
  EXPECT_EQ(name.text, "Name help");
  const StoredField& age = scn.entries[2];
  EXPECT_EQ(age.name, "AGE");
  EXPECT_EQ(age.type, 'N');
  EXPECT_EQ(age.name_row, 4);
  EXPECT_EQ(age.name_col, 0);
  EXPECT_EQ(age.length, 3);
  EXPECT_EQ(age.offset, 12);
  EXPECT_EQ(scn.entries[3].page, 0);

  // 2 + 10 + 3 = 15 bytes make a record of 16; the file holds the header slot.
  const std::string fil = file("NEW.fil");
  ASSERT_EQ(fil.size(), 16u);
  EXPECT_EQ(word_at(fil, 0), 16);
  EXPECT_EQ(word_at(fil, 2), 0);
  EXPECT_EQ(word_at(fil, 4), 0);
  EXPECT_EQ(fil.substr(6), std::string(10, '\0'));  // no password

  // Index: header, directory and one empty block of 16 entries of 7 bytes.
  const std::string ndx = file("NEW.ndx");
  ASSERT_EQ(ndx.size(), 18u + 2 * 16 * 7);
  EXPECT_EQ(ndx.substr(0, 8), std::string("NEW\0\0\0\0\0", 8));
  EXPECT_EQ(word_at(ndx, 8), 1);
  EXPECT_EQ(word_at(ndx, 10), 5);
  EXPECT_EQ(word_at(ndx, 12), 16);
  EXPECT_EQ(word_at(ndx, 14), 1);
  EXPECT_EQ(word_at(ndx, 16), 0);

  const ActiveFile& f = active_file();
  EXPECT_EQ(f.base_name, "NEW");
  EXPECT_EQ(f.index_name, "NEW");
  EXPECT_EQ(f.screen_name, "NEW");
  EXPECT_EQ(f.record_size, 16);
  EXPECT_EQ(f.record_count, 0);
  EXPECT_TRUE(f.password_given);
  EXPECT_EQ(program().menu_state, MENU_QUIT);
  EXPECT_EQ(count_fields(), 3);
}

TEST_F(CreateFileTest, RecordSizeIsAtLeast14AndEven) {
  struct Case {
    int length, record_size;
  } cases[] = {{3, 14}, {12, 14}, {13, 16}, {21, 24}, {22, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    fresh();
    ASSERT_TRUE(create(START + field_keys("F", 'a', "<Right>", c.length) + "<F10>" + index_keys(1, 1) +
                       "<Enter><Enter><Enter>"));
    const std::string fil = file("NEW.fil");
    ASSERT_EQ(fil.size(), static_cast<size_t>(c.record_size));
    EXPECT_EQ(word_at(fil, 0), c.record_size);
  }
}

TEST_F(CreateFileTest, PasswordIsAskedAgainUntilBothEntriesAgree) {
  ASSERT_TRUE(create(START + TWO_FIELDS + "<Enter>" + "ab<Enter>cd<Enter><snap>xy<Enter>xy<Enter>"));
  EXPECT_EQ(snap_row(0, 15), "Password (1-8 char's):");
  // Nothing typed was shown.
  EXPECT_EQ(snap_row(0, 1).find("ab"), std::string::npos);
  const std::string fil = file("NEW.fil");
  ASSERT_EQ(fil.size(), 16u);
  // Stored scrambled: neither the plain characters nor empty.
  EXPECT_NE(fil.substr(6, 2), "xy");
  EXPECT_NE(fil[6], '\0');
  EXPECT_NE(fil[7], '\0');
  EXPECT_EQ(fil.substr(8), std::string(8, '\0'));
  EXPECT_EQ(active_file().password, "xy");
  EXPECT_TRUE(active_file().password_given);
}

TEST_F(CreateFileTest, DecliningTheSaveGoesBackToDesigningWithAllFields) {
  const std::string first = field_keys("NAME", 'a', "<Right>", 10) + "<F10>" + index_keys(1, 5);
  // N at the save question: nothing is written, the designer continues
  // after the last field; a second field, Done, index again, then save.
  // The designer resumes on row 13 after the last field of the page.
  const std::string keys = START + first + "N<snap>" + "<Up><Up>" + field_keys("CITY", 'a', "<Right>", 8) +
                           "<F10>" + index_keys(2, 4) + "Y<Enter><Enter>";
  HeadlessBackend& console = use_script(keys);
  // Check the disk at the moment of the snapshot through the result only:
  // the files must carry both fields.
  ASSERT_TRUE(create_file());
  snaps = console.snapshots();
  EXPECT_EQ(snap_row(0, 1).substr(0, 18), "Create screen form");
  const StoredForm scn = read_scn(file("NEW.scn"));
  ASSERT_TRUE(scn.ok);
  ASSERT_EQ(scn.entry_count, 3);
  EXPECT_EQ(scn.entries[1].name, "NAME");
  EXPECT_EQ(scn.entries[2].name, "CITY");
  EXPECT_EQ(scn.entries[2].name_row, 11);
  EXPECT_EQ(word_at(file("NEW.ndx"), 8), 2);
  EXPECT_EQ(word_at(file("NEW.fil"), 0), 20);
}

TEST_F(CreateFileTest, NothingIsWrittenBeforeTheSave) {
  struct Case {
    const char* what;
    std::string tail;  // keys after the first field and Done
  } cases[] = {
      {"Esc at the save, confirmed", index_keys(1, 5) + "<Esc><Esc>"},
      {"Esc in the index dialog, confirmed", "<Esc><Esc>"},
      {"Esc in the index dialog, then abandoning the design", "<Esc>x<Esc><Esc>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    EXPECT_FALSE(create(START + field_keys("NAME", 'a', "<Right>", 10) + "<F10>" + c.tail));
    EXPECT_FALSE(exists("NEW.scn"));
    EXPECT_FALSE(exists("NEW.ndx"));
    EXPECT_FALSE(exists("NEW.fil"));
  }
}

TEST_F(CreateFileTest, LimitAtDoneReturnsToTheDesigner) {
  settings().max_record_size = 20;
  // A field of 30: at Done the size 32 is refused; the design goes on and
  // is then abandoned.
  EXPECT_FALSE(create(START + field_keys("BIG", 'a', "<Right>", 30) + "<F10><snap> <snap><Esc><Esc>"));
  EXPECT_EQ(snap_row(0, 15), "Record size [32] GT max [20]:");
  EXPECT_EQ(snap_row(1, 1).substr(0, 18), "Create screen form");
  EXPECT_FALSE(exists("NEW.scn"));
}

TEST_F(CreateFileTest, ExistingRecordFileNeedsYesToBeOverwritten) {
  tmp.write_file("c/NEW.fil", "keep me");
  EXPECT_FALSE(create("<Enter>NEW<Enter><snap><Enter>"));
  EXPECT_EQ(snap_row(0, 1), "WARNING: File exists. OK (Y/N)<N>");
  EXPECT_EQ(file("NEW.fil"), "keep me");
  EXPECT_GE(beeps, 1);

  ASSERT_TRUE(create("<Enter>NEW<Enter>Y<Enter><Enter>" + TWO_FIELDS + "<Enter><Enter><Enter>"));
  EXPECT_EQ(file("NEW.fil").size(), 16u);
}

TEST_F(CreateFileTest, EscAtPathOrNameEndsWithoutWriting) {
  EXPECT_FALSE(create("<Esc>"));
  EXPECT_FALSE(create("<Enter><Esc>"));
  EXPECT_TRUE(drive_empty());
}

TEST_F(CreateFileTest, CopiedFormKeepsFieldsTextsPositionsAndHiddenMark) {
  FixtureForm old;
  old.fields = {FixtureField("CODE", 'A', 3, 0, 3, 6, 4, 1, false, "Code help"),
                FixtureField("SECRET", 'N', 4, 0, 4, 8, 5, 1, true, ":999"),
                FixtureField("TOTAL", 'C', 3, 0, 3, 7, 0, 2, false, "SECRET*2")};
  test::write_fixture_scn(dir(), "OLD", old);
  // Y, the path (Enter: here), pick OLD (the only name) with Enter; the
  // design continues on page 2 after TOTAL: Done.
  const std::string keys = "<Enter>NEW<Enter>Y<Enter><Enter><snap><F10>" + index_keys(1, 4) + "<Enter><Enter><Enter>";
  ASSERT_TRUE(create(keys));
  EXPECT_EQ(snap_row(0, 0).substr(28, 8), "Pg2  Fd4");

  const StoredForm scn = read_scn(file("NEW.scn"));
  ASSERT_TRUE(scn.ok);
  EXPECT_EQ(scn.file_name, std::string("NEW\0\0\0\0\0", 8));
  ASSERT_EQ(scn.entry_count, 4);
  EXPECT_EQ(scn.entries[0].length, 2);
  EXPECT_EQ(scn.entries[1].name, "CODE");
  EXPECT_EQ(scn.entries[1].text, "Code help");
  EXPECT_EQ(scn.entries[1].data_col, 6);
  EXPECT_EQ(scn.entries[2].name, std::string("\xD3") + "ECRET");  // 'S' | 0x80: still hidden
  EXPECT_EQ(scn.entries[2].text, ":999");
  EXPECT_EQ(scn.entries[2].offset, 6);
  EXPECT_EQ(scn.entries[3].name, "TOTAL");
  EXPECT_EQ(scn.entries[3].page, 2);
  EXPECT_EQ(scn.entries[3].length, 0);
  EXPECT_EQ(scn.entries[3].text, "SECRET*2");
  // 2 + 4 + 5 = 11: the smallest record.
  EXPECT_EQ(word_at(file("NEW.fil"), 0), 14);
  EXPECT_EQ(file("OLD.scn"), test::fixture_scn_bytes("OLD", old));  // the source is untouched
}

TEST_F(CreateFileTest, CopyWithoutFormOrWithBadFormEnds) {
  // No ".scn" in the directory: "No files", acknowledged.
  EXPECT_FALSE(create("<Enter>NEW<Enter>Y<Enter> "));
  EXPECT_FALSE(exists("NEW.scn"));

  // A form that cannot be read.
  tmp.write_file("c/BAD.scn", "");
  EXPECT_FALSE(create("<Enter>NEW<Enter>Y<Enter><Enter><snap> "));
  EXPECT_EQ(snap_row(0, 15).substr(0, 28), "ERROR [Can't read form file.");
  EXPECT_NE(snap_row(0, 15).find("-39]"), std::string::npos);
  EXPECT_FALSE(exists("NEW.scn"));
}

TEST_F(CreateFileTest, DiskErrorIsRetriedFromTheScreenForm) {
  // The second file created (the index) fails once; Ret writes all three again.
  FaultPlan plan;
  plan.create = 2;
  faults->set_plan(plan);
  // Spare acknowledgements, so that a wrongly written index is reported
  // here rather than ending the script.
  // The failure itself is shown first ("Can't create file. "), then the
  // question.
  EXPECT_TRUE(create(START + TWO_FIELDS + "<Enter><Enter><Enter><snap><Enter><snap><Enter>    "));
  EXPECT_EQ(snap_row(0, MESSAGE_ROW).substr(0, 32), "ERROR [Can't create file. :1-1]:");
  EXPECT_EQ(snap_row(1, 1), "Disk error.  <Esc> or fix, press <Ret>");
  EXPECT_EQ(file("NEW.scn").size(), 90u * 4 + 17);
  EXPECT_EQ(file("NEW.ndx").size(), 18u + 2 * 16 * 7);
  EXPECT_EQ(file("NEW.fil").size(), 16u);
  EXPECT_EQ(active_file().base_name, "NEW");
}

TEST_F(CreateFileTest, DiskErrorWithEscEndsAndWritesNoFurtherFile) {
  // The screen form is written, the index fails; Esc gives up: the record
  // file is never written.
  FaultPlan plan;
  plan.create = 2;
  faults->set_plan(plan);
  EXPECT_FALSE(create(START + TWO_FIELDS + "<Enter><Enter><Enter><Enter><Esc>"));
  EXPECT_TRUE(exists("NEW.scn"));
  EXPECT_FALSE(exists("NEW.fil"));
}

TEST_F(CreateFileTest, FailedCreateFromTheMenuLeavesNoFileSetActive) {
  HeadlessBackend& console = use_script(START + field_keys("NAME", 'a', "<Right>", 10) + "<F10><Esc><Esc>");
  run_create_menu('1');
  EXPECT_TRUE(console.keys_used_up());
  EXPECT_TRUE(active_file().base_name.empty());
  EXPECT_EQ(field_def(1).page, 0);
  EXPECT_TRUE(drive_empty());
}

// The overlay made at the start of the design is saved at once; abandoning
// the Create takes it away again (the file set it belonged to was never
// written), leaves overlays that were there before, and shows no page or
// field of the given-up design in the header afterwards.
TEST_F(CreateFileTest, AnAbandonedCreateLeavesNoOverlayOfItsOwn) {
  const std::string with_overlay = "<Enter>NEW<Enter><Enter>yHi<F10><Enter>";
  struct Case {
    const char* what;
    std::string keys;
    bool created;
  } cases[] = {
      {"abandoned in the design", with_overlay + field_keys("NAME", 'a', "<Right>", 10) + "<F10><Esc><Esc>", false},
      {"abandoned before the first field", with_overlay + "<Esc><Esc>", false},
      {"completed", with_overlay + TWO_FIELDS + "<Enter><Enter><Enter>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    tmp.write_file("c/NEW.ov2", std::string(640, ' '));  // left from an earlier set of that name
    HeadlessBackend& console = use_script(c.keys);
    run_create_menu('1');
    EXPECT_TRUE(console.keys_used_up());
    EXPECT_EQ(exists("NEW.ov1"), c.created);
    EXPECT_TRUE(exists("NEW.ov2"));
    EXPECT_EQ(exists("NEW.fil"), c.created);
    if (c.created) continue;
    EXPECT_EQ(form_state().form_page, 0);
    program().menu_state = MENU_CREATE;
    draw_screen_header();
    EXPECT_EQ(row_text(0).find("Pg"), std::string::npos) << row_text(0);
  }
}

// ---- The CREATE menu --------------------------------------------------------

TEST_F(CreateFileTest, OverlayItemAsksForThePage) {
  // Esc at "Page <1>": the editor does not run.
  HeadlessBackend& cancelled = use_script("<snap><Esc>");
  run_create_menu('3');
  ASSERT_EQ(cancelled.snapshots().size(), 1u);
  snaps = cancelled.snapshots();
  EXPECT_EQ(snap_row(0, 1), "Page <1>");
  EXPECT_TRUE(cancelled.keys_used_up());
  EXPECT_EQ(row_text(15), "");

  // A page typed (and Enter for the default) runs the editor, which here
  // refuses at once because no file is active.
  for (const char* keys : {"4<Enter><snap> ", "<Enter><snap> "}) {
    SCOPED_TRACE(keys);
    HeadlessBackend& console = use_script(keys);
    run_create_menu('3');
    snaps = console.snapshots();
    EXPECT_EQ(snap_row(0, 1).substr(0, 23), "There is no active file");
  }
}

TEST_F(CreateFileTest, ZeroLeavesTheCreateMenu) {
  program().menu_state = MENU_CREATE;
  run_create_menu('0');
  EXPECT_EQ(program().menu_state, MENU_QUIT);
  EXPECT_EQ(prompt_state().screen_title, "    CREATE     ");
}

}  // namespace
}  // namespace ldg

#include "entry/field_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "entry/formula.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "index/index_file.h"
#include "platform/host.h"
#include "platform/posix_host.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/drive_session.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

// Field numbers of the fixture form.
constexpr int NAME = 1;     // A 10, data from row 3, column 7
constexpr int QTY = 2;      // N 5, pattern ":1..12;month"
constexpr int ANSWER = 3;   // A 3, pattern ":Yes,No"
constexpr int DATE = 4;     // A 8
constexpr int NOTES = 5;    // A 100, data from row 6, column 20: rows 6 to 9
constexpr int TOTAL = 6;    // C 8, "[2]*2"
constexpr int SHOWN = 7;    // C 0: stores nothing

constexpr uint8_t SEP = 0xC4;

struct FieldShape {
  const char* name;
  char type;
  int data_row, data_col, length;
  const char* text;
};

const FieldShape FORM[] = {
    {"NAME", 'A', 3, 6, 10, ""},
    {"QTY", 'N', 4, 6, 5, ":1..12;month"},
    {"ANSWER", 'A', 5, 6, 3, ":Yes,No"},
    {"DATE", 'A', 5, 20, 8, "Date of order"},
    {"NOTES", 'A', 6, 19, 100, ""},
    {"TOTAL", 'C', 10, 6, 8, "[2]*2"},
    {"SHOWN", 'C', 11, 6, 0, "[2]+1"},
};

// The fixture form in the form block, a record buffer with guard bytes
// after the record, and a host with a fixed date. Add records is the menu
// in use unless a test says otherwise.
class FieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_program_state();
    program().menu_state = MENU_ADD;
    formula_state() = FormulaState{};
    entry_state() = EntryState{};
    test::size_work_buffers(8000, 2000);
    reset_field_table();
    int offset = 2;
    int index = 1;
    for (const FieldShape& s : FORM) {
      FieldDef def;
      def.page = 1;
      def.set_name(s.name);
      def.type = s.type;
      def.name_row = static_cast<int16_t>(s.data_row);
      def.name_col = 0;
      def.data_row = static_cast<int16_t>(s.data_row);
      def.data_col = static_cast<int16_t>(s.data_col);
      def.length = static_cast<int16_t>(s.length);
      def.offset = static_cast<int16_t>(offset);
      offsets.push_back(offset);
      offset += s.length;
      ASSERT_TRUE(set_field_def(index, def));
      ASSERT_TRUE(set_field_text(index, s.text));
      if (s.type == 'C') ++form_state().calc_field_count;
      ++index;
    }
    record_size = static_cast<size_t>(offset);
    record.assign(record_size + GUARD, 0xEE);
    std::fill(record.begin(), record.begin() + static_cast<long>(record_size), uint8_t{0});
    form_state().form_page = 1;
    set_date({1995, 6, 15});
  }

  void TearDown() override { set_host(nullptr); }

  void set_date(DosDate date) {
    HostConfig config;
    config.drives['C' - 'A'] = dir.path();
    config.date = date;
    set_host(nullptr);
    host_ = std::make_unique<PosixHost>(config);
    set_host(host_.get());
  }

  int offset_of(int field) const { return offsets[static_cast<size_t>(field) - 1]; }
  int length_of(int field) const { return FORM[field - 1].length; }

  // The stored bytes of a field.
  std::string field_bytes(int field) const {
    const auto at = record.begin() + offset_of(field);
    return std::string(at, at + length_of(field));
  }
  // A field's text up to its first NUL.
  std::string stored(int field) const {
    const std::string bytes = field_bytes(field);
    return bytes.substr(0, bytes.find('\0'));
  }
  void put(int field, const std::string& value) {
    std::string cell = value.substr(0, static_cast<size_t>(length_of(field)));
    cell.resize(static_cast<size_t>(length_of(field)), '\0');
    std::memcpy(record.data() + offset_of(field), cell.data(), cell.size());
  }
  bool guard_intact() const {
    for (size_t k = record_size; k < record.size(); ++k)
      if (record[k] != 0xEE) return false;
    return true;
  }

  int edit(int field, const std::string& keys, bool show_help = true, unsigned number = 7) {
    backend = &use_script(keys);
    return edit_field(field, record.data(), record_size, show_help, number);
  }
  int beeps() const { return backend->beeps(); }

  // Row `row` of snapshot i, and its cursor "R,C".
  std::string snap_row(size_t i, int row) const { return test::snapshot_row(backend->snapshots().at(i), row); }
  std::string snap_cursor(size_t i) const {
    std::istringstream in(backend->snapshots().at(i));
    std::string line;
    std::getline(in, line);
    const size_t at = line.find("cursor=");
    return line.substr(at + 7, line.find(' ', at) - at - 7);
  }

  static constexpr size_t GUARD = 16;
  test::TempDir dir;
  std::unique_ptr<PosixHost> host_;
  std::vector<int> offsets;
  size_t record_size = 0;
  std::vector<uint8_t> record;
  HeadlessBackend* backend = nullptr;
};

// ---------------------------------------------------------------------------
// Ending keys.

TEST_F(FieldEditorTest, EndingKeysAreReturnedAsTheirCodes) {
  struct Case {
    const char* keys;
    int menu;
    int expected;
  };
  const Case cases[] = {
      {"<Enter>", MENU_ADD, EDIT_RET},          {"<Tab>", MENU_ADD, EDIT_TAB},
      {"<C-t>", MENU_ADD, EDIT_CTRL_T},         {"<Esc>", MENU_ADD, EDIT_ESC},
      {"<F1>", MENU_ADD, SCAN_F1},              {"<F3>", MENU_ADD, SCAN_F3},
      {"<F4>", MENU_ADD, SCAN_F4},              {"<F5>", MENU_ADD, SCAN_F5},
      {"<F10>", MENU_ADD, SCAN_F10},            {"<PgUp>", MENU_ADD, SCAN_PGUP},
      {"<PgDn>", MENU_ADD, SCAN_PGDN},          {"<S-Tab>", MENU_ADD, SCAN_SHIFT_TAB},
      {"<F2>", MENU_ADD, EDIT_RET},             {"<F2>", MENU_VIEW_EDIT, SCAN_F2},
      {"<F8><Tab>", MENU_ADD, EDIT_TAB},        {"<F8>", MENU_VIEW_EDIT, SCAN_F8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    program().menu_state = c.menu;
    EXPECT_EQ(edit(NAME, c.keys), c.expected);
    EXPECT_EQ(beeps(), 0);
  }
}

TEST_F(FieldEditorTest, ZeroLengthFieldReturnsRetWithoutReadingAKey) {
  EXPECT_EQ(edit(SHOWN, ""), EDIT_RET);
  EXPECT_EQ(edit(0, ""), EDIT_RET) << "entry 0 is the status word";
  EXPECT_EQ(edit(99, ""), EDIT_RET) << "no such field";
}

TEST_F(FieldEditorTest, KeysThatCannotActBeepAndChangeNothing) {
  put(NAME, "abc");
  // BS at the first position, Ctrl-F away from it, other control keys and
  // function keys.
  EXPECT_EQ(edit(NAME, "<BS><C-b><F7><A-x><Right><C-f><Enter>"), EDIT_RET);
  EXPECT_EQ(beeps(), 5);
  EXPECT_EQ(stored(NAME), "abc");
  EXPECT_FALSE(entry_state().field_changed);
}

// ---------------------------------------------------------------------------
// Typing, moving and the stored bytes.

TEST_F(FieldEditorTest, EditingKeysGiveTheStoredText) {
  struct Case {
    const char* before;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {"", "abc<Enter>", "abc"},
      {"abcdef", "XY<Enter>", "XYcdef"},                      // overwrite
      {"abcdef", "<End><BS><Enter>", "abcde"},
      {"abcdef", "<Right><Right><BS><Enter>", "acdef"},
      {"abcdef", "<Right><Del><Enter>", "acdef"},
      {"abcdef", "<End><Left><Left><Del><Enter>", "abcdf"},
      {"abc", "<Ins>X<Enter>", "Xabc"},
      {"abc", "<Right><Ins>XY<Enter>", "aXYbc"},
      {"0123456789", "<Ins>X<Enter>", "X012345678"},           // the last character is lost
      {"abc", "<Right><Right><Right><Right><Right>Z<Enter>", "abcZ"},  // Right only over text
      {"0123456789", "<End>X<Enter>", "012345678X"},           // End stops on the last position
      {"0123456789", "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>X<Enter>",
       "012345678X"},
      {"abcdef", "<End><Home>Z<Enter>", "Zbcdef"},
      {"abcdef", "<Left>Z<Enter>", "Zbcdef"},
      {"abcdef", "<F6>xy<Enter>", "xy"},
      {"abc", "<F6><Enter>", ""},
      {"ab", "<Ins><Ins>X<Enter>", "Xb"},                      // insert mode toggled off again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " + " + c.keys);
    put(NAME, c.before);
    EXPECT_EQ(edit(NAME, c.keys), EDIT_RET);
    EXPECT_EQ(stored(NAME), c.after);
    EXPECT_EQ(beeps(), 0);
  }
}

TEST_F(FieldEditorTest, TypingAtTheFieldEndBeeps) {
  EXPECT_EQ(edit(ANSWER, "Yesx<Enter>"), EDIT_RET);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(field_bytes(ANSWER), "Yes");
  EXPECT_TRUE(guard_intact());
}

TEST_F(FieldEditorTest, TrailingBlanksAndControlCharactersBecomeNul) {
  EXPECT_EQ(edit(NAME, "abc   <Enter>"), EDIT_RET);
  EXPECT_EQ(field_bytes(NAME), std::string("abc\0\0\0\0\0\0\0", 10));
  // Inner blanks stay; the editor can write them only when the text changed.
  EXPECT_EQ(edit(NAME, "<End> a <Enter>"), EDIT_RET);
  EXPECT_EQ(field_bytes(NAME), std::string("abc a\0\0\0\0\0", 10));

  // A last character above 127 is no blank.
  EXPECT_EQ(edit(NAME, "<F6>xé<Enter>"), EDIT_RET);
  EXPECT_EQ(field_bytes(NAME), std::string("x\x82\0\0\0\0\0\0\0\0", 10));

  // Unchanged text is not touched, blanks included.
  put(NAME, "keep  ");
  EXPECT_EQ(edit(NAME, "<Enter>"), EDIT_RET);
  EXPECT_EQ(field_bytes(NAME), std::string("keep  \0\0\0\0", 10));
}

TEST(ClearTrailingBlanks, KeepsEverythingFromTheLastOtherCharacter) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {std::string("ab  \x01\x1f\0 ", 8), std::string("ab\0\0\0\0\0\0", 8)},
      {std::string("ab\x82 ", 4), std::string("ab\x82\0", 4)},  // above 127: kept
      {std::string("a b ", 4), std::string("a b\0", 4)},
      {std::string("    ", 4), std::string("\0\0\0\0", 4)},
      {std::string("abc!", 4), std::string("abc!", 4)},          // 33 is the first kept code
      {std::string("\x7f ", 2), std::string("\x7f\0", 2)},
  };
  for (const Case& c : cases) {
    std::string bytes = c.before;
    clear_trailing_blanks(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(bytes, c.after);
  }
}

TEST_F(FieldEditorTest, FieldChangedFollowsTheWorkingCopy) {
  put(NAME, "abc");
  edit(NAME, "<Right><Left><End><Home><Enter>");
  EXPECT_FALSE(entry_state().field_changed);
  edit(NAME, "a<Enter>");  // the same character typed over itself
  EXPECT_FALSE(entry_state().field_changed);
  edit(NAME, "X<BS>a<Enter>");
  EXPECT_TRUE(entry_state().field_changed);
  edit(NAME, "<Enter>");
  EXPECT_FALSE(entry_state().field_changed) << "cleared when an edit starts";
}

TEST_F(FieldEditorTest, EscStillLeavesTheTypedTextInTheRecord) {
  // What Esc abandons is the caller's decision; the editor hands the text over.
  EXPECT_EQ(edit(NAME, "abc<Esc>"), EDIT_ESC);
  EXPECT_EQ(stored(NAME), "abc");
}

TEST_F(FieldEditorTest, FieldEndingOutsideTheRecordIsCutToIt) {
  // A record buffer that ends in the middle of NAME: nothing beyond it is
  // read or written.
  const size_t short_size = static_cast<size_t>(offset_of(NAME)) + 4;
  std::vector<uint8_t> small(short_size + 8, 0xEE);
  std::fill(small.begin(), small.begin() + static_cast<long>(short_size), uint8_t{0});
  backend = &use_script("abcdef<Enter>");
  EXPECT_EQ(edit_field(NAME, small.data(), short_size, true, 1), EDIT_RET);
  EXPECT_EQ(std::string(small.begin() + offset_of(NAME), small.begin() + static_cast<long>(short_size)), "abcd");
  EXPECT_EQ(beeps(), 2);
  for (size_t k = short_size; k < small.size(); ++k) EXPECT_EQ(small[k], 0xEE);

  backend = &use_script("");
  EXPECT_EQ(edit_field(NOTES, small.data(), short_size, true, 1), EDIT_RET) << "outside the record";
  EXPECT_EQ(edit_field(NAME, nullptr, 0, true, 1), EDIT_RET);
}

// ---------------------------------------------------------------------------
// The screen.

TEST_F(FieldEditorTest, FieldIsDrawnWithFillCharactersAndLeftWithBlanks) {
  put(NAME, "abc");
  edit(NAME, "<snap><End><BS><snap>x<Ins><Home>Z<snap><Enter>");
  // data from column 7: fill characters for NUL while editing
  EXPECT_EQ(snap_row(0, 3).substr(7, 10), "abc_______");
  EXPECT_EQ(snap_row(1, 3).substr(7, 10), "ab________");
  EXPECT_EQ(snap_row(2, 3).substr(7, 10), "Zabx______");
  EXPECT_EQ(snap_row(2, 2).substr(36, 3), "INS");
  // Afterwards: NUL positions blank, the separator back under "INS".
  EXPECT_EQ(screen_text(3, 7, 10), "Zabx      ");
  EXPECT_EQ(screen_text(2, 36, 3), std::string(3, static_cast<char>(SEP)));
}

TEST_F(FieldEditorTest, ShorterPasteOrDittoLeavesNoStaleCharacters) {
  std::strcpy(entry_state().entry_clipboard.data(), "xy");
  put(NAME, "abcdefgh");
  edit(NAME, "<Right><A-v><snap><Enter>");
  EXPECT_EQ(snap_row(0, 3).substr(7, 10), "axy_______");
  EXPECT_EQ(stored(NAME), "axy");

  entry_state().previous_record.assign(record.begin(), record.end());  // NAME "axy"
  put(NAME, "longer text");
  edit(NAME, "\\<snap><Enter>");
  EXPECT_EQ(snap_row(0, 3).substr(7, 10), "axy_______");
  EXPECT_EQ(stored(NAME), "axy");
}

TEST_F(FieldEditorTest, EmptyFieldWhileAddingIsNotRedrawn) {
  // Marks on the screen where the field's data lies show what was drawn over.
  auto mark = [] {
    set_cursor(3, 7);
    put_text("##########");
  };
  entry_state().adding_records = true;
  mark();
  edit(NAME, "<Enter>");
  EXPECT_EQ(screen_text(3, 7, 10), "##########");

  entry_state().adding_records = false;
  mark();
  edit(NAME, "<snap><Enter>");
  EXPECT_EQ(snap_row(0, 3).substr(7, 10), "__________");
  EXPECT_EQ(screen_text(3, 7, 10), "          ");

  // While adding, a field with a pattern is drawn even when empty.
  entry_state().adding_records = true;
  set_cursor(5, 7);
  put_text("###");
  edit(ANSWER, "<snap><Enter>");
  EXPECT_EQ(snap_row(0, 5).substr(7, 3), "___");
  // ... and left blank like any other field, not with the fill characters.
  EXPECT_EQ(screen_text(5, 7, 3), "   ");
}

TEST_F(FieldEditorTest, DataAttributeIsUsedForTheField) {
  settings().data_attribute = 0x7000;
  console().attrs.data = 0x7000;
  put(NAME, "ab");
  edit(NAME, "<Enter>");
  EXPECT_EQ(screen_attr(3, 7), 0x70);
  EXPECT_EQ(screen_attr(3, 16), 0x70);
  EXPECT_EQ(screen_attr(3, 6), 0x07) << "nothing outside the data positions";
}

TEST_F(FieldEditorTest, KeyHelpLineAndItsToggle) {
  const std::string main_help = "F6:Clear  F9:Restore  F10:Done";
  const std::string other_help = "[Esc Arr BS Home Ins Del]  Ret:+fld";
  edit(QTY, "<snap><C-Left><snap><C-Right><snap><Enter>");
  EXPECT_EQ(snap_row(0, MESSAGE_ROW), "F1:-fld  " + main_help + " ");
  EXPECT_EQ(snap_row(1, MESSAGE_ROW), other_help + "     ");
  EXPECT_EQ(snap_row(2, MESSAGE_ROW), "F1:-fld  " + main_help + " ");
  edit(NAME, "<snap><Enter>");
  EXPECT_EQ(snap_row(0, MESSAGE_ROW).substr(0, main_help.size() + 1), main_help + " ") << "no F1 in field 1";
}

TEST_F(FieldEditorTest, PromptLineShowsHelpIndexMarkAndRecordNumber) {
  // A help message only when asked for and the setting is on; a pattern always.
  edit(DATE, "<snap><Enter>", true);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(0, 13), "Date of order");
  fresh_console();
  edit(DATE, "<snap><Enter>", false);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(0, 13), std::string(13, ' '));
  settings().help_messages = false;
  edit(DATE, "<snap><Enter>", true);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(0, 13), std::string(13, ' '));
  edit(QTY, "<snap><Enter>", false);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(0, 12), ":1..12;month");

  // "I" marks the key field of the active index; Add shows the record number.
  active_file().index_name = "CUST";
  index_state().loaded = true;
  IndexHeader header;
  header.index_field = NAME;
  set_index_header(header);
  program().operation_code = 31;
  edit(NAME, "<snap><Enter>", true, 123);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(32, 8), "[  123]I");
  program().operation_code = 41;
  fresh_console();
  edit(QTY, "<snap><Enter>", true, 123);
  EXPECT_EQ(snap_row(0, PROMPT_ROW).substr(32, 8), std::string(8, ' '));
}

TEST_F(FieldEditorTest, HeaderShowsPageAndField) {
  form_state().form_page = 2;
  edit(NOTES, "<snap><Enter>");
  EXPECT_EQ(snap_row(0, HEADER_ROW).substr(30, 8), "2    5  ");
}

// ---------------------------------------------------------------------------
// Multi-row fields: NOTES has 19 positions on row 6 (columns 20-38), then 39
// on each of rows 7 and 8, and 3 on row 9.

TEST_F(FieldEditorTest, MultiRowFieldWrapsAtColumn38) {
  const std::string text = "abcdefghijklmnopqrsTUVWXYZ";  // index 19 is "T"
  edit(NOTES, text + "<snap><Enter>");
  EXPECT_EQ(snap_row(0, 6).substr(20, 19), "abcdefghijklmnopqrs");
  EXPECT_EQ(snap_row(0, 6).substr(39, 1), " ") << "column 39 is never used";
  EXPECT_EQ(snap_row(0, 7).substr(0, 8), "TUVWXYZ_");
  EXPECT_EQ(snap_cursor(0), "7,7");
  EXPECT_EQ(stored(NOTES), text);
}

TEST_F(FieldEditorTest, UpAndDownMoveOneRowOnlyOverText) {
  struct Case {
    size_t text_length;
    const char* keys;
    size_t z_at;  // where the "Z" typed after the keys lands
  };
  const Case cases[] = {
      {60, "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Down>", 49},
      {49, "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Down>", 10},  // 49 empty
      {100, "<Down><Down>", 78},
      {100, "<Down><Down><Down>", 78},       // index 117 is outside the field
      {60, "<Down><Down>", 39},              // index 78 holds no text
      {60, "<Down><Up>", 0},
      {60, "<Up>", 0},
      {60, "<Right><Right><Up>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string text(c.text_length, 'a');
    put(NOTES, text);
    edit(NOTES, std::string(c.keys) + "Z<Enter>");
    text[c.z_at] = 'Z';
    EXPECT_EQ(stored(NOTES), text);
  }
}

TEST_F(FieldEditorTest, ScreenCursorFollowsTheIndexOverRows) {
  put(NOTES, std::string(100, 'a'));
  edit(NOTES, "<snap><Down><snap><Down><Down><snap><Home><End><snap><Home><Left><snap><Enter>");
  EXPECT_EQ(snap_cursor(0), "6,20");
  EXPECT_EQ(snap_cursor(1), "7,20");   // index 39
  EXPECT_EQ(snap_cursor(2), "8,20");   // index 78; 117 would be outside the field
  EXPECT_EQ(snap_cursor(3), "9,2");    // End: the last position, index 99
  EXPECT_EQ(snap_cursor(4), "6,20");
}

TEST_F(FieldEditorTest, LeftAndRightCrossRowsAtColumns0And38) {
  put(NOTES, std::string(40, 'a'));
  std::string right18;
  for (int k = 0; k < 18; ++k) right18 += "<Right>";
  edit(NOTES, right18 + "<snap><Right><snap><Left><snap><Enter>");
  EXPECT_EQ(snap_cursor(0), "6,38");
  EXPECT_EQ(snap_cursor(1), "7,0");
  EXPECT_EQ(snap_cursor(2), "6,38");
}

TEST_F(FieldEditorTest, BackspaceAcrossARowRedrawsBothRows) {
  put(NOTES, "0123456789012345678ABCD");  // "A" at index 19, first on row 7
  std::string keys;
  for (int k = 0; k < 19; ++k) keys += "<Right>";
  edit(NOTES, keys + "<BS><snap><Enter>");
  EXPECT_EQ(snap_row(0, 6).substr(20, 19), "012345678901234567A");
  EXPECT_EQ(snap_row(0, 7).substr(0, 5), "BCD__");
  EXPECT_EQ(snap_cursor(0), "6,38");
}

// ---------------------------------------------------------------------------
// Ditto, copy and paste, date stamp.

TEST_F(FieldEditorTest, DittoCopiesThePreviousRecordWhileAdding) {
  put(NAME, "Smith");
  entry_state().previous_record.assign(record.begin(), record.end());
  put(NAME, "");
  EXPECT_EQ(edit(NAME, "\\<Enter>"), EDIT_RET);
  EXPECT_EQ(stored(NAME), "Smith");
  EXPECT_TRUE(entry_state().field_changed);

  // Not at the first position, or outside Add: an ordinary character.
  put(NAME, "");
  edit(NAME, "a\\<Enter>");
  EXPECT_EQ(stored(NAME), "a\\");
  program().menu_state = MENU_VIEW_EDIT;
  put(NAME, "");
  edit(NAME, "\\<Enter>");
  EXPECT_EQ(stored(NAME), "\\");

  // A previous record shorter than the field reads as NUL.
  program().menu_state = MENU_ADD;
  entry_state().previous_record.assign(static_cast<size_t>(offset_of(NAME)) + 2, 'q');
  put(NAME, "old");
  edit(NAME, "\\<Enter>");
  EXPECT_EQ(field_bytes(NAME), std::string("qq\0\0\0\0\0\0\0\0", 10));
}

TEST_F(FieldEditorTest, CopyAndPasteBetweenFields) {
  put(NAME, "Hello Wide");
  put(NOTES, "Dear ");
  edit(NAME, "<Right><Right><Right><Right><Right><Right><A-c><Enter>");
  EXPECT_STREQ(entry_state().entry_clipboard.data(), "Wide");
  EXPECT_EQ(stored(NAME), "Hello Wide");
  EXPECT_FALSE(entry_state().field_changed) << "copying changes nothing";

  edit(NOTES, "<End><A-v><Enter>");
  EXPECT_EQ(stored(NOTES), "Dear Wide");

  // Pasting replaces everything from the cursor and is cut at the field end.
  edit(DATE, "<A-v><Enter>");
  EXPECT_EQ(stored(DATE), "Wide");
  std::strcpy(entry_state().entry_clipboard.data(), "0123456789");
  put(DATE, "abcdefgh");
  edit(DATE, "<Right><Right><A-v><Enter>");
  EXPECT_EQ(stored(DATE), "ab012345");
}

TEST_F(FieldEditorTest, CopyTakesAtMost439Characters) {
  // A field longer than the clipboard, as only a damaged form holds it.
  FieldDef big = field_def(NOTES);
  big.length = 500;
  ASSERT_TRUE(set_field_def(NOTES, big));
  std::vector<uint8_t> wide(static_cast<size_t>(offset_of(NOTES)) + 500, 'w');
  backend = &use_script("<A-c><Enter>");
  edit_field(NOTES, wide.data(), wide.size(), false, 1);
  EXPECT_EQ(std::strlen(entry_state().entry_clipboard.data()), ENTRY_CLIPBOARD_BYTES - 1);
}

TEST_F(FieldEditorTest, DateStampFromTheHostDate) {
  struct Case {
    int field;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {DATE, "<C-d><Enter>", "95/06/15"},
      {DATE, "x<C-d><Enter>", "x"},                   // 7 positions left: nothing happens
      {NAME, "ab<C-d><Enter>", "ab95/06/15"},
      {NAME, "ab<C-d>c<Enter>", "ab95/06/15"},        // the cursor is at the end: "c" beeps
      {NAME, "abc<C-d><Enter>", "abc"},
      {NAME, "<Ins>1234<Home><C-d><Enter>", "95/06/15"},  // overwrites, even in insert mode
      {ANSWER, "<C-d><Enter>", ""},                   // too short for a date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    put(c.field, "");
    edit(c.field, c.keys);
    EXPECT_EQ(stored(c.field), c.after);
  }
  set_date({2005, 1, 2});
  put(DATE, "");
  edit(DATE, "<C-d><snap><Enter>");
  EXPECT_EQ(stored(DATE), "05/01/02");
  EXPECT_EQ(snap_row(0, 5).substr(21, 8), "05/01/02") << "echoed";
}

TEST(StampDate, WritesEightCharactersOnlyWhereTheyFit) {
  fresh_console();
  HostConfig config;
  config.date = DosDate{2026, 12, 3};
  PosixHost fixed(config);
  set_host(&fixed);
  char text[12];
  std::memset(text, '.', sizeof text);
  set_cursor(4, 0);
  EXPECT_TRUE(stamp_date(text, 10, 2));
  EXPECT_EQ(std::string(text, 12), "..26/12/03..");
  EXPECT_EQ(screen_text(4, 0, 8), "26/12/03");
  EXPECT_FALSE(stamp_date(text, 10, 3));
  EXPECT_FALSE(stamp_date(text, 7, 0));
  EXPECT_FALSE(stamp_date(text, 10, -1));
  EXPECT_EQ(std::string(text, 12), "..26/12/03..");

  // A clock with values outside two digits still gives exactly 8 characters.
  config.date = DosDate{12345, 123, 7};
  PosixHost odd(config);
  set_host(&odd);
  EXPECT_TRUE(stamp_date(text, 8, 0));
  EXPECT_EQ(std::string(text, 12), "45/23/0703..");
  set_host(nullptr);
}

// ---------------------------------------------------------------------------
// Restore, jump.

TEST_F(FieldEditorTest, RestoreAsksAndEndsWithF9) {
  put(NAME, "abc");
  EXPECT_EQ(edit(NAME, "XY<F9><snap>y"), SCAN_F9);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW).substr(0, 32), "Use previous contents (Y/N)? <N>");
  EXPECT_EQ(stored(NAME), "abc");
  EXPECT_FALSE(entry_state().field_changed);
  EXPECT_EQ(screen_text(3, 7, 10), "abc       ");

  EXPECT_EQ(edit(NAME, "XY<F9>n"), SCAN_F9);
  EXPECT_EQ(stored(NAME), "XYc");
  EXPECT_TRUE(entry_state().field_changed);
  EXPECT_EQ(edit(NAME, "Q<F9><Enter>"), SCAN_F9) << "Enter takes the default N";
  EXPECT_EQ(stored(NAME), "QYc");
}

TEST_F(FieldEditorTest, CtrlFJumpsToANamedOrNumberedField) {
  struct Case {
    const char* keys;
    int result;
    int jump;
  };
  const Case cases[] = {
      {"<C-f>3<Enter>", EDIT_CTRL_F, 3},
      {"<C-f>notes<Enter>", EDIT_CTRL_F, NOTES},
      {"<C-f>7<Enter>", EDIT_CTRL_F, 7},
      {"<C-f>8<Enter><Tab>", EDIT_TAB, 0},   // no field 8: the edit starts again
      {"<C-f>0<Enter><Tab>", EDIT_TAB, 0},
      {"<C-f>nobody<Enter><Tab>", EDIT_TAB, 0},
      {"<C-f><Esc><Tab>", EDIT_TAB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    entry_state().jump_field = 0;
    EXPECT_EQ(edit(QTY, c.keys), c.result);
    EXPECT_EQ(entry_state().jump_field, c.jump);
  }
}

TEST_F(FieldEditorTest, FailedJumpStartsTheEditAgainFromTheRecord) {
  put(NAME, "abc");
  edit(NAME, "XY<Home><C-f>zz<Enter><snap><Enter>");
  EXPECT_EQ(stored(NAME), "abc");
  EXPECT_EQ(snap_row(0, MESSAGE_ROW).substr(0, 30), "F6:Clear  F9:Restore  F10:Done");
}

// ---------------------------------------------------------------------------
// Entry patterns in the editor.

TEST_F(FieldEditorTest, EntryThatDoesNotFitIsRefusedAndTheEditStartsAgain) {
  put(ANSWER, "Yes");
  EXPECT_EQ(edit(ANSWER, "may<Enter><snap> <snap>No<Del><Enter>"), EDIT_RET);
  EXPECT_EQ(snap_row(0, MESSAGE_ROW).substr(0, 27), "Entry does not fit pattern:");
  EXPECT_EQ(snap_row(1, 5).substr(7, 3), "Yes") << "the old contents are back";
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(stored(ANSWER), "No");
}

TEST_F(FieldEditorTest, EscAfterANonFittingEntryIsRefusedToo) {
  put(ANSWER, "No");
  EXPECT_EQ(edit(ANSWER, "xx<Esc><Enter><Esc>"), EDIT_ESC);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(stored(ANSWER), "No");
}

TEST_F(FieldEditorTest, UnchangedFieldIsNotTested) {
  put(ANSWER, "bad");
  EXPECT_EQ(edit(ANSWER, "<Enter>"), EDIT_RET);
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(stored(ANSWER), "bad");
}

TEST_F(FieldEditorTest, PatternSeesTheEntryAsItWillBeStored) {
  struct Case {
    int field;
    const char* keys;
    const char* after;
    int beeps;
  };
  const Case cases[] = {
      {ANSWER, "no <Enter>", "no", 0},            // the trailing blank is not stored
      {ANSWER, "<F6><Enter>", "", 0},             // an empty entry fits
      {QTY, "12<Enter>", "12", 0},
      // Refused: a key acknowledges the message, the old value is back.
      {QTY, "13<Enter><Enter><Enter>", "5", 1},
      {QTY, "0<Enter> 7<Enter>", "7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    put(ANSWER, "Yes");
    put(QTY, "5");
    EXPECT_EQ(edit(c.field, c.keys), EDIT_RET);
    EXPECT_EQ(stored(c.field), c.after);
    EXPECT_EQ(beeps(), c.beeps);
  }
}

// ---------------------------------------------------------------------------
// Numeric changes and recalculation.

TEST_F(FieldEditorTest, NumericChangeCountsAndRecalculatesInViewEdit) {
  program().menu_state = MENU_VIEW_EDIT;
  put(QTY, "3");
  put(TOTAL, "6");
  edit(QTY, "<Enter>");
  EXPECT_EQ(entry_state().numeric_change_count, 0);
  EXPECT_EQ(stored(TOTAL), "6");

  edit(QTY, "4<Enter>");
  EXPECT_EQ(entry_state().numeric_change_count, 1);
  EXPECT_EQ(stored(TOTAL), "8");
  EXPECT_EQ(screen_text(10, 7, 8), "8       ") << "the page is redrawn";

  edit(NAME, "x<Enter>");  // a text field does not count
  EXPECT_EQ(entry_state().numeric_change_count, 1);

  // While adding (or in search criteria) the count goes up, nothing is computed.
  entry_state().adding_records = true;
  edit(QTY, "5<Enter>");
  EXPECT_EQ(entry_state().numeric_change_count, 2);
  EXPECT_EQ(stored(TOTAL), "8");
  entry_state().adding_records = false;
  program().menu_state = MENU_ADD;
  edit(QTY, "6<Enter>");
  EXPECT_EQ(entry_state().numeric_change_count, 3);
  EXPECT_EQ(stored(TOTAL), "8") << "Add computes when the record is stored";
  EXPECT_TRUE(guard_intact());
}

TEST_F(FieldEditorTest, DamagedFormPlacementDrawsNothingOutsideTheWorkArea) {
  // Data starting on row 13 that runs far past it, and data on row 0.
  FieldDef low = field_def(NOTES);
  low.data_row = 13;
  low.data_col = 30;
  ASSERT_TRUE(set_field_def(NOTES, low));
  FieldDef high = field_def(NAME);
  high.data_row = 0;
  ASSERT_TRUE(set_field_def(NAME, high));
  set_cursor(14, 0);
  draw_separator();
  const std::string separator = screen_text(14, 0, 39);
  const std::string header = screen_text(0);
  edit(NOTES, std::string(30, 'n') + "<Down><Up><End><Enter>");
  EXPECT_EQ(stored(NOTES), std::string(30, 'n'));
  EXPECT_EQ(screen_text(14, 0, 39), separator);
  EXPECT_EQ(screen_text(13, 31, 8), "nnnnnnnn");
  edit(NAME, "abc<Enter>");
  EXPECT_EQ(stored(NAME), "abc");
  EXPECT_EQ(screen_text(0, 0, 30), header.substr(0, 30));
  EXPECT_TRUE(guard_intact());
}

}  // namespace
}  // namespace ldg

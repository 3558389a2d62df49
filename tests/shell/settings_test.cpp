/*
 * Tests how settings travel from a parameter file into the program's global state, and how the
 * work buffers are then sized from them. A test writes files into a temporary directory that
 * serves as drive C:, scripts the keys that messages will wait for, calls the loader and checks
 * settings, screen cells and the host's free memory. The state lives in globals, so start() resets
 * it and installs a host with a chosen budget before loading. Exact budgets steer the sizing
 * tests: six buffers are taken first, then the two RAM windows, the table and the report form
 * buffer.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/form_state.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "store/active_file.h"
#include "support/fault_sweep.h"
#include "support/param_names.h"
#include "support/script.h"
#include "support/settings_session.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

// The file the program writes for the internal defaults with the program
// sizing both RAM windows.
const std::string GOOD = "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ";

// Bytes taken before the RAM windows by the six buffers of a load with 41
// fields and records of 1000 bytes: 86 + 450 + 1002 + 640 + 86 + 3784.
constexpr size_t DEFAULT_BUFFER_BYTES = 6048;

// GOOD with its token number `index` (0-based, blank-separated; the six
// characters are token 8) replaced.
std::string with_token(size_t index, const std::string& value) {
  // Splitting on blanks works only because the six characters of GOOD contain none; a blank among
  // them would break token 8 in two and shift the rest.
  std::istringstream in(GOOD);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  tokens.at(index) = value;
  std::string out;
  // One blank after each token, the last included, keeps the exact layout of GOOD apart from the
  // new value.
  for (const std::string& t : tokens) out += t + " ";
  return out;
}

// A run of the program reduced to what settings touch: drive C: is a fresh
// directory, the memory budget is chosen by the test.
class SettingsTest : public ::testing::Test {
 protected:
  // Far more than the buffers need, so tests that do not care about memory get windows of full
  // size; those that do call start() again before loading.
  void SetUp() override { start(600000); }

  // May be called again within a test. dir_ is kept, so files written earlier stay, while the host
  // and its count of free memory start anew.
  void start(size_t budget) {
    test::reset_before_settings();
    HostConfig config;
    // Drives are indexed from A: as 0, so 2 is C:; no other drive is given a directory here.
    config.drives[2] = dir_.path();
    config.free_memory = budget;
    host_ = std::make_unique<PosixHost>(config);
    set_host(host_.get());
    budget_ = budget;
  }

  // The buffers go first because releasing them returns their bytes to the installed host. The
  // global pointer is then cleared before host_ is destroyed with the fixture.
  void TearDown() override {
    release_work_buffers();
    set_host(nullptr);
  }

  // Installs the keys that the coming calls will consume. An empty script suits a run in which
  // nothing waits; a message that must be acknowledged needs a key of its own.
  HeadlessBackend& keys(const std::string& script) {
    backend_ = &use_script(script);
    return *backend_;
  }
  // Needs an earlier keys() call in the same test, since backend_ is null until then.
  int beeps() const { return backend_->beeps(); }

  // The parameter file default.par with these bytes.
  void default_par(const std::string& bytes) { dir_.write_file("default.par", bytes); }

  // Declared before host_ and so destroyed after it: the directory outlives the host that maps C:
  // to it.
  test::TempDir dir_;
  std::unique_ptr<PosixHost> host_;
  size_t budget_ = 0;
  HeadlessBackend* backend_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reading the parameter file

struct ReadCase {
  const char* label;
  std::optional<std::string> contents;  // nothing: no file
  // The number in brackets counts the values from 0. The six characters are values 8 to 13, so
  // token 9 is reported as 14 and the drives in token 13 as 18; 19 means that the values were read
  // but the check character is wrong. The character after the number is the check character, blank
  // when reading stopped before reaching it.
  std::string row13;                    // the bad-file message and its ":"
  std::string row15;                    // from column 5
  // This and the next two fields are the values expected after the call, whether they come from
  // the file or from the internal defaults.
  uint16_t max_fields;
  int16_t max_record_size;
  std::string drives;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }


const std::string DEFAULTS = "Internal default values used";
const std::string USED = "Values from <default.par> used";

class ReadParameterFile : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

// A refused file puts a complaint on row 13, beeps once and waits for a key. A missing file leads
// to the same defaults without complaint, beep or key.
TEST_P(ReadParameterFile, UsesOrRefusesTheFile) {
  const ReadCase& c = GetParam();
  // An unset optional leaves the directory without default.par, whereas an empty string creates
  // the file with no bytes in it, which is refused.
  if (c.contents) default_par(*c.contents);
  keys(c.row13.empty() ? "" : " ");
  program().parameter_file_name = "default.par";

  const bool used = read_parameter_file();

  // The row 15 text doubles as the expected result: USED means that the file was accepted.
  EXPECT_EQ(used, c.row15 == USED);
  // Reading one column more than the expected text catches a message that runs on. With row13
  // empty, this checks that column 0 is still blank.
  EXPECT_EQ(screen_text(13, 0, static_cast<int>(c.row13.size()) + 1), c.row13 + " ");
  EXPECT_EQ(screen_text(15, 5, static_cast<int>(c.row15.size()) + 1), c.row15 + " ");
  EXPECT_EQ(beeps(), c.row13.empty() ? 0 : 1);
  const Settings& s = settings();
  EXPECT_EQ(s.max_fields, c.max_fields);
  EXPECT_EQ(s.max_record_size, c.max_record_size);
  EXPECT_EQ(program().valid_drives, c.drives);
}

// The explicit length of 11 keeps the zero byte and what follows it; taken as a plain C string,
// the text would stop after two bytes.
std::string garbage() { return std::string("\x01\xfe\0\x7f zz 9 9", 11); }

// Ranges are tested on both sides of their edges: max_fields accepts 2 and 1000 but refuses 1 and
// 1001. An odd record size is rounded up, 9999 to 10000, while 10001 is refused. Numbers too wide
// for their field must be refused as well, since 70000 cut to 16 bits would pass as 4464.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadParameterFile,
    ::testing::Values(
        ReadCase{"good", GOOD, "", USED, 41, 1000, "ABC"},
        ReadCase{"missing", std::nullopt, "", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"empty", "", "Bad default file! [0  ]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"short", "21 1 1 1792", "Bad default file! [4  ]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"text_for_a_number", "21 1 x 1792", "Bad default file! [2  ]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"garbage_bytes", garbage(), "Bad default file! [0  ]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"wrong_check_char", with_token(8, "#[_]70"), "Bad default file! [19 #]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"odd_record_size", with_token(6, "999"), "", USED, 41, 1000, "ABC"},
        ReadCase{"largest_odd_record_size", with_token(6, "9999"), "", USED, 41, 10000, "ABC"},
        ReadCase{"record_size_zero", with_token(6, "0"), "Bad default file! [6 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"record_size_negative", with_token(6, "-2"), "Bad default file! [6 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"record_size_too_big", with_token(6, "10001"), "Bad default file! [6 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"max_fields_zero", with_token(0, "0"), "Bad default file! [0 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"max_fields_one", with_token(0, "1"), "Bad default file! [0 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"max_fields_two", with_token(0, "2"), "", USED, 2, 1000, "ABC"},
        ReadCase{"max_fields_1000", with_token(0, "1000"), "", USED, 1000, 1000, "ABC"},
        ReadCase{"max_fields_1001", with_token(0, "1001"), "Bad default file! [0 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"max_fields_65535", with_token(0, "65535"), "Bad default file! [0 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"ram_over_16_bits", with_token(1, "70000"), "Bad default file! [1 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"ram_negative", with_token(2, "-5"), "Bad default file! [2 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"max_records_zero", with_token(5, "0"), "Bad default file! [5 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"max_records_negative", with_token(5, "-1"), "Bad default file! [5 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"max_records_over_16_bits", with_token(5, "40000"), "Bad default file! [5 =]:", DEFAULTS, 41,
                 1000, "ABC"},
        ReadCase{"table_negative", with_token(7, "-1"), "Bad default file! [7 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"flag_over_16_bits", with_token(9, "40000"), "Bad default file! [14 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        // Far beyond 32 bits: must not wrap into the range of the field.
        ReadCase{"reserved_huge", with_token(10, "99999999999"), "Bad default file! [15 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"drives_cut_at_11", with_token(13, "abcdefghijklmnop"), "", USED, 41, 1000, "ABCDEFGHIJK"},
        ReadCase{"drives_end_at_non_letter", with_token(13, "ab-c"), "", USED, 41, 1000, "AB"},
        ReadCase{"drives_without_letter", with_token(13, "-AB"), "Bad default file! [18 =]:", DEFAULTS, 41, 1000,
                 "ABC"},
        ReadCase{"drives_missing", "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ",
                 "Bad default file! [18 =]:", DEFAULTS, 41, 1000, "ABC"},
        ReadCase{"trailing_text_ignored", GOOD + "\nmore text 1 2 3\n", "", USED, 41, 1000, "ABC"}),
    test::named_by<&ReadCase::label>);

// Attributes are stored in decimal: 5632 is 1600h, and 1793 is 0701h, of which only the high byte
// is kept. The odd record size 301 becomes 302, and the drive letters come back in upper case.
TEST_F(SettingsTest, AllNineteenValuesAreTaken) {
  // fg 1 on bg 6; the name attribute is the reverse one (16h), the data
  // attribute carries a stray low byte.
  default_par("12 3000 4000 5632 1793 500 301 200 =<.>16 0 -7 1 1 AbC ");
  keys("");
  program().parameter_file_name = "default.par";
  ASSERT_TRUE(read_parameter_file());
  const Settings& s = settings();
  EXPECT_EQ(s.max_fields, 12);
  EXPECT_EQ(s.index_ram_size, 3000);
  EXPECT_EQ(s.file_ram_size, 4000);
  EXPECT_EQ(s.name_attribute, 0x1600);
  EXPECT_EQ(s.data_attribute, 0x0700);  // the low byte would corrupt every character drawn
  EXPECT_EQ(s.max_records, 500);
  EXPECT_EQ(s.max_record_size, 302);
  EXPECT_EQ(s.max_table_size, 200);
  EXPECT_EQ(s.data_start_char, '<');
  EXPECT_EQ(s.data_fill_char, '.');
  EXPECT_EQ(s.data_end_char, '>');
  EXPECT_EQ(s.foreground, '1');
  EXPECT_EQ(s.background, '6');
  EXPECT_FALSE(s.help_messages);
  EXPECT_EQ(s.reserved, -7);
  EXPECT_TRUE(s.ignore_initial_spaces);
  EXPECT_TRUE(s.calc_blank_is_zero);
  EXPECT_EQ(program().valid_drives, "ABC");
  // The high byte holds the background digit, then the foreground: 6 and 1 give 6100h, and reverse
  // swaps them to 1600h. The name attribute equals the reverse one, so its flag is set; the data
  // attribute 0700h does not.
  EXPECT_EQ(console().attrs.normal, 0x6100);
  EXPECT_EQ(console().attrs.reverse, 0x1600);
  EXPECT_EQ(console().attrs.name, 0x1600);
  EXPECT_EQ(console().attrs.data, 0x0700);
  EXPECT_TRUE(s.name_is_reverse);
  EXPECT_FALSE(s.data_is_reverse);
}

// The numbers in this file differ from the defaults, so one that slipped through would show.
// 28672, for example, is 7000h and would turn name_is_reverse on.
TEST_F(SettingsTest, RefusedFileLeavesNoValueOfItBehind) {
  // Everything up to the bad record size is readable; none of it is taken.
  default_par("12 3000 4000 28672 28672 500 0 200 =<.>16 0 5 1 1 D ");
  keys(" ");
  settings().reserved = 9;
  program().parameter_file_name = "default.par";
  EXPECT_FALSE(read_parameter_file());
  const Settings& s = settings();
  EXPECT_EQ(s.max_fields, 41);
  EXPECT_EQ(s.index_ram_size, 1);
  EXPECT_EQ(s.file_ram_size, 1);
  EXPECT_EQ(s.max_records, DEFAULT_MAX_RECORDS);
  EXPECT_EQ(s.max_table_size, 1000);
  EXPECT_EQ(s.data_start_char, '[');
  EXPECT_EQ(s.reserved, 9);  // not part of the internal defaults
  EXPECT_TRUE(s.help_messages);
  EXPECT_FALSE(s.ignore_initial_spaces);
  EXPECT_EQ(console().attrs.normal, 0x0700);
  EXPECT_EQ(console().attrs.name, 0x0700);
  EXPECT_FALSE(s.name_is_reverse);
  EXPECT_EQ(program().valid_drives, "ABC");
}

// There is no file, so the defaults apply without a key being needed. The leftover name attribute
// 7000h gives way to the colours in use, foreground 2 on background 0 making 0200h, and the
// reverse flag is cleared with it.
TEST_F(SettingsTest, InternalDefaultsKeepTheColoursInUse) {
  // As "-c20" leaves them: green on black.
  set_colours('2', '0');
  settings().name_attribute = 0x7000;
  settings().name_is_reverse = true;
  keys("");
  program().parameter_file_name = "default.par";
  EXPECT_FALSE(read_parameter_file());
  EXPECT_EQ(console().attrs.normal, 0x0200);
  EXPECT_EQ(settings().foreground, '2');
  EXPECT_EQ(settings().background, '0');
  EXPECT_EQ(settings().name_attribute, 0x0200);
  EXPECT_EQ(console().attrs.name, 0x0200);
  EXPECT_FALSE(settings().name_is_reverse);
}

// loaded_once decides where messages go: the complaint moves from row 13 to the message line, and
// the report on row 15 starts at column 0 instead of column 5.
TEST_F(SettingsTest, LaterLoadsReportOnTheMessageLine) {
  settings().loaded_once = true;
  default_par(with_token(8, "![_]70"));
  // The snapshot is taken before the blank acknowledges the complaint, so the message is judged
  // while the program is still waiting.
  HeadlessBackend& backend = keys("<snap> ");
  program().parameter_file_name = "default.par";
  EXPECT_FALSE(read_parameter_file());
  ASSERT_EQ(backend.snapshots().size(), 1u);
  // While waiting: the complaint on the message line, nothing on row 13.
  const std::string& snap = backend.snapshots()[0];
  // The leading newline pins the complaint to the start of a screen row.
  EXPECT_NE(snap.find("\nBad default file! [19 !]:"), std::string::npos) << snap;
  EXPECT_EQ(screen_text(13), std::string(40, ' '));
  EXPECT_EQ(screen_text(15), DEFAULTS + std::string(40 - DEFAULTS.size(), ' '));

  default_par(GOOD);
  EXPECT_TRUE(read_parameter_file());
  EXPECT_EQ(screen_text(15, 0, static_cast<int>(USED.size())), USED);
}

// The report starts at column 5 and has to end by column 39, which leaves 35 characters: 13 for
// the opening words and 22 of the 47 in the name. The rest is cut and must not wrap to row 16.
TEST_F(SettingsTest, LongFileNameStaysInsideTheWindow) {
  const std::string name = "C:\\A_LONG_DIRECTORY_NAME\\ANOTHER_ONE\\PARAMS.par";
  dir_.write_file("A_LONG_DIRECTORY_NAME/ANOTHER_ONE/PARAMS.par", GOOD);
  keys("");
  program().parameter_file_name = name;
  ASSERT_TRUE(read_parameter_file());
  EXPECT_EQ(screen_text(15, 5, 35), ("Values from <" + name).substr(0, 35));
  EXPECT_EQ(screen_char(15, 40), ' ');
  EXPECT_EQ(screen_char(16, 0), ' ');
}

// ---------------------------------------------------------------------------
// Writing the parameter file

TEST_F(SettingsTest, WrittenFileHasTheFixedLayoutAndReadsBack) {
  // The values are written in a fixed order with blanks between them, but the six characters run
  // together. With start and fill both blank, two blanks follow the =, so the reader has to take
  // these characters by position instead of skipping blanks.
  Settings values;
  values.max_fields = 21;
  values.index_ram_size = 3000;
  values.file_ram_size = 4000;
  values.name_attribute = 0x7000;
  values.data_attribute = 0x0400;
  values.max_records = 1234;
  values.max_record_size = 500;
  // Zero is written and read back as it stands; the standard table size replaces it only later,
  // when load_settings sizes the table.
  values.max_table_size = 0;
  values.data_start_char = ' ';  // blanks are characters like any other here
  values.data_fill_char = ' ';
  values.data_end_char = '|';
  values.foreground = '7';
  values.background = '1';
  values.help_messages = false;
  values.reserved = -3;
  values.ignore_initial_spaces = true;
  values.calc_blank_is_zero = false;
  ASSERT_TRUE(write_parameter_file("C:SAVED.par", values, "AB"));
  EXPECT_EQ(dir_.read_file("SAVED.par"), "21 3000 4000 28672 1024 1234 500 0 =  |71 0 -3 1 0 AB ");

  keys("");
  program().parameter_file_name = "C:SAVED.par";
  ASSERT_TRUE(read_parameter_file());
  const Settings& s = settings();
  EXPECT_EQ(s.max_fields, 21);
  EXPECT_EQ(s.index_ram_size, 3000);
  EXPECT_EQ(s.file_ram_size, 4000);
  EXPECT_EQ(s.name_attribute, 0x7000);
  EXPECT_EQ(s.data_attribute, 0x0400);
  EXPECT_EQ(s.max_records, 1234);
  EXPECT_EQ(s.max_record_size, 500);
  EXPECT_EQ(s.max_table_size, 0);
  EXPECT_EQ(s.data_start_char, ' ');
  EXPECT_EQ(s.data_fill_char, ' ');
  EXPECT_EQ(s.data_end_char, '|');
  EXPECT_EQ(s.foreground, '7');
  EXPECT_EQ(s.background, '1');
  EXPECT_FALSE(s.help_messages);
  EXPECT_EQ(s.reserved, -3);
  EXPECT_TRUE(s.ignore_initial_spaces);
  EXPECT_FALSE(s.calc_blank_is_zero);
  EXPECT_EQ(program().valid_drives, "AB");
  EXPECT_FALSE(s.name_is_reverse);  // reverse is now 71h, not 70h
}

// Saving over an old parameter file, with every fault of the sweep: the
// file is always the old one or the new one, whole, and no scratch file is
// left behind.
TEST_F(SettingsTest, ASaveThatFailsAnywhereLeavesTheOldFileWhole) {
  const std::string old_file = "41 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ";
  FaultHost faults(*host_);
  set_host(&faults);
  Settings values;
  // Makes the new file differ from the old one; with equal contents the checks could not tell
  // which of the two is on disk.
  values.max_fields = 77;
  std::string new_file;
  // The first function puts the old file back and saves over it, the second inspects the directory
  // afterwards. Putting it back matters because an earlier pass may have left the new file in
  // place.
  test::sweep_faults(
      faults,
      [&] {
        default_par(old_file);
        keys(std::string(4, ' '));
        write_parameter_file("C:default.par", values, "ABC");
      },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        const std::string now = dir_.read_file("default.par");
        if (new_file.empty()) new_file = now;  // the fault-free run comes first
        EXPECT_NE(new_file, old_file);
        EXPECT_TRUE(now == old_file || now == new_file) << now;
        EXPECT_FALSE(dir_.exists("default.$$$"));
      });
  // faults is a local object, so the global must point back at host_ before TearDown uses the
  // host.
  set_host(host_.get());
}

// The first path fails on its missing directory, the second on its drive, since start() gives a
// directory to C: alone.
TEST_F(SettingsTest, WriteFailsWhereNoFileCanBeCreated) {
  use_script("  ");  // "Can't create file. ", twice
  EXPECT_FALSE(write_parameter_file("C:\\NO_SUCH_DIR\\X.par", Settings{}, "ABC"));
  EXPECT_FALSE(write_parameter_file("Q:X.par", Settings{}, "ABC"));
}

// ---------------------------------------------------------------------------
// load_settings: names, resets, buffers

TEST_F(SettingsTest, NamedFileSetLooksForItsOwnParameterFile) {
  // If default.par were read by mistake, max_fields would be 99 instead of the default 41.
  default_par("99 1 1 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  active_file().base_name = "SALES";
  active_file().index_name = "OTHER";
  // The autoload step then tries to load SALES, which does not exist: its
  // failure message waits for a key and the names are cleared again.
  keys("<Enter><Enter><Enter>");
  load_settings();
  EXPECT_EQ(program().parameter_file_name, "C:SALES.par");
  // SALES.par is missing: the internal defaults, not default.par.
  EXPECT_EQ(settings().max_fields, 41);
}

// 31 differs from the default 41, so it shows that the name built from base_name was found and its
// file read.
TEST_F(SettingsTest, NamedFileSetUsesItsParameterFileWhenPresent) {
  dir_.write_file("SALES.par", with_token(0, "31"));
  active_file().base_name = "SALES";
  keys("<Enter><Enter><Enter>");  // the failed load of the missing SALES set
  load_settings();
  EXPECT_EQ(settings().max_fields, 31);
}

// A parameter file name set beforehand wins over the one that would be built from base_name.
TEST_F(SettingsTest, ParameterFileNameGivenIsKept) {
  dir_.write_file("MINE.par", with_token(0, "17"));
  active_file().base_name = "SALES";
  program().parameter_file_name = "MINE.par";
  keys("<Enter><Enter><Enter>");  // the failed load of the missing SALES set
  load_settings();
  EXPECT_EQ(program().parameter_file_name, "MINE.par");
  EXPECT_EQ(settings().max_fields, 17);
}

TEST_F(SettingsTest, WithoutFileSetDefaultParIsReadAndIndexNameCleared) {
  default_par(with_token(0, "11"));
  active_file().index_name = "OLD";
  keys("");
  load_settings();
  EXPECT_EQ(program().parameter_file_name, "default.par");
  EXPECT_EQ(active_file().index_name, "");
  EXPECT_EQ(settings().max_fields, 11);
}

// The fields are first given values that a load must not leave in place, so a reset that went
// missing would show.
TEST_F(SettingsTest, LoadResetsTheRunTimeValues) {
  Settings& s = settings();
  s.index_update_count = 5;
  s.header_update_count = 7;
  s.deferred_index_update = true;
  s.calc_display_width = 3;
  active_file().undelete_count = 4;
  active_file().single_record_mode = true;
  console().wrap_column = 78;
  console().out_row = 9;
  console().out_col = 9;
  console().extended_key = true;
  prompt_state().tab_width = 4;
  prompt_state().input_cancelled = true;
  prompt_state().screen_title = "OLD";
  active_file().record_file_open = true;
  active_file().reload = true;
  form_state().form_page = 2;
  form_state().form_field = 3;
  program().memory_reserve = 123;  // not from "-x": back to 5000
  keys("");
  load_settings();
  EXPECT_EQ(s.index_update_count, 1);
  EXPECT_EQ(s.header_update_count, 20);
  EXPECT_FALSE(s.deferred_index_update);
  EXPECT_EQ(s.calc_display_width, 12);
  EXPECT_EQ(active_file().undelete_count, 0);
  EXPECT_FALSE(active_file().single_record_mode);
  EXPECT_EQ(console().wrap_column, 38);
  EXPECT_FALSE(console().extended_key);
  EXPECT_EQ(prompt_state().tab_width, 8);
  EXPECT_FALSE(prompt_state().input_cancelled);
  EXPECT_EQ(prompt_state().screen_title, "");
  EXPECT_FALSE(active_file().record_file_open);
  EXPECT_FALSE(active_file().reload);
  EXPECT_EQ(form_state().form_page, 0);
  EXPECT_EQ(form_state().form_field, 0);
  EXPECT_EQ(program().memory_reserve, 5000);
  EXPECT_TRUE(s.loaded_once);
}

// The flag is what tells a chosen reserve from a leftover one; without it the load goes back to
// 5000.
TEST_F(SettingsTest, ReserveFromTheCommandLineIsKept) {
  program().memory_reserve = 8000;
  program().memory_reserve_given = true;
  keys("");
  load_settings();
  EXPECT_EQ(program().memory_reserve, 8000);
}

// With 11 fields, the search criteria and the field selection take 2 * 11 + 4 = 26 bytes each and
// the form block 64 + 360 + 660 = 1084. A table of 50 entries takes 100 bytes, and the report form
// buffer is 2 bytes longer than the size in settings. program_ram_total stays 0 because the file
// set both windows.
TEST_F(SettingsTest, BuffersAreSizedFromTheFileZeroFilledAndGivenBack) {
  default_par("11 3000 4000 1792 1792 500 499 50 =[_]70 1 0 0 0 ABC ");
  keys("");
  load_settings();
  const WorkBuffers& b = work_buffers();
  EXPECT_EQ(b.search_criteria.size(), 26u);
  EXPECT_EQ(b.name_list.size(), 450u);
  EXPECT_EQ(b.record_buffer.size(), 502u);  // 499 made even, plus 2
  EXPECT_EQ(b.overlay.size(), 640u);
  EXPECT_EQ(b.field_selection.size(), 26u);
  EXPECT_EQ(b.form_block.size(), 64u + 30u * 12u + 60u * 11u);
  EXPECT_EQ(b.file_ram.size(), 4000u);
  EXPECT_EQ(b.index_ram.size(), 3000u);
  EXPECT_EQ(b.table.size(), 100u);
  EXPECT_EQ(b.report_form_buffer.size(), 5496u);
  EXPECT_EQ(settings().table_size, 50);
  EXPECT_EQ(settings().report_form_size, 5494);
  EXPECT_EQ(settings().program_ram_total, 0u);

  // The ten buffers add up to 15324 bytes, and free memory must have dropped by exactly that much.
  size_t total = 0;
  for (const WorkBuffer* w : {&b.search_criteria, &b.name_list, &b.record_buffer, &b.overlay, &b.field_selection,
                              &b.form_block, &b.file_ram, &b.index_ram, &b.table, &b.report_form_buffer}) {
    total += w->size();
    for (uint8_t byte : w->bytes) ASSERT_EQ(byte, 0);
  }
  EXPECT_EQ(host().free_memory(), budget_ - total);

  release_work_buffers();
  EXPECT_EQ(host().free_memory(), budget_);
  EXPECT_TRUE(work_buffers().form_block.empty());
  EXPECT_EQ(settings().table_size, 0);
}

// The second load has to give back the buffers of the first, or free memory would shrink with
// repeated loads.
TEST_F(SettingsTest, LoadingAgainTakesNoMoreMemory) {
  keys("");
  load_settings();
  const size_t after_first = host().free_memory();
  load_settings();
  EXPECT_EQ(host().free_memory(), after_first);
}

TEST_F(SettingsTest, WorkBufferRefusesAccessOutsideIt) {
  keys("");
  load_settings();
  WorkBuffer& list = work_buffers().name_list;
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The list is 450 bytes long: four bytes at 446 end exactly at 450, while at 447 they would run
  // one past it.
  EXPECT_TRUE(list.write(446, bytes, 4));
  EXPECT_FALSE(list.write(447, bytes, 4));
  // SIZE_MAX + 2 wraps round to 1, so a check that merely compared offset plus length with the
  // size would let this write through.
  EXPECT_FALSE(list.write(SIZE_MAX, bytes, 2));
  EXPECT_FALSE(list.put(450, 9));
  // A get outside the buffer yields 0, while put, write and read report false.
  EXPECT_EQ(list.get(450), 0);
  EXPECT_EQ(list.get(449), 4);
  uint8_t out[4] = {};
  EXPECT_FALSE(list.read(448, out, 4));
  EXPECT_TRUE(list.read(446, out, 4));
  EXPECT_EQ(out[3], 4);
}

// ---------------------------------------------------------------------------
// RAM windows

struct RamCase {
  const char* label;
  size_t free_for_windows;  // free memory when the windows are sized
  // Expected size of either window: half of what is free less 9000, but at most 65000. For
  // example, (50000 - 9000) / 2 = 20500, and 139000 gives exactly 65000.
  uint16_t each;
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const RamCase& c, std::ostream* os) { *os << c.label; }


class ProgramSetRam : public SettingsTest, public ::testing::WithParamInterface<RamCase> {};

TEST_P(ProgramSetRam, BothWindowsShareWhatIsFree) {
  const RamCase& c = GetParam();
  // Adding the bytes of the six earlier buffers leaves exactly free_for_windows when the windows
  // are sized. With no default.par, the default window sizes of 1 leave the choice to the program.
  start(DEFAULT_BUFFER_BYTES + c.free_for_windows);
  keys("");
  load_settings();
  EXPECT_EQ(settings().index_ram_size, c.each);
  EXPECT_EQ(settings().file_ram_size, c.each);
  EXPECT_EQ(settings().program_ram_total, 2u * c.each);
  EXPECT_EQ(work_buffers().file_ram.size(), c.each);
  EXPECT_EQ(work_buffers().index_ram.size(), c.each);
}

// The smallest budget here, 13002, leaves 4002 to share, or 2001 each; a total of 4000 is already
// too little and ends the run.
INSTANTIATE_TEST_SUITE_P(Budgets, ProgramSetRam,
                         ::testing::Values(RamCase{"plenty", 500000, 65000},
                                           RamCase{"just_above_the_cap", 139001, 65000},
                                           RamCase{"at_the_cap", 139000, 65000},
                                           RamCase{"below_the_cap", 138998, 64999},
                                           RamCase{"some", 50000, 20500},
                                           RamCase{"least_that_will_do", 13002, 2001}),
                         test::named_by<&RamCase::label>);

// One size under 10 is enough: the 3000 given for the other window is dropped too, and both become
// (50000 - 9000) / 2 = 20500.
TEST_F(SettingsTest, OneSizeBelowTenLetsTheProgramSetBoth) {
  start(DEFAULT_BUFFER_BYTES + 50000);
  default_par("41 5 3000 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  keys("");
  load_settings();
  EXPECT_EQ(settings().index_ram_size, 20500);
  EXPECT_EQ(settings().file_ram_size, 20500);
}

// 10 lies on the boundary and already counts as a real size, so the program does not replace it.
TEST_F(SettingsTest, SizesFromTheFileAreUsedAsTheyStand) {
  default_par("41 10 70 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  keys("");
  load_settings();
  EXPECT_EQ(work_buffers().index_ram.size(), 10u);
  EXPECT_EQ(work_buffers().file_ram.size(), 70u);
  EXPECT_EQ(settings().program_ram_total, 0u);
}

// The file asks for 130000 bytes where 100000 are free. The load then shares out the memory as if
// no sizes had been given: (100000 - 9000) / 2 = 45500.
TEST_F(SettingsTest, SizesFromTheFileThatCannotFitAreSetByTheProgram) {
  start(DEFAULT_BUFFER_BYTES + 100000);
  default_par("41 65000 65000 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
  keys("");
  load_settings();
  EXPECT_EQ(settings().index_ram_size, 45500);
  EXPECT_EQ(settings().file_ram_size, 45500);
  EXPECT_EQ(settings().program_ram_total, 91000u);
}

using SettingsDeathTest = SettingsTest;

// What the message line holds when the program ends, for the parent to see.
void report_message_line_at_exit() {
  // The child process ends inside load_settings, and the parent sees only its exit code and
  // stderr, so the row is printed by an exit handler. The brackets mark where the row begins and
  // ends.
  std::atexit([] { std::fprintf(stderr, "[%s]", screen_text(MESSAGE_ROW).c_str()); });
}

TEST_F(SettingsDeathTest, TooLittleForTheWindowsEndsTheRun) {
  // In this style the child starts the test program afresh and runs this test up to the death
  // statement, so it goes through SetUp itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 13000 leaves a total of exactly 4000; 100 is less than the reserve.
  for (size_t free_for_windows : {size_t{13000}, size_t{100}}) {
    // The block runs in the child, so the parent keeps its own host. The handler must be
    // registered before load_settings, which does not return here.
    EXPECT_EXIT(
        {
          start(DEFAULT_BUFFER_BYTES + free_for_windows);
          keys(" ");  // the acknowledgement; without it the script would end with 4
          report_message_line_at_exit();
          load_settings();
        },
        ::testing::ExitedWithCode(1), "^\\[Insufficient RAM: +\\]$")
        << free_for_windows;
  }
}

TEST_F(SettingsDeathTest, BufferThatCannotBeHadEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 3000 bytes cannot hold the first six buffers, which need 6048. EXPECT_EXIT matches stderr
  // only, so dup2 sends the child's stdout there to let the pattern see what is printed on it.
  EXPECT_EXIT(
      {
        start(3000);
        keys("");
        dup2(STDERR_FILENO, STDOUT_FILENO);
        load_settings();
      },
      ::testing::ExitedWithCode(1), "\nMemory allocation problem\n$");
}

// ---------------------------------------------------------------------------
// Table and report form buffer

struct TableCase {
  const char* label;
  const char* table_setting;
  size_t free_for_table;  // free memory when the table is sized
  uint16_t reserve;
  // Entries of two bytes each. The free memory, counted as 64000 at most, is reduced by the
  // reserve and 20 more bytes: (7018 - 5000 - 20) / 2 = 999.
  uint16_t expected;
  const char* message;    // at row 13, or "" for none
};
// A failure names the case: gtest would otherwise print its raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }


class TableSizing : public SettingsTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TableSizing, TableFitsTheMemoryLeft) {
  const TableCase& c = GetParam();
  // Fixed windows of 1000 bytes each, so the free memory is known exactly.
  start(DEFAULT_BUFFER_BYTES + 2000 + c.free_for_table);
  std::string text = "41 1000 1000 1792 1792 32766 1000 " + std::string(c.table_setting) + " =[_]70 1 0 0 0 ABC ";
  default_par(text);
  // Together with the flag below this counts as given on the command line; otherwise the load
  // would put 5000 back.
  program().memory_reserve = c.reserve;
  program().memory_reserve_given = true;
  keys("");
  load_settings();
  EXPECT_EQ(settings().table_size, c.expected);
  EXPECT_EQ(work_buffers().table.size(), 2u * c.expected);
  const std::string message = c.message;
  // 30 columns are just enough for the longest expected message, the one with a four-digit size. A
  // longer one would make the unsigned padding count wrap.
  EXPECT_EQ(screen_text(13, 0, 30), message + std::string(30 - message.size(), ' '));
}

// With 5100 bytes free, only 100 lie above the reserve and the table is dropped without a message;
// one byte more gives (101 - 20) / 2 = 40 entries. With 500000 free and a reserve of 50000, the
// limit of 64000 counts: (64000 - 50000 - 20) / 2 = 6990. Cutting a setting of 9000 to 8000 is
// silent, as memory is not the cause.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TableSizing,
    ::testing::Values(TableCase{"as_set", "1000", 500000, 5000, 1000, ""},
                      TableCase{"zero_means_standard", "0", 500000, 5000, 1000, ""},
                      TableCase{"capped_at_8000", "9000", 500000, 5000, 8000, ""},
                      TableCase{"largest", "8000", 500000, 5000, 8000, ""},
                      TableCase{"no_room_at_all", "1000", 5100, 5000, 0, ""},
                      TableCase{"barely_room", "1000", 5101, 5000, 40, "Table maximum size set to 40"},
                      TableCase{"exactly_enough", "1000", 7020, 5000, 1000, ""},
                      TableCase{"one_short", "1000", 7018, 5000, 999, "Table maximum size set to 999"},
                      TableCase{"only_64000_count", "8000", 500000, 50000, 6990, "Table maximum size set to 6990"},
                      TableCase{"reserve_above_64000", "1000", 500000, 64000, 0, "Table maximum size set to 0"}),
    test::named_by<&TableCase::label>);

// The buffer's 5496 bytes and the reserve of 5000 make 10496, and free memory must exceed that, so
// a single byte decides between the full buffer and none.
TEST_F(SettingsTest, ReportBufferNeedsMoreThanTheReserveFree) {
  for (size_t free_for_report : {size_t{10496}, size_t{10497}}) {
    // Fixed windows of 1000 and a table of 1000 entries before it.
    start(DEFAULT_BUFFER_BYTES + 2000 + 2000 + free_for_report);
    default_par("41 1000 1000 1792 1792 32766 1000 1000 =[_]70 1 0 0 0 ABC ");
    keys("");
    load_settings();
    ASSERT_EQ(settings().table_size, 1000);
    const bool room = free_for_report > 10496;
    EXPECT_EQ(work_buffers().report_form_buffer.size(), room ? 5496u : 0u) << free_for_report;
    EXPECT_EQ(settings().report_form_size, room ? 5494 : 0) << free_for_report;
    // Gives the bytes back while the host they were counted against is still installed; the next
    // pass replaces it.
    release_work_buffers();
  }
}

// ---------------------------------------------------------------------------
// reload_parameters

TEST_F(SettingsTest, ReloadLoadsAnotherFileOnlyWhenItCanBeOpened) {
  keys("");
  load_settings();
  const size_t free_before = host().free_memory();
  // CUST.par does not exist yet, so the old name stays and free memory is unchanged.
  reload_parameters("C:CUST.par");
  EXPECT_EQ(program().parameter_file_name, "default.par");
  EXPECT_EQ(host().free_memory(), free_before);

  dir_.write_file("CUST.par", with_token(0, "21"));
  reload_parameters("C:CUST.par");
  EXPECT_EQ(program().parameter_file_name, "C:CUST.par");
  EXPECT_EQ(settings().max_fields, 21);
  EXPECT_EQ(work_buffers().form_block.size(), form_block_bytes(21));
  // Going from 41 to 21 fields frees 3784 - 1984 = 1800 bytes of form block and 40 bytes in each
  // of the two other buffers sized by fields, 1880 altogether. The windows do not absorb the
  // difference, because the budget keeps both at 65000 in either load.
  EXPECT_EQ(host().free_memory(), free_before + form_block_bytes(41) - form_block_bytes(21) + 2 * (41 - 21) * 2);
  // A later load: the message line, not the title screen's place.
  const std::string used = "Values from <C:CUST.par> used";
  EXPECT_EQ(screen_text(15, 0, static_cast<int>(used.size())), used);
}

}  // namespace
}  // namespace ldg

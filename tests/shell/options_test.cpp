// The command line: PC mode, the option table, the order in which options
// given twice are applied, and the "-f" directory and drive step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/posix_host.h"
#include "shell/startup.h"
#include "store/active_file.h"
#include "support/temp_dir.h"

namespace ldg {
namespace {

// Builds the argument array that main would get: a program name first, then args, then a null
// pointer. args is a by-value parameter, so the c_str() pointers stay valid until
// parse_command_line has returned.
CommandLine parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"ledgerly"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(argv.size()) - 1, argv.data());
}

// The first two characters of the first argument decide, so "/Pxyz" counts as well. The rows with
// "/" and "" are too short to hold the letter, and the empty list passes a count of 1.
TEST(CommandLine, PcModeOnlyFromTheFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    bool pc_mode;
  };
  const Case cases[] = {
      {{"/P"}, true},
      {{"-P"}, true},
      {{"/Pxyz"}, true},
      {{"-fcust", "/P"}, false},  // a later "/P" has no effect
      {{"/p"}, false},            // the letter is case-sensitive
      {{"P"}, false},
      {{"/"}, false},
      {{""}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parse(c.args).pc_mode, c.pc_mode) << shown;
  }
}

TEST(CommandLine, ParameterFileName) {
  struct Case {
    std::vector<std::string> args;
    bool given;
    std::string name;
  };
  // 58 characters is the longest name that is taken; with ".par" added it becomes 62. One
  // character more drops the option as a whole.
  const std::string name58(58, 'n');
  const Case cases[] = {
      {{"/P", "-pdata"}, true, "data.par"},
      {{"/P", "-pdata.xyz"}, true, "data.xyz"},
      {{"/P", "-pa", "-pb"}, true, "a.par"},   // the earlier one wins
      {{"/P", "-pC:\\X\\A"}, true, "C:\\X\\A.par"},
      {{"/P", "-p"}, false, ""},               // no value: not given
      {{"/P", "-p", "-pb"}, true, "b.par"},    // and it does not hide a later one
      {{"/P", "-p" + name58}, true, name58 + ".par"},
      {{"/P", "-p" + name58 + "x"}, false, ""},  // too long: not cut into another name
      {{"/P", "-P"}, false, ""},               // capital P is not "-p"
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.parameter_given, c.given) << c.args.back();
    EXPECT_EQ(line.parameter_file_name, c.name) << c.args.back();
  }
}

TEST(CommandLine, MemoryReserve) {
  struct Case {
    const char* arg;
    uint16_t reserve;
  };
  // Digits are read up to the first other character, so "-x12abc" gives 12. No digits, a zero or a
  // minus sign gives 5000. Larger numbers stop at 65535 instead of wrapping in the uint16_t, where
  // 70000 would turn into 4464.
  const Case cases[] = {
      {"-x1234", 1234}, {"-x", 5000},      {"-x0", 5000},      {"-xabc", 5000},
      {"-x12abc", 12},  {"-x-5", 5000},    {"-x65535", 65535}, {"-x70000", 65535},
      {"-x99999999999999999999", 65535},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse({"/P", c.arg});
    // The option counts as given even when its value falls back to 5000, unlike "-p" or "-v"
    // without a value.
    EXPECT_TRUE(line.reserve_given) << c.arg;
    EXPECT_EQ(line.memory_reserve, c.reserve) << c.arg;
  }
  EXPECT_FALSE(parse({"/P"}).reserve_given);
}

TEST(CommandLine, OtherOptions) {
  const CommandLine line = parse({"/P", "-aB", "-c17", "-d", "-vABCD", "-h", "-lC:\\HELP"});
  EXPECT_TRUE(line.autoload_given);
  EXPECT_EQ(line.autoload_drive, "B:");
  EXPECT_TRUE(line.colours_given);
  // In "-c17" the first digit is the foreground and the second the background, both kept as
  // characters, not numbers.
  EXPECT_EQ(line.foreground, '1');
  EXPECT_EQ(line.background, '7');
  EXPECT_TRUE(line.debug_mode);
  EXPECT_TRUE(line.drives_given);
  EXPECT_EQ(line.valid_drives, "ABCD");
  EXPECT_TRUE(line.show_hidden_fields);
  EXPECT_TRUE(line.help_dir_given);
  EXPECT_EQ(line.help_dir, "C:\\HELP");

  const CommandLine none = parse({"/P"});
  EXPECT_FALSE(none.autoload_given || none.colours_given || none.debug_mode || none.drives_given ||
               none.show_hidden_fields || none.help_dir_given || none.parameter_given);
  EXPECT_TRUE(none.file_values.empty());
}

TEST(CommandLine, OddValuesAreCutOrIgnored) {
  EXPECT_EQ(parse({"/P", "-ab"}).autoload_drive, "B:");  // upper-cased
  EXPECT_FALSE(parse({"/P", "-a1"}).autoload_given);     // not a drive letter
  EXPECT_FALSE(parse({"/P", "-a"}).autoload_given);
  EXPECT_FALSE(parse({"/P", "-c1"}).colours_given);      // needs two digits
  EXPECT_FALSE(parse({"/P", "-cx7"}).colours_given);
  // A drive list is cut: 16 letters are given and the first 11 stay. A help directory, below, is
  // not cut but refused as a whole at 49 characters, since a shortened path would name another
  // directory.
  EXPECT_EQ(parse({"/P", "-vABCDEFGHIJKLMNOP"}).valid_drives, "ABCDEFGHIJK");
  EXPECT_FALSE(parse({"/P", "-v"}).drives_given);
  EXPECT_EQ(parse({"/P", "-l" + std::string(48, 'h')}).help_dir, std::string(48, 'h'));
  EXPECT_FALSE(parse({"/P", "-l" + std::string(49, 'h')}).help_dir_given);
  EXPECT_FALSE(parse({"/P", "-l"}).help_dir_given);
  EXPECT_TRUE(parse({"/P", "-f"}).file_values.empty());
  // Arguments without a leading "-" and letters not in the table change nothing.
  const CommandLine ignored = parse({"/P", "cust", "+pdata", "-z", "-", "-Fcust"});
  EXPECT_FALSE(ignored.parameter_given);
  EXPECT_TRUE(ignored.file_values.empty());
}

TEST(CommandLine, FileValuesAreAppliedFromTheLastArgument) {
  // The list runs backwards through the arguments, and both values are kept rather than just the
  // winning one; the "-d" between them takes no place in it.
  const CommandLine line = parse({"/P", "-fone", "-d", "-ftwo"});
  ASSERT_EQ(line.file_values.size(), 2u);
  EXPECT_EQ(line.file_values[0], "two");
  EXPECT_EQ(line.file_values[1], "one");  // applied last: the earlier option wins
}

TEST(CommandLine, HelpAndVersionAnywhere) {
  EXPECT_TRUE(parse({"--help"}).want_help);
  EXPECT_TRUE(parse({"/P", "-fcust", "--help"}).want_help);
  EXPECT_TRUE(parse({"--version"}).want_version);
  EXPECT_TRUE(parse({"/P", "--version", "-d"}).want_version);
  // The first of the two decides.
  const CommandLine both = parse({"--version", "--help"});
  EXPECT_TRUE(both.want_version);
  EXPECT_FALSE(both.want_help);
  EXPECT_FALSE(parse({"/P", "-help"}).want_help);
}

TEST(CommandLine, CheckTakesTheNextArgumentAsItsName) {
  const CommandLine line = parse({"--check", "SALES\\cust", "-d"});
  EXPECT_TRUE(line.want_check);
  EXPECT_EQ(line.check_name, "SALES\\cust");
  // The name is not also taken for an option or a file set to open.
  EXPECT_TRUE(line.file_values.empty());
  const CommandLine alone = parse({"/P", "--check"});
  EXPECT_TRUE(alone.want_check);
  EXPECT_EQ(alone.check_name, "");
  // As with --help and --version, the first of them decides.
  const CommandLine help_first = parse({"--help", "--check", "cust"});
  EXPECT_TRUE(help_first.want_help);
  EXPECT_FALSE(help_first.want_check);
  EXPECT_FALSE(parse({"--version", "--check", "cust"}).want_check);
  EXPECT_FALSE(parse({"--check", "cust", "--help"}).want_help);
}

// A base name is the leading run of ASCII letters and digits, upper-cased and at most eight
// characters long. The first other character ends it, so "my-file" gives "MY" and ".fil" gives
// nothing.
TEST(CommandLine, BaseNameRules) {
  struct Case {
    const char* part;
    const char* base;
  };
  const Case cases[] = {
      {"cust.fil", "CUST"}, {"my-file", "MY"},       {"abcdefghij", "ABCDEFGH"}, {"Sales95", "SALES95"},
      {"", ""},             {".fil", ""},            {"a_b", "A"},               {"12345678.x", "12345678"},
      {"\xc3\xa9t\xc3\xa9", ""},  // non-ASCII letters end it
  };
  for (const Case& c : cases) EXPECT_EQ(base_name_from(c.part), c.base) << c.part;
}

// The "-f" directory step against a real host over temporary drives C: and D:.
class FileOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("c/SALES");
    tmp.make_dir("d/DATA");
    HostConfig config;
    // Drives are indexed from A, so C: is entry 2 and D: is entry 3. Each is rooted in a directory
    // under tmp, which makes c/SALES appear as C:\SALES.
    config.drives['C' - 'A'] = tmp.file("c");
    config.drives['D' - 'A'] = tmp.file("d");
    posix = std::make_unique<PosixHost>(config);
    set_host(posix.get());
  }
  void TearDown() override { set_host(nullptr); }

  FileOption apply(const std::string& value, const std::string& data_dir = "C:\\") {
    return apply_file_option(value, "C:\\", data_dir, "C:");
  }

  // Declared before posix so that it is destroyed after it: the host's drives lie inside this
  // directory.
  test::TempDir tmp;
  std::unique_ptr<PosixHost> posix;
};

TEST_F(FileOptionTest, NamesDirectoriesAndDrives) {
  struct Case {
    const char* value;
    const char* base;
    const char* data_dir;
    const char* data_drive;
  };
  // The drive is taken over even when its directory cannot be entered, as the X: row shows. Its
  // base name is empty because the text after "X:" begins with a backslash, which ends a name at
  // once.
  const Case cases[] = {
      {"cust.fil", "CUST", "C:\\", "C:"},
      {"my-file", "MY", "C:\\", "C:"},
      {"SALES\\cust.fil", "CUST", "C:\\SALES", "C:"},
      {"sales\\cust", "CUST", "C:\\SALES", "C:"},  // the host's spelling
      {"\\cust", "CUST", "C:\\", "C:"},
      {"C:\\cust", "CUST", "C:\\", "C:"},
      {"d:cust", "CUST", "C:\\", "D:"},  // no directory: data_dir stays
      {"D:\\DATA\\cust", "CUST", "D:\\DATA", "D:"},
      {"SALES\\", "", "C:\\SALES", "C:"},
      // A directory that cannot be entered: data_dir is the home directory
      // and the name comes from the start of the value.
      {"NOPE\\cust", "NOPE", "C:\\", "C:"},
      {"X:\\DATA\\cust", "", "C:\\", "X:"},
  };
  // Each row needs a fresh host, because a directory that was entered stays current. After
  // "SALES\cust.fil" the next row's relative "sales\cust" would be looked up inside C:\SALES. The
  // global pointer is cleared first, since assigning posix destroys the host it points to.
  for (const Case& c : cases) {
    set_host(nullptr);
    HostConfig config;
    config.drives['C' - 'A'] = tmp.file("c");
    config.drives['D' - 'A'] = tmp.file("d");
    posix = std::make_unique<PosixHost>(config);
    set_host(posix.get());
    const FileOption r = apply(c.value);
    EXPECT_EQ(r.base_name, c.base) << c.value;
    EXPECT_EQ(r.data_dir, c.data_dir) << c.value;
    EXPECT_EQ(r.data_drive, c.data_drive) << c.value;
  }
}

TEST_F(FileOptionTest, DirectoryOnAnotherDriveLeavesTheCurrentDriveAlone) {
  // D: gets DATA as its own current directory while C: stays the current drive, as DOS keeps one
  // directory for each drive.
  const FileOption r = apply("D:\\DATA\\cust");
  EXPECT_EQ(r.data_dir, "D:\\DATA");
  EXPECT_EQ(posix->current_drive(), 'C');
  EXPECT_EQ(posix->current_directory('C'), "C:\\");
  EXPECT_EQ(posix->current_directory('D'), "D:\\DATA");
}

TEST_F(FileOptionTest, FailedDirectoryResetsDataDirToHome) {
  const FileOption r = apply("NOPE\\cust", "C:\\SALES");
  EXPECT_EQ(r.data_dir, "C:\\");
}

TEST_F(FileOptionTest, DirectoryTooLongForDataDirIsLeftAgain) {
  // "C:\" plus 48 characters is 51: one more than data_dir holds.
  const std::string deep = std::string(23, 'a') + "/" + std::string(24, 'b');
  tmp.make_dir("c/" + deep);
  const std::string dos = std::string(23, 'a') + "\\" + std::string(24, 'b');
  const FileOption r = apply(dos + "\\cust");
  EXPECT_EQ(r.data_dir, "C:\\");
  EXPECT_EQ(r.base_name, std::string(8, 'A'));  // from the start of the value
  // The directory exists, so it is the length that refuses it, and the host has to be moved back.
  EXPECT_EQ(posix->current_directory('C'), "C:\\");

  // One character shorter fits.
  tmp.make_dir("c/" + std::string(23, 'a') + "/" + std::string(23, 'b'));
  // 3 + 23 + 1 + 23 makes 50, which is DATA_DIR_MAX. The value is relative, so this call also
  // depends on the first one having gone back to C:\.
  const FileOption fits = apply(std::string(23, 'a') + "\\" + std::string(23, 'b') + "\\cust");
  EXPECT_EQ(fits.data_dir.size(), DATA_DIR_MAX);
  EXPECT_EQ(fits.base_name, "CUST");
}

TEST_F(FileOptionTest, VeryLongValueDoesNotBreakAnything) {
  const std::string value = std::string(300, 'z') + "\\" + std::string(300, 'q');
  const FileOption r = apply(value);
  EXPECT_EQ(r.data_dir, "C:\\");
  EXPECT_EQ(r.base_name, "ZZZZZZZZ");
  EXPECT_EQ(posix->current_directory('C'), "C:\\");
  EXPECT_EQ(apply(std::string(300, 'k')).base_name, "KKKKKKKK");
}

TEST_F(FileOptionTest, ApplyCommandLineSetsTheProgramValues) {
  Program& p = program();
  p.home_dir = "C:\\";
  p.data_dir = "C:\\";
  p.data_drive = "C:";
  const std::vector<const char*> argv{"ledgerly", "/P", "-fSALES\\cust", "-pmine", "-d", "-x7000", nullptr};
  apply_command_line(parse_command_line(6, argv.data()));
  EXPECT_EQ(active_file().base_name, "CUST");
  EXPECT_EQ(p.data_dir, "C:\\SALES");
  EXPECT_EQ(p.parameter_file_name, "mine.par");
  EXPECT_TRUE(p.debug_mode);
  EXPECT_EQ(p.memory_reserve, 7000);
  EXPECT_TRUE(p.memory_reserve_given);
  // Both objects are global and this fixture's TearDown resets just the host, so the values would
  // reach later tests.
  p = Program{};
  active_file() = ActiveFile{};
}

// The start directories and the machine checks, over drives A: (the
// palmtop's, when a test wants it) and C:.
class StartUpTest : public ::testing::Test {
 protected:
  // Replaces the host, so that one test can go through several machines. The old pointer is
  // cleared before posix is reassigned, and drive A: exists if drive_a asks for it.
  void build(bool drive_a, bool hp95) {
    set_host(nullptr);
    HostConfig config;
    if (drive_a) config.drives['A' - 'A'] = tmp.file("a");
    config.drives['C' - 'A'] = tmp.file("c");
    config.hp95 = hp95;
    posix = std::make_unique<PosixHost>(config);
    set_host(posix.get());
  }
  void TearDown() override {
    set_host(nullptr);
    program() = Program{};
  }

  test::TempDir tmp;
  std::unique_ptr<PosixHost> posix;
};

TEST_F(StartUpTest, StartDirectories) {
  tmp.make_dir("a/LDG");
  tmp.make_dir("c");
  tmp.make_dir("empty_a");
  struct Case {
    bool pc_mode;
    bool drive_a;
    const char* home;
    const char* data_drive;
    char current_drive;
  };
  const Case cases[] = {
      {false, true, "a:\\ldg", "A:", 'A'},  // the palmtop's own directory
      {false, false, "C:\\", "C:", 'C'},    // no a:\ldg: the start directory
      {true, true, "C:\\", "C:", 'C'},      // PC mode never looks for it
  };
  for (const Case& c : cases) {
    // The machine is an hp95 in the rows without PC mode. pc_mode has to be set before
    // set_start_directories runs, because it decides whether a:\ldg is looked for.
    build(c.drive_a, !c.pc_mode);
    program() = Program{};
    program().pc_mode = c.pc_mode;
    set_start_directories();
    EXPECT_EQ(program().home_dir, c.home) << c.pc_mode << c.drive_a;
    EXPECT_EQ(program().data_drive, c.data_drive) << c.pc_mode << c.drive_a;
    EXPECT_EQ(program().data_dir, c.home);
    EXPECT_EQ(program().help_dir, c.home);
    EXPECT_EQ(posix->current_drive(), c.current_drive);
  }
}

TEST_F(StartUpTest, HomeDirectoryIsMadeCurrentAgain) {
  tmp.make_dir("c/SALES");
  build(false, false);
  program().pc_mode = true;
  set_start_directories();
  apply_command_line(parse({"/P", "-fSALES\\cust"}));
  EXPECT_EQ(posix->current_directory(), "C:\\SALES");
  restore_home_directory();
  EXPECT_EQ(posix->current_directory(), "C:\\");
  active_file() = ActiveFile{};
}

TEST_F(StartUpTest, MachineChecks) {
  build(false, false);
  // With true an ordinary machine passes; with false it has to be an hp95.
  EXPECT_TRUE(machine_supported(true));
  EXPECT_FALSE(machine_supported(false));
  build(false, true);
  EXPECT_TRUE(machine_supported(false));
}

// A DOS older than 2.00.
class OldDosHost : public PosixHost {
 public:
  using PosixHost::PosixHost;
  int dos_version() override { return 110; }
};

TEST_F(StartUpTest, OldDosEndsThePcModeStart) {
  tmp.make_dir("c");
  HostConfig config;
  config.drives['C' - 'A'] = tmp.file("c");
  OldDosHost old_dos(config);
  set_host(&old_dos);
  program().pc_mode = true;
  // The block runs in a child process, so the exit and the redirected output do not touch the test
  // run. Status 9 tells a failed redirect from the expected 1, and the empty pattern accepts
  // whatever goes to standard error.
  EXPECT_EXIT(
      {
        // The refusal goes to standard output; keep it out of the test log.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::exit(9);
        init_console();
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace ldg

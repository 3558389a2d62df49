// Host configuration from the environment and the system services: date,
// DOS commands, printer and serial devices, the memory budget, host().
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/fault_host.h"
#include "platform/host_fixture.h"

namespace ldg::test {
namespace {

// ---- configuration ---------------------------------------------------------

class ConfigTest : public ::testing::Test {
 protected:
  // These directories must exist before parse() runs, because a drive setting that names a missing
  // directory is refused.
  ConfigTest() {
    tmp.make_dir("start");
    tmp.make_dir("floppy");
  }
  // The start directory passed here becomes C: unless a setting remaps it. The error is cleared
  // first, so a message seen after a call comes from that call, while config is the same object
  // for all calls in a test.
  bool parse(const EnvironmentList& environment) {
    error.clear();
    return parse_host_config(environment, tmp.file("start"), config, error);
  }
  TempDir tmp;
  HostConfig config;
  std::string error;
};

TEST_F(ConfigTest, DefaultsWithoutSettings) {
  // Neither entry is a host setting: one is unrelated and the other shares the prefix, yet both
  // must leave the defaults alone.
  ASSERT_TRUE(parse({{"HOME", "/x"}, {"LEDGERLY_KEYS", "ignored here"}})) << error;
  EXPECT_EQ(config.drives['C' - 'A'], tmp.file("start"));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'C') {
      EXPECT_EQ(config.drives[static_cast<size_t>(letter - 'A')], "") << letter;
    }
  }
  EXPECT_EQ(config.start_drive, 'C');
  EXPECT_FALSE(config.date);
  EXPECT_EQ(config.printer_path, "");
  EXPECT_EQ(config.aux_path, "");
  EXPECT_FALSE(config.hp95);
  EXPECT_EQ(config.free_memory, DEFAULT_FREE_MEMORY);
  EXPECT_FALSE(config.faults);

  PosixHost host(config);
  EXPECT_EQ(host.current_directory(), "C:\\");
  EXPECT_EQ(host.host_path("C:\\"), tmp.file("start"));
  EXPECT_EQ(host.dos_version(), 500);
  EXPECT_FALSE(host.is_hp95());
}

TEST_F(ConfigTest, EverySetting) {
  // A: and C: name the same directory, which is allowed, and the C: setting wins over the start
  // directory.
  ASSERT_TRUE(parse({{"LEDGERLY_DRIVE_A", tmp.file("floppy")},
                     {"LEDGERLY_DRIVE_C", tmp.file("floppy")},
                     {"LEDGERLY_DATE", "2024-02-29"},
                     {"LEDGERLY_PRN", "/tmp/prn"},
                     {"LEDGERLY_AUX", "/tmp/aux"},
                     {"LEDGERLY_HP95", "1"},
                     {"LEDGERLY_FREE_MEMORY", "123456"},
                     {"LEDGERLY_FAULTS", "write=3,disk=10"}}))
      << error;
  EXPECT_EQ(config.drives['A' - 'A'], tmp.file("floppy"));
  EXPECT_EQ(config.drives['C' - 'A'], tmp.file("floppy")) << "C: remapped";
  ASSERT_TRUE(config.date);
  EXPECT_EQ(config.date->year, 2024);
  EXPECT_EQ(config.date->day, 29);
  EXPECT_EQ(config.printer_path, "/tmp/prn");
  EXPECT_EQ(config.aux_path, "/tmp/aux");
  EXPECT_TRUE(config.hp95);
  EXPECT_EQ(config.free_memory, 123456u);
  EXPECT_EQ(config.faults, "write=3,disk=10");
}

TEST_F(ConfigTest, LenientValues) {
  struct Case {
    const char* name;
    const char* value;
  };
  // Only "1" makes an HP95, and an unusable date falls back to the clock.
  const Case cases[] = {{"LEDGERLY_HP95", "yes"}, {"LEDGERLY_HP95", "0"},       {"LEDGERLY_HP95", ""},
                        {"LEDGERLY_DATE", "1995-02-30"}, {"LEDGERLY_DATE", "today"}, {"LEDGERLY_DATE", ""}};
  // Parsing must succeed for each value: a bad date or HP95 value leaves its setting off, unlike
  // the bad drive, memory and fault settings, which make parsing fail.
  for (const Case& c : cases) {
    ASSERT_TRUE(parse({{c.name, c.value}})) << c.name << "=" << c.value << ": " << error;
    EXPECT_FALSE(config.hp95) << c.value;
    EXPECT_FALSE(config.date) << c.value;
  }
}

TEST_F(ConfigTest, SettingsTheProgramCannotRunWith) {
  struct Case {
    EnvironmentList environment;
    const char* message_part;
  };
  // A drive name needs exactly one upper-case letter after the prefix, and its value an existing
  // directory. The memory value must be a plain number that fits: the 20-digit one is above the
  // 64-bit maximum of about 1.8e19. In the fault list "write=3" is valid, so the message has to
  // single out "bogus".
  const Case cases[] = {
      {{{"LEDGERLY_DRIVE_CC", "/tmp"}}, "LEDGERLY_DRIVE_CC"},
      {{{"LEDGERLY_DRIVE_c", "/tmp"}}, "LEDGERLY_DRIVE_c"},
      {{{"LEDGERLY_DRIVE_", "/tmp"}}, "LEDGERLY_DRIVE_"},
      {{{"LEDGERLY_DRIVE_1", "/tmp"}}, "LEDGERLY_DRIVE_1"},
      {{{"LEDGERLY_DRIVE_B", "/no/such/dir"}}, "/no/such/dir"},
      {{{"LEDGERLY_DRIVE_C", ""}}, "drive C:"},
      {{{"LEDGERLY_FREE_MEMORY", "lots"}}, "LEDGERLY_FREE_MEMORY"},
      {{{"LEDGERLY_FREE_MEMORY", "-5"}}, "LEDGERLY_FREE_MEMORY"},
      {{{"LEDGERLY_FREE_MEMORY", ""}}, "LEDGERLY_FREE_MEMORY"},
      {{{"LEDGERLY_FREE_MEMORY", "99999999999999999999"}}, "LEDGERLY_FREE_MEMORY"},
      {{{"LEDGERLY_FAULTS", "write=3,bogus=1"}}, "bogus"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse(c.environment)) << c.message_part;
    // The message must name the offending setting or value, so that a user can tell which one to
    // correct.
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
  // A file is not a directory.
  tmp.write_file("plain", "x");
  EXPECT_FALSE(parse({{"LEDGERLY_DRIVE_B", tmp.file("plain")}}));
  EXPECT_NE(error.find("LEDGERLY_DRIVE_B"), std::string::npos) << error;
}

// ---- date ------------------------------------------------------------------

TEST(HostDate, OverrideOrClock) {
  HostConfig config;
  config.date = DosDate{1995, 6, 15};
  PosixHost fixed(config);
  const DosDate date = fixed.today();
  EXPECT_EQ(date.year, 1995);
  EXPECT_EQ(date.month, 6);
  EXPECT_EQ(date.day, 15);

  config.date.reset();
  PosixHost clock(config);
  // The clock is read on both sides of today(), because midnight may fall between the calls.
  // Matching either reading is enough.
  std::time_t before = std::time(nullptr);
  const DosDate now = clock.today();
  std::time_t after = std::time(nullptr);
  std::tm a {};
  std::tm b {};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  // The C library counts years from 1900 and months from 0, while DosDate holds the full year and
  // months from 1.
  const bool matches_before = now.year == a.tm_year + 1900 && now.month == a.tm_mon + 1 && now.day == a.tm_mday;
  const bool matches_after = now.year == b.tm_year + 1900 && now.month == b.tm_mon + 1 && now.day == b.tm_mday;
  EXPECT_TRUE(matches_before || matches_after) << now.year << "-" << now.month << "-" << now.day;
}

// ---- DOS commands ----------------------------------------------------------

using CommandTest = HostTest;

TEST_F(CommandTest, ExitStatusAndSignals) {
  EXPECT_EQ(host->run_command("true"), 0);
  EXPECT_EQ(host->run_command("exit 3"), 3);
  // The shell sends SIGTERM, signal 15, to itself, so it has no exit status of its own; the result
  // is 128 + 15 = 143, as shells report it.
  EXPECT_EQ(host->run_command("kill -TERM $$"), 128 + 15);
  EXPECT_EQ(host->run_command("no-such-command-here 2>/dev/null"), 127) << "the shell's own answer";
  // Four characters, the NUL and eight more make 13. Cut at the NUL, the command would be "true"
  // and return 0, so -1 shows that it was refused whole.
  EXPECT_EQ(host->run_command(std::string("true\0rm -rf x", 13)), -1) << "an embedded NUL is not passed on";
}

TEST_F(CommandTest, RunsInTheHostDirectoryOfTheCurrentDosDirectory) {
  tmp.make_dir("d/Work");
  // With a null buffer the C library allocates one of the needed size, which is why both results
  // are freed at the end.
  char* before = ::getcwd(nullptr, 0);
  ASSERT_NE(before, nullptr);
  // The relative file name tests the directory twice: the file must appear there, and its content
  // must name it.
  EXPECT_EQ(host->run_command("pwd > where.txt"), 0);
  EXPECT_EQ(tmp.read_file("c/where.txt"), tmp.file("c") + "\n");
  ASSERT_TRUE(host->change_directory("D:\\work"));
  ASSERT_TRUE(host->set_current_drive('D'));
  EXPECT_EQ(host->run_command("pwd > where.txt"), 0);
  EXPECT_EQ(tmp.read_file("d/Work/where.txt"), tmp.file("d/Work") + "\n");
  char* after = ::getcwd(nullptr, 0);
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(before, after) << "the program's own working directory never changes";
  std::free(before);
  std::free(after);
}

TEST_F(CommandTest, ACurrentDirectoryRemovedMeanwhileCannotStartACommand) {
  tmp.make_dir("c/TEMP");
  ASSERT_TRUE(host->change_directory("TEMP"));
  // The directory is removed behind the host's back, so the host still has TEMP as its current
  // directory. Running the command somewhere else instead could touch the wrong files.
  ASSERT_EQ(::rmdir(tmp.file("c/TEMP").c_str()), 0);
  EXPECT_EQ(host->run_command("true"), -1);
}

TEST_F(CommandTest, OpenFilesAreNotInheritedByCommands) {
  const FileHandle h = host->create("HELD.FIL");
  ASSERT_NE(h, NO_FILE);
  // Inside the pipeline $$ is still the shell's own process id, so this lists the files the shell
  // inherited, with their targets. grep exits with 1 when it counts no match, and the final "exit
  // 0" hides that from the status check.
  EXPECT_EQ(host->run_command("ls -l /proc/$$/fd | grep -c HELD.FIL > count.txt; exit 0"), 0);
  EXPECT_EQ(tmp.read_file("c/count.txt"), "0\n") << "the command does not hold the program's file";
  EXPECT_TRUE(host->close(h));
}

// ---- devices ---------------------------------------------------------------

using DeviceTest = HostTest;

TEST_F(DeviceTest, UnsetDevicesAreNotReady) {
  for (Device device : {Device::printer, Device::aux}) {
    EXPECT_FALSE(host->device_ready(device));
    EXPECT_FALSE(host->device_write(device, 'x'));
  }
}

TEST_F(DeviceTest, OutputIsAppendedAtOnce) {
  // The existing text shows that opening the device appends and does not truncate.
  tmp.write_file("prn.txt", "before|");
  config.printer_path = tmp.file("prn.txt");
  config.aux_path = tmp.file("aux.txt");
  rebuild();
  EXPECT_TRUE(host->device_ready(Device::printer));
  for (unsigned char c : std::string("Hi\r\n\f")) EXPECT_TRUE(host->device_write(Device::printer, c));
  EXPECT_TRUE(host->device_write(Device::printer, 0));
  // The length keeps the final NUL in the expected string: 7 bytes of "before|", 5 of text and the
  // zero byte make 13. The file is read while the device is still in use, so a byte left in a
  // buffer would be missing.
  EXPECT_EQ(tmp.read_file("prn.txt"), std::string("before|Hi\r\n\f\0", 13)) << "nothing waits in a buffer";
  EXPECT_TRUE(host->device_write(Device::aux, 'A'));
  EXPECT_EQ(tmp.read_file("aux.txt"), "A");
  EXPECT_EQ(tmp.read_file("prn.txt").size(), 13u) << "devices are separate";
}

TEST_F(DeviceTest, AnUnopenableDeviceIsNotReady) {
  config.printer_path = tmp.file("no/such/dir/prn");
  tmp.make_dir("adir");
  // A directory cannot be opened for writing, so this path exists and still gives no device.
  config.aux_path = tmp.file("adir");
  rebuild();
  EXPECT_FALSE(host->device_ready(Device::printer));
  EXPECT_FALSE(host->device_write(Device::printer, 'x'));
  EXPECT_FALSE(host->device_ready(Device::aux));
  // The missing parent appears without a rebuild(), so an earlier failed open must not be
  // remembered as final.
  tmp.make_dir("no/such/dir");
  EXPECT_TRUE(host->device_ready(Device::printer)) << "tried again once it can be opened";
}

TEST_F(DeviceTest, APipeWithoutReaderIsNotReadyAndALostReaderDoesNotKill) {
  ASSERT_EQ(::mkfifo(tmp.file("lpt").c_str(), 0600), 0);
  config.printer_path = tmp.file("lpt");
  rebuild();
  // An ordinary open of a FIFO for writing waits until a reader comes. The time limit catches a
  // slow answer, although a real hang would never reach the check.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(host->device_ready(Device::printer)) << "no reader: not ready, and no hang";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // O_NONBLOCK lets the reading end open at once though no writer is there yet. From then on the
  // host can open its own end.
  const int reader = ::open(tmp.file("lpt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(host->device_ready(Device::printer));
  EXPECT_TRUE(host->device_write(Device::printer, 'P'));
  char got = 0;
  EXPECT_EQ(::read(reader, &got, 1), 1);
  EXPECT_EQ(got, 'P');
  ::close(reader);
  // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default. The host
  // must turn that into a false result.
  EXPECT_FALSE(host->device_write(Device::printer, 'Q')) << "the reader went away; the program lives on";
  EXPECT_FALSE(host->device_ready(Device::printer));
}

// ---- memory budget ---------------------------------------------------------

TEST(HostMemory, TakeAndGiveWithinTheBudget) {
  HostConfig config;
  config.free_memory = 1000;
  PosixHost host(config);
  EXPECT_EQ(host.free_memory(), 1000u);
  EXPECT_TRUE(host.take_memory(0));
  EXPECT_TRUE(host.take_memory(600));
  EXPECT_EQ(host.free_memory(), 400u);
  // 600 of 1000 are taken, so 400 remain and 401 is one too many. The full 400 must then succeed
  // and leave exactly 0.
  EXPECT_FALSE(host.take_memory(401)) << "never below 0";
  EXPECT_EQ(host.free_memory(), 400u) << "a refused take changes nothing";
  EXPECT_TRUE(host.take_memory(400));
  EXPECT_EQ(host.free_memory(), 0u);
  EXPECT_FALSE(host.take_memory(1));
  host.give_memory(250);
  EXPECT_EQ(host.free_memory(), 250u);
  // 250 + 5000 would be 5250, so the total is held at the starting budget of 1000.
  host.give_memory(5000);
  EXPECT_EQ(host.free_memory(), 1000u) << "never above the budget";
  // Plain addition would wrap here: 1000 + SIZE_MAX comes out as 999, so the limit must be applied
  // without overflow.
  host.give_memory(SIZE_MAX);
  EXPECT_EQ(host.free_memory(), 1000u);
  EXPECT_FALSE(host.take_memory(SIZE_MAX));
}

// The default budget must let the start-up sizing give every window its
// largest size with the default reserve of 5000 bytes and the default
// limits (40 fields, records of 1000 bytes), even with the largest table.
TEST(HostMemory, DefaultBudgetGivesEveryWindowItsLargestSize) {
  PosixHost host(HostConfig{});
  const size_t reserve = 5000;
  const size_t max_fields = 41;
  // With max_fields at 41 the terms are 86 + 450 + 1002 + 640 + 86 + 3784, which makes 6048 bytes
  // taken before any window.
  const size_t fixed_buffers = (2 * max_fields + 4) + 450 + (1000 + 2) + 640 + (2 * max_fields + 4) +
                               (64 + 30 * (max_fields + 1) + 60 * max_fields);
  ASSERT_TRUE(host.take_memory(fixed_buffers));
  EXPECT_GT(host.free_memory(), reserve + 130000 + 4000) << "both RAM windows get 65000 bytes";
  ASSERT_TRUE(host.take_memory(2 * 65000));
  // The usable memory is capped at 64000, so the limit can reach at most (64000 - 5000 - 20) / 2 =
  // 29490. A limit of 8000 needs 21020 bytes free at this point.
  const size_t table_limit = (std::min<size_t>(host.free_memory(), 64000) - reserve - 20) / 2;
  EXPECT_GE(table_limit, 8000u) << "the largest table is not cut";
  ASSERT_TRUE(host.take_memory(2 * 8000));
  // More than 10496 bytes must be left. Added to the 6048, 130000 and 16000 already taken, the
  // default budget has to be above 162544 for the whole sequence to pass.
  EXPECT_GT(host.free_memory(), reserve + 5496) << "room for the report form buffer";
}

// ---- host() and set_host() -------------------------------------------------

TEST(HostAccess, SetHostReplacesAndRestores) {
  HostConfig config;
  config.free_memory = 77;
  PosixHost replacement(config);
  set_host(&replacement);
  EXPECT_EQ(&host(), &replacement);
  EXPECT_EQ(host().free_memory(), 77u);
  // host() refers to the replacement itself, so it must be withdrawn before that local object is
  // destroyed.
  set_host(nullptr);
  EXPECT_NE(&host(), &replacement);
  EXPECT_EQ(&host(), &host()) << "one default host for the whole run";
}

class DefaultHostTest : public ::testing::Test {
 protected:
  // Each death test runs in a freshly started copy of this program, so the
  // default host is created there from the environment set in the test.
  DefaultHostTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DefaultHostTest, ABadFaultSettingEndsTheProgramWithStatus5) {
  // The block runs in a child process, so its environment changes do not reach other tests.
  // Creating the default host is what reads the settings; "write=2" is valid, so "explode" is the
  // part that must show up on standard error.
  EXPECT_EXIT(
      {
        ::setenv("LEDGERLY_FAULTS", "write=2,explode=1", 1);
        set_host(nullptr);
        host();
      },
      ::testing::ExitedWithCode(5), "explode");
}

TEST_F(DefaultHostTest, AFaultSettingWrapsTheDefaultHost) {
  // C: is pointed at this directory so that A.TXT is not written where the tests were started.
  TempDir tmp;
  // "open_text=2" makes the second call fail, so the first file opens and the second is null. The
  // memory value must still come through the wrapper. Nothing ends the child by itself here, so
  // std::exit passes the outcome on as status 0 or 1.
  EXPECT_EXIT(
      {
        ::setenv("LEDGERLY_FAULTS", "open_text=2", 1);
        ::setenv("LEDGERLY_DRIVE_C", tmp.path().c_str(), 1);
        ::setenv("LEDGERLY_FREE_MEMORY", "4321", 1);
        set_host(nullptr);
        std::FILE* first = host().open_text("A.TXT", "w");
        std::FILE* second = host().open_text("B.TXT", "w");
        const bool ok = first != nullptr && second == nullptr && host().free_memory() == 4321;
        if (first != nullptr) std::fclose(first);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The fault setting is removed first, since one inherited from the environment could change which
// error is reported. The pattern wants both the variable and the path in the message, in that
// order.
TEST_F(DefaultHostTest, AMissingDriveDirectoryIsReportedNotIgnored) {
  EXPECT_EXIT(
      {
        ::unsetenv("LEDGERLY_FAULTS");
        ::setenv("LEDGERLY_DRIVE_A", "/no/such/place", 1);
        set_host(nullptr);
        host();
      },
      ::testing::ExitedWithCode(5), "LEDGERLY_DRIVE_A.*/no/such/place");
}

}  // namespace
}  // namespace ldg::test

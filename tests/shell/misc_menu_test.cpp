// The Misc. menu's own commands: the autoload file written and deleted,
// RAM usage, and commands run through the command interpreter.
#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/fault_host.h"
#include "shell/autoload.h"
#include "shell/misc_commands.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/select_fixture.h"
#include "support/fault_sweep.h"
#include "support/script.h"
#include "support/screen_lines.h"

namespace ldg {
namespace {

// The home directory is C:\, where the autoload file goes; file sets lie in
// C:\DATA and D:\SETS.
class MiscTest : public test::SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    write_set(data(), "CUST", {"Smith", "Jones"});
    write_set(tmp.file("d/SETS"), "CUST", {"Smith", "Jones"});
    test::FixtureForm alt = cust;
    alt.header_name = "CUST";
    test::write_fixture_scn(data(), "ALT", alt);
    test::write_fixture_scn(tmp.file("d/SETS"), "ALT", alt);
  }

  std::string autoload_bytes() const { return tmp.read_file("c/file.def"); }

  // Forgets the set and its directory, as a new start does, and reads the
  // autoload file back from the home directory.
  void start_again() {
    clear_file_set();
    ASSERT_TRUE(host().set_current_drive('C'));
    ASSERT_TRUE(host().change_directory("C:\\"));
    program().data_dir = "C:\\";
    program().data_drive = "C:";
    use_script(std::string(10, ' '));
    run_autoload();
  }
};

TEST_F(MiscTest, AutoloadWrittenIsReadBackAsTheSameSet) {
  const struct {
    const char* label;
    const char* data_dir;
    const char* data_drive;
    const char* screen;
    const char* stored;
  } cases[] = {
      {"screen form of its own", "C:\\DATA", "C:", "ALT", "C:\\DATA CUST ALT"},
      {"screen form of the base name", "C:\\DATA", "C:", "CUST", "C:\\DATA CUST CUST"},
      {"another drive", "D:\\SETS", "D:", "ALT", "D:\\SETS CUST ALT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(host().change_directory(c.data_dir));
    ASSERT_TRUE(host().set_current_drive(c.data_drive[0]));
    program().data_dir = c.data_dir;
    program().data_drive = c.data_drive;
    active_file().base_name = "CUST";
    active_file().screen_name = c.screen;
    active_file().index_name = "CUST";
    use_script("<Enter>");
    edit_autoload_file();
    EXPECT_EQ(autoload_bytes(), c.stored);

    start_again();
    EXPECT_EQ(active_file().base_name, "CUST");
    EXPECT_EQ(active_file().screen_name, c.screen);
    EXPECT_EQ(program().data_dir, c.data_dir);
    EXPECT_EQ(program().data_drive, c.data_drive);
    EXPECT_EQ(active_file().record_count, 2);
  }
}

TEST_F(MiscTest, AutoloadWithoutASetIsUnusableWhenReadBack) {
  use_script("Y");
  edit_autoload_file();
  EXPECT_EQ(autoload_bytes(), "C:\\DATA  ");
  start_again();
  EXPECT_TRUE(active_file().base_name.empty());
  EXPECT_EQ(test::message_line(), "Can't load default file [3].");
}

TEST_F(MiscTest, AutoloadIsDeletedOnlyWhenAskedTo) {
  const struct {
    const char* keys;
    bool kept;
  } cases[] = {{"N<Enter>", true}, {"NN", true}, {"NY", false}, {"<Esc>y", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    tmp.write_file("c/file.def", "C:\\DATA CUST CUST");
    use_script(c.keys);
    edit_autoload_file();
    EXPECT_EQ(tmp.exists("c/file.def"), c.kept);
  }
  // Nothing to delete: no question.
  HeadlessBackend& backend = use_script("Nx");
  edit_autoload_file();
  EXPECT_FALSE(backend.keys_used_up());
}

TEST_F(MiscTest, AutoloadThatCannotBeWrittenSaysSo) {
  program().home_dir = "C:\\NOWHERE";
  HeadlessBackend& backend = use_script("Y<snap>  ");
  edit_autoload_file();
  // Why first, then what the command could not do.
  EXPECT_EQ(test::snapshot_line(&backend, 0, 15).rfind("ERROR [Can't create file.", 0), 0u)
      << test::snapshot_line(&backend, 0, 15);
  EXPECT_EQ(test::trimmed_row(1), "Error creating <file.def>:");
  EXPECT_FALSE(tmp.exists("c/NOWHERE"));
}

// Writing over an old autoload file with every fault of the sweep: the file
// is the old one or the new one, whole, never removed or cut off (the old
// code removed it after a failed write, and a kill left it empty), no
// scratch file stays, and every failure was shown.
TEST_F(MiscTest, AnAutoloadWriteThatFailsAnywhereKeepsTheOldFile) {
  const std::string old_file = "D:\\SETS CUST ALT";
  const std::string new_file = "C:\\DATA CUST CUST";
  active_file().base_name = "CUST";
  active_file().screen_name = "CUST";
  FaultHost faults(*posix);
  HeadlessBackend* backend = nullptr;
  size_t disk_runs = 0;
  test::sweep_faults(
      faults,
      [&] {
        fresh_console();
        tmp.write_file("c/file.def", old_file);
        set_host(&faults);
        backend = &use_script("Y<snap> <snap> <snap> ");
        edit_autoload_file();
        set_host(posix.get());
      },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        if (fault.rfind("disk=", 0) == 0) ++disk_runs;
        ASSERT_TRUE(tmp.exists("c/file.def"));
        const std::string now = autoload_bytes();
        EXPECT_TRUE(now == old_file || now == new_file) << now;
        EXPECT_FALSE(tmp.exists("c/file.$$$"));
        const bool told = test::some_snap_shows(*backend, 1, "Error creating <file.def>") &&
                          test::some_snap_shows(*backend, 15, "ERROR [");
        EXPECT_EQ(told, now == old_file);
      });
  // Every byte went through the host layer, where a full disk reaches it.
  EXPECT_EQ(disk_runs, new_file.size());
}

TEST_F(MiscTest, RamUsageShowsWhatTheSetNeedsAgainstWhatIsAllocated) {
  active_file().record_size = 100;
  index_state().block_size = 140;
  settings().program_ram_total = 0;
  settings().table_size = 250;
  const size_t file_ram = work_buffers().file_ram.size();
  const size_t index_ram = work_buffers().index_ram.size();
  HeadlessBackend& backend = use_script(" x");
  show_ram_usage();
  EXPECT_EQ(test::trimmed_row(12),
            "File=406/" + std::to_string(file_ram) + " Index=442/" + std::to_string(index_ram));
  EXPECT_EQ(test::trimmed_row(13), "[Max=0] (Table Max=250)");
  EXPECT_EQ(test::message_line(), "Press Space to cont:");
  EXPECT_FALSE(backend.keys_used_up());
}

TEST_F(MiscTest, CommandsRunInTheCurrentDirectoryUntilAnEmptyAnswer) {
  HeadlessBackend& backend = use_script("echo made >out.txt<Enter>true<Enter><Enter>x");
  run_dos_commands();
  EXPECT_EQ(tmp.read_file("c/DATA/out.txt"), "made\n");
  // Commands that succeed show nothing and wait for nothing.
  EXPECT_EQ(test::message_line(), "Enter command:");
  EXPECT_FALSE(backend.keys_used_up());
}

TEST_F(MiscTest, AFailingCommandShowsItsStatus) {
  // The blank acknowledges the status; Esc at the next question ends.
  HeadlessBackend& b = use_script("exit 7<Enter><snap> <Esc>");
  run_dos_commands();
  ASSERT_EQ(b.snapshots().size(), 1u);
  EXPECT_EQ(test::snapshot_line(&b, 0, 15), "Disk op Error 7:");
}

TEST_F(MiscTest, TheCommandIsPassedAsTypedAndNothingElse) {
  // Quotes, semicolons and $ reach the interpreter unchanged, as typed.
  use_script("printf '%s;' \"$((1+2))\" >q.txt<Enter><Esc>");
  run_dos_commands();
  EXPECT_EQ(tmp.read_file("c/DATA/q.txt"), "3;");
}

}  // namespace
}  // namespace ldg

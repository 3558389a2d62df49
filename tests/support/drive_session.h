// Shared set-up for tests that run the program's file handling against real
// files: drive C: over a fresh directory behind a FaultHost (so any host
// call can be made to fail), the program-wide state back at its start, the
// work buffers sized by the test, and a file set written byte by byte by the
// fileset fixture and loaded as selecting it does.
//
// Example:
//   class MyTest : public test::FaultDriveTest {
//    protected:
//     void SetUp() override {
//       test::reset_program_state();
//       test::size_work_buffers(4000, 8000);
//     }
//     void TearDown() override { test::clear_work_buffers(); }
//   };
//   TEST_F(MyTest, Loads) {
//     test::FixtureFileSet set;
//     set.form.fields = {{"NAME", 'A', 3, 0, 3, 8, 10}};
//     set.fil = test::fixture_fil_bytes(set.form, {});
//     ASSERT_TRUE(test::load_fixture_set(dir(), set));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "support/fileset_fixture.h"
#include "support/temp_dir.h"

namespace ldg::test {

// A test whose drive C: is the subdirectory "c" of a fresh TempDir, reached
// through a FaultHost that the program uses (set_host) for the life of the
// test. Tests write fixture files into dir() and read results back through
// tmp ("c/CUST.fil"). The default host comes back when the test object goes;
// a TearDown still sees the drive, so it can close what the test left open.
class FaultDriveTest : public ::testing::Test {
 protected:
  FaultDriveTest();
  ~FaultDriveTest() override;

  // A new PosixHost and FaultHost over the same directory (no fault plan,
  // nothing open, the host's own state at its start), for a test that runs
  // several cases from a clean start.
  void remap_drive();

  // Host path of drive C:.
  std::string dir() const { return tmp.file("c"); }

  TempDir tmp;
  std::unique_ptr<PosixHost> posix;
  std::unique_ptr<FaultHost> faults;
};

// An index file that cannot be written at all (a read-only file, a disk
// taken away): while `locked`, every open of a ".ndx" file for writing fails,
// not just one as a fault plan makes it. Reading it still works.
class ReadOnlyIndexHost : public FaultHost {
 public:
  using FaultHost::FaultHost;
  bool locked = false;
  FileHandle open(const std::string& dos_path, OpenMode mode) override;
};

// Program-wide state back at its start: a fresh console, no prompt state,
// default Program and Settings (the data drive set to "C:"), no active file,
// index or form.
void reset_program_state();

// Gives the work buffers the record store and its loaders use the sizes
// load_settings gives them for the current settings, zero-filled except the
// search criteria (`search_fill`), with the two RAM windows as given. The
// table and the report form buffer are left as they are.
void size_work_buffers(size_t file_ram, size_t index_ram, uint8_t search_fill = 0);
// Empties every buffer size_work_buffers gives.
void clear_work_buffers();

// A file set to write: its screen form, the exact bytes of its record file
// and, when given, of its index.
struct FixtureFileSet {
  std::string base = "CUST";
  FixtureForm form;
  std::string fil;
  std::optional<std::string> ndx;
};
// Writes <base>.scn, <base>.fil and (when given) <base>.ndx into host_dir.
void write_fixture_set(const std::string& host_dir, const FixtureFileSet& set);
// Makes `base` the active file set's name and builds its file names, as
// selecting it does.
void select_fixture_set(const std::string& base = "CUST");
// Writes the set into host_dir (drive C:), selects it and loads it with
// load_file_set; returns what load_file_set returns. Messages the load shows
// read their keys from whatever script the test has set.
bool load_fixture_set(const std::string& host_dir, const FixtureFileSet& set);
// load_fixture_set, then the record file opened and held open, as the main
// loop holds it around a command; the fault counters start again after it,
// so that a fault plan counts only the calls of what the test runs next.
// True when the set loaded and the record file opened.
bool load_fixture_set_open(const std::string& host_dir, const FixtureFileSet& set, FaultHost& faults);

}  // namespace ldg::test

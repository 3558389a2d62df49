// FaultHost: the planned failures, the disk limit, and the plan syntax.
#include "platform/fault_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/host_fixture.h"

namespace ldg::test {
namespace {

// Lays a FaultHost over the fixture's real host and checks which calls it fails and what a failed
// call leaves behind. A FaultPlan gives an operation the number of the call that is to fail, and
// may set how many new bytes the disk takes. Calls that are not planned to fail go on to the inner
// host, so the outcome can be read from the temporary directory or from the inner host itself. The
// counts belong to the FaultHost, and both reset and set_plan start them again. The parsing tests
// at the end need no host: they turn plan text into a FaultPlan or an error message.
class FaultHostTest : public HostTest {
 protected:
  // Each digit equals its own offset, so a byte that was read also tells where it was read from.
  FaultHostTest() { tmp.write_file("c/A.FIL", "0123456789"); }
};

// Each row runs against a FaultHost of its own with one counter set, so a wrong result points to
// one operation.
TEST_F(FaultHostTest, EachOperationFailsOnItsNthCallOnly) {
  struct Case {
    const char* name;
    // The pointer to member lets the loop set a row's counter without a switch over the names. The
    // name beside it must be one that calls_of knows.
    unsigned long FaultPlan::*counter;
    // Makes call number i (from 1) and tells whether it succeeded.
    std::function<bool(FaultHost&, int)> call;
  };
  // Set-up that a row needs goes through the inner host, where it is neither counted nor failed by
  // the plan.
  PosixHost& inner = *host;
  // Shared by the read, write and seek rows, which run in that order and move its one position.
  const FileHandle file = inner.open("A.FIL", OpenMode::read_write);
  ASSERT_NE(file, NO_FILE);
  const Case cases[] = {
      {"open", &FaultPlan::open,
       [](FaultHost& f, int) {
         // The close counter is zero in this row, so the result depends on the open alone; after a
         // failed open the close is skipped.
         const FileHandle h = f.open("A.FIL", OpenMode::read);
         return h != NO_FILE && f.close(h);
       }},
      {"create", &FaultPlan::create,
       [](FaultHost& f, int i) {
         const FileHandle h = f.create("NEW" + std::to_string(i) + ".FIL");
         return h != NO_FILE && f.close(h);
       }},
      {"read", &FaultPlan::read,
       [file](FaultHost& f, int) {
         // Four reads succeed in the first pass and two in the second, six bytes out of ten, so
         // end of file is never taken for a planned failure.
         char c;
         return f.read(file, &c, 1) == 1;
       }},
      {"write", &FaultPlan::write, [file](FaultHost& f, int) { return f.write(file, "w", 1) == 1; }},
      {"seek", &FaultPlan::seek, [file](FaultHost& f, int i) { return f.seek(file, i, SeekFrom::start) == i; }},
      {"close", &FaultPlan::close,
       [&inner](FaultHost& f, int) { return f.close(inner.open("A.FIL", OpenMode::read)); }},
      {"rename", &FaultPlan::rename,
       [&inner](FaultHost& f, int i) {
         // Rename refuses a target that exists, so the call number goes into the names. The second
         // pass counts from 11 and cannot meet an R1.NEW left by the first.
         const std::string name = "R" + std::to_string(i);
         inner.close(inner.create(name + ".OLD"));
         return f.rename(name + ".OLD", name + ".NEW");
       }},
      {"remove", &FaultPlan::remove,
       [&inner](FaultHost& f, int i) {
         const std::string name = "M" + std::to_string(i) + ".FIL";
         inner.close(inner.create(name));
         return f.remove(name);
       }},
      {"open_text", &FaultPlan::open_text,
       [](FaultHost& f, int) {
         std::FILE* text = f.open_text("T.TXT", "w");
         if (text != nullptr) std::fclose(text);
         return text != nullptr;
       }},
  };
  for (const Case& c : cases) {
    FaultPlan plan;
    // Failing the second call puts a success on either side, which shows that the failure comes
    // neither early nor again.
    plan.*(c.counter) = 2;
    FaultHost faults(inner, plan);
    std::vector<bool> results;
    for (int i = 1; i <= 5; ++i) results.push_back(c.call(faults, i));
    EXPECT_EQ(results, (std::vector<bool>{true, false, true, true, true})) << c.name;

    // Counting starts again after reset, and the failure fires again.
    faults.reset();
    results.clear();
    for (int i = 11; i <= 13; ++i) results.push_back(c.call(faults, i));
    EXPECT_EQ(results, (std::vector<bool>{true, false, true})) << c.name << " after reset";
    // A sweep reads the count of a fault-free run to know how far to go;
    // the failed call counts too.
    EXPECT_EQ(faults.calls_of(c.name), 3u) << c.name;
    // The \"short\" count moves with the writes, including the one that failed.
    if (c.counter == &FaultPlan::write) {
      EXPECT_EQ(faults.calls_of("short"), 3u);
    }
  }
  // The other rows close what they open, so once this shared handle is closed the count must be
  // zero.
  EXPECT_TRUE(inner.close(file));
  EXPECT_EQ(inner.open_file_count(), 0) << "failed closes closed their files all the same";
}

// The read copy lies below the planned failures: a read or seek it would
// answer still fails as planned, and the reads around it give the file.
TEST_F(FaultHostTest, PlannedReadsAndSeeksFailOnACopiedHandle) {
  // The plan is empty while the file is opened and copied. The later set_plan restarts the counts,
  // so the loop's first seek and read are call 1 of each.
  FaultHost faults(*host);
  const FileHandle h = faults.open("A.FIL", OpenMode::read);
  ASSERT_NE(h, NO_FILE);
  ASSERT_TRUE(faults.cache_reads(h, true));
  FaultPlan plan;
  plan.read = 3;
  plan.seek = 2;
  faults.set_plan(plan);
  std::string seen;
  for (int i = 0; i < 5; ++i) {
    char c = '?';
    // The seeks aim at 0, 2, 4, 6 and 8. The second fails, so that read goes on at 1; the third
    // read fails and adds a dash; the last two give 6 and 8.
    const long at = faults.seek(h, 2 * i, SeekFrom::start);
    const long n = faults.read(h, &c, 1);
    EXPECT_EQ(at, i == 1 ? -1 : 2 * i) << "seek " << i + 1;
    EXPECT_EQ(n, i == 2 ? -1 : 1) << "read " << i + 1;
    seen += n == 1 ? c : '-';
  }
  // The failed seek left the position after the first read (1).
  EXPECT_EQ(seen, "01-68");
  EXPECT_TRUE(faults.cache_reads(h, false));
  EXPECT_TRUE(faults.close(h));
}

TEST_F(FaultHostTest, OtherOperationsDoNotAdvanceACounter) {
  FaultPlan plan;
  // With one count shared by the operations, the two reads would be calls 3 and 6, and neither
  // would fail.
  plan.read = 2;
  FaultHost faults(*host, plan);
  const FileHandle h = faults.open("A.FIL", OpenMode::read);
  ASSERT_NE(h, NO_FILE);
  char c;
  EXPECT_EQ(faults.seek(h, 0, SeekFrom::start), 0);
  EXPECT_EQ(faults.read(h, &c, 1), 1);
  EXPECT_TRUE(faults.file_exists("A.FIL"));
  EXPECT_EQ(faults.seek(h, 0, SeekFrom::start), 0);
  EXPECT_EQ(faults.read(h, &c, 1), -1) << "the second read, whatever came between";
  EXPECT_TRUE(faults.close(h));
}

TEST_F(FaultHostTest, AFailedCallChangesNothing) {
  // Open, seek and close stay at zero, because they are needed to look at the file after the
  // failures.
  FaultPlan plan;
  plan.write = 1;
  plan.rename = 1;
  plan.remove = 1;
  plan.create = 1;
  plan.open_text = 1;
  FaultHost faults(*host, plan);
  const FileHandle h = faults.open("A.FIL", OpenMode::write);
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(faults.write(h, "XY", 2), -1);
  EXPECT_EQ(faults.seek(h, 0, SeekFrom::current), 0) << "position unchanged";
  EXPECT_TRUE(faults.close(h));
  EXPECT_EQ(tmp.read_file("c/A.FIL"), "0123456789");
  EXPECT_FALSE(faults.rename("A.FIL", "B.FIL"));
  EXPECT_TRUE(tmp.exists("c/A.FIL"));
  EXPECT_FALSE(tmp.exists("c/B.FIL"));
  EXPECT_FALSE(faults.remove("A.FIL"));
  EXPECT_TRUE(tmp.exists("c/A.FIL"));
  // Reaching the inner host, this create or the \"w\" open below would empty the file, so its
  // unchanged bytes show that the failure comes first.
  EXPECT_EQ(faults.create("A.FIL"), NO_FILE);
  EXPECT_EQ(tmp.read_file("c/A.FIL"), "0123456789") << "not truncated";
  EXPECT_EQ(faults.open_text("A.FIL", "w"), nullptr);
  EXPECT_EQ(tmp.read_file("c/A.FIL"), "0123456789");
}

TEST_F(FaultHostTest, DiskLimitGivesShortWrites) {
  FaultPlan plan;
  // Two writes of 4 leave room for 2, so the third write returns 2 and the fourth 0. A full disk
  // shows as a short count, not as -1.
  plan.disk_limit = 10;
  FaultHost faults(*host, plan);
  const FileHandle h = faults.create("FULL.FIL");
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(faults.write(h, "abcd", 4), 4);
  EXPECT_EQ(faults.write(h, "efgh", 4), 4);
  EXPECT_EQ(faults.write(h, "ijkl", 4), 2) << "only the bytes that fit";
  EXPECT_EQ(faults.write(h, "mnop", 4), 0) << "disk full";
  EXPECT_EQ(faults.write(h, "", 0), 0);
  EXPECT_EQ(faults.bytes_written(), 10u);
  EXPECT_EQ(faults.write(NO_FILE, "q", 1), -1) << "a bad handle is still an error, not a full disk";
  EXPECT_TRUE(faults.close(h));
  EXPECT_EQ(tmp.read_file("c/FULL.FIL"), "abcdefghij");

  // Reset clears the bytes counted so far but keeps the plan, so the limit of 10 still holds.
  faults.reset();
  const FileHandle again = faults.open("FULL.FIL", OpenMode::write);
  ASSERT_NE(again, NO_FILE);
  // The ten bytes the file holds are overwritten in place and take no new
  // space; the limit counts only the bytes past its end.
  EXPECT_EQ(faults.write(again, "0123456789AB", 12), 12) << "room again after reset";
  EXPECT_EQ(faults.bytes_written(), 2u);
  EXPECT_TRUE(faults.close(again));

  // A full disk still lets a file's own bytes be overwritten.
  plan.disk_limit = 0;
  faults.set_plan(plan);
  const FileHandle full = faults.open("FULL.FIL", OpenMode::read_write);
  ASSERT_NE(full, NO_FILE);
  // The file has 12 bytes, so four bytes from offset 8 end exactly at its end, and the next write
  // would need new space.
  ASSERT_EQ(faults.seek(full, 8, SeekFrom::start), 8);
  EXPECT_EQ(faults.write(full, "xyz+", 4), 4) << "in place";
  EXPECT_EQ(faults.write(full, "more", 4), 0) << "past the end";
  EXPECT_TRUE(faults.close(full));
  EXPECT_EQ(tmp.read_file("c/FULL.FIL"), "01234567xyz+");
}

TEST_F(FaultHostTest, DiskLimitZeroMeansNothingFits) {
  FaultPlan plan;
  // Zero is a limit that has been set, unlike a plan without one. Creating the file still works
  // because it takes no bytes.
  plan.disk_limit = 0;
  FaultHost faults(*host, plan);
  const FileHandle h = faults.create("EMPTY.FIL");
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(faults.write(h, "x", 1), 0);
  EXPECT_TRUE(faults.close(h));
  EXPECT_EQ(tmp.read_file("c/EMPTY.FIL"), "");
}

TEST_F(FaultHostTest, SetPlanStartsCountingAfresh) {
  FaultPlan plan;
  plan.open = 2;
  FaultHost faults(*host);
  const FileHandle first = faults.open("A.FIL", OpenMode::read);
  EXPECT_NE(first, NO_FILE) << "the empty plan fails nothing";
  faults.close(first);
  // One open has already been made. Were it still counted, the next open would be the second and
  // fail.
  faults.set_plan(plan);
  const FileHandle second = faults.open("A.FIL", OpenMode::read);
  EXPECT_NE(second, NO_FILE) << "call 1 under the new plan";
  faults.close(second);
  EXPECT_EQ(faults.open("A.FIL", OpenMode::read), NO_FILE);
}

TEST_F(FaultHostTest, EverythingElseIsForwarded) {
  tmp.make_dir("d/Work");
  FaultPlan plan;
  // Neither an open nor a write through a handle follows, so this plan must not show in the calls
  // below.
  plan.open = 1;
  plan.disk_limit = 0;
  FaultHost faults(*host, plan);
  EXPECT_TRUE(faults.drive_exists('D'));
  EXPECT_TRUE(faults.change_directory("D:\\work"));
  // Asked of the inner host, to show that the change arrived there.
  EXPECT_EQ(host->current_directory('D'), "D:\\Work");
  EXPECT_TRUE(faults.set_current_drive('D'));
  EXPECT_EQ(host->current_drive(), 'D');
  EXPECT_EQ(faults.current_directory(), "D:\\Work");
  EXPECT_TRUE(faults.make_directory("SUB"));
  EXPECT_TRUE(tmp.exists("d/Work/SUB"));
  // find_first fills this and find_next continues from it; with one matching file the second
  // search ends.
  FindData data;
  ASSERT_TRUE(faults.find_first("C:\\*.FIL", data));
  EXPECT_EQ(data.name, "A.FIL");
  EXPECT_FALSE(faults.find_next(data));
  EXPECT_EQ(faults.host_path("C:\\A.FIL"), tmp.file("c/A.FIL"));
  EXPECT_EQ(faults.run_command("exit 7"), 7);
  EXPECT_TRUE(faults.take_memory(100));
  EXPECT_EQ(host->free_memory(), DEFAULT_FREE_MEMORY - 100);
  faults.give_memory(100);
  EXPECT_EQ(faults.free_memory(), DEFAULT_FREE_MEMORY);
  EXPECT_EQ(faults.dos_version(), 500);
  EXPECT_FALSE(faults.device_ready(Device::printer));
}

TEST(FaultPlanParsing, GoodPlans) {
  FaultPlan plan;
  std::string error;
  ASSERT_TRUE(parse_fault_plan("write=3,rename=1,disk=10000,open=2", plan, error)) << error;
  EXPECT_EQ(plan.write, 3u);
  EXPECT_EQ(plan.rename, 1u);
  EXPECT_EQ(plan.open, 2u);
  EXPECT_EQ(plan.disk_limit, 10000u);
  // An operation that the text does not name stays at zero, which plans no failure.
  EXPECT_EQ(plan.read, 0u);
  EXPECT_EQ(plan.close, 0u);

  ASSERT_TRUE(parse_fault_plan("create=1,read=2,seek=3,close=4,remove=5,open_text=6,disk=0", plan, error));
  EXPECT_EQ(plan.create, 1u);
  EXPECT_EQ(plan.read, 2u);
  EXPECT_EQ(plan.seek, 3u);
  EXPECT_EQ(plan.close, 4u);
  EXPECT_EQ(plan.remove, 5u);
  EXPECT_EQ(plan.open_text, 6u);
  EXPECT_EQ(plan.disk_limit, 0u);
  EXPECT_EQ(plan.write, 0u) << "a new plan, not a change of the old one";

  ASSERT_TRUE(parse_fault_plan("device=7", plan, error)) << error;
  EXPECT_EQ(plan.device, 7u);

  ASSERT_TRUE(parse_fault_plan(" write = 2 , open=1 ", plan, error));
  EXPECT_EQ(plan.write, 2u);
  EXPECT_EQ(plan.open, 1u);
  // Empty text is a valid plan that fails nothing, unlike an empty item between commas.
  ASSERT_TRUE(parse_fault_plan("", plan, error));
  EXPECT_EQ(plan.write, 0u);
  EXPECT_FALSE(plan.disk_limit);
}

TEST(FaultPlanParsing, BadPlansNameTheProblem) {
  struct Case {
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {"write=3,explode=1", "\"explode\""},
      {"Write=3", "\"Write\""},
      {"write", "\"write\" needs a number"},
      {"write=", "bad number \"\" for \"write\""},
      {"write=x", "bad number \"x\""},
      {"write=-1", "bad number \"-1\""},
      {"disk=1e6", "bad number \"1e6\""},
      {"write=99999999999999999999999", "bad number"},
      {"write=1,,open=2", "empty item"},
      {"write=1,", "empty item"},
      {"=3", "unknown operation \"\""},
  };
  for (const Case& c : cases) {
    FaultPlan plan;
    // A marker value. \"write=3,explode=1\" starts with a good item, yet 42 must remain, so the
    // plan may change only once the whole text has been accepted.
    plan.write = 42;
    std::string error;
    EXPECT_FALSE(parse_fault_plan(c.text, plan, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(plan.write, 42u) << "a bad plan leaves the old one: " << c.text;
  }
}

}  // namespace
}  // namespace ldg::test

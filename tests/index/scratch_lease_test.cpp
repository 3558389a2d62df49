// The scratch lease: what a borrower of file RAM and index RAM may rely on,
// and what the set looks like to everyone else while and after it borrows.
#include "index/scratch_lease.h"

#include <gtest/gtest.h>

#include <cstring>

#include "index/index_bed.h"
#include "store/record_access.h"

namespace ldg::test {
namespace {

class ScratchLeaseTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    write_and_load({record("ALPHA", "1"), record("BETA", "2"), record("GAMMA", "3")},
                   empty_ndx(NAME_FIELD, NAME_SIZE, 10));
    ASSERT_EQ(active_file().window_first, 1);
    ASSERT_EQ(active_file().window_last, 3);
  }

  // Scribbles over file RAM past the header, as a borrower does.
  static void scribble_file_ram() {
    WorkBuffer& ram = work_buffers().file_ram;
    std::memset(ram.data() + FILE_HEADER_BYTES, 'X', ram.size() - FILE_HEADER_BYTES);
  }

  static std::string name_of(const uint8_t* record) {
    if (record == nullptr) return "(none)";
    const char* name = reinterpret_cast<const char*>(record) + 2;
    return std::string(name, strnlen(name, NAME_SIZE));
  }
};

TEST_F(ScratchLeaseTest, FileRamLeaseEmptiesTheWindowAndReleaseReadsItAgain) {
  {
    ScratchLease lease(SCRATCH_FILE_RAM);
    EXPECT_EQ(scratch_leased(), SCRATCH_FILE_RAM);
    EXPECT_LT(active_file().window_last, active_file().window_first);  // nothing served from the scribble
    scribble_file_ram();
    lease.release();
    EXPECT_EQ(scratch_leased(), 0);
    // Read again from record 1, before anyone asks.
    EXPECT_EQ(active_file().window_first, 1);
    EXPECT_EQ(active_file().window_last, 3);
  }
  EXPECT_EQ(name_of(read_record(2)), "BETA");
  EXPECT_TRUE(index_state().loaded);  // the index was never taken
}

TEST_F(ScratchLeaseTest, DroppedFileRamLeaseReadsNothingButTheNextReadIsFresh) {
  {
    ScratchLease lease(SCRATCH_FILE_RAM);
    scribble_file_ram();
  }  // a borrower that failed half-way
  EXPECT_EQ(scratch_leased(), 0);
  EXPECT_LT(active_file().window_last, active_file().window_first);
  EXPECT_FALSE(active_file().reload);  // the window mends itself
  EXPECT_EQ(name_of(read_record(3)), "GAMMA");
}

TEST_F(ScratchLeaseTest, IndexRamLeaseUnloadsTheIndexUntilReleased) {
  ScratchLease lease(SCRATCH_INDEX_RAM);
  EXPECT_FALSE(index_state().loaded);
  EXPECT_FALSE(index_active());
  std::memset(work_buffers().index_ram.data(), 'X', work_buffers().index_ram.size());
  lease.release();
  // Loaded again from the file, header and all.
  EXPECT_TRUE(index_state().loaded);
  EXPECT_TRUE(index_active());
  EXPECT_EQ(index_header().index_field, NAME_FIELD);
  EXPECT_EQ(index_header().key_length, NAME_SIZE);
  EXPECT_FALSE(active_file().reload);
}

TEST_F(ScratchLeaseTest, DroppedIndexRamLeaseAsksForTheSetToBeLoadedAgain) {
  { ScratchLease lease(SCRATCH_INDEX_RAM | SCRATCH_FILE_RAM); }
  EXPECT_EQ(scratch_leased(), 0);
  EXPECT_FALSE(index_state().loaded);
  EXPECT_TRUE(active_file().reload);  // the main loop reloads it after the command
}

TEST_F(ScratchLeaseTest, InnerLeaseOfTheSameBufferIsPartOfTheOuterOne) {
  ScratchLease outer(SCRATCH_FILE_RAM);
  {
    ScratchLease inner(SCRATCH_FILE_RAM | SCRATCH_INDEX_RAM);
    EXPECT_FALSE(index_state().loaded);  // index RAM was free: the inner lease holds it
    inner.release();
    EXPECT_TRUE(index_state().loaded);
    // File RAM still belongs to the outer lease: not read back under it.
    EXPECT_LT(active_file().window_last, active_file().window_first);
    EXPECT_EQ(scratch_leased(), SCRATCH_FILE_RAM);
  }
  outer.release();
  outer.release();  // only the first release counts
  EXPECT_EQ(scratch_leased(), 0);
  EXPECT_EQ(active_file().window_last, 3);
}

}  // namespace
}  // namespace ldg::test

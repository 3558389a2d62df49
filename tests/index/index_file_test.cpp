/*
 * Exercises the index file of a record file from its stored bytes to the blocks served from RAM.
 * Tests build an index image as a string, store it with write_index, load it with open_index, then
 * compare state, blocks, messages and file bytes. An image is an 18-byte header, directory block 0
 * and data blocks from 1, so block n starts at 18 + n * block size. The fixtures share the active
 * file, index RAM, scripted keys and fault plan, so index name and RAM size must be right before
 * an open, and a key script must be ready before a call that waits for a key.
 */
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form/form_state.h"
#include "index/index_bed.h"

namespace ldg {
namespace {

using test::IndexTest;
using test::NdxEntry;
using test::ndx_block;
using test::ndx_header;

// ---------------------------------------------------------------------------
// The header's bytes.

TEST(IndexHeaderBytes, EncodesEveryWordLittleEndianAfterTheOwner) {
  IndexHeader h;
  // The owner is eight raw bytes without a terminator, which is why it is copied and compared by
  // length and not as a C string.
  std::memcpy(h.owner, "CUSTOMER", 8);
  h.index_field = 3;
  h.key_length = 0x0102;
  h.entries_per_block = 256;
  h.block_count = -2;
  h.key_count = 0x7FFF;
  uint8_t bytes[INDEX_HEADER_SIZE];
  encode_index_header(h, bytes);
  // The length 10 must be given because the literal contains zero bytes, which would end the
  // string early. Low bytes come first: 0x0102 gives 02 01, 256 gives 00 01, and -2 gives FE FF in
  // two's complement.
  const std::string expected = std::string("CUSTOMER") + std::string("\x03\x00\x02\x01\x00\x01\xFE\xFF\xFF\x7F", 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), expected);

  const IndexHeader back = decode_index_header(bytes);
  EXPECT_EQ(std::memcmp(back.owner, "CUSTOMER", 8), 0);
  EXPECT_EQ(back.index_field, 3);
  EXPECT_EQ(back.key_length, 0x0102);
  EXPECT_EQ(back.entries_per_block, 256);
  EXPECT_EQ(back.block_count, -2);
  EXPECT_EQ(back.key_count, 0x7FFF);
}

TEST(IndexBlockView, RefusesPositionsOutsideTheBlock) {
  std::vector<uint8_t> bytes(3 * 6, 0);
  IndexBlock block{bytes.data(), 3, 4};
  // The view has 3 entries with 4-byte keys, and a two-byte record number follows each key, so an
  // entry takes 6 bytes. Record 2 therefore lies at 2 * 6 + 4 = 16. last_used() must answer 2 even
  // though entries 0 and 1 are empty.
  block.set_record(2, 0x1234);
  EXPECT_EQ(bytes[16], 0x34);
  EXPECT_EQ(bytes[17], 0x12);
  EXPECT_EQ(block.last_used(), 2);
  block.set_record(3, 7);   // past the end: nothing happens
  block.set_record(-1, 7);
  EXPECT_EQ(block.entry(3), nullptr);
  EXPECT_EQ(block.entry(-1), nullptr);
  EXPECT_EQ(block.record(3), 0);
  // Of the 18 bytes only the two of record 2 may have changed, so 16 zeros show that the refused
  // positions wrote nothing inside the buffer.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 16);
  // A default view tests false; a refused get_index_block is recognised the same way.
  EXPECT_FALSE(IndexBlock{});
}

// ---------------------------------------------------------------------------
// Loading and its checks.

class IndexLoadTest : public IndexTest {};

TEST_F(IndexLoadTest, FreshIndexLoadsWithItsGeometry) {
  // Keys of 6 bytes plus 2 for the record number, times 10 entries, give the block size of 80
  // expected below.
  write_index(test::empty_index_bytes(test::NAME_FIELD, 6, 10));
  ASSERT_TRUE(open_index());
  const IndexState& s = index_state();
  EXPECT_TRUE(s.loaded);
  EXPECT_FALSE(s.not_current);
  EXPECT_EQ(s.key_count, 0);
  EXPECT_EQ(s.block_size, 80u);
  // (8000 - 22) / 80 = 99 blocks of room, two of them directory and scratch.
  EXPECT_EQ(s.window_blocks, 97);
  // window_blocks is the capacity, while window_first and window_last bound what is held, both
  // ends included. Here there is room for 97 blocks but only block 1 exists.
  EXPECT_EQ(s.window_first, 1);
  EXPECT_EQ(s.window_last, 1);
  // The scratch block follows the 18-byte header, the directory, the one resident data block and 2
  // more bytes. Its place depends on the blocks held, not on the end of RAM.
  EXPECT_EQ(s.scratch_offset, 18u + 2 * 80 + 2);
  EXPECT_TRUE(index_active());
  // An index without keys has an empty directory although its first data block already exists.
  EXPECT_EQ(index_directory().record(0), 0);
  EXPECT_EQ(active_file().index_name, "CUST");
}

TEST_F(IndexLoadTest, OwnerIsComparedOnSevenCharactersInAnyCase) {
  // Byte 7 is the current mark and takes no part in the owner check.
  active_file().base_name = "CUSTOMER";
  // Seven letters of "CUSTOMER" match "custome" without regard to case, and the '*' in byte 7 must
  // set the mark instead of failing the comparison.
  write_index(test::empty_index_bytes(test::NAME_FIELD, 6, 10, "custome*"));
  ASSERT_TRUE(open_index());
  EXPECT_TRUE(index_state().not_current);
  EXPECT_TRUE(index_not_current());
}

TEST_F(IndexLoadTest, MarkedIndexLoadsAsNotCurrent) {
  // The explicit length 8 keeps the padding zeros; without it the string would stop after "CUST"
  // and lose the mark.
  write_index(test::empty_index_bytes(test::NAME_FIELD, 6, 10, std::string("CUST\0\0\0*", 8)));
  ASSERT_TRUE(open_index());
  EXPECT_TRUE(index_state().not_current);
}

// Every header or file that cannot be this record file's index is refused
// with its message, and the file set goes on without an index.
struct RefusedCase {
  // The image is a function, so it is built inside the loop, under the trace that names its case.
  const char* what;
  std::function<std::string()> bytes;
  const char* message;
};

std::string good_header_with(int field, int key_length, int epb, int blocks, int keys) {
  return ndx_header("CUST", field, key_length, epb, blocks, keys);
}

// A structurally plain index: header, an empty directory, `blocks` empty blocks.
std::string plain_index(int field, int key_length, int epb, int blocks, int keys) {
  // Directory entries are written only for a nonzero key count, each naming its block as the
  // record number. With 0 keys the directory stays empty, so such a case breaks no directory rule
  // besides the one it is meant to break.
  std::string out = good_header_with(field, key_length, epb, blocks, keys);
  std::vector<NdxEntry> directory;
  for (int b = 1; b <= blocks; ++b) directory.push_back({"K", b});
  out += ndx_block(epb, key_length, keys == 0 ? std::vector<NdxEntry>{} : directory);
  for (int b = 0; b < blocks; ++b) out += ndx_block(epb, key_length, {});
  return out;
}

TEST_F(IndexLoadTest, RefusesIndexesThatCannotBelongToTheFile) {
  const RefusedCase cases[] = {
      {"another file's index", [] { return test::empty_index_bytes(1, 6, 10, "ORDERS"); }, "Improper index:"},
      {"owner differs in the seventh byte", [] { return test::empty_index_bytes(1, 6, 10, "CUSTX"); },
       "Improper index:"},
      {"numeric index with a 4-byte key", [] { return plain_index(test::AMOUNT_FIELD, 4, 10, 1, 0); },
       "Old index - create a new one:"},
      {"key length 0", [] { return plain_index(1, 0, 10, 1, 0); }, "Improper index:"},
      {"key longer than the field", [] { return plain_index(1, test::NAME_SIZE + 1, 10, 1, 0); },
       "Improper index:"},
      {"negative key length", [] { return plain_index(1, -4, 10, 1, 0); }, "Improper index:"},
      {"odd entries per block", [] { return plain_index(1, 6, 11, 1, 0); }, "Improper index:"},
      {"entries per block below 10", [] { return plain_index(1, 6, 8, 1, 0); }, "Improper index:"},
      {"entries per block above 800", [] { return plain_index(1, 6, 802, 1, 0); }, "Improper index:"},
      {"huge entries per block", [] { return good_header_with(1, 6, 0x7FFE, 1, 0); }, "Improper index:"},
      {"negative entries per block", [] { return good_header_with(1, 6, -10, 1, 0); }, "Improper index:"},
      {"no data block", [] { return plain_index(1, 6, 10, 0, 0); }, "Improper index:"},
      {"more blocks than directory entries", [] { return plain_index(1, 6, 10, 11, 0); }, "Improper index:"},
      {"more keys than the blocks hold", [] { return plain_index(1, 6, 10, 1, 11); }, "Improper index:"},
      {"negative key count", [] { return plain_index(1, 6, 10, 1, -1); }, "Improper index:"},
      {"index field 0", [] { return plain_index(0, 6, 10, 1, 0); }, "Improper index:"},
      {"index field not in the table", [] { return plain_index(9, 6, 10, 1, 0); }, "Improper index:"},
      {"calculated index field", [] { return plain_index(test::TOTAL_FIELD, 6, 10, 1, 0); }, "Improper index:"},
      {"truncated header", [] { return good_header_with(1, 6, 10, 1, 0).substr(0, 12); }, "Improper index:"},
      {"header only", [] { return good_header_with(1, 6, 10, 1, 0); }, "Improper index:"},
      {"last block cut short", [] { return plain_index(1, 6, 10, 1, 0).substr(0, 18 + 80 + 79); },
       "Improper index:"},
      {"directory names a block twice",
       [] {
         // The counts agree with the contents, two blocks and two keys, so the repeated block
         // number 1 is the only thing wrong.
         return good_header_with(1, 6, 10, 2, 2) + ndx_block(10, 6, {{"A", 1}, {"B", 1}}) +
                ndx_block(10, 6, {{"A", 5}}) + ndx_block(10, 6, {{"B", 6}});
       },
       "Improper index:"},
      {"directory names a block beyond the count",
       [] {
         // The header counts one block, but the directory points to block 2.
         return good_header_with(1, 6, 10, 1, 1) + ndx_block(10, 6, {{"A", 2}}) + ndx_block(10, 6, {{"A", 5}});
       },
       "Improper index:"},
      {"directory with a gap",
       [] {
         // Entries 0 and 2 are used and entry 1 is empty. Used directory entries must be
         // contiguous from the start, even when every block is named once.
         return good_header_with(1, 6, 10, 2, 2) + ndx_block(10, 6, {{"A", 1}, {"", 0}, {"B", 2}}) +
                ndx_block(10, 6, {{"A", 5}}) + ndx_block(10, 6, {{"B", 6}});
       },
       "Improper index:"},
      {"keys but no directory entry", [] { return plain_index(1, 6, 10, 1, 0).replace(16, 1, "\x01"); },
       "Improper index:"},
  };
  // Every message waits for its key behind a colon.
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused load empties the index name, as checked below, so it has to be set again for the
    // next case.
    active_file().index_name = "CUST";
    set_index_ram(8000);
    write_index(c.bytes());
    fresh_console();
    // One key is supplied and must be used up, which shows that the message waited for exactly
    // that key.
    HeadlessBackend& keys = use_script("<Enter>");
    EXPECT_FALSE(open_index());
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(message_line(), c.message);
    EXPECT_EQ(keys.beeps(), 1);
    // The "no index" header is left, and no index is active.
    const IndexHeader h = index_header();
    EXPECT_EQ(h.entries_per_block, 10);
    EXPECT_EQ(h.key_length, 0);
    EXPECT_EQ(h.index_field, 0);
    EXPECT_EQ(h.block_count, 0);
    EXPECT_EQ(h.key_count, 0);
    EXPECT_TRUE(active_file().index_name.empty());
    EXPECT_FALSE(index_active());
    EXPECT_FALSE(index_state().not_current);
    EXPECT_FALSE(get_index_block(1));
    EXPECT_FALSE(index_directory());
  }
}

TEST_F(IndexLoadTest, MissingFileLoadsNoIndexWithABeep) {
  // Unlike the refusals above, a missing file gets no key in its script: the beep is the only
  // signal expected.
  HeadlessBackend& keys = use_script("");
  EXPECT_FALSE(open_index());
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_TRUE(active_file().index_name.empty());
  EXPECT_EQ(index_header().entries_per_block, 10);
}

TEST_F(IndexLoadTest, RamMustHoldHeaderFourBytesAndThreeBlocks) {
  // Block size 80: 22 + 3 x 80 = 262 bytes are the least that works.
  write_index(test::empty_index_bytes(test::NAME_FIELD, 6, 10));
  // One byte below the least size, so no window block would fit beside the directory and the
  // scratch block.
  set_index_ram(261);
  HeadlessBackend& keys = use_script("<Enter>");
  EXPECT_FALSE(open_index());
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [Index RAM too small.:3-57]:");

  // The name is restored before the second try, since a failed load can leave it empty. With 262
  // bytes, (262 - 22) / 80 = 3 blocks fit, and taking off directory and scratch leaves a window of
  // 1.
  active_file().index_name = "CUST";
  set_index_ram(262);
  ASSERT_TRUE(open_index());
  EXPECT_EQ(index_state().window_blocks, 1);
  EXPECT_TRUE(get_index_block(1));
}

TEST_F(IndexLoadTest, NumericIndexNeedsEightByteKeys) {
  // The counterpart of the refused 4-byte case: the same plain index on the same field, with only
  // the key length changed.
  write_index(plain_index(test::AMOUNT_FIELD, 8, 10, 1, 0));
  EXPECT_TRUE(open_index());
}

// ---------------------------------------------------------------------------
// The window.

class IndexWindowTest : public IndexTest {
 protected:
  // Six blocks; block b holds keys "b0".."b4" for records 10b..10b+4.
  void SetUp() override {
    IndexTest::SetUp();
    std::vector<std::vector<NdxEntry>> blocks;
    for (int b = 1; b <= 6; ++b) {
      std::vector<NdxEntry> entries;
      // Key and record number show the same digits: entry 2 of block 3 has key "32" and record 32.
      // A block served under the wrong number is thus noticed at once. Five of the ten entries
      // stay free.
      for (int i = 0; i < 5; ++i) entries.push_back({std::to_string(b) + std::to_string(i), 10 * b + i});
      blocks.push_back(entries);
    }
    write_index(test::text_index_bytes(6, 10, blocks));
  }

  // Room for exactly `blocks` window blocks: 22 + (blocks + 2) x 80.
  void load_with_window(int blocks) {
    // The inverse of the load's sum: for 2 blocks this gives 342 bytes, and (342 - 22) / 80 - 2 is
    // 2 again.
    set_index_ram(22 + static_cast<size_t>(blocks + 2) * 80);
    ASSERT_TRUE(open_index());
    ASSERT_EQ(index_state().window_blocks, blocks);
  }

  // Fails the next read, so that a block served without reading is told
  // apart from one read again.
  void fail_next_read() {
    FaultPlan plan;
    plan.read = 1;
    faults->set_plan(plan);
  }

  // Looks at the first key and the fifth record, for block 3 "30" and 34, so both ends of the used
  // part must belong to the requested block.
  void expect_block(int n) {
    const IndexBlock block = get_index_block(n);
    ASSERT_TRUE(block) << "block " << n;
    EXPECT_EQ(key_text(block, 0), std::to_string(n) + "0");
    EXPECT_EQ(block.record(4), 10 * n + 4);
  }

  void expect_window(int first, int last) {
    EXPECT_EQ(index_state().window_first, first);
    EXPECT_EQ(index_state().window_last, last);
  }
};

TEST_F(IndexWindowTest, WholeIndexStaysResidentWithoutReads) {
  load_with_window(6);
  expect_window(1, 6);
  fail_next_read();
  // The order jumps about on purpose: any block that is not resident would need a read and meet
  // the armed fault.
  for (int n : {6, 1, 4, 2, 5, 3}) expect_block(n);
  expect_window(1, 6);
}

TEST_F(IndexWindowTest, MovesToStartAtABlockBelowOrEndAtTheLast) {
  load_with_window(2);
  expect_window(1, 2);
  expect_block(2);
  expect_block(4);  // above the window: it starts there
  expect_window(4, 5);
  expect_block(3);  // below the window: it starts there
  expect_window(3, 4);
  expect_block(6);  // near the end: the window ends at the last block
  expect_window(5, 6);
  fail_next_read();
  expect_block(5);  // held: no read
  // Block 5 was held, so the armed fault is still waiting. It has to be cleared, or the move down
  // to block 1 would fail.
  faults->set_plan({});
  expect_block(1);
  expect_window(1, 2);
}

TEST_F(IndexWindowTest, WindowLargerThanTheRestStartsLowEnough) {
  load_with_window(4);
  // A window of 4 starting at 5 would run past block 6, so the start is lowered to 6 - 4 + 1 = 3.
  // In general it is the smaller of the requested block and that limit.
  expect_block(5);
  expect_window(3, 6);
}

TEST_F(IndexWindowTest, BlockAboveTheCountIsRefused) {
  load_with_window(2);
  program().debug_mode = true;
  HeadlessBackend& keys = use_script("<Enter>");
  // The count is 6, so 7 is the first number that must be refused, and the refusal may not disturb
  // the window already held.
  EXPECT_FALSE(get_index_block(7));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ Index blk too big. :3-7]:");
  expect_window(1, 2);
}

TEST_F(IndexWindowTest, FailedWindowReadServesNothingStale) {
  load_with_window(2);
  fail_next_read();
  program().debug_mode = true;
  // The block reader reports the failed read, then the window move does.
  HeadlessBackend& keys = use_script("<Enter><Enter>");
  EXPECT_FALSE(get_index_block(5));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ Index read. :3-9]:");
  // The window holds nothing now; the next request reads again.
  EXPECT_FALSE(held_index_block(1));
  // These reads succeed without clearing the plan because the fault applied to one read only, the
  // one spent on the failed move.
  expect_block(5);
  expect_block(1);
}

TEST_F(IndexWindowTest, TruncatedBlocksAreRefusedWhenTheyAreReached) {
  // Cut after block 4. With room for the whole index the load sees it.
  const std::string cut = index_file().substr(0, 18 + 5 * 80);
  // The file keeps its header, which still counts six blocks, the directory and blocks 1 to 4, 418
  // bytes in all.
  write_index(cut);
  use_script("<Enter>");
  EXPECT_FALSE(open_index());
  EXPECT_EQ(message_line(), "Improper index:");

  // With a window of two blocks the load reads blocks 1..2 only; the
  // missing blocks are refused when the window reaches them.
  active_file().index_name = "CUST";
  set_index_ram(22 + 4 * 80);
  ASSERT_TRUE(open_index());
  program().debug_mode = true;
  HeadlessBackend& keys = use_script("<Enter><Enter>");
  EXPECT_FALSE(get_index_block(5));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ Index read. :3-9]:");
  // Block 4 is whole; the window holds it alone.
  expect_block(4);
  // The move aims at blocks 4 and 5, but 5 is missing. Whole blocks that were read are kept and
  // window_last is drawn back to 4, so block 5 is not taken for resident.
  expect_window(4, 4);
  expect_block(1);
}

// Whatever the RAM size, the directory, the window slots and the scratch
// block lie inside index RAM and do not overlap.
TEST_F(IndexWindowTest, BlocksLieInsideRamForEverySize) {
  // Runs from a window of one block past the 22 + 8 * 80 = 662 bytes that hold the whole index, up
  // to 862. Going byte by byte includes sizes that leave part of a block over.
  for (size_t ram = 262; ram <= 22 + 10 * 80 + 40; ++ram) {
    SCOPED_TRACE(ram);
    active_file().index_name = "CUST";
    set_index_ram(ram);
    ASSERT_TRUE(open_index());
    // Fetched in each round after the size is set, so that the bounds belong to the buffer now in
    // use.
    const uint8_t* begin = work_buffers().index_ram.data();
    const uint8_t* end = begin + ram;
    std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
    auto add = [&](const IndexBlock& b) {
      ASSERT_TRUE(b);
      // The first 18 bytes are kept for the header, so no block may begin before them.
      ASSERT_GE(b.bytes, begin + 18);
      ASSERT_LE(b.bytes + b.size(), end);
      spans.push_back({b.bytes, b.bytes + b.size()});
    };
    add(index_directory());
    add(index_scratch_block());
    for (int n = 1; n <= 6; ++n) {
      const IndexBlock b = get_index_block(n);
      add(b);
      // Checked before the next request, because a view points into index RAM and a later window
      // move may reuse its slot for another block.
      EXPECT_EQ(key_text(b, 0), std::to_string(n) + "0");
    }
    // Directory and scratch never overlap a window slot or each other.
    for (size_t i = 2; i < spans.size(); ++i) {
      // Spans 0 and 1 are the directory and the scratch block, the rest are window blocks. Window
      // blocks are not compared with each other, since with a window of one block all six pass
      // through the same slot. Ends are exclusive, so touching spans are allowed.
      for (size_t j : {size_t{0}, size_t{1}}) {
        EXPECT_TRUE(spans[i].second <= spans[j].first || spans[j].second <= spans[i].first);
      }
    }
    EXPECT_TRUE(spans[0].second <= spans[1].first);
  }
}

// ---------------------------------------------------------------------------
// Writes and marks.

class IndexWriteTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    // Two data blocks with one key each make a file of 18 + 3 * 80 = 258 bytes, the base for the
    // offsets and sizes in the tests below.
    write_index(test::text_index_bytes(6, 10, {{{"AA", 1}}, {{"BB", 2}}}));
    ASSERT_TRUE(open_index());
  }
};

TEST_F(IndexWriteTest, BlockIsWrittenAtItsOffsetAndNowhereElse) {
  const std::string before = index_file();
  const IndexBlock block = get_index_block(2);
  // Setting entry 1 changes index RAM directly, as the view owns no bytes; the file changes only
  // with the save. Entry 1 starts 8 bytes into the block, and the unequal bytes of 0x0203 show
  // their order in the file.
  block.set_record(1, 0x0203);
  std::memcpy(block.key(1), "CC", 2);
  ASSERT_TRUE(save_index_block(block, 2));
  std::string expected = before;
  // Only the 80 bytes from offset 178 are replaced in the expected image, so comparing the whole
  // file also catches a write that spills into the header or another block.
  expected.replace(18 + 2 * 80, 80, std::string(reinterpret_cast<const char*>(block.bytes), 80));
  EXPECT_EQ(index_file(), expected);
  EXPECT_EQ(index_file().substr(18 + 2 * 80 + 8, 8), std::string("CC\0\0\0\0\x03\x02", 8));
}

TEST_F(IndexWriteTest, BlockOneBeyondTheCountMayBeWrittenButNotTwo) {
  const IndexBlock scratch = index_scratch_block();
  scratch.clear();
  scratch.set_record(0, 9);
  // Block 3 would start at 258, just where the file ends, so saving it appends one block and the
  // size becomes 338.
  ASSERT_TRUE(save_index_block(scratch, 3));
  EXPECT_EQ(index_file().size(), 18u + 4 * 80);

  program().debug_mode = true;
  HeadlessBackend& keys = use_script("<Enter>");
  // Block 5 would start at 418 and leave a hole behind the present end at 338. It is refused, and
  // the file must keep its length.
  EXPECT_FALSE(save_index_block(scratch, 5));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ :3-10]:");
  EXPECT_EQ(index_file().size(), 18u + 4 * 80);
}

TEST_F(IndexWriteTest, RefusesMemoryThatIsNotAnIndexBlock) {
  // The size and geometry are those of a real block, so only the address, outside index RAM, can
  // be the ground for refusal.
  std::vector<uint8_t> outside(80, 0xEE);
  EXPECT_FALSE(save_index_block(IndexBlock{outside.data(), 10, 6}, 1));
  const IndexBlock directory = index_directory();
  // The address is valid, but 12 entries of 8 bytes make 96 bytes where a block has 80.
  EXPECT_FALSE(save_index_block(IndexBlock{directory.bytes, 12, 6}, 1));  // not one block size
  EXPECT_FALSE(save_index_block(IndexBlock{}, 1));
  EXPECT_EQ(index_file(), test::text_index_bytes(6, 10, {{{"AA", 1}}, {{"BB", 2}}}));
}

TEST_F(IndexWriteTest, FailedWritesAreReported) {
  program().debug_mode = true;
  FaultPlan plan;
  plan.write = 1;
  faults->set_plan(plan);
  // The block writer reports its own failure first, then the index save.
  HeadlessBackend& keys = use_script("<Enter><Enter>");
  EXPECT_FALSE(save_index_block(get_index_block(1), 1));
  EXPECT_TRUE(keys.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ Index blk save. :3-12]:");

  // The plan is set afresh so that the header save meets a failing write of its own.
  faults->set_plan(plan);
  HeadlessBackend& keys2 = use_script("<Enter><Enter>");
  EXPECT_FALSE(save_index_header());
  EXPECT_TRUE(keys2.keys_used_up());
  EXPECT_EQ(message_line(), "ERROR [ Index hdr save. :3-16]:");
}

TEST_F(IndexWriteTest, MarkNotCurrentSetsByteSevenInRamFileAndHeaderLine) {
  mark_index_not_current();
  EXPECT_TRUE(index_state().not_current);
  EXPECT_TRUE(index_not_current());
  EXPECT_EQ(index_file()[7], '*');
  // The mark must leave the seven owner bytes alone, since loading compares them; otherwise the
  // second open below would refuse the index.
  EXPECT_EQ(index_file().substr(0, 7), std::string("CUST\0\0\0", 7));
  active_file().base_name = "CUST";
  draw_screen_header();
  EXPECT_EQ(screen_text(0, 10, 1), "*");

  // Loading again keeps the mark.
  ASSERT_TRUE(open_index());
  EXPECT_TRUE(index_state().not_current);
}

TEST_F(IndexWriteTest, MarkWithoutAnIndexDoesNothing) {
  const std::string before = index_file();
  // The fixture's index is still in RAM and only its name is cleared, so it is the name that
  // decides whether there is an index to mark.
  active_file().index_name.clear();
  mark_index_not_current();
  EXPECT_FALSE(index_state().not_current);
  EXPECT_EQ(index_file(), before);
}

TEST_F(IndexWriteTest, WriteIndexFileWritesHeaderAndAllBlocksInOnePiece) {
  // The file is overwritten after the load, so the right bytes can come only from RAM. The stale
  // text is longer than the 258-byte index, which shows that the old tail is cut off too.
  write_index("stale bytes that are longer than nothing at all and must go away entirely" + std::string(400, 'x'));
  ASSERT_TRUE(write_index_file());
  EXPECT_EQ(index_file(), test::text_index_bytes(6, 10, {{{"AA", 1}}, {{"BB", 2}}}));
}

TEST_F(IndexWriteTest, FailedWriteIndexFileEmptiesTheCounts) {
  FaultPlan plan;
  plan.create = 1;
  faults->set_plan(plan);
  use_script(" ");  // "Can't create file. "
  EXPECT_FALSE(write_index_file());
  // The key count is kept both in the header and in IndexState, and after a failed create both
  // copies have to be zero, together with the block count.
  EXPECT_EQ(index_header().block_count, 0);
  EXPECT_EQ(index_header().key_count, 0);
  EXPECT_EQ(index_state().key_count, 0);
}

}  // namespace
}  // namespace ldg

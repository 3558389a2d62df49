/*
 * Checks the record-file side of a file set from single header bytes up to a complete load. The
 * pure conversions (header, password, record limit) run on values alone. The fixture-based tests
 * write a CUST set to a temporary drive, select it, and compare active_file(), the work buffers
 * and the bytes on disk with what was written. Those objects are global, so buffers, settings and
 * the form are set up before write_set, select_set and load_file_set, in that order. Messages wait
 * for a key, so a script must supply one for each message expected, and its snapshots show which
 * messages appeared and in what order.
 */
#include "store/file_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fileset/load_file_set.h"
#include "index/index_file.h"
#include "core/index_state.h"
#include "store/password.h"
#include "store/record_access.h"
#include "store_fixture.h"
#include "support/param_names.h"

namespace ldg {
namespace {

using test::snapshot_message;
using test::message_line;

// ---------------------------------------------------------------------------
// The header's bytes.

TEST(FileHeader, EncodesLittleEndianAtFixedOffsets) {
  FileHeader h;
  // The two bytes differ, so a swapped byte order would show: 0x0214 must be stored as 14 02.
  h.record_size = 0x0214;
  h.record_count = 0x8001;  // above 32767: the count is unsigned
  h.first_deleted = -1;
  h.password = {1, 2, 3, 4, 5, 6, 7, 8};
  const FileHeaderBytes bytes = encode_file_header(h);
  // The 14 bytes are the record size at 0, the count at 2, the chain head at 4 and eight password
  // bytes from 6. The head -1 is stored as FF FF.
  EXPECT_EQ(bytes, (FileHeaderBytes{0x14, 0x02, 0x01, 0x80, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));

  const FileHeader back = decode_file_header(bytes);
  EXPECT_EQ(back.record_size, 0x0214);
  EXPECT_EQ(back.record_count, 0x8001);
  // The head must come back as -1 and not 65535, because -1 is the value that says deleted records
  // are not reused.
  EXPECT_EQ(back.first_deleted, -1);
  EXPECT_EQ(back.password, h.password);
}

TEST(FileHeader, DecodesAChainHeadAsSigned) {
  // Only six bytes are given. The language sets the remaining eight to zero, which is why the
  // password below is expected to be all zero.
  const FileHeader h = decode_file_header(FileHeaderBytes{20, 0, 3, 0, 0x07, 0x00});
  EXPECT_EQ(h.record_size, 20);
  EXPECT_EQ(h.record_count, 3);
  EXPECT_EQ(h.first_deleted, 7);
  EXPECT_EQ(h.password, (std::array<uint8_t, 8>{}));
}

TEST(FileHeader, WindowHeaderNeedsRoomForIt) {
  // Ten bytes would hold the size, count and head but not the whole 14-byte header, so the store
  // must be refused as a whole.
  work_buffers().file_ram.bytes.assign(10, 0);
  FileHeader h;
  h.record_size = 20;
  EXPECT_FALSE(store_window_header(h));
  // A refused store must not leave a partial header: the size would read 20 if the leading bytes
  // had been copied before the room was checked.
  EXPECT_EQ(window_header().record_size, 0);
  work_buffers().file_ram.bytes.assign(14, 0);
  EXPECT_TRUE(store_window_header(h));
  EXPECT_EQ(window_header().record_size, 20);
  // The buffer is global and this test has no fixture to reset it, so it is emptied by hand for
  // whatever runs next.
  work_buffers().file_ram.bytes.clear();
}

// ---------------------------------------------------------------------------
// The password scrambling step.

TEST(Password, ScramblingIsItsOwnInverseForEveryByte) {
  // One function both scrambles and unscrambles, so applying it twice must give the byte back. The
  // counter is an int because a uint8_t could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<uint8_t>(c);
    EXPECT_EQ(scramble_password_char(scramble_password_char(b)), b) << c;
  }
}

TEST(Password, EveryTypeableCharacterBecomesANonZeroByte) {
  // A zero byte ends a stored password, so a printable character that scrambled to zero would cut
  // the password off at that place.
  for (int c = 32; c <= 126; ++c) EXPECT_NE(scramble_password_char(static_cast<uint8_t>(c)), 0) << c;
}

TEST(Password, EightCharactersFillAllEightBytesAndComeBackWhole) {
  // Eight characters leave no room for a closing zero, so decoding has to stop at the end of the
  // array as well as at a zero byte.
  const auto stored = encode_password("ABCDEFGH");
  for (uint8_t b : stored) EXPECT_NE(b, 0);
  EXPECT_EQ(decode_password(stored), "ABCDEFGH");
}

TEST(Password, ShorterPasswordsEndInZeroBytesAndLongerOnesAreCut) {
  // Three characters fill bytes 0 to 2. Byte 3 is the first zero that ends the password and byte 7
  // is the last one of the padding.
  const auto stored = encode_password("ab1");
  EXPECT_EQ(stored[3], 0);
  EXPECT_EQ(stored[7], 0);
  EXPECT_EQ(decode_password(stored), "ab1");
  EXPECT_EQ(decode_password(encode_password("123456789")), "12345678");
  EXPECT_EQ(decode_password(encode_password("")), "");
  // Stored bytes after the first 0 never count.
  auto gap = encode_password("xy");
  // Encoding "xy" leaves bytes 2 to 7 zero, so this puts a valid scrambled character behind the
  // gap at bytes 2 and 3.
  gap[4] = scramble_password_char('z');
  EXPECT_EQ(decode_password(gap), "xy");
}

// ---------------------------------------------------------------------------
// Names.

class FileNames : public test::StoreTest {};

TEST_F(FileNames, AreBuiltFromDriveBaseNameAndExtension) {
  ActiveFile& f = active_file();
  // Three different names show which one feeds which file: the base name gives .fil, the index
  // name .ndx, and the screen name both .scn and .ov1.
  f.base_name = "CUST";
  f.screen_name = "CUSTFORM";
  f.index_name = "BYNAME";
  // An old value is planted to prove that the name is replaced and not appended to.
  f.record_file_name = "stale";
  build_file_names();
  EXPECT_EQ(f.record_file_name, "C:CUST.fil");
  EXPECT_EQ(f.index_file_name, "C:BYNAME.ndx");
  EXPECT_EQ(f.screen_file_name, "C:CUSTFORM.scn");
  EXPECT_EQ(f.overlay_file_name, "C:CUSTFORM.ov1");
}

TEST_F(FileNames, KeepAtMostTwoDriveAndEightNameCharacters) {
  // A drive setting with a path behind it is cut to "B:", and the ten-letter base name to eight
  // letters, so the result has 2 + 8 + 4 = 14 characters.
  program().data_drive = "B:\\DATA";
  ActiveFile& f = active_file();
  f.base_name = "ABCDEFGHIJ";
  f.screen_name = f.index_name = "";
  build_file_names();
  EXPECT_EQ(f.record_file_name, "B:ABCDEFGH.fil");
  EXPECT_LE(f.record_file_name.size(), FILE_NAME_MAX);
  // An empty name is not refused here; drive and extension are still joined, so a caller cannot
  // tell a missing index by testing this string for emptiness.
  EXPECT_EQ(f.index_file_name, "B:.ndx");
}

TEST_F(FileNames, ClearingDeselectsTheSet) {
  select_set();
  clear_file_set_names();
  const ActiveFile& f = active_file();
  // The chosen names and the file names built from them must go together, or a stale path could
  // still be opened after the set is deselected.
  for (const std::string* s : {&f.base_name, &f.screen_name, &f.index_name, &f.record_file_name,
                               &f.index_file_name, &f.screen_file_name, &f.overlay_file_name})
    EXPECT_TRUE(s->empty());
}

TEST_F(FileNames, ClearingTheSetEmptiesItsBuffersAndWindow) {
  write_set(3);
  select_set();
  // The set is really loaded first, so that the buffers hold data; otherwise the check for zero
  // bytes would prove little.
  ASSERT_TRUE(load_file_set());
  clear_file_set();
  for (const WorkBuffer* b : {&work_buffers().file_ram, &work_buffers().index_ram, &work_buffers().form_block})
    for (uint8_t byte : b->bytes) ASSERT_EQ(byte, 0);
  EXPECT_EQ(active_file().window_capacity, 0);
  EXPECT_EQ(active_file().record_count, 0);
  EXPECT_TRUE(active_file().base_name.empty());
  // The spare area is placed behind the window, so with a capacity of 0 there is no place for it
  // and callers get null.
  EXPECT_EQ(spare_record_area(), nullptr);
}

// ---------------------------------------------------------------------------
// Valid drives.

TEST(DriveIsValid, ComparesUpperCasedLettersWithTheFirstElevenOfTheList) {
  struct Case {
    const char* valid;
    char letter;
    bool ok;
  };
  // Both sides are compared in upper case. An empty list allows any drive, K as the eleventh entry
  // still counts, and L as the twelfth is ignored although it is listed.
  const Case cases[] = {
      {"ABC", 'c', true},  {"ABC", 'C', true}, {"ABC", 'D', false}, {"abc", 'B', true},
      {"", 'Z', true},     {"ABCDEFGHIJK", 'K', true}, {"ABCDEFGHIJKL", 'L', false}, {"C", '1', false},
  };
  // The program state is shared and no fixture restores it here, so the list is saved before the
  // loop and put back after it.
  const std::string saved = program().valid_drives;
  for (const Case& c : cases) {
    program().valid_drives = c.valid;
    EXPECT_EQ(drive_is_valid(c.letter), c.ok) << c.valid << " " << c.letter;
  }
  program().valid_drives = saved;
}

// ---------------------------------------------------------------------------
// Max records from the index.

TEST(MaxRecords, FollowsEntriesPerBlockAndStaysWithinSixteenBits) {
  // The uncapped values equal (n / 2 + 1) * (n - 2): 10 gives 6 * 8 = 48 and 256 gives 129 * 254 =
  // 32766. For 258 the product is 33280, so the cap of 32766 applies. Where the product would be
  // negative, as for 0 or 1, the limit is 0.
  const std::pair<int, int> cases[] = {{10, 48},   {12, 70},    {46, 1056}, {256, 32766},
                                       {258, 32766}, {800, 32766}, {0, 0},    {-12, 0}, {1, 0}};
  for (auto [n, max] : cases) EXPECT_EQ(max_records_for(n), max) << n;
}

// ---------------------------------------------------------------------------
// read_file_block.

class ReadFileBlock : public test::StoreTest {};

TEST_F(ReadFileBlock, ReadsAtAnOffsetAndCountsAShortReadAsSuccess) {
  tmp.write_file("c/DATA.bin", "0123456789");
  char buffer[8] = {};
  size_t got = 0;
  // The arguments are the byte count and then the file offset: 4 bytes from offset 3 are "3456".
  ASSERT_TRUE(read_file_block("C:DATA.bin", buffer, 4, 3, &got));
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(got, 4u);
  // Eight bytes are asked for at offset 7 of a 10-byte file, so only three exist. The call still
  // succeeds, and a caller that needs the full length must compare the count itself.
  ASSERT_TRUE(read_file_block("C:DATA.bin", buffer, 8, 7, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(message_line(), "");
}

TEST_F(ReadFileBlock, IntoAWorkBufferOnlyWhatFits) {
  tmp.write_file("c/DATA.bin", "0123456789");
  WorkBuffer b;
  b.bytes.assign(6, 0);
  // Four bytes at buffer position 3 would end at 7, past the size of 6. The read is refused
  // outright, not shortened, and the buffer stays as it was.
  EXPECT_FALSE(read_file_block("C:DATA.bin", b, 3, 4, 0));
  EXPECT_EQ(b.bytes, std::vector<uint8_t>(6, 0));
  // Position 2 plus 4 bytes ends exactly at the buffer's size, the largest read that is accepted.
  ASSERT_TRUE(read_file_block("C:DATA.bin", b, 2, 4, 0));
  // The literal is split because "\0" followed directly by "01" would be read as one octal escape.
  // The explicit length 6 keeps the leading zero bytes in the string.
  EXPECT_EQ(std::string(b.bytes.begin(), b.bytes.end()), std::string("\0\0" "0123", 6));
}

// One way for a block read to fail: the state of the file, the fault to inject, and the message
// debug mode must show for it.
struct BlockFault {
  const char* name;
  bool missing;      // no file at all
  bool empty_file;   // a file of 0 bytes
  FaultPlan plan;
  const char* message;
};

class ReadFileBlockFaults : public test::StoreTest, public ::testing::WithParamInterface<BlockFault> {};

// Each case runs the same failing read twice, first silently and then in debug mode, so the return
// value is shown not to depend on whether the message appears.
TEST_P(ReadFileBlockFaults, AreShownInDebugModeWithTheirPlaceCodes) {
  const BlockFault& c = GetParam();
  if (!c.missing) tmp.write_file("c/DATA.bin", c.empty_file ? "" : "0123456789");
  faults->set_plan(c.plan);
  char buffer[4];
  // Without debug mode nothing is shown and no key is read.
  program().debug_mode = false;
  EXPECT_FALSE(read_file_block("C:DATA.bin", buffer, 4, 0));
  EXPECT_EQ(message_line(), "");

  // The second read must fail at the same operation, so the fault counting has to start over:
  // "open=1" means the first open after this point.
  faults->reset();
  program().debug_mode = true;
  use_script("<Enter>");
  EXPECT_FALSE(read_file_block("C:DATA.bin", buffer, 4, 0));
  EXPECT_EQ(message_line(), c.message);
}

// A missing file and a failed open give the same message. An empty file fails because the read
// gets no byte at all, unlike a short read that gets some and counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileBlockFaults,
    ::testing::Values(BlockFault{"missing", true, false, {}, "ERROR [ Open file. :0-17]:"},
                      BlockFault{"open", false, false, test::fault_plan("open=1"), "ERROR [ Open file. :0-17]:"},
                      BlockFault{"seek", false, false, test::fault_plan("seek=1"), "ERROR [ lseek error.:0-0]:"},
                      BlockFault{"read", false, false, test::fault_plan("read=1"), "ERROR [ read error.:0-0]:"},
                      BlockFault{"empty", false, true, {}, "ERROR [ attempted read past end. :0-0]:"}),
    test::named_by<&BlockFault::name>);

// ---------------------------------------------------------------------------
// open_record_file / close_record_file.

class RecordFileOpen : public test::StoreTest {};

TEST_F(RecordFileOpen, KeepsOneHandleUntilClosed) {
  write_set(1);
  select_set();
  ASSERT_TRUE(open_record_file());
  // The handle is remembered so that the second open can be shown to keep it. A replaced handle
  // would leave the first one open with nobody to close it.
  const FileHandle handle = active_file().record_handle;
  EXPECT_TRUE(active_file().record_file_open);
  ASSERT_TRUE(open_record_file());  // already open: nothing new is opened
  EXPECT_EQ(active_file().record_handle, handle);
  close_record_file();
  EXPECT_FALSE(active_file().record_file_open);
  // The output row is set to a marker value, so that any screen work done by the second close
  // would show as a changed row.
  console().out_row = 4;
  close_record_file();  // closing twice is harmless and touches nothing
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(console().out_row, 4);
}

// Debug mode is not switched on here: unlike the errors of read_file_block, these messages do not
// depend on it, and each one needs a key.
TEST_F(RecordFileOpen, FailuresAreAlwaysShown) {
  select_set();  // no CUST.fil
  use_script("<Enter>");
  EXPECT_FALSE(open_record_file());
  EXPECT_EQ(message_line(), "ERROR [Can't open record file. :0-65]:");
  EXPECT_FALSE(active_file().record_file_open);

  write_set(1);
  ASSERT_TRUE(open_record_file());
  // The plan is set only after the open has succeeded, so the close is the operation that fails.
  faults->set_plan(test::fault_plan("close=1"));
  use_script("<Enter>");
  close_record_file();
  EXPECT_EQ(message_line(), "ERROR [Can't close record file:0-65]:");
  // The file counts as closed even when closing failed, so a later open gets a new handle and does
  // not go on with the doubtful one.
  EXPECT_FALSE(active_file().record_file_open);
}

// ---------------------------------------------------------------------------
// load_file_set and check_file_set.

class LoadFileSet : public test::StoreTest {};

TEST_F(LoadFileSet, WithoutASelectedSetNothingIsLoadedOrShown) {
  // The files do exist on the drive. Only select_set is left out, so the refusal comes from the
  // missing selection and not from a failed open.
  write_set(3);
  active_file().reload = true;  // a command deselected the set and asked for a reload
  EXPECT_FALSE(load_file_set());
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(active_file().window_capacity, 0);
}

TEST_F(LoadFileSet, ASmallFileIsLoadedWholeWithItsHeader) {
  test::FixtureRecordFile fil;
  // The temporary array lives until the end of this statement, long enough for the string to copy
  // its six bytes.
  fil.password = std::string(reinterpret_cast<const char*>(encode_password("SECRET").data()), 6);
  fil.first_deleted = 2;
  write_set(3, fil);
  select_set();
  active_file().reload = true;
  ASSERT_TRUE(load_file_set());

  const ActiveFile& f = active_file();
  EXPECT_EQ(f.record_size, 20);
  EXPECT_EQ(f.record_count, 3);
  EXPECT_EQ(f.first_deleted, 2);
  EXPECT_FALSE(f.deleted_not_filled);
  EXPECT_EQ(f.password, "SECRET");
  // A successful load uses up the reload request; if it stayed set, the set would still count as
  // waiting to be loaded.
  EXPECT_FALSE(f.reload);
  EXPECT_EQ(f.max_records, 32766);
  // (4000 - 6) / 20 - 3 = 196 records fit; all three are held.
  EXPECT_EQ(f.window_capacity, 196);
  EXPECT_EQ(f.window_first, 1);
  // The window ends at the last existing record, not at its capacity of 196.
  EXPECT_EQ(f.window_last, 3);
  const std::string on_disk = record_file();
  const WorkBuffer& ram = work_buffers().file_ram;
  // The window is an exact image of the file: the header has the first 20-byte slot and record n
  // starts at n * 20, so three records end at byte 80.
  EXPECT_EQ(std::string(ram.bytes.begin(), ram.bytes.begin() + 80), on_disk);
  EXPECT_EQ(ram.get(80), 0);  // nothing past the records read
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(f.base_name, "CUST");
}

TEST_F(LoadFileSet, TheSpareAreaLiesPastTheWholeWindow) {
  write_set(3);
  select_set();
  ASSERT_TRUE(load_file_set());
  uint8_t* spare = spare_record_area();
  ASSERT_NE(spare, nullptr);
  const WorkBuffer& ram = work_buffers().file_ram;
  const size_t at = static_cast<size_t>(spare - ram.data());
  // The header slot and 196 records end at 197 * 20 = 3940, and the spare area starts two bytes
  // later at 3942. Its 20 bytes end at 3962, inside the 4000-byte buffer.
  EXPECT_EQ(at, (196u + 1u) * 20u + 2u);
  EXPECT_LE(at + 20, ram.size());
}

TEST_F(LoadFileSet, ALargerFileFillsTheWindowOnly) {
  size_buffers(2066, 8000);  // (2066 - 6) / 20 - 3 = 100
  write_set(250);
  select_set();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().window_capacity, 100);
  EXPECT_EQ(active_file().window_last, 100);
  EXPECT_EQ(number_in(work_buffers().file_ram.data() + 100 * 20), 100);
  // Slot 101 must hold no record although the file has 150 more, because writing there would go
  // past the window's capacity.
  EXPECT_EQ(number_in(work_buffers().file_ram.data() + 101 * 20), -1);
}

TEST_F(LoadFileSet, DeletedRecordsNotReusedAreAnnouncedOnEveryLoad) {
  test::FixtureRecordFile fil;
  fil.first_deleted = -1;
  write_set(2, fil);
  select_set();
  // The second pass shows that the notice is not given just once: each load of such a file waits
  // for a key again, and the head stays -1.
  for (int pass = 0; pass < 2; ++pass) {
    HeadlessBackend& backend = use_script("<snap><Enter>");
    ASSERT_TRUE(load_file_set());
    ASSERT_EQ(backend.snapshots().size(), 1u);
    EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "Deleted records won't be filled:");
    EXPECT_TRUE(active_file().deleted_not_filled);
    EXPECT_EQ(active_file().first_deleted, -1);
  }
}

TEST_F(LoadFileSet, AnEightCharacterPasswordIsReadBackWhole) {
  test::FixtureRecordFile fil;
  const auto stored = encode_password("PASSWORD");
  // The length is passed explicitly because an eight-character password has no closing zero to
  // stop at.
  fil.password = std::string(reinterpret_cast<const char*>(stored.data()), 8);
  write_set(1, fil);
  select_set();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().password, "PASSWORD");
}

TEST_F(LoadFileSet, AFileRamTooSmallForOneRecordRefusesTheSet) {
  // The 498 characters and the two-byte status word make 500. The size limit is raised to 1000
  // below so that the lack of memory is the only reason to refuse.
  form.fields = {test::text_field("TEXT", 498)};  // S = 500
  settings().max_record_size = 1000;
  size_buffers(2000, 8000);  // (2000 - 6) / 500 - 3 = 0
  write_set(0);
  select_set();
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter>");
  EXPECT_FALSE(load_file_set());
  // The specific reason comes first and the general load error after it, so each of them needs its
  // own key.
  ASSERT_EQ(backend.snapshots().size(), 2u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "File RAM too small:");
  EXPECT_EQ(snapshot_message(backend.snapshots()[1]), "ERROR [File(s) can't be loaded. :0-6]:");
  EXPECT_EQ(active_file().window_capacity, 0);
  EXPECT_EQ(spare_record_area(), nullptr);
}

TEST_F(LoadFileSet, AnEmptyRecordFileCannotBeLoaded) {
  write_set(1);
  tmp.write_file("c/CUST.fil", "");
  select_set();
  program().debug_mode = true;
  // In debug mode the failure is reported at three levels, innermost first: the read, the stage of
  // the load, and the load as a whole.
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter><snap><Enter>");
  EXPECT_FALSE(load_file_set());
  ASSERT_EQ(backend.snapshots().size(), 3u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR [ attempted read past end. :0-0]:");
  EXPECT_EQ(snapshot_message(backend.snapshots()[1]), "ERROR [ 6.3 Bad file load. :0-6]:");
  EXPECT_EQ(snapshot_message(backend.snapshots()[2]), "ERROR [File(s) can't be loaded. :0-6]:");
}

TEST_F(LoadFileSet, AHeaderCutShortIsABadFileLoad) {
  write_set(1);
  // The five bytes end in the middle of the chain head. A short read counts as success in
  // read_file_block, so the load must notice for itself that the header is incomplete.
  tmp.write_file("c/CUST.fil", std::string("\x14\x00\x01\x00\x00", 5));
  select_set();
  HeadlessBackend& backend = use_script("<snap><Enter>");
  EXPECT_FALSE(load_file_set());
  ASSERT_EQ(backend.snapshots().size(), 1u);  // the rest is for debug mode
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "ERROR [File(s) can't be loaded. :0-6]:");
}

TEST_F(LoadFileSet, AMissingScreenFormIsABadScreenLoad) {
  write_set(1);
  tmp.write_file("c/CUST.scn", "");
  std::remove(tmp.file("c/CUST.scn").c_str());
  select_set();
  program().debug_mode = true;
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter><snap><Enter>");
  EXPECT_FALSE(load_file_set());
  std::vector<std::string> messages;
  for (const std::string& s : backend.snapshots()) messages.push_back(snapshot_message(s));
  // Only the last two messages are compared, so the form loader may report details of its own
  // before them.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "ERROR [ 6.1 Bad screen load. :0-6]:");
  EXPECT_EQ(messages.back(), "ERROR [File(s) can't be loaded. :0-6]:");
}

TEST_F(LoadFileSet, AMissingIndexNeverBlocksLoading) {
  write_set(3);
  std::remove(tmp.file("c/CUST.ndx").c_str());
  select_set();
  ASSERT_TRUE(load_file_set());  // nothing shown outside debug mode
  // This is the limit max_records_for gives for 10 entries a block. A set without an index still
  // gets a record limit, and its base name stays selected.
  EXPECT_EQ(active_file().max_records, 48);
  EXPECT_TRUE(active_file().index_name.empty());
  EXPECT_EQ(active_file().base_name, "CUST");
}

TEST_F(LoadFileSet, MoreRecordsThanTheIndexAllowsDropTheIndex) {
  // One record more than the limit: 12 entries a block give 7 * 10 = 70. The index is dropped, but
  // the limit of 70 stays in force.
  write_set(71, {}, 12);  // 12 entries a block: 70 records
  select_set();
  HeadlessBackend& backend = use_script("<snap><Enter>");
  ASSERT_TRUE(load_file_set());
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "Index not loaded (too big):");
  EXPECT_TRUE(active_file().index_name.empty());
  EXPECT_EQ(active_file().max_records, 70);
  EXPECT_EQ(active_file().base_name, "CUST");

  write_set(70, {}, 12);  // exactly at the limit: the index stays
  // The load above emptied the index name, so the set must be selected again before the index can
  // be loaded.
  select_set();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().index_name, "CUST");
}

// An index that claims to be current but whose key count cannot match the
// live records (records added while another index, or none, was in use)
// loads as not current, on disk too; one that can match stays as it is.
TEST_F(LoadFileSet, AnIndexWhoseKeyCountCannotMatchTheLiveRecordsLoadsNotCurrent) {
  struct Case {
    const char* name;
    std::vector<int> statuses;  // of records 1..n, 0 live
    std::vector<test::NdxEntry> keys;
    bool current_after;
  };
  // The key count is compared with the live records only: three records with one deleted leave
  // two, which matches two keys. Too few and too many keys are both a mismatch.
  const Case cases[] = {
      {"one_key_per_record", {0, 0, 0}, {{"1", 1}, {"2", 2}, {"3", 3}}, true},
      {"deleted_records_have_no_key", {0, 0x8000, 0}, {{"1", 1}, {"3", 3}}, true},
      {"no_records_no_keys", {}, {}, true},
      {"fewer_keys", {0, 0, 0}, {{"1", 1}, {"2", 2}}, false},
      {"no_keys_for_added_records", {0, 0}, {}, false},
      {"more_keys_than_records", {0}, {{"1", 1}, {"2", 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_fixture_scn(dir(), "CUST", form);
    test::FixtureRecordFile fil;
    for (size_t i = 0; i < c.statuses.size(); ++i)
      fil.records.push_back(test::fixture_record(form, {std::to_string(i + 1)}, c.statuses[i]));
    test::write_fixture_fil(dir(), "CUST", form, fil);
    const std::string ndx = test::ndx_bytes("CUST", 1, 4, 256, {c.keys});
    test::write_fixture_ndx(dir(), "CUST", ndx);
    select_set();
    ASSERT_TRUE(load_file_set());
    // A mismatched index stays selected and is only marked, unlike one that is too big for the
    // set, whose name is dropped.
    ASSERT_EQ(active_file().index_name, "CUST");
    EXPECT_EQ(index_not_current(), !c.current_after);
    EXPECT_EQ(index_state().not_current, !c.current_after);
    const std::string on_disk = tmp.read_file("c/CUST.ndx");
    ASSERT_EQ(on_disk.size(), ndx.size());
    // Byte 7 of the index file carries the mark: zero for current and '*' for not current. The
    // comparison below therefore starts at byte 8.
    EXPECT_EQ(on_disk[7], c.current_after ? '\0' : '*');
    EXPECT_EQ(on_disk.substr(8), ndx.substr(8));  // nothing else is changed
  }
}

// A sweep over every open, read and seek of the load: whichever one fails,
// an index the load could not read does not stay marked current on disk,
// since records changed while it is out of use would be missing from it.
// An index that loaded, and one whose file was never reached, keep their mark.
TEST_F(LoadFileSet, AnIndexThatCouldNotBeReadIsMarkedNotCurrentOnDisk) {
  const std::string ndx = test::ndx_bytes("CUST", 1, 4, 256, {{{"1", 1}, {"2", 2}, {"3", 3}}});
  int marked = 0;
  for (const char* op : {"open", "read", "seek"}) {
    for (int n = 1; n <= 16; ++n) {
      const std::string plan = std::string(op) + "=" + std::to_string(n);
      SCOPED_TRACE(plan);
      write_set(3);
      // The index is written afresh on each pass, because the pass before may have left the mark
      // on disk.
      test::write_fixture_ndx(dir(), "CUST", ndx);
      select_set();
      // Which messages appear depends on the operation that fails, so a supply of 16 keys is given
      // instead of an exact script.
      use_script(std::string(16, ' '));
      faults->set_plan(test::fault_plan(plan.c_str()));
      const bool loaded = load_file_set();
      faults->set_plan({});
      const std::string on_disk = tmp.read_file("c/CUST.ndx");
      ASSERT_EQ(on_disk.size(), ndx.size());
      EXPECT_EQ(on_disk.substr(8), ndx.substr(8));
      // An empty index name after a successful load means the set went on without its index. When
      // the whole load fails, the mark itself is not checked, only the size and the bytes behind
      // the mark.
      if (loaded && active_file().index_name.empty()) {
        EXPECT_EQ(on_disk[7], '*');
        ++marked;
      } else if (loaded) {
        EXPECT_EQ(on_disk[7], '\0');  // it loaded, and matches the records
      }
    }
  }
  // Without this count the test would also pass if no fault ever reached the index.
  EXPECT_GT(marked, 0);  // the sweep did reach the index's reads
}

// One set that must be refused: the form, the limits and the declared record size, with the single
// message expected. In "version_first" both the version and the size are wrong, and the version
// must win.
struct BadSet {
  const char* name;
  int format_mark;
  int extra_fields;        // fields added to the one of the fixture
  int max_fields;
  int record_size;         // 0: what the form gives
  int max_record_size;
  const char* message;     // the "Bad:" line
};

class CheckFileSet : public test::StoreTest, public ::testing::WithParamInterface<BadSet> {};

TEST_P(CheckFileSet, RefusesTheFirstProblemAndDeselects) {
  const BadSet& c = GetParam();
  settings().max_fields = static_cast<uint16_t>(c.max_fields);
  settings().max_record_size = static_cast<int16_t>(c.max_record_size);
  // The buffer is large enough that even 2000-byte records fit, (30000 - 6) / 2000 - 3 = 11, so
  // the refusal comes from the check and not from a window that is too small.
  size_buffers(30000, 8000);
  form.format_mark = c.format_mark;
  for (int i = 0; i < c.extra_fields; ++i)
    form.fields.push_back(test::text_field("F" + std::to_string(i), 2, 4));
  test::FixtureRecordFile fil;
  // Zero means "keep the form's size", so a stored size of 0 needs another way in: -65536 is not
  // zero, but its low 16 bits are, and those are what the header holds.
  if (c.record_size != 0) fil.record_size = c.record_size;
  write_set(1, fil);
  select_set();
  HeadlessBackend& backend = use_script("<snap><Enter>");
  EXPECT_FALSE(load_file_set());
  ASSERT_EQ(backend.snapshots().size(), 1u);  // the first problem only
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), c.message);
  // A refused set must not stay selected, or later commands would work on a file whose layout was
  // just rejected.
  EXPECT_TRUE(active_file().base_name.empty());
  EXPECT_TRUE(active_file().record_file_name.empty());
}

// The form loader refuses a form with more entries than the table holds
// before the check sees it, so the field count is shown by lowering the
// setting after loading (see MaxFieldsAreCheckedAgainstTheSetting).
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFileSet,
    ::testing::Values(
        BadSet{"file_version", 13, 0, 41, 0, 1000, "Bad:  File version:"},
        BadSet{"version_first", 15, 0, 41, 2000, 1000, "Bad:  File version:"},
        BadSet{"record_size_over_max", 14, 0, 41, 1002, 1000, "Bad: Rec size (1002):"},
        BadSet{"record_size_zero", 14, 0, 41, -65536, 1000, "Bad: Rec size (0):"},
        BadSet{"record_size_below_header", 14, 0, 41, 12, 1000, "Bad: Rec size (12):"},
        BadSet{"form_past_record", 14, 3, 41, 20, 1000, "Bad: Rec size (20):"}),
    test::named_by<&BadSet::name>);

TEST_F(LoadFileSet, ARecordSizeAtTheMaximumIsAccepted) {
  size_buffers(30000, 8000);
  test::FixtureRecordFile fil;
  fil.record_size = 1000;
  write_set(2, fil);
  select_set();
  ASSERT_TRUE(load_file_set());
  EXPECT_EQ(active_file().window_capacity, 26);  // (30000 - 6) / 1000 - 3
  // Record 2 is found although the form describes only 20 of the 1000 bytes: the step from record
  // to record is the size in the header, not the form's length.
  EXPECT_EQ(number_in(read_record(2)), 2);
}

TEST_F(LoadFileSet, MaxFieldsAreCheckedAgainstTheSetting) {
  for (int i = 0; i < 5; ++i) form.fields.push_back(test::text_field("F" + std::to_string(i), 2, 4));
  write_set(1);
  select_set();
  ASSERT_TRUE(load_file_set());
  settings().max_fields = 6;  // the form has 7 entries
  HeadlessBackend& backend = use_script("<snap><Enter>");
  // The check is called directly, on the form already loaded, so it sees the lowered setting
  // without reading the files again.
  EXPECT_FALSE(check_file_set());
  ASSERT_EQ(backend.snapshots().size(), 1u);
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "Bad: Max fields (7):");
  EXPECT_TRUE(active_file().base_name.empty());
}

TEST_F(LoadFileSet, AHugeRecordSizeNeverReadsPastTheWindow) {
  test::FixtureRecordFile fil;
  fil.record_size = 65535;
  settings().max_record_size = 10000;
  write_set(0, fil);
  // The header claims five records of 65535 bytes, but the file ends after its 14 bytes. Trusting
  // either number would lead far outside the buffer.
  tmp.write_file("c/CUST.fil", std::string("\xFF\xFF\x05\x00\x00\x00", 6) + std::string(8, '\0'));
  select_set();
  HeadlessBackend& backend = use_script("<snap><Enter><snap><Enter>");
  EXPECT_FALSE(load_file_set());
  ASSERT_EQ(backend.snapshots().size(), 2u);
  // The size is also above the limit of 10000, yet the memory message appears, so the window is
  // sized before the limits are checked.
  EXPECT_EQ(snapshot_message(backend.snapshots()[0]), "File RAM too small:");
  // With no window, a record request must give null and not an address worked out from the huge
  // size.
  EXPECT_EQ(read_record(1), nullptr);
}

}  // namespace
}  // namespace ldg

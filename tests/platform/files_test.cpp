// Binary files through DOS handles, rename and delete with DOS rules, and
// text files through stdio.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_fixture.h"

namespace ldg::test {
namespace {

using FileTest = HostTest;
using namespace std::string_literals;

// Works the host's file calls on real files in a temporary directory and compares what a handle
// reports with the bytes on disk. The tmp helper reads and writes those files without going
// through the host, so it shows what has really been written. Two modes change when bytes pass
// between a handle and its file: hold_writes keeps back writes that extend the file, and
// cache_reads answers reads from a copy. A handle has one of them at a time, and in both its
// position, its end and the bytes it reads must be the same as without the mode.
std::string read_all(Host& h, FileHandle file) {
  std::string result;
  char buffer[7];  // small on purpose: several reads per file
  for (;;) {
    const long n = h.read(file, buffer, sizeof buffer);
    // Both end of file (0) and an error (-1) stop the loop, so a caller notices a failed read only
    // by comparing the bytes.
    if (n <= 0) break;
    result.append(buffer, static_cast<size_t>(n));
  }
  return result;
}

TEST_F(FileTest, CreateWriteSeekReadRoundTripWithoutTranslation) {
  // These are bytes that a text mode could change or stop at: CR LF, a lone LF, 0x1A (end of file
  // in DOS text), NUL and a byte above 127.
  const char raw[] = "line\r\nnext\n\x1a\0\xff end";
  // The explicit length keeps the NUL inside the data, where a plain C string would end, and drops
  // only the literal's own terminator.
  const std::string bytes(raw, sizeof raw - 1);  // 18 bytes, NUL included
  const FileHandle h = host->create("C:\\Cust.fil");
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(host->write(h, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 18);
  EXPECT_EQ(host->seek(h, 4, SeekFrom::start), 4);
  char two[2];
  EXPECT_EQ(host->read(h, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "\r\n");
  // Four back from the end at 18 is 14, the start of \" end\".
  EXPECT_EQ(host->seek(h, -4, SeekFrom::end), 14);
  EXPECT_EQ(host->read(h, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), " e");
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 18);
  EXPECT_EQ(host->read(h, two, 2), 0) << "end of file";
  EXPECT_TRUE(host->close(h));
  EXPECT_EQ(tmp.read_file("c/Cust.fil"), bytes) << "created with the given spelling, bytes untouched";

  // The file on disk is Cust.fil; the lookup ignores case.
  const FileHandle again = host->open("CUST.FIL", OpenMode::read);
  ASSERT_NE(again, NO_FILE);
  EXPECT_EQ(read_all(*host, again), bytes);
  EXPECT_TRUE(host->close(again));
  EXPECT_EQ(host->open_file_count(), 0);
}

TEST_F(FileTest, OpenModes) {
  tmp.write_file("c/DATA.FIL", "0123456789");
  // write does not truncate: bytes are overwritten in place.
  FileHandle h = host->open("data.fil", OpenMode::write);
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(host->write(h, "AB", 2), 2);
  char c;
  EXPECT_EQ(host->read(h, &c, 1), -1) << "write-only handle";
  EXPECT_TRUE(host->close(h));
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "AB23456789");

  h = host->open("DATA.FIL", OpenMode::read);
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(host->write(h, "X", 1), -1) << "read-only handle";
  EXPECT_TRUE(host->close(h));

  h = host->open("DATA.FIL", OpenMode::read_write);
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(host->seek(h, 8, SeekFrom::start), 8);
  // Offsets 8 and 9 are overwritten and the third byte extends the file, so ten bytes become
  // eleven.
  EXPECT_EQ(host->write(h, "YZ!", 3), 3);
  EXPECT_EQ(host->seek(h, 0, SeekFrom::start), 0);
  EXPECT_EQ(read_all(*host, h), "AB234567YZ!");
  EXPECT_TRUE(host->close(h));

  // create truncates an existing file.
  h = host->create("Data.Fil");
  ASSERT_NE(h, NO_FILE);
  EXPECT_TRUE(host->close(h));
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "");
  EXPECT_FALSE(tmp.exists("c/Data.Fil")) << "the existing spelling is kept";
}

TEST_F(FileTest, OpenAndCreateFailWhereDosWould) {
  tmp.make_dir("c/SUB");
  EXPECT_EQ(host->open("MISSING.FIL", OpenMode::read), NO_FILE);
  EXPECT_EQ(host->open("MISSING.FIL", OpenMode::write), NO_FILE) << "open never creates";
  EXPECT_FALSE(tmp.exists("c/MISSING.FIL"));
  EXPECT_EQ(host->open("SUB", OpenMode::read), NO_FILE) << "a directory is not a file";
  EXPECT_EQ(host->create("SUB"), NO_FILE);
  // A missing directory is not created on the way.
  EXPECT_EQ(host->create("NODIR\\X.FIL"), NO_FILE);
  EXPECT_EQ(host->create("E:\\X.FIL"), NO_FILE);
  // The root names a directory and leaves no file name to create.
  EXPECT_EQ(host->create("C:\\"), NO_FILE);
  // A refused open or create must give back any slot it took.
  EXPECT_EQ(host->open_file_count(), 0);
}

TEST_F(FileTest, AFifoInTheDataDirectoryNeitherBlocksNorOpens) {
  // On POSIX a plain open of a FIFO waits until the other end is opened. Nobody opens it here, so
  // a host that did not guard against this would hang.
  ASSERT_EQ(::mkfifo(tmp.file("c/PIPE.FIL").c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(host->open("PIPE.FIL", OpenMode::read), NO_FILE);
  EXPECT_EQ(host->open("PIPE.FIL", OpenMode::write), NO_FILE);
  EXPECT_EQ(host->create("PIPE.FIL"), NO_FILE);
  EXPECT_EQ(host->open_text("PIPE.FIL", "r"), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(FileTest, BadHandlesAreRefused) {
  const FileHandle h = host->create("A.FIL");
  ASSERT_NE(h, NO_FILE);
  ASSERT_TRUE(host->close(h));
  char buffer[4] = {};
  // NO_FILE, numbers below the first file handle, one that was just closed, its unused neighbour,
  // and values far from any handle given out here.
  const FileHandle bad[] = {NO_FILE, 0, 1, 4, h, h + 1, 999, -12345};
  for (FileHandle b : bad) {
    EXPECT_EQ(host->read(b, buffer, 4), -1) << b;
    EXPECT_EQ(host->write(b, buffer, 4), -1) << b;
    // The handle is checked before the length: writing nothing to a bad handle is an error, while
    // on an open handle it returns 0.
    EXPECT_EQ(host->write(b, buffer, 0), -1) << b;
    EXPECT_EQ(host->seek(b, 0, SeekFrom::start), -1) << b;
    EXPECT_FALSE(host->close(b)) << b;
  }
  const FileHandle open = host->open("A.FIL", OpenMode::read_write);
  ASSERT_NE(open, NO_FILE);
  // A null buffer with a count above zero is refused, even though the handle is good.
  EXPECT_EQ(host->read(open, nullptr, 4), -1);
  EXPECT_EQ(host->write(open, nullptr, 4), -1);
  EXPECT_EQ(host->write(open, buffer, 0), 0);
  EXPECT_EQ(host->seek(open, -1, SeekFrom::start), -1) << "before the start of the file";
  EXPECT_EQ(host->seek(open, 0, SeekFrom::current), 0) << "a failed seek leaves the position";
  EXPECT_TRUE(host->close(open));
}

TEST_F(FileTest, HandleSlotsAreReusedAndTheTableIsBounded) {
  tmp.write_file("c/A.FIL", "a");
  const FileHandle first = host->open("A.FIL", OpenMode::read);
  // Opening the same file twice gives two separate handles.
  const FileHandle second = host->open("A.FIL", OpenMode::read);
  ASSERT_NE(first, NO_FILE);
  ASSERT_NE(second, NO_FILE);
  EXPECT_GE(first, FIRST_FILE_HANDLE) << "the DOS standard handles 0-4 are never handed out";
  EXPECT_NE(first, second);
  ASSERT_TRUE(host->close(first));
  EXPECT_EQ(host->open("A.FIL", OpenMode::read), first) << "the freed slot comes back";

  std::vector<FileHandle> handles;
  // Starts at 2 because two handles are open already: second, and first, which was just opened
  // again.
  for (int i = 2; i < MAX_OPEN_FILES; ++i) {
    const FileHandle h = host->open("A.FIL", OpenMode::read);
    ASSERT_NE(h, NO_FILE) << i;
    handles.push_back(h);
  }
  EXPECT_EQ(host->open_file_count(), MAX_OPEN_FILES);
  EXPECT_EQ(host->open("A.FIL", OpenMode::read), NO_FILE) << "table full";
  EXPECT_EQ(host->create("B.FIL"), NO_FILE);
  EXPECT_EQ(host->open_file_count(), MAX_OPEN_FILES) << "a refused open leaks nothing";
  // The table is full, so the slot freed here is the only one the next open can get.
  ASSERT_TRUE(host->close(handles.back()));
  EXPECT_EQ(host->open("A.FIL", OpenMode::read), handles.back());
}

TEST_F(FileTest, RenameFollowsDosRules) {
  tmp.write_file("c/OLD.FIL", "old");
  tmp.write_file("c/TAKEN.FIL", "taken");
  tmp.write_file("d/OTHER.FIL", "other");
  tmp.make_dir("c/SUB");
  struct Case {
    const char* from;
    const char* to;
  };
  // POSIX rename() replaces an existing file without asking and also renames directories, so these
  // refusals need checks of the host's own.
  const Case refused[] = {
      {"MISSING.FIL", "NEW.FIL"},        // no source
      {"OLD.FIL", "TAKEN.FIL"},          // target exists
      {"OLD.FIL", "taken.fil"},          // ... in any spelling
      {"OLD.FIL", "old.fil"},            // the same file by another spelling
      {"C:\\OLD.FIL", "D:\\OLD.FIL"},    // another drive
      {"D:\\OTHER.FIL", "C:\\NEW.FIL"},
      {"OLD.FIL", "E:\\NEW.FIL"},
      {"OLD.FIL", "NODIR\\NEW.FIL"},     // target directory missing
      {"SUB", "SUB2"},                   // directories are not renamed
      {"OLD.FIL", "SUB"},
      {"C:\\", "X"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(host->rename(c.from, c.to)) << c.from << " -> " << c.to;
  }
  // A refused rename must leave both the source and the target as they were.
  EXPECT_EQ(tmp.read_file("c/OLD.FIL"), "old");
  EXPECT_EQ(tmp.read_file("c/TAKEN.FIL"), "taken");

  // The source is found in any case, while the new name is stored exactly as spelled here.
  EXPECT_TRUE(host->rename("old.fil", "New.BAK"));
  EXPECT_FALSE(tmp.exists("c/OLD.FIL"));
  EXPECT_EQ(tmp.read_file("c/New.BAK"), "old");
  // NEW.BAK and sub are matched to New.BAK and SUB on disk; only the last part of the target is a
  // new name.
  EXPECT_TRUE(host->rename("C:\\NEW.BAK", "C:\\sub\\Moved.fil")) << "another directory of the same drive";
  EXPECT_EQ(tmp.read_file("c/SUB/Moved.fil"), "old");
  // Without a backslash after the colon the name is relative to the current directory of D, here
  // its root. Both names are on one drive, so the rename is allowed.
  EXPECT_TRUE(host->rename("D:OTHER.FIL", "d:\\Renamed.FIL"));
  EXPECT_EQ(tmp.read_file("d/Renamed.FIL"), "other");
}

TEST_F(FileTest, RemoveDeletesFilesOnly) {
  tmp.write_file("c/GONE.FIL", "x");
  tmp.make_dir("c/DIR");
  EXPECT_TRUE(host->remove("gone.fil"));
  EXPECT_FALSE(tmp.exists("c/GONE.FIL"));
  EXPECT_FALSE(host->remove("GONE.FIL")) << "already gone";
  EXPECT_FALSE(host->remove("DIR"));
  EXPECT_TRUE(tmp.exists("c/DIR"));
  EXPECT_FALSE(host->remove("C:\\"));
  EXPECT_FALSE(host->remove("E:\\GONE.FIL"));
}

TEST_F(FileTest, FileExists) {
  tmp.write_file("c/SALES/CUST.FIL", "x");
  EXPECT_TRUE(host->file_exists("C:\\SALES\\CUST.FIL"));
  // Forward slashes separate directories too, and a name without a drive or leading slash starts
  // at the current directory.
  EXPECT_TRUE(host->file_exists("sales/cust.fil"));
  EXPECT_FALSE(host->file_exists("SALES")) << "a directory is not a file";
  EXPECT_FALSE(host->file_exists("SALES\\NONE.FIL"));
  EXPECT_FALSE(host->file_exists("D:\\SALES\\CUST.FIL"));
  EXPECT_FALSE(host->file_exists("E:\\CUST.FIL"));
}

TEST_F(FileTest, TextFilesGoThroughStdio) {
  std::FILE* out = host->open_text("C:\\Default.par", "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "%u %c %s ", 41u, '=', "ABC");
  std::fclose(out);
  EXPECT_EQ(tmp.read_file("c/Default.par"), "41 = ABC ");

  std::FILE* in = host->open_text("DEFAULT.PAR", "r");
  ASSERT_NE(in, nullptr);
  unsigned value = 0;
  char check = 0;
  // Room for the 11 characters that %11s may store, plus the NUL.
  char text[12] = {};
  EXPECT_EQ(std::fscanf(in, "%u %c %11s", &value, &check, text), 3);
  std::fclose(in);
  EXPECT_EQ(value, 41u);
  EXPECT_EQ(check, '=');
  EXPECT_STREQ(text, "ABC");

  std::FILE* append = host->open_text("default.PAR", "a");
  ASSERT_NE(append, nullptr);
  std::fputs("more", append);
  std::fclose(append);
  // The append went to the existing Default.par and did not start a second file under the new
  // spelling.
  EXPECT_EQ(tmp.read_file("c/Default.par"), "41 = ABC more");
  EXPECT_FALSE(tmp.exists("c/default.PAR"));
}

TEST_F(FileTest, OpenTextRefusals) {
  tmp.make_dir("c/DIR");
  EXPECT_EQ(host->open_text("MISSING.DEF", "r"), nullptr);
  // \"r+\" can write, but it needs a file that exists, so it must not create one.
  EXPECT_EQ(host->open_text("MISSING.DEF", "r+"), nullptr);
  EXPECT_EQ(host->open_text("DIR", "r"), nullptr);
  EXPECT_EQ(host->open_text("DIR", "w"), nullptr);
  // Null, empty and unknown modes are refused before the name is used to create anything, as the
  // check at the end shows.
  EXPECT_EQ(host->open_text("NEW.DEF", nullptr), nullptr);
  EXPECT_EQ(host->open_text("NEW.DEF", ""), nullptr);
  EXPECT_EQ(host->open_text("NEW.DEF", "x"), nullptr);
  EXPECT_EQ(host->open_text("NODIR\\NEW.DEF", "w"), nullptr);
  EXPECT_EQ(host->open_text("E:\\NEW.DEF", "w"), nullptr);
  EXPECT_FALSE(tmp.exists("c/NEW.DEF"));
}

// Writes that extend a file wait in the host until something needs them on
// disk; what the handle shows (its end, its position, what it reads) is the
// same as without the hold all along.
TEST_F(FileTest, HeldWritesGoOutTogetherAndReadBackAsWritten) {
  tmp.write_file("c/DATA.FIL", "0123");
  const FileHandle h = host->open("DATA.FIL", OpenMode::read_write);
  ASSERT_NE(h, NO_FILE);
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 4);
  ASSERT_TRUE(host->hold_writes(h, true));
  EXPECT_EQ(host->write(h, "abc", 3), 3);
  EXPECT_EQ(host->write(h, "def", 3), 3);
  // The file still has its four bytes, while the handle already reports 4 + 6 = 10 as its position
  // and end.
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0123") << "held";
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 10);
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 10) << "the end counts held bytes";

  // A write over bytes the file has goes out at once, after what is held.
  EXPECT_EQ(host->seek(h, 1, SeekFrom::start), 1);
  // Offset 1 lies inside the file, so this write is not held. The six held bytes go out before it,
  // which keeps the order in which the writes were made.
  EXPECT_EQ(host->write(h, "X", 1), 1);
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0X23abcdef");

  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 10);
  EXPECT_EQ(host->write(h, "gh", 2), 2);
  // The position is 12 counting the held \"gh\", so four back is 8, where \"ef\" starts.
  EXPECT_EQ(host->seek(h, -4, SeekFrom::current), 8);
  char two[2];
  EXPECT_EQ(host->read(h, two, 2), 2) << "a read sees held bytes";
  EXPECT_EQ(std::string(two, 2), "ef");
  // The read also sent \"gh\" to disk, although the bytes it asked for were there already.
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0X23abcdefgh");
  // The position is 10, so the target would be negative; the seek fails.
  EXPECT_EQ(host->seek(h, -99, SeekFrom::current), -1);

  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 12);
  EXPECT_EQ(host->write(h, "ij", 2), 2);
  EXPECT_TRUE(host->hold_writes(h, false));
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0X23abcdefghij");
  // Unheld again, the handle goes on where the hold left it.
  EXPECT_EQ(host->write(h, "k", 1), 1);
  // The hold ended at 14 and the plain write added one byte.
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 15);
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0X23abcdefghijk");

  ASSERT_TRUE(host->hold_writes(h, true));
  EXPECT_EQ(host->write(h, "lm", 2), 2);
  EXPECT_TRUE(host->close(h)) << "close writes out what is held";
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0X23abcdefghijklm");
  // The number no longer belongs to an open file, so both turning a hold on and turning it off are
  // refused.
  EXPECT_FALSE(host->hold_writes(h, true)) << "closed handle";
  EXPECT_FALSE(host->hold_writes(NO_FILE, false));

  const FileHandle reading = host->open("DATA.FIL", OpenMode::read);
  ASSERT_NE(reading, NO_FILE);
  EXPECT_FALSE(host->hold_writes(reading, true)) << "nothing to hold on a read-only handle";
  EXPECT_EQ(host->write(reading, "X", 1), -1);
  EXPECT_TRUE(host->close(reading));
}

// Records are written body first and status word last: the body lands past
// the end, the word in the gap before it. Both are held; a gap left open
// reads as zeros, as a hole in the file does.
TEST_F(FileTest, HeldWritesPastTheEndFillTheirGaps) {
  tmp.write_file("c/REC.FIL", "0123");
  const FileHandle h = host->open("REC.FIL", OpenMode::read_write);
  ASSERT_NE(h, NO_FILE);
  ASSERT_TRUE(host->hold_writes(h, true));
  // In the first round the end is 4: the body goes to 6 and 7, the end becomes 8, and then \"ww\"
  // fills 4 and 5. The second round does the same from 8.
  for (const char* record : {"ab", "cd"}) {
    const long end = host->seek(h, 0, SeekFrom::end);
    EXPECT_EQ(host->seek(h, end + 2, SeekFrom::start), end + 2);
    EXPECT_EQ(host->write(h, record, 2), 2);
    // The end counts the gap as well as the body, although neither is on disk yet.
    EXPECT_EQ(host->seek(h, 0, SeekFrom::end), end + 4);
    EXPECT_EQ(host->seek(h, end, SeekFrom::start), end);
    EXPECT_EQ(host->write(h, "ww", 2), 2);
  }
  // The records end at 12, so this leaves 12 and 13 unwritten, and they must come out as two zero
  // bytes.
  EXPECT_EQ(host->seek(h, 14, SeekFrom::start), 14);
  EXPECT_EQ(host->write(h, "zz", 2), 2);
  EXPECT_EQ(tmp.read_file("c/REC.FIL"), "0123") << "all held";
  EXPECT_TRUE(host->hold_writes(h, false));
  // The s suffix makes a std::string of the full length; a plain C string would end at the first
  // NUL.
  EXPECT_EQ(tmp.read_file("c/REC.FIL"), "0123wwabwwcd\0\0zz"s);
  EXPECT_TRUE(host->close(h));
}

TEST_F(FileTest, ManyHeldWritesGoOutAsTheHoldFills) {
  const FileHandle h = host->create("MANY.FIL");
  ASSERT_NE(h, NO_FILE);
  ASSERT_TRUE(host->hold_writes(h, true));
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    // The number in each record shows a lost, doubled or misplaced one, and the growing length
    // keeps records from lining up with the places where the hold fills.
    const std::string record = "record " + std::to_string(i) + ";";
    expected += record;
    ASSERT_EQ(host->write(h, record.data(), record.size()), static_cast<long>(record.size()));
  }
  const std::string large(100000, 'L');  // more than a hold takes: written at once
  expected += large;
  EXPECT_EQ(host->write(h, large.data(), large.size()), static_cast<long>(large.size()));
  // Checked while the hold is still on: the large write must not overtake the records held before
  // it.
  EXPECT_EQ(tmp.read_file("c/MANY.FIL"), expected);
  EXPECT_EQ(host->write(h, "end", 3), 3);
  EXPECT_TRUE(host->hold_writes(h, false));
  EXPECT_EQ(tmp.read_file("c/MANY.FIL"), expected + "end");
  EXPECT_TRUE(host->close(h));
}

// A file size limit stands in for a full disk: the write that finds the
// held bytes cannot all go out says the disk is full, and so does the end
// of the hold; the file keeps what fitted.
TEST_F(FileTest, HeldBytesThatDoNotFitAreReported) {
  // Limits the size of files this process may write for as long as the object lives. The limit
  // applies to the whole process, so the destructor must restore it before other tests run.
  struct Limit {
    rlimit before{};
    // The earlier reaction to SIGXFSZ, put back by the destructor.
    void (*handler)(int) = nullptr;
    explicit Limit(rlim_t bytes) {
      getrlimit(RLIMIT_FSIZE, &before);
      // Writing at the limit raises SIGXFSZ, which ends the process by default. Once it is
      // ignored, the write just fails and the host can report it.
      handler = std::signal(SIGXFSZ, SIG_IGN);
      rlimit limited = before;
      // Only the soft limit is lowered. The hard limit stays, since an ordinary process could not
      // raise it again afterwards.
      limited.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~Limit() {
      setrlimit(RLIMIT_FSIZE, &before);
      std::signal(SIGXFSZ, handler);
    }
  };
  const std::string block(1000, 'b');
  {
    const FileHandle h = host->create("FULL.FIL");
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(host->hold_writes(h, true));
    // Set only after the file is created, and lifted at the end of this block, before the size on
    // disk is checked.
    const Limit limit(2500);
    // 3000 bytes are accepted against a limit of 2500, because nothing has been written out yet.
    // The loss can only show when the hold ends.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host->write(h, block.data(), block.size()), 1000);
    EXPECT_FALSE(host->hold_writes(h, false));
    // The end falls back from the 3000 bytes accepted to what the file really holds.
    EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 2500);
    // The end of the hold has already reported the loss, so the close succeeds.
    EXPECT_TRUE(host->close(h));
  }
  EXPECT_EQ(tmp.read_file("c/FULL.FIL").size(), 2500u);
  {
    const FileHandle h = host->create("FULL.FIL");
    ASSERT_NE(h, NO_FILE);
    ASSERT_TRUE(host->hold_writes(h, true));
    const Limit limit(10000);
    int answered_full = 0;
    // Writes answer 1000 while the hold has room. The one that makes it go out meets the limit and
    // answers 0, and the loop stops there; 100 blocks are far more than the limit allows.
    for (int i = 0; i < 100 && answered_full == 0; ++i) {
      const long n = host->write(h, block.data(), block.size());
      if (n == 0) ++answered_full;
      else EXPECT_EQ(n, 1000);
    }
    EXPECT_EQ(answered_full, 1) << "the write that filled the hold";
    EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 10000);
    // The loss was already answered once with 0, but the end of the hold must still report it.
    EXPECT_FALSE(host->hold_writes(h, false)) << "bytes were lost";
    EXPECT_TRUE(host->close(h));
  }
  EXPECT_EQ(tmp.read_file("c/FULL.FIL").size(), 10000u);
}

// A file of several copy blocks, the last one partly filled, with bytes
// that differ at every offset (so a read from the wrong place shows).
std::string patterned_bytes(size_t size) {
  std::string bytes(size, '\0');
  // The fixed start value gives the same bytes on each run.
  uint32_t x = 12345;
  for (char& c : bytes) {
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
    x = x * 1103515245u + 12345u;
    // The low byte of such a generator repeats every 256 steps, so a read from the wrong block
    // would look right. Bits 16 to 23 repeat far later than the sizes used here.
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// Reads and seeks answered from the copy give what the file holds, at any
// offset and length: within a block, across blocks, up to and past the end.
TEST_F(FileTest, CopiedReadsGiveTheFileBytesAtEveryOffset) {
  // Three full blocks of 65536 bytes and 1234 bytes of a fourth, 197842 in total.
  const std::string bytes = patterned_bytes(3 * 65536 + 1234);
  const long size = static_cast<long>(bytes.size());
  tmp.write_file("c/BIG.FIL", bytes);
  const FileHandle h = host->open("BIG.FIL", OpenMode::read);
  ASSERT_NE(h, NO_FILE);
  // Moved away from 0 first, so that a copy which started at the beginning would be noticed.
  EXPECT_EQ(host->seek(h, 100, SeekFrom::start), 100);
  ASSERT_TRUE(host->cache_reads(h, true));
  EXPECT_TRUE(host->cache_reads(h, true)) << "asked again";
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 100) << "the position carries over";

  struct Case {
    long offset;
    size_t count;
  };
  // 65526 with 20 bytes crosses a block border, 131071 is the last byte of the second block, and
  // 196607 with 2 bytes runs into the partly filled last block. The offsets size and size + 50
  // have nothing to read.
  const Case cases[] = {
      {0, 32},           {65536 - 10, 20},      {65536, 65536},  {5, 3 * 65536},
      {size - 5, 5},     {size - 5, 100},       {size, 10},      {size + 50, 10},
      {131071, 1},       {0, bytes.size()},     {196607, 2},     {7, 0},
  };
  std::vector<char> buffer(bytes.size() + 200);
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + ", count " + std::to_string(c.count));
    ASSERT_EQ(host->seek(h, c.offset, SeekFrom::start), c.offset);
    // A read gets what is left of the file, and never less than 0: at size - 5 a count of 100
    // gives 5, and at size + 50 the difference of -50 becomes 0.
    const long expected = std::max(0L, std::min(static_cast<long>(c.count), size - c.offset));
    ASSERT_EQ(host->read(h, buffer.data(), c.count), expected);
    // substr throws when its start lies past the end of the string, so the offset is capped at
    // size.
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(expected)),
              bytes.substr(static_cast<size_t>(std::min(c.offset, size)), static_cast<size_t>(expected)));
    // Past the end the read gives 0 bytes and the position stays where the seek put it.
    EXPECT_EQ(host->seek(h, 0, SeekFrom::current), c.offset + expected);
  }
  // Records of 32 bytes in a scattered order, as a walk in key order reads them.
  for (long n = 0; n < 2000; ++n) {
    // There are 6182 whole records, and 7919 shares no factor with that number, so the 2000 steps
    // reach 2000 different records. Step 1 goes to record 1737, at offset 55584.
    const long at = (n * 7919) % (size / 32) * 32;
    ASSERT_EQ(host->seek(h, at, SeekFrom::start), at);
    ASSERT_EQ(host->read(h, buffer.data(), 32), 32);
    ASSERT_EQ(std::string(buffer.data(), 32), bytes.substr(static_cast<size_t>(at), 32)) << "record at " << at;
  }
  EXPECT_EQ(host->seek(h, -10, SeekFrom::end), size - 10);
  EXPECT_EQ(host->seek(h, -1, SeekFrom::start), -1);
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), size - 10) << "a bad seek moves nothing";

  // Without the copy the handle goes on where the copy left it.
  EXPECT_TRUE(host->cache_reads(h, false));
  EXPECT_TRUE(host->cache_reads(h, false)) << "already off";
  // The position was 10 before the end, so only 10 of the 100 bytes come back, now straight from
  // the file.
  EXPECT_EQ(host->read(h, buffer.data(), 100), 10);
  EXPECT_EQ(std::string(buffer.data(), 10), bytes.substr(bytes.size() - 10));
  EXPECT_TRUE(host->close(h));
}

// Writes and truncations through the handle reach the file at once, and
// what was read into the copy before never comes back stale.
TEST_F(FileTest, WritesThroughACopiedHandleAreReadBack) {
  // One full block of 65536 bytes and a second one holding 4464. The string follows each change
  // below and is what the file should contain.
  std::string bytes = patterned_bytes(70000);
  tmp.write_file("c/REC.FIL", bytes);
  const FileHandle h = host->open("REC.FIL", OpenMode::read_write);
  ASSERT_NE(h, NO_FILE);
  ASSERT_TRUE(host->cache_reads(h, true));
  // Seeks and reads in one step. It returns as many bytes as were read, so a short read shows in
  // the comparison.
  auto read_at = [&](long at, size_t count) {
    std::string got(count, '\0');
    if (host->seek(h, at, SeekFrom::start) != at) return std::string("seek failed");
    const long n = host->read(h, got.data(), count);
    // An error of -1 becomes an empty string; cast to size_t unchanged, it would ask for an
    // enormous size.
    got.resize(static_cast<size_t>(std::max(0L, n)));
    return got;
  };
  // The blocks must be in the copy before the write, or bytes that had gone stale could not show.
  ASSERT_EQ(read_at(65530, 12), bytes.substr(65530, 12)) << "both blocks loaded";

  ASSERT_EQ(host->seek(h, 65534, SeekFrom::start), 65534);
  // Two bytes fall at the end of the first block and two at the start of the second, so both
  // loaded blocks have to change.
  EXPECT_EQ(host->write(h, "ABCD", 4), 4);
  bytes.replace(65534, 4, "ABCD");
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 65538);
  EXPECT_EQ(tmp.read_file("c/REC.FIL"), bytes) << "written at once";
  EXPECT_EQ(read_at(65530, 12), bytes.substr(65530, 12));

  // In place inside the last, partly filled block, once it is loaded.
  ASSERT_EQ(read_at(69990, 10), bytes.substr(69990, 10));
  ASSERT_EQ(host->seek(h, 69995, SeekFrom::start), 69995);
  EXPECT_EQ(host->write(h, "QQQQQ", 5), 5);
  bytes.replace(69995, 5, "QQQQQ");
  EXPECT_EQ(read_at(69990, 10), bytes.substr(69990, 10));
  EXPECT_EQ(read_at(0, 70000), bytes) << "every block as the file holds it";

  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 70000);
  EXPECT_EQ(host->write(h, "tail", 4), 4);
  bytes += "tail";
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 70004) << "the end follows an append";
  // The file now ends at 70004, so 14 of the 20 bytes exist: ten old ones and the four just added.
  EXPECT_EQ(read_at(69990, 20), bytes.substr(69990, 14));

  // The cut falls exactly on the block border and drops the whole second block, which had been
  // loaded. A read of 12 bytes at 65530 must therefore stop after 6.
  EXPECT_TRUE(host->truncate(h, 65536));
  bytes.resize(65536);
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 65536);
  EXPECT_EQ(read_at(65530, 12), bytes.substr(65530, 6)) << "nothing past the cut";
  EXPECT_EQ(tmp.read_file("c/REC.FIL"), bytes);
  EXPECT_TRUE(host->close(h));
}

TEST_F(FileTest, ReadCopyIsRefusedOrEndedWhereItCannotHold) {
  tmp.write_file("c/DATA.FIL", "0123456789");
  const FileHandle h = host->open("DATA.FIL", OpenMode::read_write);
  ASSERT_NE(h, NO_FILE);
  EXPECT_FALSE(host->cache_reads(NO_FILE, true));
  EXPECT_FALSE(host->cache_reads(h + 50, true)) << "no such handle";

  // Holding writes ends the copy, at the position the copy kept.
  ASSERT_TRUE(host->cache_reads(h, true));
  char two[2];
  EXPECT_EQ(host->seek(h, 4, SeekFrom::start), 4);
  EXPECT_EQ(host->read(h, two, 2), 2);
  ASSERT_TRUE(host->hold_writes(h, true));
  // Seek to 4 and a read of 2 give 6. The copy kept this position itself, so it has to be handed
  // over when the hold ends the copy.
  EXPECT_EQ(host->seek(h, 0, SeekFrom::current), 6);
  EXPECT_FALSE(host->cache_reads(h, true)) << "a holding handle is not copied";
  EXPECT_EQ(host->seek(h, 0, SeekFrom::end), 10);
  EXPECT_EQ(host->write(h, "ab", 2), 2);
  EXPECT_TRUE(host->hold_writes(h, false));
  EXPECT_EQ(tmp.read_file("c/DATA.FIL"), "0123456789ab");

  // Closing drops the copy: the next handle in the slot reads the file.
  ASSERT_TRUE(host->cache_reads(h, true));
  EXPECT_EQ(host->seek(h, 0, SeekFrom::start), 0);
  // Puts the old bytes into the copy, so that a copy left behind in the slot would be seen below.
  EXPECT_EQ(host->read(h, two, 2), 2);
  EXPECT_TRUE(host->close(h));
  EXPECT_FALSE(host->cache_reads(h, false)) << "closed handle";
  // Changed without the host, with other bytes and a shorter length, so old contents cannot pass
  // for new.
  tmp.write_file("c/DATA.FIL", "changed");
  const FileHandle again = host->open("DATA.FIL", OpenMode::read);
  ASSERT_EQ(again, h) << "the slot is used again";
  EXPECT_EQ(read_all(*host, again), "changed");
  EXPECT_TRUE(host->close(again));

  // A file larger than a copy may be keeps being read from the file.
  const FileHandle large = host->create("LARGE.FIL");
  ASSERT_NE(large, NO_FILE);
  // Truncating to a larger size extends the file, which gets it past the limit without writing
  // that many bytes.
  ASSERT_TRUE(host->truncate(large, static_cast<long>(READ_COPY_MAX_BYTES) + 1));
  EXPECT_FALSE(host->cache_reads(large, true));
  // The refusal leaves the handle usable, with its end where the file ends.
  EXPECT_EQ(host->seek(large, 0, SeekFrom::end), static_cast<long>(READ_COPY_MAX_BYTES) + 1);
  EXPECT_TRUE(host->close(large));

  // A copied file that grows past the limit through its handle goes back to
  // plain reads, at the right place.
  const FileHandle growing = host->create("GROW.FIL");
  ASSERT_NE(growing, NO_FILE);
  EXPECT_EQ(host->write(growing, "xyz", 3), 3);
  ASSERT_TRUE(host->cache_reads(growing, true));
  // The copy was granted at 3 bytes, so the limit has to be checked again when the file grows.
  ASSERT_TRUE(host->truncate(growing, static_cast<long>(READ_COPY_MAX_BYTES) + 10));
  // From offset 1 the bytes are \"yz\", written before the copy began; reading them shows that the
  // position and the contents both outlive its end.
  EXPECT_EQ(host->seek(growing, 1, SeekFrom::start), 1);
  char rest[2];
  EXPECT_EQ(host->read(growing, rest, 2), 2);
  EXPECT_EQ(std::string(rest, 2), "yz");
  EXPECT_TRUE(host->close(growing));
}

}  // namespace
}  // namespace ldg::test

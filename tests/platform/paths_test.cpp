// DOS paths over the host file system: drives, case-insensitive names,
// "..", current directories per drive, and paths that try to leave a drive.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/host_fixture.h"

namespace ldg::test {
namespace {

// DOS paths go through the host and come back as host paths, which where() shortens to a form
// relative to the temporary directory so that the tests can compare them with plain strings. The
// planted names mix upper and lower case, which shows whether the host's spelling or the caller's
// is returned. The file under outside/ belongs to no drive, so a result starting with "outside/"
// would mean that a path escaped.
class PathTest : public HostTest {
 protected:
  PathTest() {
    tmp.write_file("c/SALES/CUST.FIL", "cust");
    tmp.write_file("c/SALES/Sub/DEEP.DAT", "deep");
    tmp.write_file("c/ROOT.TXT", "root");
    tmp.write_file("d/DATA.FIL", "data");
    tmp.write_file("outside/SECRET.FIL", "secret");
  }

  // Host path relative to <tmp>, or "-" when there is none.
  std::string where(const std::string& dos_path) {
    const std::optional<std::string> path = host->host_path(dos_path);
    if (!path) return "-";
    if (*path == tmp.path()) return "";
    // The slash is part of the prefix, so a sibling directory whose name merely begins like the
    // temporary one does not pass as inside it.
    if (path->rfind(tmp.path() + "/", 0) != 0) return "outside tmp: " + *path;
    return path->substr(tmp.path().size() + 1);
  }
};

TEST_F(PathTest, ResolvesDosPathsCaseInsensitively) {
  struct Case {
    const char* dos_path;
    const char* host;
  };
  // Extra ".." steps are dropped at the root and the remaining names are still appended:
  // "..\..\outside\SECRET.FIL" loses both climbs and becomes c/outside/SECRET.FIL, a path inside
  // the drive that need not exist.
  const Case cases[] = {
      {"C:\\SALES\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"c:\\sales\\cust.fil", "c/SALES/CUST.FIL"},
      {"C:\\Sales\\Cust.Fil", "c/SALES/CUST.FIL"},
      {"C:/sales/cust.fil", "c/SALES/CUST.FIL"},
      {"\\SALES\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"SALES\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"C:SALES\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"C:\\SALES\\\\.\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"C:\\sales\\SUB\\deep.dat", "c/SALES/Sub/DEEP.DAT"},
      // Names that do not exist keep the spelling given, below the part
      // that was found.
      {"\\sales\\New.fil", "c/SALES/New.fil"},
      {"C:\\NewDir\\sub\\X.fil", "c/NewDir/sub/X.fil"},
      // Roots and ".".
      {"C:\\", "c"},
      {"\\", "c"},
      {"C:", "c"},
      {".", "c"},
      {"", "c"},
      {"D:\\DATA.FIL", "d/DATA.FIL"},
      {"d:data.fil", "d/DATA.FIL"},
      // ".." climbs by name and stays at the root.
      {"C:\\SALES\\SUB\\..\\CUST.FIL", "c/SALES/CUST.FIL"},
      {"C:\\SALES\\..\\..\\..\\ROOT.TXT", "c/ROOT.TXT"},
      {"..\\..\\outside\\SECRET.FIL", "c/outside/SECRET.FIL"},
      {"C:\\..", "c"},
      {"D:..\\..\\c\\ROOT.TXT", "d/c/ROOT.TXT"},
      // No such drive, or not a DOS path at all.
      {"E:\\X", "-"},
      {"e:", "-"},
      {"1:\\X", "-"},
      {"C:\\A:B", "-"},
      {"C:\\...\\ROOT.TXT", "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(where(c.dos_path), c.host) << c.dos_path;
  }
  // The length is given because a plain C string would end at the NUL: 11 characters of path, the
  // NUL and the "X" make 13.
  EXPECT_EQ(where(std::string("C:\\ROOT.TXT\0X", 13)), "-") << "an embedded NUL must not cut the path";
}

TEST_F(PathTest, SeveralHostSpellingsPreferExactThenSortedOrder) {
  // Both files can exist side by side only on a case-sensitive host file system, which this test
  // needs.
  tmp.write_file("c/dup.txt", "lower");
  tmp.write_file("c/Dup.txt", "mixed");
  EXPECT_EQ(where("dup.txt"), "c/dup.txt");
  EXPECT_EQ(where("Dup.txt"), "c/Dup.txt");
  // Neither file is spelled this way, so byte order decides: "D" comes before "d".
  EXPECT_EQ(where("DUP.TXT"), "c/Dup.txt");  // "Dup.txt" sorts before "dup.txt"
  EXPECT_EQ(where("dUP.TXT"), "c/Dup.txt");
}

TEST_F(PathTest, RelativePathsFollowTheDrivesCurrentDirectory) {
  ASSERT_TRUE(host->change_directory("sales\\sub"));
  EXPECT_EQ(host->current_directory(), "C:\\SALES\\Sub");  // the host's spelling, not upper case
  EXPECT_EQ(where("DEEP.DAT"), "c/SALES/Sub/DEEP.DAT");
  EXPECT_EQ(where("..\\CUST.FIL"), "c/SALES/CUST.FIL");
  EXPECT_EQ(where("C:deep.dat"), "c/SALES/Sub/DEEP.DAT");
  EXPECT_EQ(where("\\ROOT.TXT"), "c/ROOT.TXT");
  // Two climbs lead from SALES\Sub to the root and the other two have no effect.
  EXPECT_EQ(where("..\\..\\..\\..\\ROOT.TXT"), "c/ROOT.TXT");
  EXPECT_EQ(where("D:DATA.FIL"), "d/DATA.FIL");  // D: has its own current directory
}

TEST_F(PathTest, EachDriveKeepsItsOwnCurrentDirectory) {
  tmp.make_dir("d/Work");
  EXPECT_EQ(host->current_drive(), 'C');
  EXPECT_EQ(host->current_directory(), "C:\\");
  // A path with a drive letter changes that drive's directory, while the current drive stays C:,
  // so the later relative chdir to SALES still applies to C:.
  ASSERT_TRUE(host->change_directory("d:\\WORK"));
  EXPECT_EQ(host->current_drive(), 'C') << "chdir never changes the current drive";
  EXPECT_EQ(host->current_directory('D'), "D:\\Work");
  EXPECT_EQ(host->current_directory('d'), "D:\\Work");
  EXPECT_EQ(host->current_directory(), "C:\\");
  ASSERT_TRUE(host->change_directory("SALES"));
  ASSERT_TRUE(host->set_current_drive('d'));
  EXPECT_EQ(host->current_drive(), 'D');
  EXPECT_EQ(host->current_directory(), "D:\\Work");
  EXPECT_EQ(where("NEW.FIL"), "d/Work/NEW.FIL");
  EXPECT_EQ(where("C:CUST.FIL"), "c/SALES/CUST.FIL");
  EXPECT_EQ(where("\\DATA.FIL"), "d/DATA.FIL");
  ASSERT_TRUE(host->change_directory("C:\\"));
  EXPECT_EQ(host->current_directory('C'), "C:\\");
  EXPECT_EQ(host->current_directory('D'), "D:\\Work");
  // A bare ".." belongs to the current drive, now D:, even though the chdir just before it named
  // C:.
  ASSERT_TRUE(host->change_directory(".."));
  EXPECT_EQ(host->current_directory(), "D:\\");
}

TEST_F(PathTest, ChangeDirectoryRefusesWhatIsNotAnExistingDirectory) {
  ASSERT_TRUE(host->change_directory("SALES"));
  // The list covers a missing name, files instead of directories, an unmapped drive, a file used
  // as a parent and an invalid drive letter. The empty path is refused too, although where("")
  // resolves it to the current directory.
  const char* refused[] = {"NOWHERE", "C:\\ROOT.TXT", "CUST.FIL", "E:\\", "", "C:\\SALES\\CUST.FIL\\X", "1:\\"};
  for (const char* path : refused) {
    EXPECT_FALSE(host->change_directory(path)) << path;
    // Starting from SALES instead of the root makes a failed call that resets the directory
    // visible.
    EXPECT_EQ(host->current_directory(), "C:\\SALES") << "unchanged after " << path;
  }
  EXPECT_TRUE(host->change_directory("C:")) << "a drive alone names its current directory";
  EXPECT_EQ(host->current_directory(), "C:\\SALES");
}

TEST_F(PathTest, DrivesWithoutADirectoryDoNotExist) {
  EXPECT_TRUE(host->drive_exists('C'));
  EXPECT_TRUE(host->drive_exists('d'));
  EXPECT_FALSE(host->drive_exists('A'));
  EXPECT_FALSE(host->drive_exists('E'));
  // Drives are stored by letter minus 'A', so characters that are not letters must be turned down
  // before they become an index.
  EXPECT_FALSE(host->drive_exists(0));
  EXPECT_FALSE(host->drive_exists('1'));
  EXPECT_FALSE(host->set_current_drive('E'));
  EXPECT_FALSE(host->set_current_drive('!'));
  EXPECT_EQ(host->current_drive(), 'C');
  EXPECT_EQ(host->current_directory('E'), "");
  EXPECT_EQ(host->current_directory('#'), "");

  // A: now points to the directory D: used before, and D: to one that does not exist. Building the
  // host still succeeds; the bad mapping just leaves D: without a drive.
  config.drives['A' - 'A'] = tmp.file("d");
  config.drives['D' - 'A'] = tmp.file("no-such-dir");
  rebuild();
  EXPECT_TRUE(host->drive_exists('A'));
  EXPECT_FALSE(host->drive_exists('D')) << "a mapping to a missing directory is no drive";
  EXPECT_EQ(where("A:\\DATA.FIL"), "d/DATA.FIL");
}

TEST_F(PathTest, MakeDirectoryKeepsTheGivenSpelling) {
  // The existing parent is found without regard to case, so "sales" leads to SALES, while the new
  // last name is created exactly as written.
  EXPECT_TRUE(host->make_directory("C:\\sales\\NewDir"));
  struct stat info {};
  ASSERT_EQ(::stat(tmp.file("c/SALES/NewDir").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_FALSE(host->make_directory("\\SALES\\NEWDIR")) << "exists in another case";
  EXPECT_FALSE(host->make_directory("\\NOPE\\CHILD")) << "parent missing";
  // These name something that already exists, first a file and then the root, and the last one has
  // no drive.
  EXPECT_FALSE(host->make_directory("ROOT.TXT"));
  EXPECT_FALSE(host->make_directory("C:\\"));
  EXPECT_FALSE(host->make_directory("E:\\X"));
  EXPECT_TRUE(host->change_directory("\\SALES\\NEWDIR"));
  EXPECT_EQ(host->current_directory(), "C:\\SALES\\NewDir");
}

// Adds links to the PathTest files that stay inside C:, leave it, or point at nothing. Whether a
// link is accepted depends on where it leads, not on whether it is written as an absolute or
// relative target.
class SymlinkTest : public PathTest {
 protected:
  SymlinkTest() {
    link(tmp.file("outside"), "c/OUT");                    // directory outside the drive
    link(tmp.file("outside/SECRET.FIL"), "c/SECRET.FIL");  // file outside the drive
    // Resolved from <tmp>/c, where the link lives, this reaches <tmp>/outside.
    link("../outside", "c/REL");                           // relative, still outside
    link(tmp.file("outside/NOTHING"), "c/DANGLE.FIL");     // points nowhere (outside)
    link("SALES", "c/INSIDE");                             // stays in the drive
    link("../ROOT.TXT", "c/SALES/UP.TXT");                 // climbs, but stays in the drive
  }
  // ASSERT_EQ returns from the function it is in, so this helper must return void. A link that
  // fails in the constructor is a fatal failure, and the test body then does not run.
  void link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), tmp.file(name).c_str()), 0) << name;
  }
};

TEST_F(SymlinkTest, LinksLeadingOutOfTheDriveAreRefused) {
  // "out\new.fil" names a file that does not exist yet, so the check must cover the parent
  // directory as well. In the last path INSIDE and ".." cancel by name, which leaves OUT\X.
  const char* refused[] = {"OUT\\SECRET.FIL", "out\\new.fil", "SECRET.FIL", "REL\\SECRET.FIL", "DANGLE.FIL",
                           "INSIDE\\..\\OUT\\X"};
  for (const char* path : refused) {
    EXPECT_EQ(where(path), "-") << path;
    EXPECT_EQ(host->open(path, OpenMode::read), NO_FILE) << path;
    EXPECT_EQ(host->create(path), NO_FILE) << path;
    EXPECT_EQ(host->open_text(path, "w"), nullptr) << path;
    EXPECT_FALSE(host->file_exists(path)) << path;
    EXPECT_FALSE(host->change_directory(path)) << path;
  }
  // A plain creating open follows a dangling link and makes its target, so the refusal has to come
  // before the file is opened.
  EXPECT_FALSE(tmp.exists("outside/NOTHING")) << "nothing was created through the dangling link";
  EXPECT_FALSE(tmp.exists("outside/new.fil"));
  EXPECT_EQ(tmp.read_file("outside/SECRET.FIL"), "secret");
  EXPECT_FALSE(host->remove("SECRET.FIL"));
  // The source is a valid file, so it is the destination that makes this fail, and the source must
  // stay where it was.
  EXPECT_FALSE(host->rename("C:\\ROOT.TXT", "C:\\OUT\\ROOT.TXT"));
  EXPECT_TRUE(tmp.exists("c/ROOT.TXT"));
}

TEST_F(SymlinkTest, LinksInsideTheDriveWork) {
  // The result keeps the link's name; the target is checked but not put in its place.
  EXPECT_EQ(where("INSIDE\\CUST.FIL"), "c/INSIDE/CUST.FIL");
  const FileHandle h = host->open("inside\\cust.fil", OpenMode::read);
  ASSERT_NE(h, NO_FILE);
  char buffer[8] = {};
  // The file holds four bytes, so a request for eight returns a short count rather than an error.
  EXPECT_EQ(host->read(h, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "cust");
  EXPECT_TRUE(host->close(h));
  EXPECT_TRUE(host->file_exists("SALES\\UP.TXT"));
  ASSERT_TRUE(host->change_directory("INSIDE"));
  EXPECT_EQ(host->current_directory(), "C:\\INSIDE");
  // ".." goes back by name, to the drive root, not to the link's target.
  EXPECT_EQ(where("..\\ROOT.TXT"), "c/ROOT.TXT");
}

TEST_F(SymlinkTest, ADriveMappedThroughALinkIsStillOneDrive) {
  // The drive root itself is a link here. Results come back under c rather than c-link, so the
  // root is resolved first; compared with an unresolved root, targets inside the drive would look
  // as if they were outside.
  ASSERT_EQ(::symlink(tmp.file("c").c_str(), tmp.file("c-link").c_str()), 0);
  config.drives['C' - 'A'] = tmp.file("c-link");
  rebuild();
  EXPECT_EQ(where("SALES\\CUST.FIL"), "c/SALES/CUST.FIL");
  EXPECT_EQ(where("INSIDE\\CUST.FIL"), "c/INSIDE/CUST.FIL");
  EXPECT_EQ(where("SECRET.FIL"), "-");
}

}  // namespace
}  // namespace ldg::test

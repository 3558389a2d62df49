// Directory search: DOS patterns over host directories, only 8.3 names,
// stable order.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_fixture.h"

namespace ldg::test {
namespace {

// Searches run against a C: drive whose DATA directory mixes names that fit 8.3 with names that do
// not. The constructor plants the files, find() drains one search into a list, and the tests
// compare that list in order, so wrong order, duplicates and unwanted entries fail alike. Tests
// about sizes, the end of a search or leftover state call find_first and find_next themselves,
// with a FindData that carries the search from one call to the next.
class FindTest : public HostTest {
 protected:
  FindTest() {
    const char* files[] = {"DATA/CUST.FIL", "DATA/cust2.fil", "DATA/Sales.Fil", "DATA/README",
                           "DATA/CUST.SCN", "DATA/CUSTOMER.SCN", "DATA/a.b.c", "DATA/long name.txt",
                           "DATA/TOOLONGNAME.FIL", "DATA/X.FILE", "DATA/.hidden", "DATA/NAME.",
                           "DATA/SUB.DIR/INNER.FIL", "DATA/Nested/DEEP.FIL"};
    // The content of a file is its own path below c/, so its size is known: "DATA/CUST.FIL" gives
    // 13 bytes, which the link test relies on.
    for (const char* f : files) tmp.write_file(std::string("c/") + f, f);
    tmp.write_file("outside/FAR.FIL", "far");
    tmp.write_file("d/ON_D.FIL", "d");
  }

  // Every name a search reports, in order; directories get a trailing "\".
  std::vector<std::string> find(const std::string& pattern) {
    std::vector<std::string> names;
    FindData data;
    for (bool found = host->find_first(pattern, data); found; found = host->find_next(data)) {
      names.push_back(data.name + (data.is_dir ? "\\" : ""));
    }
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, PatternsOverOneDirectory) {
  struct Case {
    const char* pattern;
    Names names;
  };
  // Names compare without regard to case, so cust2.fil sorts between CUST.SCN and CUSTOMER.SCN. A
  // "?" may also match nothing: CUST?.* takes CUST.FIL and cust2.fil, but not CUSTOMER.SCN.
  const Case cases[] = {
      {"C:\\DATA\\*.*", {"CUST.FIL", "CUST.SCN", "cust2.fil", "CUSTOMER.SCN", "Nested\\", "README",
                         "Sales.Fil", "SUB.DIR\\"}},
      {"C:\\DATA\\*", {"Nested\\", "README"}},  // "*" is "*.": no extension
      {"C:\\DATA\\*.", {"Nested\\", "README"}},
      {"C:\\DATA\\*.FIL", {"CUST.FIL", "cust2.fil", "Sales.Fil"}},
      {"c:\\data\\*.fil", {"CUST.FIL", "cust2.fil", "Sales.Fil"}},
      {"C:\\DATA\\????????.fil", {"CUST.FIL", "cust2.fil", "Sales.Fil"}},
      {"C:\\DATA\\CUST????.SCN", {"CUST.SCN", "CUSTOMER.SCN"}},
      {"C:\\DATA\\CUST?.*", {"CUST.FIL", "CUST.SCN", "cust2.fil"}},
      {"C:\\DATA\\CUST.FIL", {"CUST.FIL"}},
      {"C:\\DATA\\*.DIR", {"SUB.DIR\\"}},
      {"C:\\DATA\\NOPE.*", {}},
      {"C:\\DATA\\", {}},                 // no name part
      {"C:\\NODIR\\*.*", {}},
      {"E:\\*.*", {}},
      {"D:*.*", {"ON_D.FIL"}},
      {"D:\\*.FIL", {"ON_D.FIL"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find(c.pattern), c.names) << c.pattern;
  }
}

TEST_F(FindTest, PatternsWithoutADirectoryUseTheCurrentOne) {
  ASSERT_TRUE(host->change_directory("data"));
  EXPECT_EQ(find("*.FIL"), (Names{"CUST.FIL", "cust2.fil", "Sales.Fil"}));
  EXPECT_EQ(find("C:*.SCN"), (Names{"CUST.SCN", "CUSTOMER.SCN"}));
  EXPECT_EQ(find("SUB.DIR\\*.*"), (Names{"INNER.FIL"}));
  EXPECT_EQ(find("nested/*.fil"), (Names{"DEEP.FIL"}));
  // From C:\DATA the parent is the root, where DATA is the sole entry.
  EXPECT_EQ(find("..\\*.*"), (Names{"DATA\\"})) << "\".\" and \"..\" are never reported";
}

TEST_F(FindTest, ReportsSizeAndKind) {
  tmp.write_file("c/SIZED.BIN", std::string(1234, 'x'));
  FindData data;
  ASSERT_TRUE(host->find_first("SIZED.BIN", data));
  EXPECT_EQ(data.name, "SIZED.BIN");
  EXPECT_EQ(data.size, 1234u);
  EXPECT_FALSE(data.is_dir);
  EXPECT_FALSE(host->find_next(data));
  EXPECT_FALSE(host->find_next(data)) << "stays at the end";

  ASSERT_TRUE(host->find_first("DATA", data));
  EXPECT_TRUE(data.is_dir);
  EXPECT_EQ(data.size, 0u);
}

TEST_F(FindTest, ANewSearchStartsAfresh) {
  FindData data;
  ASSERT_TRUE(host->find_first("C:\\DATA\\*.*", data));
  ASSERT_TRUE(host->find_next(data));
  // The same FindData still holds unread names here, so a failing find_first has to clear them.
  EXPECT_FALSE(host->find_first("C:\\DATA\\NOPE.*", data));
  EXPECT_FALSE(host->find_next(data)) << "nothing left over from the first search";
  EXPECT_TRUE(data.pending_names.empty());

  FindData untouched;
  EXPECT_FALSE(host->find_next(untouched)) << "find_next without find_first";
  FindData broken;
  // Two names but one size: the first entry is complete and is returned, the second has no size
  // and ends the search.
  broken.pending_names = {"A.FIL", "B.FIL"};
  broken.pending_sizes = {1};
  broken.pending_dirs = {false, false};
  EXPECT_TRUE(host->find_next(broken));
  EXPECT_FALSE(host->find_next(broken)) << "uneven search state is read only as far as it is whole";
}

TEST_F(FindTest, LinksAreFollowedOnlyInsideTheDrive) {
  // The target lies in <tmp>/outside, beyond the root of C:, so FAR.FIL must be missing from the
  // results although its name matches.
  ASSERT_EQ(::symlink(tmp.file("outside/FAR.FIL").c_str(), tmp.file("c/DATA/FAR.FIL").c_str()), 0);
  // A relative target is resolved from the directory holding the link, so this one stays in DATA.
  ASSERT_EQ(::symlink("CUST.FIL", tmp.file("c/DATA/NEAR.FIL").c_str()), 0);
  ASSERT_EQ(::symlink("NOTHING", tmp.file("c/DATA/BROKEN.FIL").c_str()), 0);
  EXPECT_EQ(find("C:\\DATA\\*.FIL"), (Names{"CUST.FIL", "cust2.fil", "NEAR.FIL", "Sales.Fil"}));
  FindData data;
  ASSERT_TRUE(host->find_first("C:\\DATA\\NEAR.FIL", data));
  EXPECT_EQ(data.size, 13u) << "the size of the file the link names (\"DATA/CUST.FIL\")";
}

}  // namespace
}  // namespace ldg::test

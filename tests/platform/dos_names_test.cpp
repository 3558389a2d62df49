#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ldg {
namespace {

TEST(DosNames, WhichHostNamesFit83) {
  struct Case {
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {"CUST.FIL", true},       {"cust.fil", true},       {"README", true},
      {"A", true},              {"ABCDEFGH.IJK", true},   {"X.F", true},
      {"$ALES~1.#@!", true},    {"ABCDEFGHI", false},     {"ABCDEFGH.IJKL", false},
      {"A.B.C", false},         {".hidden", false},       {"NAME.", false},
      {"", false},              {"MY FILE.TXT", false},   {"A+B.FIL", false},
      {"WHAT?.FIL", false},     {"STAR*", false},         {"CON:", false},
      {"tab\tx", false},        {"caf\xc3\xa9.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fits_dos_name(c.name), c.fits) << c.name;
  }
}

TEST(DosNames, PatternMatchingFollowsDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      // "*.*" takes everything, with or without an extension.
      {"*.*", "CUST.FIL", true},
      {"*.*", "README", true},
      // "*" alone is "*.": base only, so names with an extension stay out.
      {"*", "README", true},
      {"*", "CUST.FIL", false},
      {"*.", "README", true},
      {"*.", "CUST.FIL", false},
      // "?" also matches the absence of a character at the end of a part.
      {"CUST????.SCN", "CUST.SCN", true},
      {"CUST????.SCN", "CUSTOMER.SCN", true},
      {"CUST????.SCN", "CUST1.scn", true},
      {"CUST????.SCN", "CUS.SCN", false},
      {"CUST????.SCN", "CUST.SC", false},
      {"????????.fil", "A.FIL", true},
      {"?.FIL", "A.FIL", true},
      {"?.FIL", "AB.FIL", false},
      {"C?ST.FIL", "CAST.FIL", true},
      {"C?ST.FIL", "CST.FIL", false},  // only trailing absences match
      {"*.F?", "X.F", true},
      {"*.F?", "X.FIL", false},
      // Letters match in either case.
      {"cust.fil", "CUST.FIL", true},
      {"CUST.FIL", "Cust.Fil", true},
      {"CUST.FIL", "CUST.FIX", false},
      // Whatever follows "*" in its part is ignored, as DOS does.
      {"A*Z.FIL", "ABC.FIL", true},
      {"*.F*X", "X.FOO", true},
      // A base longer than 8 is cut to 8 before matching.
      {"CUSTOMERS.FIL", "CUSTOMER.FIL", true},
      {"*.FIL", "README", false},
      {"README.*", "README", true},
      {"", "README", false},
      {".", "README", false},
      // Names that do not fit their fields never match.
      {"*.*", "TOOLONGNAME.FIL", false},
      {"*.*", "X.FILE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_dos_pattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosNames, DateOverrideParsing) {
  struct Case {
    const char* text;
    bool valid;
    int year, month, day;
  };
  const Case cases[] = {
      {"1995-06-15", true, 1995, 6, 15},
      {"1980-01-01", true, 1980, 1, 1},
      {"2099-12-31", true, 2099, 12, 31},
      {"2000-02-29", true, 2000, 2, 29},  // divisible by 400: leap
      {"1996-02-29", true, 1996, 2, 29},
      {"1900-02-28", false, 0, 0, 0},  // before the DOS clock
      {"2100-01-01", false, 0, 0, 0},
      {"1979-12-31", false, 0, 0, 0},
      {"1995-02-29", false, 0, 0, 0},
      {"1995-04-31", false, 0, 0, 0},
      {"1995-13-01", false, 0, 0, 0},
      {"1995-00-10", false, 0, 0, 0},
      {"1995-06-00", false, 0, 0, 0},
      {"1995-6-15", false, 0, 0, 0},
      {"1995-06-15x", false, 0, 0, 0},
      {"1995/06/15", false, 0, 0, 0},
      {"19a5-06-15", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DosDate date{1111, 11, 11};
    EXPECT_EQ(parse_dos_date(c.text, date), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(date.year, c.year) << c.text;
      EXPECT_EQ(date.month, c.month) << c.text;
      EXPECT_EQ(date.day, c.day) << c.text;
    } else {
      EXPECT_EQ(date.year, 1111) << "left untouched: " << c.text;
    }
  }
}

TEST(DosNames, DriveOfPath) {
  EXPECT_EQ(drive_of_path("C:\\X"), 'C');
  EXPECT_EQ(drive_of_path("a:"), 'A');
  EXPECT_EQ(drive_of_path("z:rel"), 'Z');
  EXPECT_EQ(drive_of_path("\\X"), 0);
  EXPECT_EQ(drive_of_path("1:X"), 0);
  EXPECT_EQ(drive_of_path("C"), 0);
  EXPECT_EQ(drive_of_path(""), 0);
}

}  // namespace
}  // namespace ldg

/*
 * Checks the count, sum, average and standard deviation of a column and the fixed-width text they
 * print as, along with the rule and totals lines of a report. The statistics tests mostly feed
 * values into a ColumnStats through stats_of, format it as a row and compare the whole row or,
 * through numbers_of, just its figures. The last test takes values and expected figures from a
 * Python script instead, as an independent calculation.
 */
#include "report/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "index/keys.h"

namespace ldg {
namespace {

ColumnStats stats_of(const std::vector<double>& values) {
  ColumnStats s;
  for (double v : values) add_value(s, v);
  return s;
}

// The numbers of a statistics row without the name: count, sum, average,
// standard deviation.
std::string numbers_of(const std::string& row) {
  // The name is cut off by width, since it may hold blanks itself; substr throws if the row is
  // shorter than that. Reading by words drops the padding and the newline, so alignment is left to
  // the tests that compare whole rows.
  std::istringstream in(row.substr(STAT_NAME_WIDTH));
  std::string word;
  std::string out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(Statistics, ThreeEvenNumbers) {
  // The deviation divides by the count less one: the squares 4 + 0 + 4 around the average 4 give 8
  // / 2 = 4, root 2.00. Dividing by 3 would print 1.63.
  const ColumnStats s = stats_of({2, 4, 6});
  EXPECT_EQ(format_statistics_row("QTY", s),
            "QTY                   3       12.00        4.00        2.00\n");
}

TEST(Statistics, LargeValuesWithASmallSpreadKeepTheirCents) {
  // The sum of squares of these is about 3e14: a variance taken from it
  // loses every digit of the spread, and can come out negative.
  const ColumnStats s = stats_of({10000000.01, 10000000.02, 10000000.03});
  EXPECT_EQ(numbers_of(format_statistics_row("AMOUNT", s)), "3 30000000.06 10000000.02 0.01");
  // The printed 0.01 would also accept 0.014, so the unrounded value is checked too.
  EXPECT_NEAR(column_std_dev(s), 0.01, 1e-9);

  const ColumnStats same = stats_of({12345678.91, 12345678.91, 12345678.91, 12345678.91});
  EXPECT_EQ(column_std_dev(same), 0.0);
  EXPECT_EQ(numbers_of(format_statistics_row("SAME", same)), "4 49382715.64 12345678.91 0.00");
}

TEST(Statistics, FewValues) {
  struct Case {
    const char* name;
    std::vector<double> values;
    const char* numbers;
  };
  // An average needs one value and a deviation two; a missing figure prints as a dash. For 1 and 2
  // the squares 0.25 + 0.25 over 1 give 0.5, root 0.71.
  const Case cases[] = {
      {"no values", {}, "0 0.00 - -"},
      {"one value has no deviation", {-7.5}, "1 -7.50 -7.50 -"},
      {"two values", {1, 2}, "2 3.00 1.50 0.71"},
      {"two equal values", {3, 3}, "2 6.00 3.00 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = format_statistics_row("F", stats_of(c.values));
    EXPECT_EQ(numbers_of(row), c.numbers);
    EXPECT_EQ(row.find("nan"), std::string::npos);
    EXPECT_EQ(row.find("inf"), std::string::npos);
  }
}

TEST(Statistics, RowLayout) {
  // "%-17s %5u %11.2f %11.2f %11.2f": the absent values take their width.
  EXPECT_EQ(format_statistics_row("A NAME LONGER THAN SEVENTEEN", stats_of({5})),
            "A NAME LONGER THA     1        5.00        5.00           -\n");
  EXPECT_EQ(statistics_heading(),
            "Statistics for summed fields:\n\n"
            "     Field        Count     Sum       Average     Std Dev  \n"
            "----------------- ----- ----------- ----------- -----------\n");
}

TEST(Statistics, ValuesBeyondDoubleNeverPrintNanOrInf) {
  const double huge = std::numeric_limits<double>::max();
  // A plain double sum reaches infinity at the second value, and -huge does not bring it back.
  const ColumnStats s = stats_of({huge, huge, -huge});
  const std::string row = format_statistics_row("BIG", s);
  EXPECT_EQ(row.find("nan"), std::string::npos);
  EXPECT_EQ(row.find("inf"), std::string::npos);
  EXPECT_NE(row.find(std::string(STAT_NUMBER_WIDTH, '*')), std::string::npos);
}

TEST(Totals, FormattedIntoTheColumnOrStars) {
  struct Case {
    double value;
    int decimals;
    int width;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The text is rounded first and then measured. Stars fill the full width, and a width of 0
  // leaves an empty text.
  const Case cases[] = {
      {12, 2, 8, "   12.00"},
      {250, 2, 6, "250.00"},   // exactly fits
      {250, 2, 5, "*****"},    // one too wide
      {-3.456, 1, 6, "  -3.5"},
      {1234.5, 0, 4, "1234"},  // rounded to even by printf: 1234
      {0.125, 6, 9, " 0.125000"},
      {7, 9, 10, "  7.000000"},  // at most 6 decimals
      {nan, 2, 4, "****"},
      {inf, 2, 3, "***"},
      {1, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_total(c.value, c.decimals, c.width), c.text);
  }
}

TEST(Totals, RuleAndTotalsLines) {
  // Each entry gives width, whether the column is summed, decimals and total. The gap of 1 follows
  // the last column too. 250.00 needs six characters and its column has five, hence the stars.
  const std::vector<TotalsColumn> columns = {
      {10, false, 0, 0}, {6, true, 2, 12.5}, {4, false, 0, 0}, {5, true, 2, 250}};
  EXPECT_EQ(format_rule_line(columns, 1, '='), "           ====== " "     " "===== ");
  EXPECT_EQ(format_totals_line(columns, 1), "Total      " " 12.50 " "     " "***** ");
  // "Total" needs a first column of 5; a summed first column shows its sum.
  EXPECT_EQ(format_totals_line({{4, false, 0, 0}, {3, true, 0, 9}}, 2), "        9  ");
  EXPECT_EQ(format_totals_line({{5, true, 0, 42}}, 0), "   42");
}

// Python's statistics module over random columns; the texts go through the
// number reader a report uses.
TEST(StatisticsOracle, AgreesWithPythonToThePrintedCents) {
  if (std::system("python3 -c 'import statistics' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::string script = __FILE__;  // the oracle lies beside this file
  // Without a slash in the path, npos + 1 wraps to 0 and the script name stays relative to the
  // working directory.
  script = script.substr(0, script.find_last_of('/') + 1) + "stats_oracle.py";
  for (int seed : {1995, 2024, 7}) {
    SCOPED_TRACE(seed);
    const std::string command = "python3 '" + script + "' " + std::to_string(seed);
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    // pclose gives the exit status, so a script that broke off fails here before its output is
    // compared.
    ASSERT_EQ(pclose(pipe), 0);

    std::istringstream lines(output);
    std::string line;
    std::string kind;
    ColumnStats s;
    int columns = 0;
    // C opens a column and resets the statistics, V carries a value and E the expected figures. A
    // V line without text is not added, so it does not count as a zero.
    while (std::getline(lines, line)) {
      if (line.rfind("C ", 0) == 0) {
        kind = line.substr(2);
        s = ColumnStats{};
      } else if (line.rfind("V", 0) == 0) {
        const std::string text = line.size() > 2 ? line.substr(2) : "";
        if (!text.empty()) add_value(s, parse_number(text.c_str(), static_cast<int>(text.size())));
      } else if (line.rfind("E ", 0) == 0) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(numbers_of(format_statistics_row(kind, s)), line.substr(2));
        ++columns;
      }
    }
    // Without this count, output with no E lines would pass with nothing compared.
    EXPECT_EQ(columns, 48);
  }
}

}  // namespace
}  // namespace ldg

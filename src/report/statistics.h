// Totals and statistics of the summed columns of a line report: the running
// count, sum, average and sample standard deviation per column, and the
// texts of the totals line and of the statistics table. Pure: no screen, no
// files; the report end writes these texts through the output channel.
//
// The running values use a compensated sum and Welford's update of the mean
// and of the sum of squared deviations, so that large values with a small
// spread (amounts around 1e7 that differ in cents) keep their cents and the
// variance never goes negative. Nothing printed is ever "nan" or "inf"
// (docs/reports.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ldg {

constexpr int MAX_SUMMED_COLUMNS = 6;
constexpr int STAT_NAME_WIDTH = 17;
constexpr int STAT_NUMBER_WIDTH = 11;

struct ColumnStats {
  uint32_t count = 0;
  double sum = 0;           // running sum ...
  double sum_error = 0;     // ... and what rounding took from it
  double mean = 0;          // Welford's running mean
  double squared_deviations = 0;  // sum of (x - mean)^2, Welford's M2
};

void add_value(ColumnStats& stats, double value);
double column_sum(const ColumnStats& stats);
// Meaningful from one value on; 0 for an empty column.
double column_average(const ColumnStats& stats);
// Sample standard deviation (divisor count - 1); meaningful from two values
// on, 0 before.
double column_std_dev(const ColumnStats& stats);

// A total as "%.*f" with `decimals` (0 to 6), right-aligned in `width`; a
// text wider than the column, or a value that is not a finite number, shows
// as `width` "*" characters.
std::string format_total(double value, int decimals, int width);

// One column of the totals and rule lines of a line report.
struct TotalsColumn {
  int width = 0;
  bool summed = false;
  int decimals = 2;   // summed columns only
  double total = 0;   // summed columns only
};

// "=" (or another rule character) under each summed column and blanks under
// the others, each column followed by `spacing` blanks. No line end.
std::string format_rule_line(const std::vector<TotalsColumn>& columns, int spacing, char rule);
// The totals under the summed columns; under the first column, when it is
// not summed and at least 5 wide, "Total". No line end.
std::string format_totals_line(const std::vector<TotalsColumn>& columns, int spacing);

// The four heading lines of the statistics table, each ending in LF.
std::string statistics_heading();
// One row: "%-17s %5u %11.2f %11.2f %11.2f" and LF, with the name, count,
// sum, average and standard deviation. An average without values and a
// standard deviation of fewer than two values show as "-"; a value that is
// not a finite number shows as 11 "*" characters.
std::string format_statistics_row(const std::string& name, const ColumnStats& stats);

}  // namespace ldg

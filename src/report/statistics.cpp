/*
 * Keeps running totals for one column at a time and turns them into fixed-width text. add_value
 * feeds two separate accumulations in one pass, a compensated sum and Welford's mean and
 * deviations; column_sum, column_average and column_std_dev only read them, so results can be
 * taken between additions. The format functions pad their fields to set widths so that lines built
 * from the same columns stay aligned.
 */
#include "report/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/fixed_number.h"

namespace ldg {
namespace {

// "%11.2f", or "*" across the width when the value is not a finite number.
std::string stat_number(double value) {
  if (!std::isfinite(value)) return std::string(STAT_NUMBER_WIDTH, '*');
  // The largest finite double needs 309 digits, a sign, a point and two decimals, which fits. The
  // width is only a minimum: 123456789.00 takes 12 characters and makes the row longer.
  char text[400];
  std::snprintf(text, sizeof text, "%*.2f", STAT_NUMBER_WIDTH, value);
  return text;
}

std::string stat_absent() {
  std::string text(STAT_NUMBER_WIDTH, ' ');
  text.back() = '-';
  return text;
}

}  // namespace

void add_value(ColumnStats& stats, double value) {
  // Neumaier's compensated sum: keeps the low digits a plain running sum
  // of large amounts loses.
  const double t = stats.sum + value;
  // The operand of smaller magnitude loses the low digits. With sum 1e16 and value 1, t rounds to
  // 1e16 and (sum - t) + value puts the lost 1 into sum_error.
  if (std::fabs(stats.sum) >= std::fabs(value))
    stats.sum_error += (stats.sum - t) + value;
  else
    stats.sum_error += (value - t) + stats.sum;
  stats.sum = t;

  ++stats.count;
  // The count must already include this value. Delta uses the old mean, the second factor the new
  // one: 2 then 4 gives delta 2, mean 3 and 2 * 1 = 2 added.
  const double delta = value - stats.mean;
  stats.mean += delta / static_cast<double>(stats.count);
  stats.squared_deviations += delta * (value - stats.mean);
}

double column_sum(const ColumnStats& stats) { return stats.sum + stats.sum_error; }

double column_average(const ColumnStats& stats) {
  if (stats.count == 0) return 0;
  return column_sum(stats) / static_cast<double>(stats.count);
}

double column_std_dev(const ColumnStats& stats) {
  // Also keeps the unsigned count - 1 from wrapping at 0 and from being a zero divisor at 1.
  if (stats.count < 2) return 0;
  const double variance = stats.squared_deviations / static_cast<double>(stats.count - 1);
  // Welford's M2 is a sum of non-negative terms; the guard only keeps a
  // rounding crumb below zero from reaching the square root.
  return variance > 0 ? std::sqrt(variance) : 0;
}

std::string format_total(double value, int decimals, int width) {
  // A negative width would become a huge size_t in the casts below.
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  char text[400];
  const int length = format_fixed(value, decimals, text, sizeof text);
  if (length < 0 || length > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width - length), ' ') + text;
}

std::string format_rule_line(const std::vector<TotalsColumn>& columns, int spacing, char rule) {
  std::string line;
  for (const TotalsColumn& column : columns) {
    line.append(static_cast<size_t>(std::max(column.width, 0)), column.summed ? rule : ' ');
    line.append(static_cast<size_t>(std::max(spacing, 0)), ' ');
  }
  return line;
}

std::string format_totals_line(const std::vector<TotalsColumn>& columns, int spacing) {
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TotalsColumn& column = columns[i];
    const size_t width = static_cast<size_t>(std::max(column.width, 0));
    // The total wins over the label, so a summed first column shows no "Total".
    if (column.summed) {
      line += format_total(column.total, column.decimals, column.width);
    } else if (i == 0 && width >= 5) {
      line += "Total";
      line.append(width - 5, ' ');
    } else {
      line.append(width, ' ');
    }
    line.append(static_cast<size_t>(std::max(spacing, 0)), ' ');
  }
  return line;
}

std::string statistics_heading() {
  return "Statistics for summed fields:\n\n"
         "     Field        Count     Sum       Average     Std Dev  \n"
         "----------------- ----- ----------- ----------- -----------\n";
}

std::string format_statistics_row(const std::string& name, const ColumnStats& stats) {
  char head[64];
  // The precision cuts names after 17 characters, so a long name can't shift the numbers.
  std::snprintf(head, sizeof head, "%-*.*s %5u ", STAT_NAME_WIDTH, STAT_NAME_WIDTH, name.c_str(), stats.count);
  std::string row = head;
  row += stat_number(column_sum(stats));
  row += ' ';
  row += stats.count >= 1 ? stat_number(column_average(stats)) : stat_absent();
  row += ' ';
  row += stats.count >= 2 ? stat_number(column_std_dev(stats)) : stat_absent();
  row += '\n';
  return row;
}

}  // namespace ldg

"""Columns of report values and their statistics as Python's statistics
module gives them, for tests/report/statistics_test.cpp.

Usage: stats_oracle.py SEED

For each column: "C <kind>", one "V <text>" line per record (the text may
be empty, which a report does not count), then
"E <count> <sum> <average> <std dev>" with the numbers printed "%.2f" as
the report prints them; "-" where a column has no average (no values) or
no standard deviation (fewer than two values).
"""
import math
import random
import statistics
import sys


def column(rng, kind):
    if kind == "large-cents":
        # Amounts around 1e7 that differ in cents: the case a variance from
        # the sum of squares gets wrong.
        n = rng.choice([2, 3, 10, 500, 5000])
        return ["%.2f" % (1e7 + rng.randint(-300, 300) / 100) for _ in range(n)]
    if kind == "negative":
        n = rng.randint(2, 300)
        return ["%.2f" % rng.uniform(-5e4, 5e3) for _ in range(n)]
    if kind == "with-empty":
        n = rng.randint(3, 200)
        return ["" if rng.random() < 0.3 else "%.3f" % rng.uniform(-100, 900) for _ in range(n)]
    if kind == "one":
        return ["%.2f" % rng.uniform(-1e6, 1e6)]
    if kind == "two":
        return ["%.2f" % rng.uniform(-1e6, 1e6) for _ in range(2)]
    if kind == "two-equal":
        v = "%.2f" % (1e7 + rng.randint(0, 99) / 100)
        return [v, v]
    if kind == "empty":
        return ["", "", ""]
    if kind == "integers":
        return [str(rng.randint(-99999, 99999)) for _ in range(rng.randint(2, 1000))]
    raise ValueError(kind)


def main():
    rng = random.Random(int(sys.argv[1]))
    kinds = ["large-cents", "negative", "with-empty", "one", "two", "two-equal", "empty", "integers"]
    for round_ in range(6):
        for kind in kinds:
            texts = column(rng, kind)
            values = [float(t) for t in texts if t != ""]
            print("C", kind)
            for t in texts:
                print("V", t)
            n = len(values)
            total = math.fsum(values)
            average = "%.2f" % statistics.fmean(values) if n >= 1 else "-"
            std_dev = "%.2f" % statistics.stdev(values) if n >= 2 else "-"
            print("E", n, "%.2f" % total, average, std_dev)


main()

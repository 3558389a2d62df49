#!/usr/bin/env python3
"""Report benchmark: a Ledgerly line report of every record to a disk file
against the sqlite3 command-line tool writing the same rows to a file.

    python3 bench/run_report_bench.py [--program PATH] [--runs N] [--records N]

Ledgerly: Reports > Line with NAME, AMOUNT (summed, 2 decimals, avg/std,
sub-totals) and a computed column [2]*2 (summed), to REPORT.TXT, every
record through the index on NAME ("*"), so that key groups get their
sub-totals; the totals and the statistics table end the report.
sqlite3: the same rows in key order, the group sums and the totals (count,
sum, sum of squares) written to a file with .output.

Measure a Release build (see docs/benchmarks.md). Each program is timed as
a whole process; the files are copied fresh before every run, outside the
timing. Before the timed runs the report's total is compared with sqlite3's.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_bench import KEYS as BUILD_KEYS, make_source, single_program_options, timed  # noqa: E402

# Spacing 1; NAME with its width and name; AMOUNT 12 wide, summed (avg/std Y, 2
# decimals, sub-totals Y); a computed column 14 wide "[2]*2%2", 2 decimals,
# summed; Return ends the columns; disk file REPORT.TXT; no record numbers;
# no header; "*" in NAME walks the index; the count acknowledged; quit.
REPORT_KEYS = ("/R<Enter>N<Enter>1<Enter><Enter><Enter>2<Enter>12<Enter><Enter>YY2Y"
               "-14<Enter>DOUBLE<Enter>[2]*2%2<Enter>2Y<Enter>3REPORT.TXT<Enter>N<Enter>"
               "*<F10><Space>QY")

SQL = """.output %s
SELECT name, amount, amount * 2 FROM bench ORDER BY name;
SELECT name, sum(amount), sum(amount * 2) FROM bench GROUP BY name ORDER BY name;
SELECT count(amount), sum(amount), sum(amount * amount), sum(amount * 2) FROM bench;
"""


def main():
    args, program = single_program_options(__doc__)

    work = tempfile.mkdtemp(prefix="ledgerly-report-bench-")
    try:
        source = make_source(work, args.records)
        db = os.path.join(work, "bench.db")
        subprocess.run(["sqlite3", db], check=True, input=(
            "CREATE TABLE bench(name TEXT, amount REAL);\n.mode csv\n.import '%s' bench\n"
            "CREATE INDEX by_name ON bench(name);\n" % os.path.join(source, "bench.csv")).encode())
        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        env["LEDGERLY_DATE"] = "1995-06-15"

        built = os.path.join(work, "built")
        os.makedirs(built)
        for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
            shutil.copy(os.path.join(source, name), built)
        build_keys = os.path.join(work, "build.keys")
        with open(build_keys, "w") as f:
            f.write(BUILD_KEYS["text"])
        subprocess.run([program, "/P", "-fBENCH"], cwd=built, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       env=dict(env, LEDGERLY_KEYS=build_keys), check=True)

        keys_file = os.path.join(work, "report.keys")
        with open(keys_file, "w") as f:
            f.write(REPORT_KEYS)
        sql_file = os.path.join(work, "report.sql")
        with open(sql_file, "w") as f:
            f.write(SQL % os.path.join(work, "sqlite-out.txt"))
        drive = os.path.join(work, "c")

        def fresh():
            shutil.rmtree(drive, ignore_errors=True)
            os.makedirs(drive)
            for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
                shutil.copy(os.path.join(built, name), drive)

        fresh()
        subprocess.run([program, "/P", "-fBENCH"], cwd=drive, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       env=dict(env, LEDGERLY_KEYS=keys_file), check=True)
        report = open(os.path.join(drive, "REPORT.TXT"), encoding="latin-1").read()
        totals = re.findall(r"^Total +(-?[\d.]+) +(-?[\d.]+)", report, re.M)
        theirs_totals = subprocess.run(["sqlite3", db, "SELECT printf('%.2f %.2f', sum(amount), sum(amount * 2)) "
                                        "FROM bench;"], check=True, capture_output=True).stdout.decode().split()
        if not totals or list(totals[-1]) != theirs_totals:
            sys.exit("totals differ: ledgerly %s, sqlite3 %s" % (totals[-1:] or "none", theirs_totals))
        print("report: %d bytes, totals %s agree" % (len(report), " ".join(theirs_totals)), flush=True)

        ours, theirs = [], []
        for run in range(args.runs):
            fresh()
            ours.append(timed([program, "/P", "-fBENCH"], drive, dict(env, LEDGERLY_KEYS=keys_file)))
            theirs.append(timed(["sqlite3", db, ".read '%s'" % sql_file], work))
            print("run %d: ledgerly %7.2f ms   sqlite3 %7.2f ms" % (run + 1, ours[-1] * 1000, theirs[-1] * 1000),
                  flush=True)
        ratio = statistics.median(ours) / statistics.median(theirs)
        print()
        print("%d records, %d runs each, medians of whole-process times:" % (args.records, args.runs))
        print("  ledgerly %6.2f ms, sqlite3 %6.2f ms, ratio %.2f (target at most 0.50: %s)"
              % (statistics.median(ours) * 1000, statistics.median(theirs) * 1000, ratio,
                 "met" if ratio <= 0.5 else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

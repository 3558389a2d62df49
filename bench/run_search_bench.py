#!/usr/bin/env python3
"""Search benchmark: Ledgerly's View/Edit search against the sqlite3
command-line tool doing the same work on the same 32766 rows.

    python3 bench/run_search_bench.py [--program PATH] [--runs N] [--records N]

(a) scan: a criterion "smi*" on the text field NAME (the index is on AMOUNT),
    counted without display (partial-match mode, "Display records" N),
    against SELECT count(*) FROM bench WHERE name LIKE 'smi%' (no index).
(b) index: one key on the indexed NAME, counted the same way, against
    SELECT count(*) FROM bench WHERE name = '<key>' with an index on name.

Measure a Release build (see docs/benchmarks.md). Each program is timed as
a whole process; the files are copied fresh before every run, outside the
timing. Before the timed runs both programs run once with their counts
compared, so that both do the same work.
"""
import csv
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


def search_keys(criterion, scan):
    # Screen form, the criterion in NAME, F8, 1 of 1 required, no display,
    # the count acknowledged; after a scan "Search again" N; "Keep previous
    # data" N; Esc leaves the command, then quit.
    return "/vS%s<F8>1<Enter>N<snap><Space>%sN<Esc>QY" % (criterion, "N" if scan else "")


def ledgerly_count(program, drive, keys_file, env):
    screen = os.path.join(os.path.dirname(drive), "screen.snap")
    if os.path.exists(screen):
        os.remove(screen)
    subprocess.run([program, "/P", "-fBENCH"], cwd=drive, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   env=dict(env, LEDGERLY_SCREEN=screen), check=True)
    found = re.findall(r"Records found = (\d+)", open(screen, encoding="utf-8").read())
    if not found:
        sys.exit("no \"Records found\" on the screen")
    return int(found[-1])


def sqlite_count(db, sql):
    return int(subprocess.run(["sqlite3", db, sql], check=True, capture_output=True).stdout.decode().strip())


def main():
    args, program = single_program_options(__doc__)

    work = tempfile.mkdtemp(prefix="ledgerly-search-bench-")
    try:
        source = make_source(work, args.records)
        plain_db = os.path.join(work, "plain.db")
        subprocess.run(["sqlite3", plain_db], check=True, input=(
            "CREATE TABLE bench(name TEXT, amount REAL);\n.mode csv\n.import '%s' bench\n"
            % os.path.join(source, "bench.csv")).encode())
        indexed_db = os.path.join(work, "indexed.db")
        shutil.copy(plain_db, indexed_db)
        subprocess.run(["sqlite3", indexed_db, "CREATE INDEX by_name ON bench(name);"], check=True)

        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        env["LEDGERLY_DATE"] = "1995-06-15"

        # The indexes, built once by the program itself: on NAME for the
        # index search, on AMOUNT for the scan (so that NAME has none).
        def build_index(kind):
            built = os.path.join(work, "built-" + kind)
            os.makedirs(built)
            for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
                shutil.copy(os.path.join(source, name), built)
            build_keys = os.path.join(work, kind + "-build.keys")
            with open(build_keys, "w") as f:
                f.write(BUILD_KEYS[kind])
            subprocess.run([program, "/P", "-fBENCH"], cwd=built, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, env=dict(env, LEDGERLY_KEYS=build_keys), check=True)
            return built

        on_name = build_index("text")
        on_amount = build_index("numeric")

        # A key of the data: a name without blanks at its ends, used by few rows.
        names = [row[0] for row in csv.reader(open(os.path.join(source, "bench.csv"), newline=""))]
        key = next(n for n in names if n and n == n.strip() and " " not in n and len(n) >= 6)

        cases = {
            "scan": (search_keys("smi*", True), ("BENCH.scn", "BENCH.fil", "BENCH.ndx"), on_amount, plain_db,
                     "SELECT count(*) FROM bench WHERE name LIKE 'smi%';"),
            "index": (search_keys(key, False), ("BENCH.scn", "BENCH.fil", "BENCH.ndx"), on_name, indexed_db,
                      "SELECT count(*) FROM bench WHERE name = '%s';" % key),
        }
        results = {}
        for kind, (keys, files, origin, db, sql) in cases.items():
            keys_file = os.path.join(work, kind + ".keys")
            with open(keys_file, "w") as f:
                f.write(keys)
            drive = os.path.join(work, "c")

            def fresh():
                shutil.rmtree(drive, ignore_errors=True)
                os.makedirs(drive)
                for name in files:
                    shutil.copy(os.path.join(origin, name), drive)

            fresh()
            ours_count = ledgerly_count(program, drive, keys_file, dict(env, LEDGERLY_KEYS=keys_file))
            theirs_count = sqlite_count(db, sql)
            if ours_count != theirs_count:
                sys.exit("%s: ledgerly found %d records, sqlite3 %d" % (kind, ours_count, theirs_count))
            ours, theirs = [], []
            for run in range(args.runs):
                fresh()
                ours.append(timed([program, "/P", "-fBENCH"], drive, dict(env, LEDGERLY_KEYS=keys_file)))
                theirs.append(timed(["sqlite3", db, sql], work))
                print("%-5s run %d: ledgerly %7.2f ms   sqlite3 %7.2f ms" % (kind, run + 1, ours[-1] * 1000,
                                                                           theirs[-1] * 1000), flush=True)
            results[kind] = (statistics.median(ours), statistics.median(theirs), ours_count)

        print()
        print("%d records, %d runs each, medians of whole-process times:" % (args.records, args.runs))
        targets = {"scan": 0.5, "index": 1.0}
        for kind, (ours, theirs, count) in results.items():
            ratio = ours / theirs
            print("  %-5s (%d found): ledgerly %6.2f ms, sqlite3 %6.2f ms, ratio %.2f (target at most %.2f: %s)"
                  % (kind, count, ours * 1000, theirs * 1000, ratio, targets[kind],
                     "met" if ratio <= targets[kind] else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

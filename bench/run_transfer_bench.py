#!/usr/bin/env python3
"""Transfer benchmark: Ledgerly's Transfer > Out and Transfer > Add against
the sqlite3 command-line tool writing and loading CSV, on 32766 rows.

    python3 bench/run_transfer_bench.py [--program PATH] [--runs N] [--records N] [--compare PATH]

Measure a Release build (see the top of run_bench.py).

(a) export: Transfer > Out of every record, all fields, the default break
    characters (comma, double quote, CR LF) to OUT.asc, against
    sqlite3 -csv writing the same rows with CR LF to a file.
(b) import: Transfer > Add of that OUT.asc into an empty file set of the
    same form, no index update, against sqlite3's .import --csv of the same
    file into an empty table.

Each program is timed as a whole process (start, transfer, exit); the file
sets, databases and data files are copied fresh before every run, outside
the timing, and the programs take turns run by run. After each Ledgerly run
its output is checked: the export has one line per record and Python's csv
module reads from it the texts the records hold; the import's file holds
every record, byte for byte as the source. See docs/benchmarks.md.
"""
import argparse
import csv
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_bench import checked_programs, timed  # noqa: E402

# Transfer > Out: the current directory, the name OUT, no transfer form, the
# break characters as they are, field 0 (all fields), the order screen
# accepted, "Save transfer params" N, the search screen left empty (F10: every
# record), a key for "Records found"; then quit.
EXPORT_KEYS = "/tO<Enter>OUT<Enter>N<Enter>0<Enter><Enter>N<F10> QY"
# Transfer > Add: the current directory, the first (only) data file, no
# transfer form, the break characters as they are, all fields, the order
# screen, no saved params, "Update index for each" N; a key for "File is
# full" (the last record fills the file) and one for the summary; quit.
IMPORT_KEYS = "/tA<Enter><Enter>N<Enter>0<Enter><Enter>NN  QY"
EXPORT_SQL = "SELECT name, amount FROM bench;"
# OUT.asc ends every field with a comma, so its lines hold a third, empty
# item; the table has a column for it, so that sqlite3 loads every line
# without a complaint.
IMPORT_TABLE = "CREATE TABLE bench(name TEXT, amount REAL, rest TEXT);"


def find(directory, name):
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return None


def source_rows(source):
    with open(os.path.join(source, "bench.csv"), newline="") as f:
        return list(csv.reader(f))


def check_export(path, rows):
    data = open(path, "rb").read()
    lines = data.count(b"\r\n")
    if lines != len(rows) or data.count(b"\n") != lines:
        sys.exit("OUT.asc holds %d CR LF lines (%d LF), not %d" % (lines, data.count(b"\n"), len(rows)))
    with open(path, newline="", encoding="latin-1") as f:
        read = list(csv.reader(f))
    # Every field is followed by the field break: an empty item ends a line.
    expected = [row + [""] for row in rows]
    if read != expected:
        bad = next(i for i, (a, b) in enumerate(zip(read, expected)) if a != b) if len(read) == len(expected) else -1
        sys.exit("OUT.asc does not read back as the records (line %d)" % (bad + 1))


def check_import(drive, source_fil, records):
    path = find(drive, "BENCH.fil")
    data = open(path, "rb").read()
    size, count = struct.unpack("<HH", data[:4])
    if count != records:
        sys.exit("the import left %d records in the header, not %d" % (count, records))
    if data[size:] != open(source_fil, "rb").read()[size:]:
        sys.exit("the imported records are not the records exported")


def sqlite_count(db):
    return int(subprocess.run(["sqlite3", db, "SELECT count(*) FROM bench;"], check=True,
                              capture_output=True).stdout.decode().strip())


def fresh_dir(path, files):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name in files:
        shutil.copy(name, path)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "ledgerly"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--records", type=int, default=32766)
    parser.add_argument("--compare", metavar="PATH",
                        help="a second build (say, the one before a change) timed in the same turns")
    args = parser.parse_args()
    programs = checked_programs([args.program] + ([args.compare] if args.compare else []))

    work = tempfile.mkdtemp(prefix="ledgerly-transfer-bench-")
    try:
        full = os.path.join(work, "full")
        empty = os.path.join(work, "empty")
        make = os.path.join(HERE, "make_fileset.py")
        subprocess.run([sys.executable, make, full, str(args.records)], check=True)
        subprocess.run([sys.executable, make, empty, "0"], check=True)
        set_files = ("BENCH.scn", "BENCH.fil", "BENCH.ndx")
        rows = source_rows(full)
        database = os.path.join(work, "bench.db")
        subprocess.run(["sqlite3", database], check=True, input=(
            "CREATE TABLE bench(name TEXT, amount REAL);\n"
            ".mode csv\n"
            ".import '%s' bench\n" % os.path.join(full, "bench.csv")).encode())
        empty_db = os.path.join(work, "empty.db")
        subprocess.run(["sqlite3", empty_db, IMPORT_TABLE], check=True)
        if sqlite_count(database) != args.records:
            sys.exit("the database does not hold %d rows" % args.records)

        keys = {}
        for part, script in (("export", EXPORT_KEYS), ("import", IMPORT_KEYS)):
            keys[part] = os.path.join(work, part + ".keys")
            with open(keys[part], "w") as f:
                f.write(script)
        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        env["LEDGERLY_DATE"] = "1995-06-15"

        # The data file every import loads: what the program exports.
        drive = fresh_dir(os.path.join(work, "c"), [os.path.join(full, n) for n in set_files])
        timed([programs[0], "/P", "-fBENCH"], drive, dict(env, LEDGERLY_KEYS=keys["export"]))
        data_file = os.path.join(work, "OUT.asc")
        shutil.copy(find(drive, "OUT.asc"), data_file)
        check_export(data_file, rows)

        ours = {part: [[] for _ in programs] for part in ("export", "import")}
        theirs = {"export": [], "import": []}
        for run in range(args.runs):
            for n, program in enumerate(programs):
                drive = fresh_dir(os.path.join(work, "c"), [os.path.join(full, name) for name in set_files])
                ours["export"][n].append(timed([program, "/P", "-fBENCH"], drive,
                                               dict(env, LEDGERLY_KEYS=keys["export"])))
                check_export(find(drive, "OUT.asc"), rows)
            out = os.path.join(work, "out.csv")
            if os.path.exists(out):
                os.remove(out)
            theirs["export"].append(timed(["sqlite3", "-csv", "-newline", "\r\n", database, ".output " + out,
                                           EXPORT_SQL], work))
            with open(out, newline="") as f:
                if sum(1 for _ in csv.reader(f)) != args.records:
                    sys.exit("sqlite3 wrote another number of rows")

            for n, program in enumerate(programs):
                drive = fresh_dir(os.path.join(work, "c"),
                                  [os.path.join(empty, name) for name in set_files] + [data_file])
                ours["import"][n].append(timed([program, "/P", "-fBENCH"], drive,
                                               dict(env, LEDGERLY_KEYS=keys["import"])))
                check_import(drive, os.path.join(full, "BENCH.fil"), args.records)
            db = os.path.join(work, "run.db")
            shutil.copy(empty_db, db)
            theirs["import"].append(timed(["sqlite3", db, ".import --csv '%s' bench" % data_file], work))
            if sqlite_count(db) != args.records:
                sys.exit("sqlite3 loaded another number of rows")
            print("run %2d: export ledgerly %s  sqlite3 %6.1f ms | import ledgerly %s  sqlite3 %6.1f ms" % (
                run + 1, " / ".join("%6.1f ms" % (t[-1] * 1000) for t in ours["export"]),
                theirs["export"][-1] * 1000, " / ".join("%6.1f ms" % (t[-1] * 1000) for t in ours["import"]),
                theirs["import"][-1] * 1000), flush=True)

        print()
        print("%d records, %d runs each, medians of whole-process times:" % (args.records, args.runs))
        worst = 0.0
        for part in ("export", "import"):
            other = statistics.median(theirs[part])
            print("  %-6s sqlite3 %6.1f ms" % (part, other * 1000))
            for n, times in enumerate(ours[part]):
                mine = statistics.median(times)
                print("         ledgerly [%d] %6.1f ms, ratio %.2f" % (n + 1, mine * 1000, mine / other))
            worst = max(worst, statistics.median(ours[part][0]) / other)
        print("target for [1]: ratio at most 0.50 -> %s" % ("met" if worst <= 0.5 else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

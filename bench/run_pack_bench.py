#!/usr/bin/env python3
"""Packing benchmark: Ledgerly's Misc. > Pack file against the sqlite3
command-line tool deleting the same rows and running VACUUM, on a file of
32766 records of which every third one is deleted.

    python3 bench/run_pack_bench.py [--program PATH] [--runs N] [--records N]

Measure a Release build (see the top of run_bench.py). Each pack is timed as
a whole process (start, pack, exit): Ledgerly runs headless from a key
script on the file set made by make_fileset.py --delete-every 3; sqlite3
runs "DELETE FROM bench WHERE rowid % 3 = 0; VACUUM;" on a database holding
all the rows. Both are copied fresh before every run, outside the timing.
After each Ledgerly run the packed file and the backup are checked. See
docs/benchmarks.md.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import HERE, make_source, single_program_options, timed  # noqa: E402

# Misc. > Pack file (its fifth item), the data directory as the path,
# Enter at "Pack ... (Y/N) <Y>", a key for the closing message, then quit
# from the menu of a deselected set.
KEYS = "/m<Down><Down><Down><Down><Enter><Enter><Enter> QY"
SQL = "DELETE FROM bench WHERE rowid % 3 = 0; VACUUM;"


def find(directory, name):
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return None


def check_packed(drive, source_fil, records):
    old = open(source_fil, "rb").read()
    size = struct.unpack("<H", old[:2])[0]
    live = [old[i * size:(i + 1) * size] for i in range(1, records + 1) if i % 3 != 0]
    packed_path, backup_path = find(drive, "BENCH.FIL"), find(drive, "BENCH.BAK")
    if packed_path is None or backup_path is None:
        sys.exit("packing left no BENCH.FIL or no BENCH.BAK: %s" % os.listdir(drive))
    if open(backup_path, "rb").read() != old:
        sys.exit("BENCH.BAK is not the old record file")
    packed = open(packed_path, "rb").read()
    header = bytearray(old[:size])
    header[2:6] = struct.pack("<Hh", len(live), 0)
    if packed != bytes(header) + b"".join(live):
        sys.exit("BENCH.FIL is not the live records of the old file")
    return len(live)


def main():
    args, program = single_program_options(__doc__)

    work = tempfile.mkdtemp(prefix="ledgerly-pack-bench-")
    try:
        source = make_source(work, args.records, "--delete-every", "3")
        database = os.path.join(work, "bench.db")
        subprocess.run(["sqlite3", database], check=True, input=(
            "CREATE TABLE bench(name TEXT, amount REAL);\n"
            ".mode csv\n"
            ".import '%s' bench\n" % os.path.join(source, "bench.csv")).encode())
        keys = os.path.join(work, "pack.keys")
        with open(keys, "w") as f:
            f.write(KEYS)

        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        ours, theirs = [], []
        kept = 0
        for run in range(args.runs):
            drive = os.path.join(work, "c")
            shutil.rmtree(drive, ignore_errors=True)
            os.makedirs(drive)
            for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
                shutil.copy(os.path.join(source, name), drive)
            run_env = dict(env, LEDGERLY_KEYS=keys, LEDGERLY_DATE="1995-06-15")
            ours.append(timed([program, "/P", "-fBENCH"], drive, run_env))
            kept = check_packed(drive, os.path.join(source, "BENCH.fil"), args.records)

            db = os.path.join(work, "run.db")
            shutil.copy(database, db)
            theirs.append(timed(["sqlite3", db, SQL], work))
            left = subprocess.run(["sqlite3", db, "SELECT count(*) FROM bench;"], check=True,
                                  capture_output=True).stdout.decode().strip()
            if int(left) != kept:
                sys.exit("sqlite3 kept %s rows, ledgerly %d" % (left, kept))
            print("pack run %d: ledgerly %7.1f ms   sqlite3 %7.1f ms" % (run + 1, ours[-1] * 1000,
                                                                       theirs[-1] * 1000), flush=True)

        mine, other = statistics.median(ours), statistics.median(theirs)
        print()
        print("%d records, %d kept, %d runs each, medians of whole-process times:" % (args.records, kept, args.runs))
        print("  pack: ledgerly %6.1f ms, sqlite3 (DELETE + VACUUM) %6.1f ms, ratio %.2f" % (
            mine * 1000, other * 1000, mine / other))
        print("target: ratio at most 0.50 -> %s" % ("met" if mine / other <= 0.5 else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Index build benchmark: Ledgerly's Create > Index against the CREATE INDEX
of the sqlite3 command-line tool, on the same 32766 rows.

    python3 bench/run_bench.py [--program PATH] [--runs N] [--records N]

Measure a Release build (the figures in docs/benchmarks.md are of one):

    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLEDGERLY_TESTS=OFF
    cmake --build build-release --target ledgerly
    python3 bench/run_bench.py --program build-release/ledgerly

The script prints the build type it finds in the program's CMakeCache.txt
and warns when it is not Release.

Each build is timed as a whole process (start, build, exit): Ledgerly runs
headless from a key script that drives Create > Index on the file set made
by make_fileset.py; sqlite3 runs one CREATE INDEX statement on a database
holding the same rows. The file sets and databases are copied fresh before
every run, outside the timing. Prints every run, the medians and the ratio.
See docs/benchmarks.md.
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Create > Index on BENCH: pick the listed BENCH index, answer Y to "Any
# modifications", take the default max records (32766), then the field
# (and for the text field all 20 characters), confirm, and quit.
KEYS = {
    "text": "/C<Down><Enter><Enter>Y<Enter>1<Enter>20<Enter> YQY",
    "numeric": "/C<Down><Enter><Enter>Y<Enter>2<Enter> YQY",
}
SQL = {
    "text": "CREATE INDEX by_name ON bench(name);",
    "numeric": "CREATE INDEX by_amount ON bench(amount);",
}


def ensure_sqlite3():
    if shutil.which("sqlite3"):
        return
    print("sqlite3 missing: installing it with apt-get", flush=True)
    subprocess.run(["apt-get", "install", "-y", "sqlite3"], check=True, stdout=subprocess.DEVNULL)


def timed(cmd, cwd, env=None):
    start = time.perf_counter()
    done = subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (cmd[0], done.returncode, done.stderr.decode(errors="replace")))
    return elapsed


def check_index(path, field, records):
    data = open(path, "rb").read()
    owner = data[:8]
    index_field, key_length, epb, blocks, keys = struct.unpack("<hhhhh", data[8:18])
    if owner[7:8] == b"*" or index_field != field or keys != records:
        sys.exit("the index built is not what was asked for: %r field %d keys %d" % (owner, index_field, keys))
    return key_length, epb, blocks


def build_type(program):
    """CMAKE_BUILD_TYPE of the build directory holding the program, if known."""
    cache = os.path.join(os.path.dirname(program), "CMakeCache.txt")
    try:
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "(none)"
    except OSError:
        pass
    return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "ledgerly"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--records", type=int, default=32766)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s (build it, or give --program)" % program)
    ensure_sqlite3()
    kind_of_build = build_type(program)
    print("program %s, build type %s" % (program, kind_of_build), flush=True)
    if kind_of_build != "Release":
        print("warning: not a Release build; see the top of this script", flush=True)

    work = tempfile.mkdtemp(prefix="ledgerly-bench-")
    try:
        source = os.path.join(work, "source")
        subprocess.run([sys.executable, os.path.join(HERE, "make_fileset.py"), source, str(args.records)],
                       check=True)
        database = os.path.join(work, "bench.db")
        subprocess.run(["sqlite3", database], check=True, input=(
            "CREATE TABLE bench(name TEXT, amount REAL);\n"
            ".mode csv\n"
            ".import '%s' bench\n" % os.path.join(source, "bench.csv")).encode())
        count = subprocess.run(["sqlite3", database, "SELECT count(*) FROM bench;"], check=True,
                               capture_output=True).stdout.decode().strip()
        if int(count) != args.records:
            sys.exit("the database holds %s rows, not %d" % (count, args.records))

        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        results = {}
        for kind in ("text", "numeric"):
            keys = os.path.join(work, kind + ".keys")
            with open(keys, "w") as f:
                f.write(KEYS[kind])
            ours, theirs = [], []
            for run in range(args.runs):
                drive = os.path.join(work, "c")
                shutil.rmtree(drive, ignore_errors=True)
                os.makedirs(drive)
                for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
                    shutil.copy(os.path.join(source, name), drive)
                run_env = dict(env, LEDGERLY_KEYS=keys, LEDGERLY_DATE="1995-06-15")
                ours.append(timed([program, "/P", "-fBENCH"], drive, run_env))
                key_length, epb, blocks = check_index(os.path.join(drive, "BENCH.ndx"),
                                                      1 if kind == "text" else 2, args.records)
                left = [n for n in os.listdir(drive) if n.lower().startswith("xt")]
                if left:
                    sys.exit("run files left behind: %s" % left)

                db = os.path.join(work, "run.db")
                shutil.copy(database, db)
                theirs.append(timed(["sqlite3", db, SQL[kind]], work))
                print("%-7s run %d: ledgerly %7.1f ms   sqlite3 %7.1f ms" % (kind, run + 1, ours[-1] * 1000,
                                                                              theirs[-1] * 1000), flush=True)
            results[kind] = (statistics.median(ours), statistics.median(theirs), key_length, epb, blocks)

        print()
        print("%d records, %d runs each, medians of whole-process times:" % (args.records, args.runs))
        for kind, (ours, theirs, key_length, epb, blocks) in results.items():
            print("  %-7s index (key %2d bytes, %d a block, %d blocks): ledgerly %6.1f ms, sqlite3 %6.1f ms,"
                  " ratio %.2f" % (kind, key_length, epb, blocks, ours * 1000, theirs * 1000, ours / theirs))
        worst = max(ours / theirs for ours, theirs, *_ in results.values())
        print("target: ratio at most 0.50 -> %s" % ("met" if worst <= 0.5 else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

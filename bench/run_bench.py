#!/usr/bin/env python3
"""The benchmarks: Ledgerly against the sqlite3 command-line tool, each run
as a whole process (index builds, start-up, and the searches and
packing of run_search_bench.py and run_pack_bench.py).

    python3 bench/run_bench.py [--program PATH] [--runs N] [--records N] [--only PART ...]

Measure a Release build (the figures in docs/benchmarks.md are of one):

    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLEDGERLY_TESTS=OFF
    cmake --build build-release --target ledgerly
    python3 bench/run_bench.py --program build-release/ledgerly

The script prints the build type it finds in the program's CMakeCache.txt
and warns when it is not Release.

Parts (all by default; --only picks some):

- text, numeric: Create > Index on the "words" data set of make_fileset.py
  (index on the 20-character NAME, or on the numeric AMOUNT), against one
  CREATE INDEX statement on a database holding the same rows;
- names: the same on the "names" data set (random names of 0 to 20
  letters, a second text field of 15 and a numeric one of 10), index on
  NAME;
- startup: the program started headless and quit at once, with no file set
  and with the words set loaded, against sqlite3 running "SELECT 1;" on an
  empty database, and /bin/true as the floor of starting any process;
- search, pack, transfer: bench/run_search_bench.py (a scan and an index
  search), bench/run_transfer_bench.py and
  bench/run_pack_bench.py (packing against DELETE and VACUUM), run with the
  same program, runs and records.

The file sets and databases are copied fresh before every run, outside the
timing; the programs take turns run by run. Prints every run of the builds,
the medians and the ratios. See docs/benchmarks.md.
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
# (and for a text field all 20 characters), confirm, and quit.
KEYS = {
    "text": "/C<Down><Enter><Enter>Y<Enter>1<Enter>20<Enter> YQY",
    "numeric": "/C<Down><Enter><Enter>Y<Enter>2<Enter> YQY",
}
KEYS["names"] = KEYS["text"]

# part: (data set, index field, statement)
BUILDS = {
    "text": ("words", 1, "CREATE INDEX by_name ON bench(name);"),
    "numeric": ("words", 2, "CREATE INDEX by_amount ON bench(amount);"),
    "names": ("names", 1, "CREATE INDEX by_name ON bench(name);"),
}
TABLES = {
    "words": "bench(name TEXT, amount REAL)",
    "names": "bench(name TEXT, city TEXT, amount REAL)",
}
PARTS = ("text", "numeric", "names", "startup", "search", "pack", "transfer")


def ensure_sqlite3():
    if shutil.which("sqlite3"):
        return
    print("sqlite3 missing: installing it with apt-get", flush=True)
    subprocess.run(["apt-get", "install", "-y", "sqlite3"], check=True, stdout=subprocess.DEVNULL)


def timed(cmd, cwd, env=None):
    """Seconds from spawning cmd in cwd to its exit. posix_spawn (a vfork
    underneath) keeps the script's own share of a start small, which matters
    for processes that live a millisecond."""
    program = cmd[0] if os.sep in cmd[0] else shutil.which(cmd[0])
    errors = tempfile.TemporaryFile()
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_DUP2, errors.fileno(), 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(program, cmd, os.environ if env is None else env, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(here)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        errors.seek(0)
        sys.exit("%s failed (%d): %s" % (cmd[0], code, errors.read().decode(errors="replace")))
    errors.close()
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


def checked_programs(paths):
    """The programs to time, as absolute paths: each must exist; each is named
    with its build type, and a warning is printed for a build that is not
    Release. Installs sqlite3 when it is missing."""
    programs = [os.path.abspath(p) for p in paths]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit("no program at %s (build it, or give --program)" % program)
    ensure_sqlite3()
    for n, program in enumerate(programs):
        kind_of_build = build_type(program)
        label = "program [%d]" % (n + 1) if len(programs) > 1 else "program"
        print("%s %s, build type %s" % (label, program, kind_of_build), flush=True)
        if kind_of_build != "Release":
            print("warning: not a Release build; see docs/benchmarks.md", flush=True)
    return programs


def single_program_options(doc):
    """The options of a benchmark that times one build against sqlite3
    (--program, --runs, --records), parsed; returns them and the checked
    program."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "ledgerly"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--records", type=int, default=32766)
    args = parser.parse_args()
    return args, checked_programs([args.program])[0]


def make_source(work, records, *options):
    """The BENCH file set of make_fileset.py (with its extra options) in
    work/source; returns its place."""
    source = os.path.join(work, "source")
    subprocess.run([sys.executable, os.path.join(HERE, "make_fileset.py"), source, str(records), *options],
                   check=True)
    return source


def make_data_set(work, kind, records):
    """The file set and the database of one data set; returns their places."""
    source = os.path.join(work, "source-" + kind)
    subprocess.run([sys.executable, os.path.join(HERE, "make_fileset.py"), source, str(records), "--set", kind],
                   check=True)
    database = os.path.join(work, kind + ".db")
    subprocess.run(["sqlite3", database], check=True, input=(
        "CREATE TABLE %s;\n"
        ".mode csv\n"
        ".import '%s' bench\n" % (TABLES[kind], os.path.join(source, "bench.csv"))).encode())
    count = subprocess.run(["sqlite3", database, "SELECT count(*) FROM bench;"], check=True,
                           capture_output=True).stdout.decode().strip()
    if int(count) != records:
        sys.exit("the %s database holds %s rows, not %d" % (kind, count, records))
    return source, database


def fresh_drive(work, source):
    drive = os.path.join(work, "c")
    shutil.rmtree(drive, ignore_errors=True)
    os.makedirs(drive)
    for name in ("BENCH.scn", "BENCH.fil", "BENCH.ndx"):
        shutil.copy(os.path.join(source, name), drive)
    return drive


def bench_build(part, work, sets, programs, env, runs, records):
    """Medians of each program's builds and of sqlite3's, all taking turns."""
    kind, field, sql = BUILDS[part]
    source, database = sets[kind]
    keys = os.path.join(work, part + ".keys")
    with open(keys, "w") as f:
        f.write(KEYS[part])
    run_env = dict(env, LEDGERLY_KEYS=keys, LEDGERLY_DATE="1995-06-15")
    ours, theirs = [[] for _ in programs], []
    for run in range(runs):
        for n, program in enumerate(programs):
            drive = fresh_drive(work, source)
            ours[n].append(timed([program, "/P", "-fBENCH"], drive, run_env))
            key_length, epb, blocks = check_index(os.path.join(drive, "BENCH.ndx"), field, records)
            left = [name for name in os.listdir(drive) if name.lower().startswith("xt")]
            if left:
                sys.exit("run files left behind: %s" % left)

        db = os.path.join(work, "run.db")
        shutil.copy(database, db)
        theirs.append(timed(["sqlite3", db, sql], work))
        print("%-7s run %d: ledgerly %s   sqlite3 %7.1f ms" % (
            part, run + 1, " / ".join("%7.1f ms" % (t[-1] * 1000) for t in ours), theirs[-1] * 1000), flush=True)
    return [statistics.median(t) for t in ours], statistics.median(theirs), key_length, epb, blocks


def bench_startup(work, sets, programs, env, runs):
    """Medians of many starts, all commands taking turns."""
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    quit_keys = os.path.join(work, "quit.keys")
    with open(quit_keys, "w") as f:
        f.write(" QY")  # the title screen takes a key when no file set is named
    loaded_keys = os.path.join(work, "quit-loaded.keys")
    with open(loaded_keys, "w") as f:
        f.write("QY")
    loaded = fresh_drive(work, sets["words"][0])
    run_env = dict(env, LEDGERLY_DATE="1995-06-15")
    commands = {}
    for n, program in enumerate(programs):
        which = "" if len(programs) == 1 else " [%d]" % (n + 1)
        commands["ledgerly /P, quit" + which] = ([program, "/P"], empty, dict(run_env, LEDGERLY_KEYS=quit_keys))
        commands["ledgerly /P -fBENCH, quit" + which] = ([program, "/P", "-fBENCH"], loaded,
                                                         dict(run_env, LEDGERLY_KEYS=loaded_keys))
    commands["sqlite3 :memory: 'SELECT 1;'"] = (["sqlite3", ":memory:", "SELECT 1;"], empty, env)
    commands["/bin/true"] = (["/bin/true"], empty, env)
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, (cmd, cwd, cmd_env) in commands.items():
            times[name].append(timed(cmd, cwd, cmd_env))
    return {name: statistics.median(t) for name, t in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "ledgerly"))
    parser.add_argument("--runs", type=int, default=15, help="runs of each build (start-up: 20 times as many)")
    parser.add_argument("--records", type=int, default=32766)
    parser.add_argument("--only", nargs="+", choices=PARTS, default=list(PARTS))
    parser.add_argument("--compare", metavar="PATH",
                        help="a second build (say, the one before a change) timed in the same turns")
    args = parser.parse_args()
    programs = checked_programs([args.program] + ([args.compare] if args.compare else []))

    work = tempfile.mkdtemp(prefix="ledgerly-bench-")
    try:
        wanted_sets = {BUILDS[p][0] for p in args.only if p in BUILDS} | ({"words"} if "startup" in args.only else set())
        sets = {kind: make_data_set(work, kind, args.records) for kind in sorted(wanted_sets)}
        env = {k: v for k, v in os.environ.items() if not k.startswith("LEDGERLY_")}
        results = {part: bench_build(part, work, sets, programs, env, args.runs, args.records)
                   for part in args.only if part in BUILDS}
        startup = bench_startup(work, sets, programs, env, 20 * args.runs) if "startup" in args.only else None

        if results:
            print()
            print("%d records, %d runs each, medians of whole-process times:" % (args.records, args.runs))
            for part, (ours, theirs, key_length, epb, blocks) in results.items():
                print("  %-7s index (%s set, key %2d bytes, %d a block, %d blocks): sqlite3 %6.1f ms" % (
                    part, BUILDS[part][0], key_length, epb, blocks, theirs * 1000))
                for n, mine in enumerate(ours):
                    print("      ledgerly [%d] %6.1f ms, ratio %.2f" % (n + 1, mine * 1000, mine / theirs))
            worst = max(ours[0] / theirs for ours, theirs, *_ in results.values())
            print("target for [1]: ratio at most 0.50 -> %s" % ("met" if worst <= 0.5 else "NOT met"))
        if startup:
            print()
            print("start and quit, medians of %d runs each:" % (20 * args.runs))
            for name, seconds in startup.items():
                print("  %-30s %6.3f ms" % (name, seconds * 1000))
        for part in ("search", "pack", "transfer"):
            if part in args.only:
                print(flush=True)
                subprocess.run([sys.executable, os.path.join(HERE, "run_%s_bench.py" % part), "--program",
                                programs[0], "--runs", str(args.runs), "--records", str(args.records)], check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the benchmark's file set BENCH (.scn, .fil, .ndx) and the same rows
as a CSV file for the other database, into a directory.

The record layout: field 1 NAME, 20 characters of text; field 2 AMOUNT, a
numeric field of 10 characters. The rows are pseudo-random (fixed seed) with
many repeated values, so that both builds sort a realistic mix.

With --delete-every K, every K-th record (K, 2K, ...) is marked deleted
and chained as a rebuilt chain is (from the highest down to the lowest);
the CSV file still holds every row, so that the other database deletes the
same ones itself.

usage: make_fileset.py <directory> [records] [--delete-every K]
"""
import os
import random
import struct
import sys

NAME_SIZE = 20
AMOUNT_SIZE = 10


def fixed(data: bytes, width: int) -> bytes:
    return data[:width].ljust(width, b"\0")


def field_def(page, name, ftype, name_col, name_row, data_col, data_row, length, offset):
    return (struct.pack("<h", page) + fixed(name.encode(), 14) + b"\0" + ftype.encode() +
            struct.pack("<hhhhhh", name_col, name_row, data_col, data_row, length, offset))


def screen_form(base: str) -> bytes:
    n = 3  # entry 0 and two fields
    out = fixed(base.encode(), 8) + struct.pack("<hhI", n, 14, 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    out += field_def(1, "NAME", "A", 0, 3, 8, 3, NAME_SIZE, 2)
    out += field_def(1, "AMOUNT", "N", 0, 4, 8, 4, AMOUNT_SIZE, 2 + NAME_SIZE)
    out += b"\0" * 30 + b"\0"
    out += fixed(base.encode(), 60) + b"\0" * 60 * n
    return out


def main():
    args = sys.argv[1:]
    delete_every = 0
    if "--delete-every" in args:
        at = args.index("--delete-every")
        delete_every = int(args[at + 1])
        del args[at:at + 2]
    if len(args) < 1:
        sys.exit(__doc__)
    directory = args[0]
    count = int(args[1]) if len(args) > 1 else 32766
    rng = random.Random(1995)
    words = ["".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ")
                     for _ in range(rng.randint(3, NAME_SIZE))) for _ in range(count // 3 + 1)]
    rows = []
    for _ in range(count):
        name = rng.choice(words)
        amount = "%d.%02d" % (rng.randint(-5000, 50000), rng.randint(0, 99))
        rows.append((name, amount))

    record_size = 2 + NAME_SIZE + AMOUNT_SIZE
    record_size += record_size % 2
    head = 0
    statuses = []
    for number in range(1, count + 1):
        if delete_every and number % delete_every == 0:
            statuses.append(0x8000 + head)
            head = number
        else:
            statuses.append(0)
    header = struct.pack("<HHh", record_size, count, head) + b"\0" * 8
    fil = bytearray(fixed(header, record_size))
    for (name, amount), status in zip(rows, statuses):
        fil += fixed(struct.pack("<H", status) + fixed(name.encode(), NAME_SIZE) + fixed(amount.encode(), AMOUNT_SIZE),
                     record_size)

    # An empty index on NAME that holds up to 32766 records (256 entries a
    # block), as Create file leaves it.
    epb, key = 256, NAME_SIZE
    ndx = fixed(b"BENCH", 8) + struct.pack("<hhhhh", 1, key, epb, 1, 0) + b"\0" * (2 * epb * (key + 2))

    os.makedirs(directory, exist_ok=True)
    for name, data in (("BENCH.scn", screen_form("BENCH")), ("BENCH.fil", bytes(fil)), ("BENCH.ndx", ndx)):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    with open(os.path.join(directory, "bench.csv"), "w", newline="") as f:
        for name, amount in rows:
            f.write('"%s",%s\n' % (name.replace('"', '""'), amount))


if __name__ == "__main__":
    main()

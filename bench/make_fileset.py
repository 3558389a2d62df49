#!/usr/bin/env python3
"""Writes the benchmark's file set BENCH (.scn, .fil, .ndx) and the same rows
as a CSV file for the other database, into a directory.

Two data sets, both pseudo-random with a fixed seed:

- words (the default): field 1 NAME, 20 characters of text; field 2 AMOUNT,
  a numeric field of 10 characters. The names come from a pool of a third
  as many words of 3 to 20 characters (letters and blanks), so many repeat.
- names: field 1 NAME, 20 characters; field 2 CITY, 15 characters; field 3
  AMOUNT, 10 characters, numeric. Every row gets its own random name of 0 to
  20 letters (and a city of 0 to 15), so nearly all keys differ and some are
  empty.

The CSV file holds the fields in the same order.

With --delete-every K, every K-th record (K, 2K, ...) is marked deleted
and chained as a rebuilt chain is (from the highest down to the lowest);
the CSV file still holds every row, so that the other database deletes the
same ones itself.

usage: make_fileset.py <directory> [records] [--set words|names] [--delete-every K]
"""
import argparse
import os
import random
import struct
import sys

NAME_SIZE = 20
CITY_SIZE = 15
AMOUNT_SIZE = 10
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def fixed(data: bytes, width: int) -> bytes:
    return data[:width].ljust(width, b"\0")


def field_def(page, name, ftype, name_col, name_row, data_col, data_row, length, offset):
    return (struct.pack("<h", page) + fixed(name.encode(), 14) + b"\0" + ftype.encode() +
            struct.pack("<hhhhhh", name_col, name_row, data_col, data_row, length, offset))


def screen_form(base: str, fields) -> bytes:
    """fields: (name, type, size) in record order, one a row from row 3."""
    n = len(fields) + 1  # entry 0 and the fields
    out = fixed(base.encode(), 8) + struct.pack("<hhI", n, 14, 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    offset = 2
    for row, (name, ftype, size) in enumerate(fields, start=3):
        out += field_def(1, name, ftype, 0, row, 8, row, size, offset)
        offset += size
    out += b"\0" * 30 + b"\0"
    out += fixed(base.encode(), 60) + b"\0" * 60 * n
    return out


def word_rows(rng, count):
    words = ["".join(rng.choice(LETTERS + " ") for _ in range(rng.randint(3, NAME_SIZE)))
             for _ in range(count // 3 + 1)]
    rows = []
    for _ in range(count):
        name = rng.choice(words)
        amount = "%d.%02d" % (rng.randint(-5000, 50000), rng.randint(0, 99))
        rows.append((name, amount))
    return [("NAME", "A", NAME_SIZE), ("AMOUNT", "N", AMOUNT_SIZE)], rows


def name_rows(rng, count):
    def letters(most):
        return "".join(rng.choice(LETTERS) for _ in range(rng.randint(0, most)))
    rows = []
    for _ in range(count):
        amount = "%d.%02d" % (rng.randint(-5000, 50000), rng.randint(0, 99))
        rows.append((letters(NAME_SIZE), letters(CITY_SIZE), amount))
    return [("NAME", "A", NAME_SIZE), ("CITY", "A", CITY_SIZE), ("AMOUNT", "N", AMOUNT_SIZE)], rows


SETS = {"words": word_rows, "names": name_rows}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory")
    parser.add_argument("records", nargs="?", type=int, default=32766)
    parser.add_argument("--set", choices=sorted(SETS), default="words")
    parser.add_argument("--delete-every", type=int, default=0, metavar="K")
    args = parser.parse_intermixed_args()
    directory, count, kind, delete_every = args.directory, args.records, args.set, args.delete_every
    fields, rows = SETS[kind](random.Random(1995), count)

    record_size = 2 + sum(size for _, _, size in fields)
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
    for row, status in zip(rows, statuses):
        data = b"".join(fixed(value.encode(), size) for value, (_, _, size) in zip(row, fields))
        fil += fixed(struct.pack("<H", status) + data, record_size)

    # An empty index on NAME that holds up to 32766 records (256 entries a
    # block), as Create file leaves it.
    epb, key = 256, NAME_SIZE
    ndx = fixed(b"BENCH", 8) + struct.pack("<hhhhh", 1, key, epb, 1, 0) + b"\0" * (2 * epb * (key + 2))

    os.makedirs(directory, exist_ok=True)
    for name, data in (("BENCH.scn", screen_form("BENCH", fields)), ("BENCH.fil", bytes(fil)), ("BENCH.ndx", ndx)):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    with open(os.path.join(directory, "bench.csv"), "w", newline="") as f:
        for row in rows:
            f.write(",".join('"%s"' % value.replace('"', '""') if ftype == "A" else value
                             for value, (_, ftype, _) in zip(row, fields)) + "\n")


if __name__ == "__main__":
    main()

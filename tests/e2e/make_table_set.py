#!/usr/bin/env python3
"""Writes the file set of the table view end-to-end cases (CUST.scn, CUST.fil
and, with --index, CUST.ndx on NAME) into a directory, byte by byte from the
file formats, independent of the program's own encoders.

Fields: 1 NAME (text, 12), 2 CITY (text, 10), 3 AMOUNT (numeric, 8),
4 GRADE (text, 2, pattern ":A,B,C;grade A to C"), 5 NOTE (text, 38),
6 TWICE (calculated, length 0, "[3]*2"), 7 SEQ (numeric, 6).
Record 4 is deleted. --records N writes N records (names R0001 ...)
instead of the fourteen below.

--set N FIELD VALUE (repeatable) writes VALUE into field FIELD of record N
(for the expected files of a case); --order N,N,... numbers SEQ 1, 2, ...
in that record order.

usage: make_table_set.py <directory> [--index] [--records N] [--set N FIELD VALUE]...
"""
import os
import struct
import sys

FIELDS = [("NAME", "A", 12, ""), ("CITY", "A", 10, ""), ("AMOUNT", "N", 8, ""),
          ("GRADE", "A", 2, ":A,B,C;grade A to C"), ("NOTE", "A", 38, ""),
          ("TWICE", "C", 0, "[3]*2"), ("SEQ", "N", 6, "")]
PLACES = [(3, 0, 3, 8), (4, 0, 4, 8), (5, 0, 5, 8), (6, 0, 6, 8), (7, 0, 8, 0), (9, 0, 9, 8), (10, 0, 10, 8)]
ROWS = [
    ("smith", "Boston", "100", "A", "a note that is long enough to need room", "", ""),
    ("Jones", "Austin", "250", "B", "short", "", ""),
    ("apple", "Denver", "15", "C", "", "", ""),
    ("ghost", "Nowhere", "99", "A", "deleted", "", ""),
    ("Brown", "Chicago", "20", "A", "", "", ""),
    ("banana", "Boston", "10", "B", "", "", ""),
    ("Apple", "Austin", "-5", "C", "", "", ""),
    ("cherry", "Dallas", "1000", "A", "", "", ""),
    ("BANANA", "Nowhere", "7", "B", "", "", ""),
    ("date", "Boston", "12.5", "C", "", "", ""),
    ("Elder", "Austin", "300", "A", "", "", ""),
    ("fig", "Denver", "16", "B", "", "", ""),
    ("Grape", "Austin", "3", "C", "", "", ""),
    ("honeydew", "Boston", "8", "A", "last", "", ""),
]
DELETED = {4: 0x8000}
EPB = 10
PER_BLOCK = 4


def fixed(data: bytes, width: int) -> bytes:
    return data[:width].ljust(width, b"\0")


def field_def(page, name, ftype, name_col, name_row, data_col, data_row, length, offset):
    return (struct.pack("<h", page) + fixed(name.encode(), 14) + b"\0" + ftype.encode() +
            struct.pack("<hhhhhh", name_col, name_row, data_col, data_row, length, offset))


def offsets():
    out, at = [], 2
    for field in FIELDS:
        out.append(at)
        at += field[2]
    return out, at


def screen_form(base):
    n = len(FIELDS) + 1
    out = fixed(base.encode(), 8) + struct.pack("<hhI", n, 14, 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    offs, _ = offsets()
    for i, (name, ftype, length, _) in enumerate(FIELDS):
        name_row, name_col, data_row, data_col = PLACES[i]
        out += field_def(1, name, ftype, name_col, name_row, data_col, data_row, length, offs[i])
    out += b"\0" * 30 + b"\0"
    out += fixed(base.encode(), 60)
    for field in FIELDS:
        out += fixed(field[3].encode(), 60)
    out += b"\0" * 60
    return out


def fold(key: bytes):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in key)


def index_bytes(base, rows, deleted):
    key_length = 12
    entries = []
    for n, row in enumerate(rows, 1):
        if n in deleted:
            continue
        key = fixed(row[0].encode(), key_length)
        if key[0] == 0:
            key = b" " + key[1:]
        entries.append((fold(key.split(b"\0")[0]), n, key))
    entries.sort(key=lambda e: (e[0], e[1]))
    blocks = [entries[i:i + PER_BLOCK] for i in range(0, len(entries), PER_BLOCK)] or [[]]
    entry_size = key_length + 2

    def block(items):
        raw = b"".join(key + struct.pack("<h", n) for key, n in items)
        return raw.ljust(EPB * entry_size, b"\0")

    directory = block([(b[-1][2], i + 1) for i, b in enumerate(blocks) if b])
    data = b"".join(block([(key, n) for _, n, key in b]) for b in blocks)
    header = fixed(base.encode(), 8) + struct.pack("<hhhhh", 1, key_length, EPB, len(blocks), len(entries))
    return header + directory + data


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    directory, base = args[0], "CUST"
    rows, deleted = ROWS, DELETED
    if "--records" in args:
        count = int(args[args.index("--records") + 1])
        rows = [("R%04d" % n, "City%d" % (n % 7), str(n % 97), "A", "", "", "") for n in range(1, count + 1)]
        deleted = {}
    rows = [list(r) for r in rows]
    names = [f[0] for f in FIELDS]
    for i, arg in enumerate(args):
        if arg == "--set":
            n, field, value = int(args[i + 1]), args[i + 2], args[i + 3]
            rows[n - 1][names.index(field)] = value
        if arg == "--order":
            for seq, n in enumerate(args[i + 1].split(","), 1):
                rows[int(n) - 1][names.index("SEQ")] = str(seq)
    offs, end = offsets()
    size = end + end % 2
    fil = bytearray(fixed(struct.pack("<HHh", size, len(rows), 0), size))
    for n, row in enumerate(rows, 1):
        record = bytearray(size)
        struct.pack_into("<H", record, 0, deleted.get(n, 0))
        for i, value in enumerate(row):
            record[offs[i]:offs[i] + FIELDS[i][2]] = fixed(value.encode(), FIELDS[i][2])
        fil += record
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, base + ".scn"), "wb") as f:
        f.write(screen_form(base))
    with open(os.path.join(directory, base + ".fil"), "wb") as f:
        f.write(fil)
    if "--index" in args:
        with open(os.path.join(directory, base + ".ndx"), "wb") as f:
            f.write(index_bytes(base, rows, deleted))


if __name__ == "__main__":
    main()

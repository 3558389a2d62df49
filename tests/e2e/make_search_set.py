#!/usr/bin/env python3
"""Writes the file set of the search end-to-end cases (CUST.scn, CUST.fil
and, with --index FIELD, CUST.ndx) into a directory. Written byte by byte
from the file formats, independent of the program's own encoders.

Fields: 1 NAME (text, 12), 2 CITY (text, 10), 3 AMOUNT (numeric, 8).
Records 4 and 9 are deleted (chain 9 -> 4). The index has 10 entries a block
(max records 48), filled with 3 entries a block, so keys run over several
blocks.

With --repeat N the twelve rows are written N times (records 4 and 9 stay
the only deleted ones), for searches long enough to be interrupted.

usage: make_search_set.py <directory> [--index NAME|AMOUNT] [--chain-head N] [--repeat N]
"""
import os
import struct
import sys

FIELDS = [("NAME", "A", 12), ("CITY", "A", 10), ("AMOUNT", "N", 8)]
ROWS = [
    ("smith", "Boston", "1,000"),
    ("Jones", "Austin", "250"),
    ("smile", "Denver", "15"),
    ("ghost", "Nowhere", "99"),      # deleted
    ("SMITH", "Chicago", "20"),
    ("  lee", "Boston", "10"),
    ("abc", "Austin", "-5"),
    ("smithson", "Dallas", "1000"),
    ("gone", "Nowhere", "7"),        # deleted
    ("", "Boston", "12.5"),
    ("Brown", "Austin", "300"),
    ("smi", "Denver", "15"),
]
DELETED = {4: 0x8000, 9: 0x8000 | 4}
EPB = 10
PER_BLOCK = 3


def fixed(data: bytes, width: int) -> bytes:
    return data[:width].ljust(width, b"\0")


def field_def(page, name, ftype, name_col, name_row, data_col, data_row, length, offset):
    return (struct.pack("<h", page) + fixed(name.encode(), 14) + b"\0" + ftype.encode() +
            struct.pack("<hhhhhh", name_col, name_row, data_col, data_row, length, offset))


def offsets():
    out, at = [], 2
    for _, _, length in FIELDS:
        out.append(at)
        at += length
    return out, at


def screen_form(base):
    n = len(FIELDS) + 1
    out = fixed(base.encode(), 8) + struct.pack("<hhI", n, 14, 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    offs, _ = offsets()
    for i, (name, ftype, length) in enumerate(FIELDS):
        out += field_def(1, name, ftype, 0, 4 + 2 * i, 8, 4 + 2 * i, length, offs[i])
    out += b"\0" * 30 + b"\0"
    out += fixed(base.encode(), 60) + b"\0" * 60 * n
    return out


def parse_number(text):
    kept = [c for c in text[:30] if c.isdigit() or c in ".-"]
    sign, i, value, divisor = 1.0, 0, 0.0, 1.0
    if kept and kept[0] == "-":
        sign, i = -1.0, 1
    while i < len(kept) and kept[i].isdigit():
        value = value * 10 + int(kept[i]); i += 1
    if i < len(kept) and kept[i] == ".":
        i += 1
        while i < len(kept) and kept[i].isdigit():
            value = value * 10 + int(kept[i]); divisor *= 10; i += 1
    return sign * value / divisor


def fold(key: bytes):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in key)


def index_bytes(base, field, records):
    number = [f[0] for f in FIELDS].index(field)
    name, ftype, length = FIELDS[number]
    key_length = 8 if ftype == "N" else length
    entries = []
    for n, row in enumerate(records, 1):
        if n in DELETED:
            continue
        if ftype == "N":
            key = struct.pack("<d", parse_number(row[number]))
            order = (struct.unpack("<d", key)[0],)
        else:
            key = fixed(row[number].encode(), length)
            if key[0] == 0:
                key = b" " + key[1:]
            order = (fold(key.split(b"\0")[0]),)
        entries.append((order, n, key))
    entries.sort(key=lambda e: (e[0], e[1]))
    blocks = [entries[i:i + PER_BLOCK] for i in range(0, len(entries), PER_BLOCK)] or [[]]
    entry_size = key_length + 2

    def block(items):
        raw = b"".join(key + struct.pack("<h", n) for key, n in items)
        return raw.ljust(EPB * entry_size, b"\0")

    directory = block([(b[-1][2], i + 1) for i, b in enumerate(blocks) if b])
    data = b"".join(block([(key, n) for _, n, key in b]) for b in blocks)
    header = fixed(base.encode(), 8) + struct.pack("<hhhhh", number + 1, key_length, EPB, len(blocks), len(entries))
    return header + directory + data


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    directory, base = args[0], "CUST"
    index = args[args.index("--index") + 1] if "--index" in args else None
    head = int(args[args.index("--chain-head") + 1]) if "--chain-head" in args else 9
    repeat = int(args[args.index("--repeat") + 1]) if "--repeat" in args else 1
    rows = ROWS * repeat
    offs, end = offsets()
    size = end + end % 2
    fil = bytearray(fixed(struct.pack("<HHh", size, len(rows), head), size))
    for n, row in enumerate(rows, 1):
        record = bytearray(size)
        struct.pack_into("<H", record, 0, DELETED.get(n, 0))
        for i, value in enumerate(row):
            record[offs[i]:offs[i] + FIELDS[i][2]] = fixed(value.encode(), FIELDS[i][2])
        fil += record
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, base + ".scn"), "wb") as f:
        f.write(screen_form(base))
    with open(os.path.join(directory, base + ".fil"), "wb") as f:
        f.write(fil)
    if index:
        with open(os.path.join(directory, base + ".ndx"), "wb") as f:
            f.write(index_bytes(base, index, rows))


if __name__ == "__main__":
    main()

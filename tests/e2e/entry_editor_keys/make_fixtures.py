#!/usr/bin/env python3
"""Writes files/ and expect/ of the entry_editor_keys case byte by byte.

Independent of the program's own encoders: every number is packed here as
a 16-bit little-endian word. Run it from anywhere; it writes next to itself.

The form: NAME (A 10), ANSWER (A 3, pattern ":Yes,No"), STAMP (A 8) and
NOTES (A 50, data from row 6 column 20, so it runs over two rows); records
of 74 bytes. An empty index on NAME (key length 10, 20 entries a block).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

FIELDS = [  # name, type, name row, name col, data row, data col, length, text
    ("NAME", "A", 3, 0, 3, 6, 10, ""),
    ("ANSWER", "A", 4, 0, 4, 6, 3, ":Yes,No"),
    ("STAMP", "A", 5, 0, 5, 6, 8, ""),
    ("NOTES", "A", 6, 0, 6, 19, 50, ""),
]
KEY_LENGTH = 10


def w16(v):
    return struct.pack("<H", v & 0xFFFF)


def fixed(text, n):
    b = text.encode("ascii")[:n]
    return b + b"\0" * (n - len(b))


def field_def(page, name, type_, name_col, name_row, data_col, data_row, length, offset):
    return (w16(page) + fixed(name, 14) + b"\0" + type_.encode() + w16(name_col) + w16(name_row) +
            w16(data_col) + w16(data_row) + w16(length) + w16(offset))


def scn():
    n = len(FIELDS) + 1
    out = fixed("CUST", 8) + w16(n) + w16(14) + struct.pack("<I", 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    offset = 2
    for name, t, nr, nc, dr, dc, length, _ in FIELDS:
        out += field_def(1, name, t, nc, nr, dc, dr, length, offset)
        offset += length
    out += b"\0" * 30 + b"\0"
    out += fixed("CUST", 60)
    for f in FIELDS:
        out += fixed(f[7], 60)
    out += b"\0" * 60
    return out


def record_size():
    size = max(2 + sum(f[6] for f in FIELDS), 14)
    return size + size % 2


def record(values):
    out = w16(0)
    for i, f in enumerate(FIELDS):
        out += fixed(values[i] if i < len(values) else "", f[6])
    return out + b"\0" * (record_size() - len(out))


def fil(records):
    size = record_size()
    out = w16(size) + w16(len(records)) + w16(0) + b"\0" * 8
    out += b"\0" * (size - len(out))
    for values in records:
        out += record(values)
    return out


def empty_ndx(epb=20):
    out = fixed("CUST", 8) + w16(1) + w16(KEY_LENGTH) + w16(epb) + w16(1) + w16(0)
    empty_block = (b"\0" * KEY_LENGTH + w16(0)) * epb
    return out + empty_block + empty_block


def write(sub, name, data):
    d = os.path.join(HERE, sub)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    write("files", "CUST.scn", scn())
    write("files", "CUST.fil", fil([]))
    write("files", "CUST.ndx", empty_ndx())
    notes = "abcdefghijklmnopqrsTUVWXYZ"  # "T" is the first character of row 7
    write("expect", "CUST.fil", fil([["J Smith", "no", "95/06/15", notes],
                                     ["J Smith", "Yes", "", "copy"]]))


if __name__ == "__main__":
    main()

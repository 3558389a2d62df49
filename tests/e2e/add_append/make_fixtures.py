#!/usr/bin/env python3
"""Writes files/ and expect/ of the add_* end-to-end cases byte by byte.

Independent of the program's own encoders: every number is packed here as
a 16-bit little-endian word. Run it from anywhere; it writes next to itself
(tests/e2e/add_*/).

The form of every case: NAME (A 10), QTY (N 4), PRICE (N 6), TOTAL
(C 8, "[2]*[3]%2") and NOTE (A 6) on page 1; records of 36 bytes. The index
is on NAME with key length 10.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.dirname(HERE)

FIELDS = [  # name, type, name row, name col, data row, data col, length, text[, page, hidden]
    ("NAME", "A", 3, 0, 3, 6, 10, ""),
    ("QTY", "N", 4, 0, 4, 6, 4, ""),
    ("PRICE", "N", 5, 0, 5, 6, 6, ""),
    ("TOTAL", "C", 6, 0, 6, 6, 8, "[2]*[3]%2"),
    ("NOTE", "A", 7, 0, 7, 6, 6, ""),
]
KEY_LENGTH = 10
DELETED = 0x8000


def w16(v):
    return struct.pack("<H", v & 0xFFFF)


def fixed(text, n):
    b = text.encode("ascii")[:n]
    return b + b"\0" * (n - len(b))


def field_def(page, name, type_, name_col, name_row, data_col, data_row, length, offset, hidden=False):
    stored = bytearray(fixed(name, 14))
    if hidden:
        stored[0] |= 0x80  # bit 7 of the first name byte
    return (w16(page) + bytes(stored) + b"\0" + type_.encode() + w16(name_col) + w16(name_row) +
            w16(data_col) + w16(data_row) + w16(length) + w16(offset))


def scn(fields=None):
    fields = fields or FIELDS
    n = len(fields) + 1
    out = fixed("CUST", 8) + w16(n) + w16(14) + struct.pack("<I", 30 * (n + 1) + 17)
    out += field_def(1, "", "N", 0, 0, 0, 0, 2, 0)
    offset = 2
    for f in fields:
        name, t, nr, nc, dr, dc, length = f[:7]
        page = f[8] if len(f) > 8 else 1
        hidden = len(f) > 9 and f[9]
        out += field_def(page, name, t, nc, nr, dc, dr, length, offset, hidden)
        offset += length
    out += b"\0" * 30 + b"\0"
    out += fixed("CUST", 60)
    for f in fields:
        out += fixed(f[7], 60)
    out += b"\0" * 60
    return out


def record_size(fields):
    size = max(2 + sum(f[6] for f in fields), 14)
    return size + size % 2


def record(values, status=0, fields=None):
    fields = fields or FIELDS
    out = w16(status)
    for i, f in enumerate(fields):
        out += fixed(values[i] if i < len(values) else "", f[6])
    return out + b"\0" * (record_size(fields) - len(out))


def fil(records, first_deleted=0, fields=None):
    """records: list of (values, status)."""
    fields = fields or FIELDS
    size = record_size(fields)
    out = w16(size) + w16(len(records)) + w16(first_deleted) + b"\0" * 8
    out += b"\0" * (size - len(out))
    for values, status in records:
        out += record(values, status, fields)
    return out


def ndx(entries, epb, not_current=False):
    """One data block holding entries (key, record) in this order."""
    owner = bytearray(fixed("CUST", 8))
    if not_current:
        owner[7] = ord("*")
    out = bytes(owner) + w16(1) + w16(KEY_LENGTH) + w16(epb) + w16(1) + w16(len(entries))

    def block(items):
        b = b""
        for i in range(epb):
            key, rec = items[i] if i < len(items) else ("", 0)
            b += fixed(key, KEY_LENGTH) + w16(rec)
        return b

    directory = [(entries[-1][0], 1)] if entries else []
    return out + block(directory) + block(entries)


def write(case, sub, name, data):
    d = os.path.join(E2E, case, sub)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def case(name, before, after, index_before, index_after, head_before=0, head_after=0):
    """files/ and expect/ of a case with a record file and an index."""
    write(name, "files", "CUST.scn", scn())
    write(name, "files", "CUST.fil", fil(before, head_before))
    write(name, "files", "CUST.ndx", index_before)
    write(name, "expect", "CUST.fil", fil(after, head_after))
    write(name, "expect", "CUST.ndx", index_after)


def main():
    # add_append: Pear (3 x 1.5, note "box") and Apple (2, no price) after Kiwi.
    case("add_append",
         [(["Kiwi", "1"], 0)],
         [(["Kiwi", "1"], 0), (["Pear", "3", "1.5", "4.50", "box"], 0), (["Apple", "2", "", "!N/A"], 0)],
         ndx([("Kiwi", 1)], 20),
         ndx([("Apple", 3), ("Kiwi", 1), ("Pear", 2)], 20))

    # add_chain: records 1-8, 7 -> 3 deleted (no keys in the index); Seven
    # fills 7, Three fills 3, Nine is appended.
    before = [(["R%d" % i], 0) for i in range(1, 9)]
    before[2] = (["R3"], DELETED)
    before[6] = (["R7"], DELETED + 3)
    live = [("R%d" % i, i) for i in (1, 2, 4, 5, 6, 8)]
    after = list(before)
    after[6] = (["Seven", "", "", "!N/A"], 0)
    after[2] = (["Three", "", "", "!N/A"], 0)
    after.append((["Nine", "", "", "!N/A"], 0))
    keys_after = sorted(live + [("Seven", 7), ("Three", 3), ("Nine", 9)])
    case("add_chain", before, after, ndx(sorted(live), 20), ndx(keys_after, 20), 7, 0)

    # add_batches: 12 records into an empty file, index updated every 5.
    names = ["Lemon", "Fig", "Kiwi", "Apple", "Date", "Melon", "Grape", "Cherry", "Plum", "Lime",
             "Banana", "Olive"]
    after = [([n, "", "", "!N/A"], 0) for n in names]
    case("add_batches", [], after, ndx([], 20),
         ndx(sorted((n, i + 1) for i, n in enumerate(names)), 20))

    # add_limit: 48 records and an index of 10 entries a block, which holds
    # (10 / 2) x 10 - 2 = 48 records. The index is marked not current (its
    # keys are not needed: the limit is reached before any key is made).
    full = [(["R%d" % i], 0) for i in range(1, 49)]
    stale = ndx([], 10, not_current=True)
    case("add_limit", full, full, stale, stale)

    # add_movement: page 1 NAME (A 10), ONE (C 3, "1"), HID (A 3, hidden);
    # page 2 NOTE (A 6). Ret in NAME steps over ONE and HID to page 2; F1
    # there steps back over both to NAME.
    moving = [("NAME", "A", 3, 0, 3, 6, 10, "", 1),
              ("ONE", "C", 4, 0, 4, 6, 3, "1", 1),
              ("HID", "A", 5, 0, 5, 6, 3, "", 1, True),
              ("NOTE", "A", 3, 0, 3, 6, 6, "", 2)]
    write("add_movement", "files", "CUST.scn", scn(moving))
    write("add_movement", "files", "CUST.fil", fil([], 0, moving))
    write("add_movement", "files", "CUST.ndx", ndx([], 20))
    write("add_movement", "expect", "CUST.fil", fil([(["Bo", "1", "", "note"], 0)], 0, moving))
    write("add_movement", "expect", "CUST.ndx", ndx([("Bo", 1)], 20))

if __name__ == "__main__":
    main()

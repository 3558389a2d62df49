#!/usr/bin/env python3
"""Writes files/ and expect/ of the transfer_* end-to-end cases byte by byte.

The record files and indexes come from the packers of
add_append/make_fixtures.py (the same form: NAME A 10, QTY N 4, PRICE N 6,
TOTAL C 8, NOTE A 6); the ".asc" data and the transfer forms are written
here. Run it from anywhere; it writes next to itself (tests/e2e/transfer_*/).
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.dirname(HERE)

spec = importlib.util.spec_from_file_location("add_fixtures", os.path.join(E2E, "add_append", "make_fixtures.py"))
fx = importlib.util.module_from_spec(spec)
spec.loader.exec_module(fx)

DELETED = fx.DELETED


def form_file(chars, lf_only, fields, owner="CUST", widths=None):
    """A transfer form: three raw characters, lf_only, 3 x 114 numbers, "|", the owner."""
    def column(values):
        values = list(values) + [0] * (114 - len(values))
        return "".join("%d " % v for v in values)
    text = " %d " % lf_only + column(fields) + column(widths or []) + column([]) + "|" + owner.rjust(8)
    return chars + text.encode("latin-1")


def files_of(case, records, head=0, index=None, with_index=True):
    fx.write(case, "files", "CUST.scn", fx.scn())
    fx.write(case, "files", "CUST.fil", fx.fil(records, head))
    if with_index:
        fx.write(case, "files", "CUST.ndx", index if index is not None else fx.ndx([], 20))


def main():
    # transfer_add_chain: records 1-8 with the chain 7 -> 3; a file written
    # the way spreadsheets write it (CR LF line ends, plain words unquoted,
    # quotes doubled inside quoted text) fills 7, then 3, then appends 9.
    before = [(["R%d" % i], 0) for i in range(1, 9)]
    before[2] = (["R3"], DELETED)
    before[6] = (["R7"], DELETED + 3)
    live = [("R%d" % i, i) for i in (1, 2, 4, 5, 6, 8)]
    files_of("transfer_add_chain", before, 7, fx.ndx(sorted(live), 20))
    fx.write("transfer_add_chain", "files", "IN.asc",
             b'Seven,7,1.5,,box\r\n"Say ""hi""",3,,,"a,b"\r\n  "Nine",9\r\n')
    after = list(before)
    after[6] = (["Seven", "7", "1.5", "", "box"], 0)
    after[2] = (['Say "hi"', "3", "", "", "a,b"], 0)
    after.append((["Nine", "9"], 0))
    fx.write("transfer_add_chain", "expect", "CUST.fil", fx.fil(after, 0))
    keys = sorted(live + [("Seven", 7), ('Say "hi"', 3), ("Nine", 9)])
    fx.write("transfer_add_chain", "expect", "CUST.ndx", fx.ndx(keys, 20))

    # transfer_add_full: 47 records, an index of 10 entries a block (at most
    # 48 records): one line loads, then "File is full".
    full = [(["R%d" % i], 0) for i in range(1, 48)]
    stale = fx.ndx([], 10, not_current=True)
    files_of("transfer_add_full", full, 0, stale)
    fx.write("transfer_add_full", "files", "IN.asc", b'"A"\r\n"B"\r\n"C"\r\n')
    fx.write("transfer_add_full", "expect", "CUST.fil", fx.fil(full + [(["A"], 0)], 0))

    # transfer_form_saved: an ADD with a hand-made list (NOTE, a skip, NAME)
    # saved as LIST.xdf, then a second ADD that loads it.
    files_of("transfer_form_saved", [])
    fx.write("transfer_form_saved", "files", "IN.asc", b'"n1","skip me","First"\r\n"n2",x,"Second"\r\n')
    fx.write("transfer_form_saved", "expect", "LIST.xdf", form_file(b',"\n', 0, [5, -1, 1]))
    fx.write("transfer_form_saved", "expect", "CUST.fil",
             fx.fil([(["First", "", "", "", "n1"], 0), (["Second", "", "", "", "n2"], 0),
                     (["First", "", "", "", "n1"], 0), (["Second", "", "", "", "n2"], 0)], 0))

    # transfer_order_pages: stored OUT forms: 25 entries (the five fields
    # five times); one of another file with other break characters; one
    # naming a field this form lacks.
    files_of("transfer_order_pages", [])
    fx.write("transfer_order_pages", "files", "LONG.xfd", form_file(b',"\n', 0, [1, 2, 3, 4, 5] * 5))
    fx.write("transfer_order_pages", "files", "OTHER.xfd", form_file(b'\t\0\n', 1, [3, 1], owner="SALES"))
    fx.write("transfer_order_pages", "files", "BAD.xfd", form_file(b',"\n', 0, [1, 9]))

    # transfer_out_all: every field of three records, the default
    # characters; record 2 is deleted and not written.
    out_records = [(["Smith, Jo", " 12", "-1,234", "  3.00", 'a "q"'], 0),
                   (["Gone"], DELETED),
                   (["", "-3", "", "", ""], 0),
                   (["  lead", "0", ".5", "x", "trail "], 0)]
    # No index: an empty one would not match the records.
    files_of("transfer_out_all", out_records, with_index=False)
    fx.write("transfer_out_all", "expect", "OUT.asc",
             b'"Smith, Jo",12,-1234,  3.00,"a ""q""",\r\n'
             b'"",-3,,,"",\r\n'
             b'"  lead",0,.5,x,"trail ",\r\n')

    # transfer_round_trip: what transfer_out_all wrote, loaded into an empty
    # CUST: the alphanumeric fields come back byte for byte, the numbers as
    # the export wrote them.
    files_of("transfer_round_trip", [])
    with open(os.path.join(E2E, "transfer_out_all", "expect", "OUT.asc"), "rb") as f:
        fx.write("transfer_round_trip", "files", "OUT.asc", f.read())
    back = [(["Smith, Jo", "12", "-1234", "  3.00", 'a "q"'], 0),
            (["", "-3", "", "", ""], 0),
            (["  lead", "0", ".5", "x", "trail "], 0)]
    fx.write("transfer_round_trip", "expect", "CUST.fil", fx.fil(back, 0))

    # transfer_merge_key: QTY and NOTE merged into the records found by NAME
    # (the index key); a key no record holds is skipped; a line with fewer
    # items keeps the other field.
    people = [(["Ann", "1", "", "", "old"], 0), (["Bob", "2", "", "", "old"], 0), (["Cy", "3", "", "", "old"], 0)]
    files_of("transfer_merge_key", people, 0, fx.ndx([("Ann", 1), ("Bob", 2), ("Cy", 3)], 20))
    fx.write("transfer_merge_key", "files", "IN.asc", b'"Cy",30,"new"\r\n"Zed",9,"x"\r\n"Ann",10\r\n')
    merged = [(["Ann", "10", "", "", "old"], 0), (["Bob", "2", "", "", "old"], 0), (["Cy", "30", "", "", "new"], 0)]
    fx.write("transfer_merge_key", "expect", "CUST.fil", fx.fil(merged, 0))
    fx.write("transfer_merge_key", "expect", "CUST.ndx", fx.ndx([("Ann", 1), ("Bob", 2), ("Cy", 3)], 20))

    # transfer_field_list: a form of 12 text fields F1 .. F12, ten to a page
    # of the field list.
    twelve = [("F%d" % i, "A", 3 + (i - 1) % 10, 0, 3 + (i - 1) % 10, 6, 4, "", 1 + (i - 1) // 10)
              for i in range(1, 13)]
    fx.write("transfer_field_list", "files", "CUST.scn", fx.scn(twelve))
    fx.write("transfer_field_list", "files", "CUST.fil", fx.fil([], 0, twelve))

    # transfer_add_other_dir: the data file in the subdirectory SUB; the
    # index, updated for each line, is still written in the data directory.
    files_of("transfer_add_other_dir", [(["Kiwi"], 0)], 0, fx.ndx([("Kiwi", 1)], 20))
    fx.write("transfer_add_other_dir", "files/SUB", "IN.asc", b'"Fig"\r\n')
    fx.write("transfer_add_other_dir", "expect", "CUST.fil", fx.fil([(["Kiwi"], 0), (["Fig"], 0)], 0))
    fx.write("transfer_add_other_dir", "expect", "CUST.ndx", fx.ndx([("Fig", 2), ("Kiwi", 1)], 20))

    # transfer_out_disk_full: the same records onto a disk that takes 10 bytes.
    files_of("transfer_out_disk_full", out_records, with_index=False)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Python's csv module as the peer of the transfer tests.

  csv_peer.py read FILE              prints each row of FILE, one line per
                                     row, each field as hex, fields split by
                                     a blank ("-" for an empty field)
  csv_peer.py write all|minimal ROWS OUT
                                     writes the rows of ROWS (lines in the
                                     form above) to OUT with the csv writer
"""
import csv
import sys


def to_hex(field):
    return field.encode("latin-1").hex() or "-"


def from_hex(text):
    return "" if text == "-" else bytes.fromhex(text).decode("latin-1")


def main():
    if sys.argv[1] == "read":
        with open(sys.argv[2], newline="", encoding="latin-1") as f:
            for row in csv.reader(f):
                print(" ".join(to_hex(field) for field in row))
    else:
        quoting = csv.QUOTE_ALL if sys.argv[2] == "all" else csv.QUOTE_MINIMAL
        with open(sys.argv[3], encoding="ascii") as f:
            rows = [[from_hex(t) for t in line.split()] for line in f if line.strip()]
        with open(sys.argv[4], "w", newline="", encoding="latin-1") as f:
            csv.writer(f, quoting=quoting).writerows(rows)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Compares the year tables of conversion destinations row by row with dbfread, a reader
independent of ours: every folder given after the first must hold, in each IMPnn<year>.DBF
of the first, the same rows (deleted rows are not rows), each taxpayer's rows in the same
order (where the rows of different taxpayers stand in the file is no part of the data).

Usage: same_tables.py <year> <reference folder> <folder>...
Exit 0 when all agree; 1 with the first difference of each folder on stderr."""
import os
import sys

import dbfread


def tables(folder, year):
    found = {}
    for name in os.listdir(folder):
        upper = name.upper()
        if upper.startswith("IMP") and upper.endswith(year + ".DBF") and len(upper) == 11:
            found[upper] = os.path.join(folder, name)
    return found


def rows(path):
    found = [dict(r) for r in dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict")]
    return sorted(found, key=lambda r: r.get("CPF", ""))  # stable: each CPF's own order kept


def main():
    year, reference, others = sys.argv[1], sys.argv[2], sys.argv[3:]
    expected = {name: rows(path) for name, path in tables(reference, year).items()}
    if not expected:
        print(f"no tables in {reference}", file=sys.stderr)
        return 1
    failed = False
    for folder in others:
        found = tables(folder, year)
        for name, want in sorted(expected.items()):
            if name not in found:
                print(f"{folder}: {name} is missing", file=sys.stderr)
                failed = True
                break
            got = rows(found[name])
            if got != want:
                failed = True
                print(f"{folder}: {name} has {len(got)} rows, the reference {len(want)}",
                      file=sys.stderr)
                for a, b in zip(got, want):
                    if a != b:
                        diff = {k: (a.get(k), b.get(k)) for k in b if a.get(k) != b.get(k)}
                        print(f"  first differing row: {diff}", file=sys.stderr)
                        break
                break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

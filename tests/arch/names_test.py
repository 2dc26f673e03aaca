#!/usr/bin/python3
"""names_test.py: a named value read or written in several folders is a constant.

The program's own C++ sources under src/ (not the tests) are read. A string literal given
as the name to one of the run-time's named-value readers and writers (text_value,
number_value, int_value, flag_value, date_value, yes_value, array_value, named_value,
list_item, list_number, put_value, put_item) is a name written as a string. A name written
so in two folders or more must be one constant of src/rt/names.h, used in each of them:
a misspelt constant fails to compile, a misspelt string reads as unset. Each such name is
told with the places that write it.

Usage: names_test.py <source root>
"""
import collections
import os
import re
import subprocess
import sys

READERS = ("text_value", "number_value", "int_value", "flag_value", "date_value", "yes_value",
           "array_value", "named_value", "list_item", "list_number", "put_value", "put_item")
# The reader called by its own name (not a member of another object), its first argument a
# literal that reads as a variable name.
CALL = re.compile(r"(?<![.\w>])(?:" + "|".join(READERS) + r")\(\s*\"([A-Z][A-Z0-9_]*)\"")


def program_sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "src"], capture_output=True,
                            text=True, check=False)
    if listed.returncode != 0:
        return None
    for path in listed.stdout.splitlines():
        name = os.path.basename(path)
        if not name.endswith((".cpp", ".h")) or name.endswith("_test.cpp") or "test" in name:
            continue
        yield path


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    sources = program_sources(root)
    if sources is None:
        print("not a git checkout: nothing to check")
        return 77
    places = collections.defaultdict(lambda: collections.defaultdict(list))
    for path in sources:
        folder = path.split("/")[1]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for m in CALL.finditer(line):
                    places[m.group(1)][folder].append(f"{path}:{number}")
    faults = 0
    for name in sorted(places):
        folders = places[name]
        if len(folders) < 2:
            continue
        faults += 1
        where = ", ".join(p for f in sorted(folders) for p in folders[f])
        print(f"\"{name}\" is written as a string in {len(folders)} folders "
              f"(make it var::{name} of src/rt/names.h): {where}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""names_test.py: a named value read or written in several folders is a constant.

The program's own C++ sources under src/ (not the tests) are read. A string literal given
as the name to one of the run-time's named-value readers and writers (text_value,
number_value, int_value, flag_value, date_value, yes_value, array_value, named_value,
list_item, list_number, put_value, put_item), or to the tax engine's short readers and
writers of the same values (num, txt, is, flag, date, integer, put, put_text, put_flag of
src/tax/values.h: written tax::num, or num where the file brings it in with a using
declaration or is the tax engine's own), or to the printout's readers (num and txt of
src/print/sheet.h, in the printout's files), is a name written as a string. A name written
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
# literal that reads as a variable name (a literal that starts a computed name is not one).
CALL = re.compile(r"(?<![.\w>])(?:" + "|".join(READERS) + r")\(\s*\"([A-Z][A-Z0-9_]*)\"\s*[,)]")
# The tax engine's readers and writers of declaration values (src/tax/values.h).
TAX_READERS = ("num", "txt", "is", "flag", "date", "integer", "put", "put_text", "put_flag")
TAX_CALL = re.compile(r"(?<![.\w>:])(tax::)?(" + "|".join(TAX_READERS) +
                      r")\(\s*\"([A-Z][A-Z0-9_]*)\"\s*[,)]")
USING_ONE = re.compile(r"^\s*using\s+(?:kv::)?tax::(\w+)\s*;")
USING_ALL = re.compile(r"^\s*using\s+namespace\s+(?:kv::)?tax\s*;")


# The printout's readers of the same values (src/print/sheet.h), called by their short
# names inside the printout's folder.
PRINT_READERS = ("num", "txt")


def tax_names_in_reach(path, lines):
    """The short readers a file may call without tax:: (all the tax engine's in its own
    files and where the file uses the namespace, else those it names in a using line; the
    printout's in the printout's files)."""
    if path.startswith("src/tax/"):
        return set(TAX_READERS)
    reach = set(PRINT_READERS) if path.startswith("src/print/") else set()
    for line in lines:
        if USING_ALL.match(line):
            return set(TAX_READERS)
        m = USING_ONE.match(line)
        if m:
            reach.add(m.group(1))
    return reach


def names_written(path, lines):
    """(line number, name) for each name written as a string to a reader or writer."""
    reach = tax_names_in_reach(path, lines)
    for number, line in enumerate(lines, 1):
        for m in CALL.finditer(line):
            yield number, m.group(1)
        for m in TAX_CALL.finditer(line):
            if m.group(1) or m.group(2) in reach:
                yield number, m.group(3)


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
            lines = f.readlines()
        for number, name in names_written(path, lines):
            places[name][folder].append(f"{path}:{number}")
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

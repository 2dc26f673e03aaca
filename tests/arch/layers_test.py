#!/usr/bin/python3
"""layers_test.py: the folders of src/ keep their order from the ground up.

A folder includes only folders below it: src/rt, then src/term, src/dbf and src/sys (one
level, none including another), src/toolkit, src/storage, src/workspace, src/screens,
src/lookups, src/tax, src/fields, src/capgain, src/grid, src/print, then src/darf,
src/export, src/import and src/office (one level), src/shell, src/pages and src/desk. So no
two folders include each other and no include loop spans two folders. A folder not in the
list, or an include of a higher folder, fails with the file and line that does it. The
tests beside the code (files named *test*) may drive the folders above theirs.

Usage: layers_test.py <source root>
"""
import os
import re
import sys

LEVELS = [["rt"], ["term", "dbf", "sys"], ["toolkit"], ["storage"], ["workspace"],
          ["screens"], ["lookups"], ["tax"], ["fields"], ["capgain"], ["grid"], ["print"],
          ["darf", "export", "import", "office"], ["shell"], ["pages"], ["desk"]]
LEVEL = {folder: n for n, group in enumerate(LEVELS) for folder in group}
INCLUDE = re.compile(r'\s*#\s*include\s+"([A-Za-z0-9_]+)/')


def main():
    src = os.path.join(os.path.abspath(sys.argv[1]), "src")
    faults = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LEVEL:
            faults.append(f"src/{folder}: a folder without a place in the layer order")
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")) or "test" in name:
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) == folder:
                        continue
                    target = m.group(1)
                    if target not in LEVEL:
                        faults.append(f"src/{folder}/{name}:{number}: includes {target}/, "
                                      "a folder without a place in the layer order")
                    elif LEVEL[target] >= LEVEL[folder]:
                        faults.append(f"src/{folder}/{name}:{number}: includes {target}/, "
                                      f"which is not below {folder}/")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layer faults" if faults else "the folders keep their order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

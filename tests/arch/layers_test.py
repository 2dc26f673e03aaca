#!/usr/bin/python3
"""layers_test.py: the folders of src/ keep their order from the ground up.

A folder includes only folders below it: src/rt, then src/term, src/dbf and src/sys (one
level, none including another), src/toolkit, src/storage, src/workspace, src/screens,
src/lookups, src/tax, src/fields, src/capgain, src/grid, src/print, then src/darf,
src/export, src/import and src/office (one level), src/shell, src/pages and src/desk. So no
two folders include each other and no include loop spans two folders. A folder not in the
list, or an include of a higher folder, fails with the file and line that does it. The
tests beside the code (files named *test*) may drive the folders above theirs.

Inside the folders that have none left (LOOP_FREE), no include loop runs between their
files either: a file's header and its source are one unit, and a unit that includes
another's header depends on it; a loop of such units fails, its units named.

Usage: layers_test.py <source root>
"""
import os
import re
import sys

from verdict import verdict

LEVELS = [["rt"], ["term", "dbf", "sys"], ["toolkit"], ["storage"], ["workspace"],
          ["screens"], ["lookups"], ["tax"], ["fields"], ["capgain"], ["grid"], ["print"],
          ["darf", "export", "import", "office"], ["shell"], ["pages"], ["desk"]]
LEVEL = {folder: n for n, group in enumerate(LEVELS) for folder in group}
INCLUDE = re.compile(r'\s*#\s*include\s+"([A-Za-z0-9_]+)/')
HEADER = re.compile(r'\s*#\s*include\s+"([A-Za-z0-9_]+)/([A-Za-z0-9_]+)\.h"')
# The folders whose files include one another without a loop; a folder joins the list
# once its loops are broken.
LOOP_FREE = ["capgain", "export", "fields", "grid", "import", "lookups", "office", "print",
             "toolkit", "workspace"]


def include_loops(path, folder):
    """The loops of units (a header with its source) inside one folder, each as the sorted
    names of its units."""
    graph = {}
    for name in sorted(os.listdir(path)):
        if not name.endswith((".h", ".cpp")) or "test" in name:
            continue
        unit = name.rsplit(".", 1)[0]
        graph.setdefault(unit, set())
        with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = HEADER.match(line)
                if m and m.group(1) == folder and m.group(2) != unit:
                    graph[unit].add(m.group(2))
    # Strongly connected components (Tarjan), without recursion.
    index, low, on_stack, stack, loops = {}, {}, set(), [], []
    for root in graph:
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            unit, edges = work[-1]
            step = next(edges, None)
            if step is not None:
                if step not in graph:
                    continue
                if step not in index:
                    index[step] = low[step] = len(index)
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(graph[step]))))
                elif step in on_stack:
                    low[unit] = min(low[unit], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    return loops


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
        if folder in LOOP_FREE:
            for loop in include_loops(path, folder):
                faults.append(f"src/{folder}: an include loop between " + ", ".join(loop))
    return verdict(faults, "{} layer faults", "the folders keep their order")


if __name__ == "__main__":
    sys.exit(main())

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

An include is read as the compiler finds it: one written without its folder
(#include "window.h") is the file beside the including one when there is one, and
otherwise the file of that name at the top of src/; the top of src/ belongs to no layer.

The README's "Layout" names every folder of src/ once, in the order of the layers.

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
# The quoted include: its folder (absent when written without one) and its file.
INCLUDE = re.compile(r'\s*#\s*include\s+"(?:([A-Za-z0-9_]+)/)?([A-Za-z0-9_.]+)"')
# The folders whose files include one another without a loop; a folder joins the list
# once its loops are broken.
LOOP_FREE = ["capgain", "export", "fields", "grid", "import", "lookups", "office", "print",
             "toolkit", "workspace"]


def included(line, path):
    """The folder and the file an include line names, as the compiler resolves them from a
    file of the folder `path` (folder None: the top of src/), or None for another line."""
    m = INCLUDE.match(line)
    if not m:
        return None
    folder, name = m.group(1), m.group(2)
    if folder is None and os.path.exists(os.path.join(path, name)):
        folder = os.path.basename(path)
    return folder, name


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
                found = included(line, path)
                if not found or found[0] != folder or not found[1].endswith(".h"):
                    continue
                other = found[1][:-2]
                if other != unit:
                    graph[unit].add(other)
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


def readme_layout(root):
    """The faults of the README's "Layout": a folder of the layers it does not name, or
    names out of their order (the folders of one layer in any order among themselves)."""
    readme = os.path.join(root, "README.md")
    if not os.path.exists(readme):
        return []
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start = text.find("\n## Layout")
    if start < 0:
        return ["README.md: no \"Layout\" section"]
    end = text.find("\n## ", start + 1)
    section = text[start:end if end > 0 else len(text)]
    named = []
    for m in re.finditer(r"`src/([a-z]+)`", section):
        if m.group(1) not in named:
            named.append(m.group(1))
    faults = [f"README.md: \"Layout\" does not name src/{f}" for f in LEVEL if f not in named]
    for before, after in zip(named, named[1:]):
        if before in LEVEL and after in LEVEL and LEVEL[after] < LEVEL[before]:
            faults.append(f"README.md: \"Layout\" names src/{after} after src/{before}, "
                          "which is above it")
    return faults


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
                    found = included(line, path)
                    if not found or found[0] in (None, folder):
                        continue
                    target = found[0]
                    if target not in LEVEL:
                        faults.append(f"src/{folder}/{name}:{number}: includes {target}/, "
                                      "a folder without a place in the layer order")
                    elif LEVEL[target] >= LEVEL[folder]:
                        faults.append(f"src/{folder}/{name}:{number}: includes {target}/, "
                                      f"which is not below {folder}/")
        if folder in LOOP_FREE:
            for loop in include_loops(path, folder):
                faults.append(f"src/{folder}: an include loop between " + ", ".join(loop))
    faults += readme_layout(os.path.dirname(src))
    return verdict(faults, "{} layer faults", "the folders keep their order")


if __name__ == "__main__":
    sys.exit(main())

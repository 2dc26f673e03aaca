#!/usr/bin/python3
"""format_test.py: every C++ source of the tree is as clang-format writes it.

The sources git tracks under src/, tests/ and bench/ (.h and .cpp) are checked with the
repository's .clang-format (clang-format --dry-run -Werror); a file that drifted is named,
and `clang-format -i FILE` puts it right. Exit 77 (skipped) without clang-format.

Usage: format_test.py <source root>
"""
import os
import shutil
import subprocess
import sys


def main():
    root = os.path.abspath(sys.argv[1])
    tool = shutil.which("clang-format")
    if tool is None:
        print("clang-format is not installed: the format check is skipped")
        return 77
    listed = subprocess.run(["git", "-C", root, "ls-files", "src", "tests", "bench"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        print("not a git checkout: the format check is skipped")
        return 77
    files = [f for f in listed.stdout.split() if f.endswith((".h", ".cpp"))]
    # One run over all the files: it names each place that differs as "file:line:col: ".
    run = subprocess.run([tool, "--dry-run", "-Werror"] + files, cwd=root,
                         capture_output=True, text=True)
    drifted = sorted({line.split(":", 1)[0] for line in run.stderr.splitlines()
                      if ": error: " in line})
    if run.returncode != 0 and not drifted:
        print(run.stderr)
        return 1
    for f in drifted:
        print(f"{f}: not as clang-format writes it (clang-format -i {f})")
    print(f"{len(drifted)} of {len(files)} files drifted" if drifted
          else f"{len(files)} files as clang-format writes them")
    return 1 if drifted else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""warnings_test.py: a compiler warning in the project's own sources stops the build.

Every file the build compiles from the source tree (compile_commands.json of the build
folder) is compiled with -Wall -Wextra -Werror, without a flag that turns all warnings or
their errors off (-w, -Wno-error), and with no folder of the source tree included as a
system folder (-isystem), where the compiler keeps quiet. Only
the system's and the libraries' headers (GoogleTest's among them) stay outside.

A warning may still be silenced where it must, one line at a time: each line of the
sources that does it (#pragma ... diagnostic ignored, -Wno-<name> in a CMake file) says
why in a comment on that same line.

Usage: warnings_test.py <source root> <build folder>
"""
import json
import os
import re
import shlex
import subprocess
import sys

from verdict import verdict

REQUIRED = ("-Wall", "-Wextra", "-Werror")
SILENCING = re.compile(r"^(-w|-Wno-error(=.*)?)$")
PRAGMA = re.compile(r"#\s*pragma\s+(GCC|clang)\s+diagnostic\s+ignored")
CMAKE_WNO = re.compile(r"(?<![\w-])-Wno-[\w=+-]+")


def inside(path, folder):
    return os.path.commonpath([path, folder]) == folder


def check_commands(root, build):
    faults = []
    path = os.path.join(build, "compile_commands.json")
    if not os.path.exists(path):
        return [f"{path}: missing (the configure writes it with CMAKE_EXPORT_COMPILE_COMMANDS)"]
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    own = 0
    for e in entries:
        source = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not inside(source, root) or inside(source, build):
            continue
        own += 1
        args = e.get("arguments") or shlex.split(e["command"])
        name = os.path.relpath(source, root)
        for flag in REQUIRED:
            if flag not in args:
                faults.append(f"{name}: compiled without {flag}")
        for a in args:
            if SILENCING.match(a):
                faults.append(f"{name}: {a} turns the warnings or their errors off")
        for i, a in enumerate(args):
            folder = a[len("-isystem"):] if a.startswith("-isystem") else None
            if folder == "" and i + 1 < len(args):
                folder = args[i + 1]
            if folder and inside(os.path.realpath(os.path.join(e["directory"], folder)), root):
                faults.append(f"{name}: {folder} of the source tree included as a system folder")
    if own == 0:
        faults.append(f"{path}: no file of the source tree in it")
    return faults


def check_silencing(root):
    listed = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True)
    if listed.returncode != 0:
        return []
    faults = []
    for f in listed.stdout.split():
        base = os.path.basename(f)
        source = f.endswith((".h", ".cpp", ".c"))
        cmake = base == "CMakeLists.txt" or f.endswith(".cmake")
        if not (source or cmake) or f == "tests/arch/warnings_test.py":
            continue
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                if source and PRAGMA.search(line) and "//" not in line:
                    faults.append(f"{f}:{number}: a warning silenced without saying why")
                if cmake:
                    code = line.split("#", 1)[0]
                    if CMAKE_WNO.search(code) and "#" not in line:
                        faults.append(f"{f}:{number}: a warning silenced without saying why")
    return faults


def main():
    root = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    faults = check_commands(root, build) + check_silencing(root)
    return verdict(faults, "{} faults", "warnings stop the build of every own source")


if __name__ == "__main__":
    sys.exit(main())

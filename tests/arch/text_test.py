#!/usr/bin/python3
"""text_test.py: the sources are UTF-8 and so is every text literal meant as UTF-8.

The files git tracks under src/, tests/ and bench/ are checked:
- every source file (.h, .cpp, .py, .cmake, .sh, .md, CMakeLists.txt) reads as UTF-8;
  the print files and other byte fixtures of the tests (expected/, data files) are bytes
  of their own code page and are not read;
- in the C++ sources, every string literal given to the conversion helpers cp850() and
  cp1252() (which take UTF-8) is clean UTF-8 once its escapes are read: a lone byte such
  as "\\xA0" there turns into "?" on screen;
- in the program's own C++ sources (not the tests), a literal that holds words and raw
  code-page bytes ("N\\xE3o", "informa\\x87oes") is text that went round the helpers:
  it must be written in UTF-8 and converted. Literals of bytes alone (frame characters,
  markers, conversion tables) are bytes and stay as they are.
Each fault is named with its file and line.

Usage: text_test.py <source root>
"""
import os
import re
import subprocess
import sys

from verdict import verdict

SOURCE_SUFFIXES = (".h", ".cpp", ".py", ".cmake", ".sh", ".md")
HELPERS = ("cp850", "cp1252")
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def literal_bytes(body):
    """The bytes a C++ narrow string literal's body (between the quotes) stands for, the
    file being UTF-8."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1] if i + 1 < len(body) else ""
        if n == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j] or "0", 16) & 0xFF)
            i = j
        elif n in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        elif n in "uU":
            size = 4 if n == "u" else 8
            out += chr(int(body[i + 2:i + 2 + size], 16)).encode("utf-8")
            i += 2 + size
        else:
            out += {"n": b"\n", "t": b"\t", "r": b"\r", "a": b"\a", "b": b"\b", "f": b"\f",
                    "v": b"\v"}.get(n, n.encode("utf-8"))
            i += 2
    return bytes(out)


def tokens(text):
    """(kind, value, line) of a C++ text: "id" identifiers, "str" narrow string literals
    (their body), "raw" raw and prefixed-wide literals, "p" any other character; comments
    and character literals are left out."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"' or (IDENT.match(text, i) and re.match(r'(u8|u|U|L)?R?"', text[i:i + 4])):
            m = re.match(r'(u8|u|U|L)?(R?)"', text[i:i + 4])
            prefix, raw = m.group(1) or "", m.group(2)
            i += m.end()
            if raw:
                d = text.index("(", i)
                end = ")" + text[i:d] + '"'
                j = text.index(end, d)
                yield ("raw", "", line)
                line += text.count("\n", i, j)
                i = j + len(end)
                continue
            j = i
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield ("str" if prefix in ("", "u8") else "raw", text[i:j], line)
            i = j + 1
        elif IDENT.match(text, i):
            m = IDENT.match(text, i)
            yield ("id", m.group(0), line)
            i = m.end()
        else:
            yield ("p", c, line)
            i += 1


def clean(b):
    try:
        b.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def literal_faults(path, text, program_source):
    faults = []
    seen = list(tokens(text))
    for k, (kind, value, line) in enumerate(seen):
        if kind != "str":
            continue
        b = literal_bytes(value)
        if clean(b):
            continue
        # The literal, or the first of adjacent literals, right after "cp850(" / "cp1252(".
        first = k
        while first > 0 and seen[first - 1][0] in ("str", "raw"):
            first -= 1
        given = first >= 2 and seen[first - 1][:2] == ("p", "(") and \
            seen[first - 2][0] == "id" and seen[first - 2][1] in HELPERS
        if given:
            faults.append(f"{path}:{line}: a literal given to {seen[first - 2][1]}() is not "
                          f"clean UTF-8: \"{value}\"")
        elif program_source and re.search(rb"[A-Za-z]", b):
            faults.append(f"{path}:{line}: text in raw code-page bytes, not UTF-8 through "
                          f"cp850()/cp1252(): \"{value}\"")
    return faults


def is_test_file(path):
    name = os.path.basename(path)
    return path.startswith(("tests/", "bench/")) or name.endswith("_test.cpp") or \
        "test_support" in name or "_test_" in name


def check(root, files):
    faults = []
    for f in files:
        name = os.path.basename(f)
        if not (f.endswith(SOURCE_SUFFIXES) or name == "CMakeLists.txt"):
            continue
        with open(os.path.join(root, f), "rb") as handle:
            data = handle.read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as e:
            line = data[:e.start].count(b"\n") + 1
            faults.append(f"{f}:{line}: the file is not UTF-8 (byte 0x{data[e.start]:02X})")
            continue
        if f.endswith((".h", ".cpp")):
            faults += literal_faults(f, text, not is_test_file(f))
    return faults


def main():
    root = os.path.abspath(sys.argv[1])
    listed = subprocess.run(["git", "-C", root, "ls-files", "src", "tests", "bench"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        print("not a git checkout: the text check is skipped")
        return 77
    files = listed.stdout.split()
    faults = check(root, files)
    return verdict(faults, "{} literal(s) or file(s) not clean UTF-8",
                   f"{len(files)} files checked: sources and text literals are clean UTF-8")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""End-to-end test of the terminal layer in tmux.

The probe program first runs the steps on the memory device and writes the screen expected
after each of them; then it runs on the ncursesw device in a detached tmux session of 80x27,
the same keys are sent with send-keys, and after each step the pane must show exactly the
expected screen. Usage: tmux_test.py <probe> <steps file>. Exit 77 (skip) without tmux.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROWS, COLS = 27, 80
TIMEOUT_S = 10.0


def read_expected(path):
    blocks, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("=== "):
                current = []
                blocks.append(current)
            elif current is not None:
                current.append(line)
    return [normalise(b) for b in blocks]


def normalise(lines):
    lines = [l.rstrip() for l in lines][:ROWS]
    return lines + [""] * (ROWS - len(lines))


def read_steps(path):
    with open(path, encoding="utf-8") as f:
        return [l.split() for l in f.read().split("\n") if l.strip() and not l.startswith("#")]


def mouse_bytes(word):
    """X10 mouse reports (press, release) for "click:row,col" in cell coordinates; the pane's
    first line is the menu line, cell row -1."""
    row, col = (int(v) for v in word[len("click:"):].split(","))
    y, x = row + 1, col
    return ["\033[M" + chr(32 + 0) + chr(33 + x) + chr(33 + y),
            "\033[M" + chr(32 + 3) + chr(33 + x) + chr(33 + y)]


class Tmux:
    def __init__(self, socket, config):
        self.base = ["tmux", "-u", "-L", socket, "-f", config]

    def run(self, *args, check=True):
        return subprocess.run(self.base + list(args), capture_output=True, text=True,
                              encoding="utf-8", check=check)

    def send(self, words):
        for word in words:
            if word.startswith("click:"):
                # Press and release in one write, as a terminal reports a quick click: two
                # separate writes let a loaded machine hand the program half a click.
                self.run("send-keys", "-t", "probe", "-l", "".join(mouse_bytes(word)))
            else:
                self.run("send-keys", "-t", "probe", word)

    def capture(self):
        out = self.run("capture-pane", "-p", "-t", "probe").stdout
        return normalise(out.split("\n"))

    def pane(self, fmt):
        return self.run("display-message", "-p", "-t", "probe", fmt).stdout.strip()


def wait_for(tmux, expected):
    deadline = time.monotonic() + TIMEOUT_S
    screen = None
    while time.monotonic() < deadline:
        screen = tmux.capture()
        if screen == expected:
            return None
        time.sleep(0.05)
    return screen


def diff(expected, screen):
    out = []
    for i, (e, s) in enumerate(zip(expected, screen)):
        mark = " " if e == s else "!"
        out.append(f"{mark} expected {i:2}|{e}")
        if e != s:
            out.append(f"{mark}   shown {i:2}|{s}")
    return "\n".join(out)


def main():
    probe, steps_path = sys.argv[1], sys.argv[2]
    if shutil.which("tmux") is None or shutil.which("infocmp") is None:
        print("tmux or infocmp is not installed: the terminal's tmux test is skipped")
        return 77
    steps = read_steps(steps_path)
    with tempfile.TemporaryDirectory() as tmp:
        expected_path = os.path.join(tmp, "expected.txt")
        subprocess.run([probe, "--device=memory", f"--steps={steps_path}", f"--out={expected_path}"],
                       check=True)
        expected = read_expected(expected_path)
        if len(expected) != len(steps):
            print(f"the memory run gave {len(expected)} screens for {len(steps)} steps")
            return 1

        # The pane's terminal type: tmux's own entry (from ncurses-base), whose mouse reports
        # the clicks of the steps imitate.
        term = "tmux-256color"
        if subprocess.run(["infocmp", term], capture_output=True).returncode != 0:
            print(f"the terminfo entry {term} is missing: the terminal's tmux test is skipped")
            return 77
        config = os.path.join(tmp, "tmux.conf")
        with open(config, "w") as f:
            f.write(f'set -g default-terminal "{term}"\nset -g remain-on-exit on\n'
                    "set -g status off\nset -sg escape-time 0\n")
        tmux = Tmux(f"kvterm-{os.getpid()}", config)
        status_path = os.path.join(tmp, "status")
        command = ["env", "LC_ALL=C.UTF-8", "sh", "-c", '"$0" --device=curses; echo $? > "$1"',
                   probe, status_path]
        try:
            tmux.run("new-session", "-d", "-s", "probe", "-x", str(COLS), "-y", str(ROWS), *command)
            for i, screen in enumerate(expected):
                if i > 0:
                    tmux.send(steps[i - 1])
                shown = wait_for(tmux, screen)
                if shown is not None:
                    what = "the first screen" if i == 0 else f"after step {i} ({' '.join(steps[i - 1])})"
                    print(f"tmux pane differs from the memory device {what}:\n{diff(screen, shown)}")
                    return 1
            tmux.send(steps[-1])
            deadline = time.monotonic() + TIMEOUT_S
            # The shell around the probe writes its exit status once it has ended.
            while not (os.path.exists(status_path) and open(status_path).read().endswith("\n")):
                if time.monotonic() > deadline:
                    print("the probe did not end after the last step; the pane shows:\n" +
                          "\n".join(tmux.capture()))
                    return 1
                time.sleep(0.05)
            status = open(status_path).read().strip()
            if status != "0":
                print(f"the probe ended with status {status}")
                return 1
        finally:
            tmux.run("kill-server", check=False)
    print(f"tmux pane matched the memory device on {len(expected)} screens")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Start-up to the main menu, an empty data folder against one with 10,000 taxpayers.

Runs kv2024 in tmux as the shell's tmux tests do (tests/common/kvtmux.py) and
times each start from launching the program to the main menu bar on the screen. First
on a fresh data folder (its first start creates the tables), then on the same folder
after startup_fill put the taxpayers into every year table and as many folders into
the terminal's folder list. Each case: the first start, then the median of the next
starts. Prints the times, the ratio of the two steady starts and the load average.

Usage: startup_bench.py <kv2024> <shipped tables folder> <startup_fill> [taxpayers] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))
import kvtmux as shell  # noqa: E402


def start_once(tmux, data, name):
    before = time.monotonic()
    status = tmux.start(name, data)
    deadline = before + 120
    while time.monotonic() < deadline:
        if shell.MENU_LINE in tmux.screen(name):
            break
        time.sleep(0.005)
    else:
        raise shell.Failure(f"no main menu:\n{tmux.screen(name)}")
    seconds = time.monotonic() - before
    shell.leave(tmux, name, status)
    tmux.run("kill-session", "-t", name, check=False)
    return seconds


def starts(tmux, data, label, runs):
    first = start_once(tmux, data, f"{label}0")
    rest = [start_once(tmux, data, f"{label}{i}") for i in range(1, runs + 1)]
    print(f"{label:>10}: first start {first:6.3f} s, then median {statistics.median(rest):6.3f} s "
          f"({', '.join(f'{r:.3f}' for r in rest)})")
    return statistics.median(rest)


def main():
    program, shipped, fill = (os.path.abspath(a) for a in sys.argv[1:4])
    taxpayers = int(sys.argv[4]) if len(sys.argv) > 4 else 10000
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    print("load average before:", " ".join(f"{v:.2f}" for v in os.getloadavg()))
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "dados")
        os.makedirs(data)
        os.makedirs(os.path.join(tmp, "home"))
        tmux = shell.Tmux(tmp, program, shipped)
        try:
            empty = starts(tmux, data, "empty", runs)
            folders = os.path.join(tmp, "pastas")
            names = [os.path.join(folders, f"C{i:05d}") for i in range(taxpayers)]
            for name in names:
                os.makedirs(name)
            subprocess.run([fill, data, str(taxpayers)], input="\n".join(names) + "\n",
                           text=True, check=True)
            full = starts(tmux, data, f"{taxpayers}", runs)
        finally:
            tmux.kill()
    print(f"ratio {full / empty:.2f}")
    print("load average after:", " ".join(f"{v:.2f}" for v in os.getloadavg()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

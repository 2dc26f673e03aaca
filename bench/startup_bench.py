#!/usr/bin/python3
"""Start-up to the main menu, an empty data folder against one with 10,000 taxpayers.

Starts kv2024 on a terminal of its own (a pseudo-terminal of 80x27, as the shell's tmux
tests give it) and reads what it writes there as it writes it: a start is timed from the
launch of the process to the moment the last cell of the main menu bar has been written,
with no screen polled in between. The program is then ended from the menu (Alt+T, "s"),
untimed. First on a fresh data folder (its first start creates the tables), then on the
same folder after startup_fill put the taxpayers into every year table and as many
folders into the terminal's folder list. Each case: the first start, then min, median and
max of the next starts. Prints the times, the ratio of the two steady medians and the load
average before and after.

The folder check at start keeps a record of the parents it listed beside the folder list
(DIRETnn.PST) and lists none again while they are unchanged (a parent changed less than
three seconds before is not recorded, so the starts begin 3.5 s after the fill); with
--no-record that record is deleted before every start, so each start makes the full check.

Usage: startup_bench.py [--no-record] <kv2024> <shipped tables folder> <startup_fill>
                        [taxpayers] [runs]
"""
import glob
import fcntl
import os
import pty
import re
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 27, 80
# The menu bar as the screen shows it, without its spaces: the program may move the
# cursor over blank cells instead of writing them.
MENU = "DeclaraçãoOpçõesSelecãoImpressãoEnviap/IRPFCópiadeSegurançaFim".encode()
LEAVE_QUESTION = "Confirmasaídadoprograma?".encode()
CONTROL = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()*+].|[@-Z\\-_]|.)"
                     rb"|[\x00-\x20\x7f]")


class Failure(Exception):
    pass


def visible(raw):
    """The characters written, without control sequences and blanks."""
    return CONTROL.sub(b"", raw)


def read_until(fd, raw, marker, deadline):
    """Reads the program's output until the marker shows; returns the output and the time
    the read that completed it came back."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f"no {marker.decode()!r} on the screen")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            chunk = b""
        at = time.monotonic()
        if not chunk:
            raise Failure(f"the program ended before {marker.decode()!r}:\n{visible(raw)[-400:]}")
        raw += chunk
        if marker in visible(raw[-8192:]):
            return raw, at


NO_RECORD = False


def start_once(program, env, folder):
    if NO_RECORD:
        for record in glob.glob(os.path.join(env["DIR2024"], "*.PST")):
            os.remove(record)
    before = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(program, [program], env)
    try:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        raw, shown = read_until(fd, b"", MENU, before + 120)
        seconds = shown - before
        os.write(fd, b"\x1bt")
        raw, _ = read_until(fd, raw, LEAVE_QUESTION, time.monotonic() + 60)
        os.write(fd, b"s")
        while True:  # what is left of the output, until the program has gone
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        raise Failure(f"the program ended with status {os.waitstatus_to_exitcode(status)}")
    return seconds


def starts(program, env, folder, label, runs):
    first = start_once(program, env, folder)
    rest = [start_once(program, env, folder) for _ in range(runs)]
    print(f"{label:>10}: first start {first * 1000:7.1f} ms, then min {min(rest) * 1000:6.1f}, "
          f"median {statistics.median(rest) * 1000:6.1f}, max {max(rest) * 1000:6.1f} ms "
          f"({runs} starts)")
    return rest


def main():
    global NO_RECORD
    args = sys.argv[1:]
    if args and args[0] == "--no-record":
        NO_RECORD = True
        args = args[1:]
    program, shipped, fill = (os.path.abspath(a) for a in args[0:3])
    taxpayers = int(args[3]) if len(args) > 3 else 10000
    runs = int(args[4]) if len(args) > 4 else 30
    print("load average before:", open("/proc/loadavg").read().strip())
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "dados")
        os.makedirs(data)
        os.makedirs(os.path.join(tmp, "home"))
        env = {k: v for k, v in os.environ.items() if k != "TERMINAL"}
        env.update({"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "DIR2024": data,
                    "KV_ROOT": os.path.join(tmp, "drives"),
                    "KV_KEYFILE": os.path.join(tmp, "chave.key"),
                    "HOME": os.path.join(tmp, "home"), "KV_SHIPPED": shipped})
        empty = starts(program, env, tmp, "empty", runs)
        folders = os.path.join(tmp, "pastas")
        names = [os.path.join(folders, f"C{i:05d}") for i in range(taxpayers)]
        for name in names:
            os.makedirs(name)
        subprocess.run([fill, data, str(taxpayers)], input="\n".join(names) + "\n",
                       text=True, check=True)
        # A parent changed less than three seconds ago is never recorded (its stamp could
        # miss a change made within its clock's granularity): the folders of an office are
        # not all made just before a start.
        time.sleep(3.5)
        full = starts(program, env, tmp, f"{taxpayers}", runs)
    print(f"ratio of the medians {statistics.median(full) / statistics.median(empty):.2f}, "
          f"of the minimums {min(full) / min(empty):.2f}")
    print("load average after:", open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())

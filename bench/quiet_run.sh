#!/usr/bin/env bash
# Every figure bench/README.md claims for the batch speeds, in one go (a few minutes on a
# quiet machine), each with the load average before it and the build type:
#   - the shared append against SQLite (WAL and rollback journal), filled at once and with a
#     blank row first, and the opening of the table with its orders: five runs, the ratios
#     of each run, min / median / max;
#   - the natural walk against a chunked read at 100,000 and 1,000,000 rows: five
#     repetitions each, interleaved, the ratio of each, min / median / max; then the whole
#     process of a natural walk of the 1,000,000-row table against `cat` of the same file
#     (five of each, alternated);
#   - loading and recomputing 1,000 declarations of a 1,000 and of a 10,000-taxpayer folder;
#   - the checker over a folder of 1,000; the export of 1,000 of a 10,000-taxpayer folder,
#     beside the menu's batch send of the same 1,000 and the floor of the same 1,000
#     documents (only their forced writes and the hash tool's runs);
#   - the authority import of 1,000 declaration files into folders of 1,000 and 10,000, and
#     the move of 1,000 taxpayers between two folders of 10,000, each with its count of
#     flushes to the disk (strace -c, when strace is installed, in a run of its own).
# Usage: bench/quiet_run.sh [build folder]   (default build/release; run from the worktree)
set -euo pipefail
build=${1:-build/release}
bench=$build/bench
for b in dbf_bench batch_bench checker_bench export_bench import_bench office_bench; do
  [[ -x $bench/$b ]] || { echo "missing $bench/$b: build it first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-quiet-XXXXXX")
trap 'rm -rf "$work"' EXIT
load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }
echo "build type: $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"), $(nproc) cores"
load

# Ratios of ours to the other side, per run (or per repetition), from Google Benchmark's
# JSON files: min / median / max.
summary() {
  python3 - "$@" <<'EOF'
import json, statistics, sys
mode, pairs, files = sys.argv[1], sys.argv[2], sys.argv[3:]
def times(path):
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration": continue
        name = b["name"].split("/")[0]
        out.setdefault(name, {})[b.get("repetition_index", 0)] = b["real_time"] / 1e3
    return out
runs = [times(f) for f in files]
for pair in pairs.split(","):
    ours, other = pair.split(":")
    ratios, a, b = [], [], []
    for t in runs:
        for i, value in sorted(t.get(ours, {}).items()):
            if i in t.get(other, {}):
                a.append(value); b.append(t[other][i]); ratios.append(value / t[other][i])
    if not ratios: continue
    r = sorted(ratios)
    print(f"  {ours} / {other}: {r[0]:.2f} / {statistics.median(r):.2f} / {r[-1]:.2f}"
          f"  (each: {' '.join(f'{x:.2f}' for x in ratios)}; medians {statistics.median(a):.3f} s"
          f" and {statistics.median(b):.3f} s)")
EOF
}

echo
echo "== Shared append, 100,000 rows, and the opening with three orders: five runs"
files=()
for n in 1 2 3 4 5; do
  load
  "$bench/dbf_bench" \
    --benchmark_filter='ours_append_shared|ours_append_blank_shared|sqlite_append|rollback_append|ours_open_shared|sqlite_open|rollback_open' \
    --benchmark_out="$work/append$n.json" --benchmark_out_format=json >/dev/null 2>&1
  files+=("$work/append$n.json")
done
summary runs "ours_append_shared:sqlite_append,ours_append_shared:rollback_append,ours_append_blank_shared:sqlite_append,ours_append_blank_shared:rollback_append,ours_open_shared:sqlite_open,ours_open_shared:rollback_open" "${files[@]}"

# KV_QUIET_ROWS: other sizes (with KV_BENCH_TINY=1, a check of the script in seconds).
for rows in ${KV_QUIET_ROWS:-100000 1000000}; do
  echo
  echo "== Natural walk, $rows rows, against the chunked read: five repetitions, interleaved"
  load
  KV_BENCH_ROWS=$rows KV_BENCH_KEEP="$work/natural$rows" "$bench/dbf_bench" \
    --benchmark_filter='ours_natural_shared|read_natural' --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$work/natural$rows.json" --benchmark_out_format=json >/dev/null 2>&1
  summary reps "ours_natural_shared:read_natural" "$work/natural$rows.json"
done

last=${KV_QUIET_ROWS:-100000 1000000}
last=${last##* }
echo
echo "== Whole process: natural walk of the $last-row table against cat, five of each"
load
python3 - "$bench/dbf_bench" "$work/natural$last/shared.dbf" <<'EOF'
import statistics, subprocess, sys, time
tool, table = sys.argv[1], sys.argv[2]
def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
ours, cat = [], []
for _ in range(5):
    ours.append(timed([tool, "--scan", table]))
    cat.append(timed(["cat", table]))
r = sorted(o / c for o, c in zip(ours, cat))
print(f"  scan {statistics.median(ours):.3f} s, cat {statistics.median(cat):.3f} s (medians);"
      f" ratio of each pair min / median / max {r[0]:.2f} / {statistics.median(r):.2f} / {r[-1]:.2f}")
EOF
rm -rf "$work"/natural*

echo
echo "== Loading + recomputing 1,000 declarations (folders of 1,000 and 10,000 taxpayers)"
load
"$bench/batch_bench" --benchmark_out="$work/batch.json" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$work/batch.json" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
per = {}
for b in runs:
    folder = b["name"].split("/")[1]
    per[folder] = b["real_time"] / 1e3
    print(f"  folder of {folder}: {b['real_time'] / 1e3:.2f} s wall, {b['cpu_time'] / 1e3:.2f} s CPU"
          f" for the 1,000 ({b['real_time'] / 1e3:.2f} ms a declaration)")
if "1000" in per and "10000" in per:
    print(f"  per declaration, 10,000 / 1,000 folder: {per['10000'] / per['1000']:.2f}")
EOF
load

echo
echo "== Checker over a folder of 1,000"
load
"$bench/checker_bench" --benchmark_filter=CheckFolder 2>/dev/null | grep -a 'BM_CheckFolder' | sed 's/\x1b\[[0-9;]*m//g'

echo
echo "== Export of 1,000 declarations of a 10,000-taxpayer folder, and the menu's batch send"
echo "   of the same 1,000 with its boxes answered by keys typed ahead (three repetitions each)"
load
"$bench/export_bench" --benchmark_out="$work/export.json" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$work/export.json" <<'EOF'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    runs.setdefault(b["name"].split("/")[0], []).append(b)
for name, rs in runs.items():
    wall = sorted(r["real_time"] for r in rs)
    cpu = sorted(r["cpu_time"] for r in rs)
    split = ""
    if "load_s" in rs[0]:
        split = "; load / chain / write medians " + " / ".join(
            f"{statistics.median(r[k] for r in rs):.2f}" for k in ("load_s", "chain_s", "write_s")) + " s"
        if "ahead_s" in rs[0]:
            split += f" (of the writing, the document's assembly ahead {statistics.median(r['ahead_s'] for r in rs):.2f} s and in its place {statistics.median(r['assembly_s'] for r in rs):.2f} s)"
        elif "assembly_s" in rs[0]:
            split += f" (of the writing, the document's assembly {statistics.median(r['assembly_s'] for r in rs):.2f} s)"
        if "settle_s" in rs[0]:
            split += (f", the copy handed over {statistics.median(r['copy_s'] for r in rs):.2f} s,"
                      f" the wait at the settles {statistics.median(r['settle_s'] for r in rs):.2f} s")
    print(f"  {name}: wall {' / '.join(f'{w:.2f}' for w in wall)} s, CPU median {statistics.median(cpu):.2f} s{split}")
if "BM_ExportBatch" in runs and "BM_MenuBatchExport" in runs:
    med = lambda n, k: statistics.median(r[k] for r in runs[n])
    print(f"  menu / export_bench, medians: wall {med('BM_MenuBatchExport', 'real_time') / med('BM_ExportBatch', 'real_time'):.2f},"
          f" CPU {med('BM_MenuBatchExport', 'cpu_time') / med('BM_ExportBatch', 'cpu_time'):.2f}")
if "BM_ExportBatch" in runs and "BM_ExportFloor" in runs:
    med = lambda n, k: statistics.median(r[k] for r in runs[n])
    print(f"  export_bench / its floor (disk and hash tool only), medians: wall"
          f" {med('BM_ExportBatch', 'real_time') / med('BM_ExportFloor', 'real_time'):.2f}")
EOF
load

# Wall and CPU time of each run of a Google Benchmark JSON file, with its counters.
times() {
  python3 - "$1" <<'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    unit = {"ms": 1e3, "s": 1, "us": 1e6, "ns": 1e9}[b.get("time_unit", "ns")]
    extra = f", {b['per_file_ms'] * 1e3:.1f} ms a file" if "per_file_ms" in b else ""
    extra += f", {b['taxpayers_moved']:.0f} taxpayers" if "taxpayers_moved" in b else ""
    print(f"  {b['name']}: {b['real_time'] / unit:.2f} s wall, {b['cpu_time'] / unit:.2f} s CPU{extra}")
EOF
}
# The flushes to the disk of a run (fsync, fdatasync), from strace -c.
flushes() {
  command -v strace >/dev/null || { echo "  (strace not installed: flushes not counted)"; return; }
  strace -f -c -e trace=fsync,fdatasync,syncfs -o "$work/strace.txt" "$@" >/dev/null 2>&1
  awk '$NF ~ /^(fsync|fdatasync|syncfs)$/ {print "  " $NF ": " $(NF-1) " calls"}' "$work/strace.txt"
}

echo
echo "== Authority import: 1,000 declaration files into folders of 1,000 and 10,000"
load
"$bench/import_bench" --benchmark_out="$work/import.json" --benchmark_out_format=json >/dev/null 2>&1
times "$work/import.json"
load
files=100
[[ ${KV_BENCH_TINY:-} == 1 ]] && files=2
echo "   flushes of $files files into the folder of 1,000:"
KV_IMPORT_FILES=$files flushes "$bench/import_bench" --benchmark_filter='BM_ImportDeclarations/1000/'

echo
echo "== Moving 1,000 taxpayers of 31 rows between two folders of 10,000"
load
"$bench/office_bench" --benchmark_filter=move_taxpayers --benchmark_out="$work/move.json" \
  --benchmark_out_format=json >/dev/null 2>&1
times "$work/move.json"
load
echo "   flushes of the tiny move (5 taxpayers of folders of 40, the folders' making included):"
KV_BENCH_TINY=1 flushes "$bench/office_bench" --benchmark_filter=move_taxpayers
load

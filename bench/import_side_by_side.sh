#!/usr/bin/env bash
# The authority import of this tree against an earlier commit's, by turns in one run, with
# the figures bench/README.md gives for it ("The import side by side with an earlier
# tree"): the same declaration files (both sides are built with this tree's
# bench/import_bench.cpp and bench/office.h, so they import the same files and count the
# same way) into the folders of 1,000 and 10,000, each run's wall time and its CPU time by
# getrusage (the user's and the kernel's), the load average before each run; then the
# forced writes a file of each side, counted exactly (strace -c over two runs of different
# sizes, their difference divided by the files between them, so the folder's making
# drops out), and, with KV_SIDE_CALLGRIND=n, the instructions a file of each side
# (valgrind's callgrind over n files, the import alone).
#
# Usage: bench/import_side_by_side.sh [earlier commit, default 7affb57]   (from the worktree)
#   KV_SIDE_ROUNDS    pairs of runs (3)          KV_SIDE_FILES     files a run (1000)
#   KV_SIDE_FOLDERS   folders ("1000 10000")     KV_SIDE_CALLGRIND files for callgrind (off)
#   KV_SIDE_OLD_TREE  the earlier tree's worktree (made with git worktree add when missing;
#                     default beside this one, named after it with "-old")
#   KV_SIDE_BUILD     this tree's build folder (build/release)
# Both sides are built (RelWithDebInfo, ccache when present) before the runs.
set -euo pipefail
commit=${1:-7affb57}
rounds=${KV_SIDE_ROUNDS:-3}
files=${KV_SIDE_FILES:-1000}
folders=${KV_SIDE_FOLDERS:-1000 10000}
here=$(pwd)
new_build=${KV_SIDE_BUILD:-build/release}
old_tree=${KV_SIDE_OLD_TREE:-$(dirname "$here")/$(basename "$here")-old}
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-side-XXXXXX")
trap 'rm -rf "$work"' EXIT

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
build() {  # source folder, build folder
  if [[ ! -f $2/CMakeCache.txt ]]; then
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=OFF \
      -DKV_BENCH=ON "${launcher[@]}" >/dev/null
  fi
  cmake --build "$2" --target import_bench -j "${KV_SIDE_JOBS:-6}" >/dev/null
}

if [[ ! -d $old_tree ]]; then
  git -C "$here" worktree add --detach "$old_tree" "$commit" >/dev/null
fi
if [[ $(git -C "$old_tree" rev-parse HEAD) != $(git -C "$here" rev-parse "$commit^{commit}") ]]; then
  echo "$old_tree is not at $commit" >&2
  exit 1
fi
# The earlier tree imports the same files and counts the same way: this tree's bench.
cp bench/import_bench.cpp bench/office.h bench/tiny.h "$old_tree/bench/"
echo "building $commit in $old_tree/build/release and this tree in $new_build ..."
build "$old_tree" "$old_tree/build/release"
build . "$new_build"
old_bin=$old_tree/build/release/bench/import_bench
new_bin=$new_build/bench/import_bench

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "build type: $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$new_build/CMakeCache.txt"), $(nproc) cores,"\
" $(date -u '+%d %b %Y %H:%M UTC'); earlier tree $commit, this tree $(git rev-parse --short HEAD)"\
"$(git diff --quiet HEAD -- src bench || echo ' with changes not committed')"

# One run: side, folder; prints one line and keeps it for the summary.
run() {
  local side=$1 folder=$2 bin out
  [[ $side == before ]] && bin=$old_bin || bin=$new_bin
  out=$work/$side-$folder-$RANDOM.json
  local before
  before=$(load)
  KV_IMPORT_FILES=$files "$bin" --benchmark_filter="BM_ImportDeclarations/$folder/" \
    --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
  python3 - "$out" "$side" "$folder" "$before" >>"$work/runs.txt" <<'EOF'
import json, sys
out, side, folder, load = sys.argv[1:]
for b in json.load(open(out))["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    unit = {"ms": 1e3, "s": 1, "us": 1e6, "ns": 1e9}[b.get("time_unit", "ns")]
    print(side, folder, f"{b['real_time'] / unit:.1f}", f"{b['cpu_s']:.1f}",
          f"{b['cpu_user_s']:.1f}", f"{b['cpu_kernel_s']:.1f}", load.replace(" ", "/"))
EOF
  tail -n 1 "$work/runs.txt" | awk '{printf "  %-6s folder of %-5s %7s s wall, CPU %6s s (user %s, kernel %s), load %s\n", $1, $2, $3, $4, $5, $6, $7}'
}

echo
echo "== $files files a run, by turns ($rounds pairs a folder, the side first alternating)"
for folder in $folders; do
  for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then run before "$folder"; run after "$folder"; else run after "$folder"; run before "$folder"; fi
  done
done
python3 - "$work/runs.txt" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    side, folder, wall, cpu = line.split()[:4]
    runs.setdefault((folder, side), []).append((float(wall), float(cpu)))
print("  medians (after / before):")
for folder in sorted({f for f, _ in runs}, key=int):
    b, a = runs.get((folder, "before"), []), runs.get((folder, "after"), [])
    if not a or not b: continue
    mb = [statistics.median(x[i] for x in b) for i in (0, 1)]
    ma = [statistics.median(x[i] for x in a) for i in (0, 1)]
    print(f"    folder of {folder}: wall {mb[0]:.1f} -> {ma[0]:.1f} s ({ma[0] / mb[0]:.2f}),"
          f" CPU {mb[1]:.1f} -> {ma[1]:.1f} s ({ma[1] / mb[1]:.2f})")
EOF

# The forced writes of a side, a file: strace -c over 10 and 60 files into the folder of
# 1,000; the difference over the 50 files between them.
flushes() {
  local bin=$1 n
  for n in 10 60; do
    KV_IMPORT_FILES=$n strace -f -c -e trace=fsync,fdatasync,msync,sync_file_range,rename,renameat2 \
      -o "$work/strace$n.txt" "$bin" --benchmark_filter='BM_ImportDeclarations/1000/' >/dev/null 2>&1
  done
  python3 - "$work/strace10.txt" "$work/strace60.txt" <<'EOF'
import sys
def calls(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) >= 4 and f[0][0].isdigit() and f[-1] != "total":
            out[f[-1]] = int(f[3])
    return out
a, b = calls(sys.argv[1]), calls(sys.argv[2])
per = {k: (b.get(k, 0) - a.get(k, 0)) / 50 for k in sorted(set(a) | set(b))}
forced = sum(v for k, v in per.items() if k in ("fsync", "fdatasync", "msync"))
print(f"    {forced:.1f} forced writes a file (" +
      ", ".join(f"{k} {v:.1f}" for k, v in per.items()) + ")")
EOF
}
echo
if command -v strace >/dev/null; then
  echo "== Forced writes a file (strace -c, 60 files less 10, folder of 1,000), load $(load)"
  echo "  before:"; flushes "$old_bin"
  echo "  after:"; flushes "$new_bin"
else
  echo "(strace not installed: forced writes not counted)"
fi

if [[ -n ${KV_SIDE_CALLGRIND:-} ]] && command -v valgrind >/dev/null; then
  echo
  echo "== Instructions a file (callgrind, $KV_SIDE_CALLGRIND files into the folder of 1,000, the import alone), load $(load)"
  for side in before after; do
    [[ $side == before ]] && bin=$old_bin || bin=$new_bin
    KV_IMPORT_FILES=$KV_SIDE_CALLGRIND valgrind --tool=callgrind --callgrind-out-file="$work/cg.$side" \
      --toggle-collect='kv::import_authority_files*' "$bin" \
      --benchmark_filter='BM_ImportDeclarations/1000/' >/dev/null 2>&1
    ir=$(sed -n 's/^summary: *//p;s/^totals: *//p' "$work/cg.$side" | head -n 1)
    echo "  $side: $ir instructions, $((ir / KV_SIDE_CALLGRIND)) a file"
  done
fi
echo
echo "load average at the end: $(load)"

#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [release|asan] [target...]. Without
# targets it builds everything (program, tests, benchmarks); with them only those and what
# they need. Prints the build folder. Both ways use the same folder and the same compile
# flags, so going from one to the other rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-release}
case "$mode" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF) ;;
  *) echo "uso: build.sh [release|asan] [alvo...]" >&2; exit 2 ;;
esac
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
dir=build/$mode
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >&2
echo "$dir"

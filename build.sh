#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [release|asan]. Prints the build folder.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-release}
case "$mode" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF) ;;
  *) echo "uso: build.sh [release|asan]" >&2; exit 2 ;;
esac
dir=build/$mode
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir"

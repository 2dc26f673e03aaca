#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: ./test.sh [--asan]
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
mode=release
[ "${1:-}" = "--asan" ] && mode=asan
dir=$(./build.sh "$mode")
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 300

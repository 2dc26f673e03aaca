#!/usr/bin/env bash
# Installs what is missing, builds and starts kv2024 on the data folder: DIR2024 when it
# is set, otherwise ./dados (created on first start).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
# Only the program and the code tables it copies into a new data folder; ./test.sh builds
# the rest in the same folder.
dir=$(./build.sh release kv2024 shipped_tables)
if [ -z "${DIR2024:-}" ]; then
  export DIR2024="$PWD/dados"
fi
mkdir -p "$DIR2024"
exec "$PWD/$dir/kv2024" "$@"

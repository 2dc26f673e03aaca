#!/usr/bin/env bash
# Installs what is missing, builds and starts kv2024 on the data folder: DIR2024 when it
# is set, otherwise ./dados (created on first start).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
dir=$(./build.sh release)
if [ -z "${DIR2024:-}" ]; then
  export DIR2024="$PWD/dados"
fi
mkdir -p "$DIR2024"
exec "$PWD/$dir/kv2024" "$@"

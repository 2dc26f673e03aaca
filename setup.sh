#!/usr/bin/env bash
# Installs the Debian packages the project needs when any is missing (apt-get, with sudo
# when not root). Called by run.sh and test.sh; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev tmux strace
  libsodium-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libpugixml-dev
  libzip-dev openssl libxml2-dev libxml2-utils
  libcups2-dev libcairo2-dev fonts-dejavu-core poppler-utils cups-ipp-utils dbus-daemon
  chromium chromium-driver
  python3 python3-dbf python3-dbfread python3-stdnum python3-aiosmtpd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instalando pacotes: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

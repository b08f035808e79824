#!/usr/bin/env bash
# Installs the Debian packages and fonts the terminal and its tests need.
# Safe to run again: it only installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential g++-12 cmake ninja-build ccache mold pkg-config git
  libsdl2-dev libcairo2-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libicu-dev
  libepoxy-dev libgl-dev libegl-dev mesa-utils libgl1-mesa-dri
  libcurl4-openssl-dev libssl-dev zlib1g-dev libpng-dev libzip-dev libfmt-dev libexpected-dev
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev
  xvfb xauth xdotool woff2
  python3-numpy python3-pandas
  fonts-inter fonts-noto-core fonts-jetbrains-mono fonts-sora
)

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v npm >/dev/null 2>&1; then
  $sudo_cmd apt-get install -y -qq --no-install-recommends nodejs npm
fi
"$here/scripts/fetch-fonts.sh"
# The SQL engine of the tape query comparison (bench only, never built in):
# KOVA_BENCH_DUCKDB=1 installs the pinned npm package, scripts off.
if [ "${KOVA_BENCH_DUCKDB:-0}" = 1 ]; then
  "$here/bench/duckdb/setup.sh"
fi

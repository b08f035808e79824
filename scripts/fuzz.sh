#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang-16, ASan and UBSan)
# and runs each for a while on a scratch copy of its seed corpus
# (testdata/fuzz/<name>/ beside the target's source).
#   scripts/fuzz.sh [seconds per target, default 60] [fuzz_<name>...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source scripts/env.sh
seconds="${1:-60}"
shift || true
cmake --preset fuzz >/dev/null
if (($#)); then
  targets=("$@")
else
  mapfile -t targets < <(ninja -C build/fuzz -t targets all | grep -o '^fuzz_[A-Za-z0-9_]*' | sort -u)
fi
((${#targets[@]})) || { echo "no fuzz targets"; exit 0; }
cmake --build --preset fuzz -j "${FUZZ_JOBS:-3}" --target "${targets[@]}"
for t in "${targets[@]}"; do
  exe="$(find build/fuzz -type f -name "$t" -perm -u+x | head -1)"
  seeds="$(find . -path ./build -prune -o -type d -path "*/testdata/fuzz/${t#fuzz_}" -print | head -1)"
  work="$(mktemp -d)"
  echo "== $t (${seconds}s)"
  "$exe" "$work" ${seeds:+"$seeds"} -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 2>&1 | tail -2
  rm -rf "$work"
done

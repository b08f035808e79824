#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang-16, ASan/UBSan) and runs each
# over its seed corpus for a few seconds; any crash, leak or sanitizer report
# fails the run. Usage: scripts/fuzz.sh [seconds per target, default 10]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-10}"
source scripts/env.sh
build_jobs="${KOVA_FUZZ_JOBS:-$jobs}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$build_jobs"

bin_dir="$here/build/fuzz"
mapfile -t fuzzers < <(find "$bin_dir" -type f -name 'fuzz_*' -perm -u+x | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz targets"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for f in "${fuzzers[@]}"; do
  name="$(basename "$f")"
  name="${name#fuzz_}"
  # Seeds live in testdata/fuzz/<name>/ beside the fuzz source; new inputs the
  # run finds go to a scratch folder, never into the tree.
  corpus=()
  while IFS= read -r d; do corpus+=("$d"); done < <(find "$here/core" "$here/platform" "$here/testing" "$here/native" -type d -path "*/testdata/fuzz/$name" 2>/dev/null)
  mkdir -p "$work/$name"
  echo "fuzz: $name for ${seconds}s (${#corpus[@]} seed folder(s))"
  if ! (cd "$work" && "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work/$name" "${corpus[@]}" >"$work/$name.log" 2>&1); then
    echo "fuzz: $name FAILED"
    tail -n 60 "$work/$name.log"
    failed=1
  fi
done
exit "$failed"

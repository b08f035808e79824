#!/usr/bin/env bash
# Measures a clean build with the compiler cache off and prints wall time, CPU
# time, lines of C++ and the slowest translation units (from .ninja_log).
#
#   scripts/build-time.sh [--jobs N] [--preset NAME] [--tests] [--keep]
#
# The build goes to build/time-<preset> (removed first, and afterwards unless
# --keep), so the everyday build folders are left alone. --tests also times the
# test run (under xvfb-run when there is no display). The machine's load is
# printed beside every figure: on a shared machine the figures are upper bounds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

build_jobs=2
preset=check
run_tests=0
keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --jobs) build_jobs="$2"; shift 2 ;;
    --preset) preset="$2"; shift 2 ;;
    --tests) run_tests=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

source scripts/env.sh
export CCACHE_DISABLE=1
dir="build/time-$preset"
rm -rf "$dir"

load() { cut -d' ' -f1-3 /proc/loadavg; }
# Lines of C++ in the tree (sources, headers, tests, benchmarks).
count_lines() {
  find platform core toolkit native testing bench -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' \) "$@" -print0 |
    xargs -0 cat | wc -l
}

echo "date:        $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:     $(nproc) cores, $(git rev-parse --short HEAD) ($(git rev-parse --abbrev-ref HEAD))"
echo "lines:       $(count_lines) of C++, of which $(count_lines -name '*_test.cpp') in tests"
echo "load before: $(load)"

cmake --preset "$preset" -B "$dir" >/dev/null
TIMEFORMAT='%R %U %S'
{ time cmake --build "$dir" -j "$build_jobs" >"$dir/build.out" 2>&1; } 2>"$dir/time.out" || {
  tail -30 "$dir/build.out"
  exit 1
}
read -r wall user sys <"$dir/time.out"
echo "load after:  $(load)"
printf 'build:       %.0f s wall, %.0f s CPU (%.0f user + %.0f system), -j%s, compiler cache off\n' \
  "$wall" "$(echo "$user + $sys" | bc)" "$user" "$sys" "$build_jobs"

# .ninja_log (v5): start and end in ms, mtime, output, hash. A line per output;
# objects and precompiled headers are the translation units.
echo "slowest translation units (s, output):"
awk -F'\t' 'NR > 1 && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' \
  "$dir/.ninja_log" | sort -rn | head -15
awk -F'\t' 'NR > 1 && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) { n++; t += ($2 - $1) / 1000 }
  END { printf "translation units: %d, %.0f s of compiler wall time in total\n", n, t }' "$dir/.ninja_log"
# The same time by target (the folder in CMakeFiles/<target>.dir), to see
# which lever matters: libraries, tests, benchmarks or precompiled headers.
echo "compiler wall time by target (s, share, translation units, target):"
awk -F'\t' 'NR > 1 && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) {
    match($4, /[^\/]+\.dir\//); k = substr($4, RSTART, RLENGTH - 5)
    d = ($2 - $1) / 1000; t[k] += d; n[k]++; all += d }
  END { for (k in t) printf "%8.0f %5.1f%% %4d  %s\n", t[k], 100 * t[k] / all, n[k], k }' \
  "$dir/.ninja_log" | sort -rn | head -12

if [[ $run_tests -eq 1 ]]; then
  export SDL_AUDIODRIVER=dummy KOVA_TEST_FONTS_DIR="$here/.cache/fonts"
  runner=()
  [[ -z "${DISPLAY:-}" ]] && runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
  { time "${runner[@]}" ctest --test-dir "$dir" -j "$build_jobs" --output-on-failure >"$dir/test.out" 2>&1; } \
    2>"$dir/time.out" || { tail -30 "$dir/test.out"; exit 1; }
  read -r wall user sys <"$dir/time.out"
  printf 'tests:       %.0f s wall, %.0f s CPU, %s CTest entries, -j%s (load %s)\n' "$wall" \
    "$(echo "$user + $sys" | bc)" "$(grep -c 'Test *#' "$dir/test.out")" "$build_jobs" "$(load)"
fi
[[ $keep -eq 1 ]] || rm -rf "$dir"

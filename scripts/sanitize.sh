#!/usr/bin/env bash
# Builds the core and toolkit tests (and the platform tests under them) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; any report
# fails the run. Third-party leaks at exit are suppressed by
# scripts/lsan-suppressions.txt. Window tests run under a private Xvfb display.
#   scripts/sanitize.sh                 every core, platform and toolkit test
#   scripts/sanitize.sh --gtest_filter=Damage*   arguments go to each test program
#   KOVA_SANITIZE_TESTS="platform core" scripts/sanitize.sh   only those folders' tests
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source scripts/env.sh
jobs="${KOVA_JOBS:-3}"
supp="$here/scripts/lsan-suppressions.txt"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy
export KOVA_TEST_FONTS_DIR="$here/.cache/fonts"
# The GL driver is unloaded when the last context goes, and the blocks it
# still holds then leak from a module LeakSanitizer can no longer name (so no
# suppression can match them). Loaded ahead, the driver stays to the end and
# its blocks stay reachable. The sanitizer's runtime must come first.
preload="$(g++ -print-file-name=libasan.so)"
driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
[ -f "$driver" ] && preload="$preload:$driver"

start=$(date +%s)
cmake --preset sanitize >/dev/null
folders="${KOVA_SANITIZE_TESTS:-platform core toolkit}"
targets=()
for f in $folders; do targets+=("${f}_tests"); done
cmake --build --preset sanitize -j "$jobs" --target "${targets[@]}"
built=$(date +%s)

status=0
for f in $folders; do
  t="$f/${f}_tests"
  echo "== $t"
  if ! xvfb-run -a -s "-screen 0 1920x1080x24" env LD_PRELOAD="$preload" "build/sanitize/$t" --gtest_brief=1 "$@"; then
    status=1
  fi
done
finished=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((finished - built)) s, status $status"
exit $status

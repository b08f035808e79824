#!/usr/bin/env bash
# Builds the native tests with ThreadSanitizer (the tsan preset) and runs the
# tests that share state between threads: the agents' pane reads beside the
# main thread, the worker threads and the caches they fill. Any report fails
# the run. Reports from system libraries we do not build (the display and
# font stack) are suppressed by scripts/tsan-suppressions.txt; our own code
# is never suppressed there.
#
# Not called by CI: the instrumented native build takes well over half an
# hour on the two cores CI has. Run it by hand after changing code that
# threads share.
#   scripts/tsan.sh                                  the threaded native tests
#   scripts/tsan.sh --gtest_filter='PaneRead*'       arguments go to the test program
#   KOVA_TSAN_REPEAT=5 scripts/tsan.sh               run them five times
#   KOVA_TSAN_TESTS="core native" scripts/tsan.sh    the core threaded tests too
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source scripts/env.sh
jobs="${KOVA_JOBS:-2}"
repeat="${KOVA_TSAN_REPEAT:-1}"
export TSAN_OPTIONS="suppressions=$here/scripts/tsan-suppressions.txt:halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4"
export SDL_AUDIODRIVER=dummy
export KOVA_TEST_FONTS_DIR="$here/.cache/fonts"

start=$(date +%s)
cmake --preset tsan >/dev/null
folders="${KOVA_TSAN_TESTS:-native}"
targets=()
for f in $folders; do targets+=("${f}_tests"); done
cmake --build build/tsan -j "$jobs" --target "${targets[@]}"
built=$(date +%s)

filter='--gtest_filter=*Concurren*:*Thread*'
for a in "$@"; do
  case "$a" in --gtest_filter=*) filter="" ;; esac
done
status=0
for f in $folders; do
  t="$f/${f}_tests"
  echo "== $t"
  if ! xvfb-run -a -s "-screen 0 1920x1080x24" "build/tsan/$t" --gtest_brief=1 \
      --gtest_repeat="$repeat" ${filter:+"$filter"} "$@"; then
    status=1
  fi
done
finished=$(date +%s)
echo "tsan: build $((built - start)) s, tests $((finished - built)) s, status $status"
exit $status

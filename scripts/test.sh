#!/usr/bin/env bash
# Checks the include graph of native/src, installs what is missing, builds everything at -O1 and runs every test.
# Window tests run under a private Xvfb display; audio uses SDL's dummy driver.
# Each test executable runs whole, split in a few shards (CTest label `batch`);
# suites that need a process of their own run one test a process (label
# `isolated`, see kova_tests in cmake/Targets.cmake). Arguments go to ctest:
# `scripts/test.sh -L isolated`, `scripts/test.sh -R core_tests`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# The application layer's folders include each other downwards only.
python3 scripts/include-graph.py --quiet
scripts/install-deps.sh
source scripts/env.sh
cmake --preset check >/dev/null
cmake --build --preset check -j "$jobs"
export SDL_AUDIODRIVER=dummy
export KOVA_TEST_FONTS_DIR="$here/.cache/fonts"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset check -j "$jobs" "$@"
# A throwaway clone (CI) sets KOVA_PRUNE_BUILDS=1: each stage's build folder
# goes once its tests have passed, so the three builds never share the disk.
prune() { if [[ "${KOVA_PRUNE_BUILDS:-0}" == 1 ]]; then rm -rf "$here/build/$1"; fi; }
prune check
# The platform and core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. A cold build of them is about 2,700 CPU-seconds
# (some 23 minutes on two cores); the toolkit's would add about half again, so
# they run with `scripts/sanitize.sh`, or here with
# KOVA_SANITIZE_TESTS="platform core toolkit".
KOVA_JOBS="$jobs" KOVA_SANITIZE_TESTS="${KOVA_SANITIZE_TESTS:-platform core}" scripts/sanitize.sh
prune sanitize
# Every fuzz target over its seed corpus for a short while.
scripts/fuzz.sh "${KOVA_FUZZ_SECONDS:-10}"

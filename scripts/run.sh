#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the terminal.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
scripts/install-deps.sh
source scripts/env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
exec build/release/native/kova-terminal "$@"

#!/usr/bin/env bash
# Runs make_reference.py with Debian's numpy, scipy and statsmodels. numpy
# installs from apt; scipy's package pulls a Boost version that conflicts with
# the one the terminal builds with, so scipy, pandas and statsmodels are
# unpacked from their Debian packages into .cache/pydeb instead of installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../.." && pwd)/.cache/pydeb"
if [ ! -d "$root/root/usr/lib/python3/dist-packages/statsmodels" ]; then
  mkdir -p "$root/debs"
  (cd "$root/debs" && apt-get download python3-scipy python3-statsmodels python3-statsmodels-lib \
    python3-pandas python3-pandas-lib python3-patsy python3-dateutil python3-tz python3-packaging \
    python3-decorator liblbfgsb0)
  for f in "$root"/debs/*.deb; do dpkg-deb -x "$f" "$root/root"; done
fi
LD_LIBRARY_PATH="$root/root/usr/lib/x86_64-linux-gnu" \
  PYTHONPATH="$root/root/usr/lib/python3/dist-packages" \
  exec /usr/bin/python3 "${1:-$here/make_reference.py}" "${@:2}"

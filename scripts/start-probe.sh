#!/usr/bin/env bash
# Starts the built terminal with software drawing on a private Xvfb display and
# reports, per run: start to first mapped window, how many top-level windows
# were mapped on the way, whether the desk was reached, and the process's idle
# memory, threads and GL libraries on the desk.
#
#   scripts/start-probe.sh [--runs N] [--binary PATH] [--env NAME=VALUE]...
#
# --env passes a variable to the terminal, e.g. SDL_FRAMEBUFFER_ACCELERATION=1
# to see the start with SDL's GL-backed window surface for comparison.
# The terminal gets a fresh home with a saved session (a far-future token), so
# it opens on the legal notice; the probe accepts it and waits on the desk.
# Every service address points at a closed local port: nothing outside is
# reached. Targets: first window ≤ 300 ms, idle on the desk ≤ 60 MB.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=3
binary="$here/build/check/native/kova-terminal"
extra=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    --env) extra+=("$2"); shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ -x "$binary" ]] || { echo "no terminal at $binary: build it first" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Top-level windows of the terminal that are mapped (viewable), by id.
mapped_windows() {
  xwininfo -root -children 2>/dev/null | awk '/"Kova Terminal/ { print $1 }' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$id"
  done
  return 0
}
token() {
  local payload
  payload=$(printf '{"exp":4102444800,"sub":"42"}' | base64 -w0 | tr '+/' '-_' | tr -d '=')
  echo "eyJhbGciOiJIUzI1NiJ9.${payload}.c2ln"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
for run in $(seq 1 "$runs"); do
  home=$(mktemp -d /tmp/kova-probe-XXXXXX)
  mkdir -p "$home/.config/kova-terminal"
  printf '{"email":"probe@example.com","access_token":"%s","refresh_token":"r"}' "$(token)" \
    >"$home/.config/kova-terminal/session.json"
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 -u "$fd" display_no
  export DISPLAY=":$display_no"

  start=$(now_ms)
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy \
    KOVA_TERMINAL_RENDERER=software \
    KOVA_TERMINAL_PLATFORM_URL=https://127.0.0.1:9 KOVA_TERMINAL_CRYPTO_URL=https://127.0.0.1:9 \
    KOVA_TERMINAL_PORTAL_URL=https://127.0.0.1:9 KOVA_TERMINAL_ACCOUNT_URL=https://127.0.0.1:9 \
    "${extra[@]}" "$binary" >"$home/out.log" 2>&1 &
  pid=$!

  first="" seen=()
  deadline=$(( start + 5000 ))
  while (( $(now_ms) < deadline )); do
    for id in $(mapped_windows); do
      [[ -z "$first" ]] && first=$(( $(now_ms) - start ))
      [[ " ${seen[*]} " == *" $id "* ]] || seen+=("$id")
    done
    # Keep watching for a window re-made after the first one.
    [[ -n "$first" ]] && (( $(now_ms) > start + first + 1500 )) && break
    sleep 0.005
  done

  desk=no opened_on=""
  if [[ -n "$first" ]]; then
    w=$(xdotool search --onlyvisible --name "Kova Terminal" | head -1)
    opened_on=$(xdotool getwindowname "$w" 2>/dev/null || true)
    # Accept the legal notice (its button sits at this spot of a new window).
    xdotool mousemove --window "$w" 680 543 click 1 || true
    for _ in $(seq 1 100); do
      title=$(xdotool getwindowname "$w" 2>/dev/null || true)
      if [[ -n "$title" && "$title" != *Notice* && "$title" != *"Sign in"* ]]; then desk=yes; break; fi
      sleep 0.05
    done
    sleep 3  # idle on the desk
  fi
  rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  gl=$(awk '{ print $6 }' "/proc/$pid/maps" 2>/dev/null | grep -E '/(libGL|libEGL|libOpenGL|libgallium)|_dri\.so' |
    xargs -r -n1 basename | sort -u | tr '\n' ' ' || true)
  printf 'run %s: first window %s ms, %s window(s) mapped, opened as "%s", desk %s, idle %s MB RSS, %s threads, GL libraries: %s\n' \
    "$run" "${first:-none}" "${#seen[@]}" "$opened_on" "$desk" "$(( rss_kb / 1024 ))" "$threads" "${gl:-none}"

  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  exec {fd}>&-
  rm -rf "$home"
done

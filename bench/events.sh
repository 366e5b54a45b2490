#!/usr/bin/env bash
# A 256 MiB install over loopback driven from a page in the desktop window, which draws every
# download_progress it receives, against the same install with no window (quorixctl), in
# interleaved pairs. The window's install is timed in its UI process (reply_clock), from
# the call's arrival to its reply.
#   bench/events.sh [PAIRS=5] [SIZE_MIB=256]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
PAIRS="${1:-5}"
SIZE_MIB="${2:-256}"
cmake --build "$BUILD" -j2 --target quorix-launcher quorixctl bench_serve_file bench_reply_clock >/dev/null

source "$ROOT/bench/x_session.sh"
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$WORK/payload.bin"
(cd "$WORK" && bsdtar -c --format zip --options zip:compression=store -f payload.zip payload.bin && rm payload.bin)
"$BUILD/bench/bench_serve_file" "$WORK/payload.zip" > "$WORK/port" &
PIDS+=($!)
for _ in $(seq 50); do [[ -s "$WORK/port" ]] && break; sleep 0.05; done
URL="http://127.0.0.1:$(cat "$WORK/port")/payload.zip"
request() {  # the call's arguments, unpacking into $1
  printf '{"id":"bench","url":"%s","filename":"payload.zip","extractPath":"%s","postInstallArgs":[]}' "$URL" "$1"
}
echo "load average at start: $(load_average)"

window_run() {  # prints the seconds of one install from the page
  local page="$WORK/page.$RANDOM" stamps="$WORK/stamps.$RANDOM"
  cp -r "$ROOT/bench/download_page" "$page"
  request "$WORK/games/window" > "$page/request.json"
  QUORIX_UI_DIR="$page" BENCH_CLOCK_FILE="$stamps" BENCH_CLOCK_EVENTS=2 \
    LD_PRELOAD="$BUILD/bench/libbench_reply_clock.so" "$BUILD/quorix-launcher" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1200); do [[ -s "$stamps" ]] && break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  [[ -s "$stamps" ]] || { echo "the window's install did not finish within 120 s" >&2; exit 1; }
  [[ -f "$WORK/games/window/payload.bin" ]] || { echo "the window's install unpacked nothing" >&2; exit 1; }
  rm -rf "$WORK/games/window" "$page"
  awk '$1 == "a" {a = $2} $1 == "r" {r = $2} END {printf "%.3f\n", (r - a) / 1e9}' "$stamps"
}
cli_run() {  # the same install with no window
  local start end
  start="$(date +%s%N)"
  "$BUILD/quorixctl" invoke download_and_extract_zip "$(request "$WORK/games/cli")" >/dev/null
  end="$(date +%s%N)"
  [[ -f "$WORK/games/cli/payload.bin" ]] || { echo "the install with no window unpacked nothing" >&2; exit 1; }
  rm -rf "$WORK/games/cli"
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", (e - s) / 1e9}'
}

declare -a tw tc
for i in $(seq "$PAIRS"); do
  tw+=("$(window_run)")
  tc+=("$(cli_run)")
  echo "pair $i: window ${tw[-1]} s, no window ${tc[-1]} s (load $(load_average))"
done
mw="$(median "${tw[@]}")"; mc="$(median "${tc[@]}")"
awk -v w="$mw" -v c="$mc" -v n="$PAIRS" -v size="$SIZE_MIB" 'BEGIN {
  printf "%d MiB install, medians of %d interleaved pairs: window %.3f s, no window %.3f s, ratio %.2f×\n", size, n, w, c, w / c
}'
echo "load average at end: $(load_average)"

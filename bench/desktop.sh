#!/usr/bin/env bash
# The desktop window against a plain WebKitGTK window showing the same UI, in one run
# on a private X display: time from start to the first paint of the login page (median
# of RUNS), and memory of each program with its web processes after IDLE seconds.
#   bench/desktop.sh [RUNS=5] [IDLE=30]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
RUNS="${1:-5}"
IDLE="${2:-30}"
cmake --build "$BUILD" -j2 --target quorix-launcher bench_plain_webview bench_first_paint >/dev/null

source "$ROOT/bench/x_session.sh"
# The login page without an API server behind it: the page shows the form at once.
node "$ROOT/apps/launcher/scripts/place-ui.mjs" --origin http://127.0.0.1:9 --out "$WORK/ui" >/dev/null

export QUORIX_UI_DIR="$WORK/ui"
VIOLET=7c3aed   # the sign-in button
launcher=("$BUILD/quorix-launcher")
plain=("$BUILD/bench/bench_plain_webview" "$WORK/ui")

tree_pids() {  # the program and all its descendants
  local p="$1"
  echo "$p"
  for c in $(pgrep -P "$p"); do tree_pids "$c"; done
}
memory() {  # "<RSS MiB> <PSS MiB>" of a process tree
  local rss=0 pss=0
  for p in $(tree_pids "$1"); do
    rss=$((rss + $(awk '/^Rss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
    pss=$((pss + $(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
  done
  awk -v r="$rss" -v p="$pss" 'BEGIN {printf "%.1f %.1f\n", r/1024, p/1024}'
}
paint() {  # prints the milliseconds to first paint, then stops the program
  local out; out="$("$BUILD/bench/bench_first_paint" "$VIOLET" 2000 -- "$@")"
  local pid="${out#* }"
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "${out% *}"
}

declare -a tl tp
for _ in $(seq "$RUNS"); do
  tl+=("$(paint "${launcher[@]}")")
  tp+=("$(paint "${plain[@]}")")
done

idle_memory() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$IDLE"
  memory "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5
}
read -r lr lp < <(idle_memory "${launcher[@]}")
read -r pr pp < <(idle_memory "${plain[@]}")

echo "first paint of the login page, median of $RUNS runs (ms):"
echo "  launcher $(median "${tl[@]}")   plain WebKitGTK window $(median "${tp[@]}")   (runs: ${tl[*]} / ${tp[*]})"
echo "memory after ${IDLE} s idle, program with its web processes (MiB):"
echo "  launcher RSS $lr PSS $lp   plain WebKitGTK window RSS $pr PSS $pp"

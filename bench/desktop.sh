#!/usr/bin/env bash
# The desktop window against a plain WebKitGTK window showing the same UI, in one run
# on a private X display and in RUNS interleaved pairs: time from start to the first paint
# of the login page, and memory after IDLE seconds, of each program with its web processes
# and of each of its processes. The launcher's cursor overlay is created at start, hidden,
# as in a venue: its cost is in the launcher's figures.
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
memory() {  # "<RSS MiB> <PSS MiB> <name=PSS MiB of each process>…" of a process tree
  local rss=0 pss=0 each=() r p pid
  for pid in $(tree_pids "$1"); do
    r="$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)"
    p="$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)"
    rss=$((rss + r)) pss=$((pss + p))
    each+=("$(tr ' ' _ < "/proc/$pid/comm" 2>/dev/null || echo gone)=$(awk -v k="$p" 'BEGIN {printf "%.1f", k/1024}')")
  done
  awk -v r="$rss" -v p="$pss" -v e="${each[*]}" 'BEGIN {printf "%.1f %.1f %s\n", r/1024, p/1024, e}'
}
# One run: "<ms> <pid> <rectangle>", then the program is stopped. REGION, when set, is the
# rectangle to watch (see first_paint.cpp).
paint_run() {
  local out
  out="$("$BUILD/bench/bench_first_paint" "$VIOLET" 2000 ${REGION:+--region "$REGION"} -- "$@")" || {
    echo "no first paint within 60 s: $*" >&2; exit 1; }
  local rest="${out#* }"
  local pid="${rest%% *}"
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "$out"
}
# A warm-up run of each program, not counted, finds where its button appears: timed runs
# then read only that rectangle of the screen instead of the whole screen every few ms.
region_of() { local out; out="$(REGION= paint_run "$@")"; echo "${out##* }"; }
paint() {  # prints the milliseconds to first paint; $1 is the rectangle to watch
  local region="$1"; shift
  local out; out="$(REGION="$region" paint_run "$@")"
  echo "${out%% *}"
}

idle_memory() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$IDLE"
  memory "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5
}

echo "load average at start: $(load_average)"
declare -a tl tp lr lp pr pp
launcher_region="$(region_of "${launcher[@]}")"
plain_region="$(region_of "${plain[@]}")"
echo "watched rectangles (x,y,w,h): launcher $launcher_region, plain $plain_region"
for i in $(seq "$RUNS"); do
  tl+=("$(paint "$launcher_region" "${launcher[@]}")")
  tp+=("$(paint "$plain_region" "${plain[@]}")")
  echo "pair $i: first paint launcher ${tl[-1]} ms, plain ${tp[-1]} ms (load $(load_average))"
done
for i in $(seq "$RUNS"); do
  read -r r p launcher_each < <(idle_memory "${launcher[@]}"); lr+=("$r") lp+=("$p")
  read -r r p plain_each < <(idle_memory "${plain[@]}"); pr+=("$r") pp+=("$p")
  echo "pair $i: after ${IDLE} s idle, PSS launcher ${lp[-1]} MiB, plain ${pp[-1]} MiB (load $(load_average))"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "medians of $RUNS interleaved pairs:"
echo "first paint of the login page (ms): launcher $(median "${tl[@]}"), plain WebKitGTK window $(median "${tp[@]}")," \
  "ratio $(ratio "$(median "${tl[@]}")" "$(median "${tp[@]}")")×"
echo "memory after ${IDLE} s idle, program with its web processes (MiB):"
echo "  launcher RSS $(median "${lr[@]}") PSS $(median "${lp[@]}")   plain WebKitGTK window RSS $(median "${pr[@]}") PSS $(median "${pp[@]}")" \
  "  PSS ratio $(ratio "$(median "${lp[@]}")" "$(median "${pp[@]}")")×"
echo "PSS of each process in the last pair (MiB):"
echo "  launcher: $launcher_each"
echo "  plain:    $plain_each"
echo "load average at end: $(load_average)"
